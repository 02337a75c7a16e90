// The file system of Windows, for the core's readers of outside files and its one writer.
#include "files/file_system.hpp"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>
#include <utility>

#include "win32/win32_error.hpp"

namespace korvan::files {
namespace {

// GetLastError must be read before any other Win32 call can overwrite it; the constructor takes
// its reason before clearing the temporary name.
std::string LastReason() { return platform::Win32ErrorText(::GetLastError()); }

HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
std::intptr_t Stored(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }

bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Windows has no FIFO under a file name; what is neither a file nor a folder is a device (CON,
// NUL, COM1).
NameKind KindOf(std::filesystem::file_type type) {
    if (type == std::filesystem::file_type::regular) return NameKind::Regular;
    if (type == std::filesystem::file_type::directory) return NameKind::Directory;
    return NameKind::Device;
}

// A name in the target's folder that no other save uses: the process and a random number.
std::filesystem::path NewNameBeside(const std::filesystem::path& target, std::mt19937_64& random) {
    // At most 39 characters: 8 of prefix, up to 10 process digits, a dash, 16 hex digits and the 4
    // of the suffix.
    char name[64];
    std::snprintf(name, sizeof name, ".korvan-%lu-%016llx.tmp", static_cast<unsigned long>(::GetCurrentProcessId()),
                  static_cast<unsigned long long>(random()));
    return target.parent_path() / name;
}

}  // namespace

// ---- reading ----

void ReadHandle::close() {
    if (isOpen()) ::CloseHandle(Handle(std::exchange(handle_, kClosed)));
}

std::optional<std::size_t> ReadHandle::readAt(std::uint64_t offset, std::span<std::uint8_t> out, std::string& reason) const {
    if (!isOpen()) return std::nullopt;
    std::size_t got = 0;
    while (got < out.size()) {
        OVERLAPPED at{};
        // Each pass carries its offset in the OVERLAPPED, so the read is positional: offset
        // 0x100000010 splits into Offset 0x10 and OffsetHigh 1.
        at.Offset = static_cast<DWORD>(offset + got);
        at.OffsetHigh = static_cast<DWORD>((offset + got) >> 32);
        // ReadFile counts in a DWORD, so one call asks for at most 2^30 bytes and the loop reads
        // the rest.
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(out.size() - got, 1u << 30));
        DWORD n = 0;
        if (!::ReadFile(Handle(handle_), out.data() + got, want, &n, &at)) {
            // Reading at or past the end fails with ERROR_HANDLE_EOF; that ends the read with the
            // bytes got so far rather than a failure.
            if (::GetLastError() == ERROR_HANDLE_EOF) break;
            reason = LastReason();
            return std::nullopt;
        }
        if (n == 0) break;
        got += n;
    }
    return got;
}

OpenedFile OpenRegularFile(const std::filesystem::path& path) {
    OpenedFile opened;
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    // Checked before the error, so a missing name returns no failure text and keeps opened's
    // default kind.
    if (status.type() == std::filesystem::file_type::not_found) return opened;
    if (error) {
        opened.failure = error.message();
        return opened;
    }
    opened.kind = KindOf(status.type());
    if (opened.kind != NameKind::Regular) return opened;
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // The name may have gone between status and CreateFileW; that is reported as missing, not
        // as a failure.
        if (IsMissing(::GetLastError())) opened.kind = NameKind::Missing;
        else opened.failure = LastReason();
        return opened;
    }
    ReadHandle handle(Stored(file));
    LARGE_INTEGER size{};
    // Something that status took for a regular file but is no disk file is reported as a device,
    // without a handle.
    if (::GetFileType(file) != FILE_TYPE_DISK) {
        opened.kind = NameKind::Device;
        return opened;
    }
    if (!::GetFileSizeEx(file, &size)) {
        opened.failure = LastReason();
        return opened;
    }
    opened.size = static_cast<std::uint64_t>(size.QuadPart);
    opened.handle = std::move(handle);
    return opened;
}

// ---- writing ----

FileReplacement::FileReplacement(const std::filesystem::path& target) : target_(target) {
    // Only a real folder is refused; a reparse point that carries the folder flag passes this
    // check.
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
        !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        fail("cannot be replaced", std::generic_category().message(EISDIR));
        return;
    }
    std::mt19937_64 random(std::random_device{}());
    // At most 16 names are tried; only a clash with an existing name leads to another, any other
    // error ends at once.
    for (int attempt = 0; attempt < 16 && handle_ == -1; ++attempt) {
        temporary_ = NewNameBeside(target, random);
        // CREATE_NEW fails on any name that exists, a link included. FILE_SHARE_DELETE lets a live
        // stream be renamed into place while it is open.
        const HANDLE file = ::CreateFileW(temporary_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            handle_ = Stored(file);
        } else if (::GetLastError() != ERROR_FILE_EXISTS) {
            const std::string reason = LastReason();
            temporary_.clear();
            fail("cannot create a new file in its folder", reason);
            return;
        }
    }
    // Every one of the 16 names clashed; that is reported as the name-exists error.
    if (handle_ == -1) {
        temporary_.clear();
        fail("cannot create a new file in its folder", platform::Win32ErrorText(ERROR_FILE_EXISTS));
    }
}

bool FileReplacement::write(std::span<const std::uint8_t> bytes) {
    if (!writable()) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        // WriteFile may write less than asked; done moves on by what it reports, in calls of at
        // most 2^30 bytes.
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD n = 0;
        if (!::WriteFile(Handle(handle_), bytes.data() + done, want, &n, nullptr)) {
            fail("cannot be written", LastReason());
            return false;
        }
        done += n;
    }
    return true;
}

bool FileReplacement::flushAndClose() {
    // The data is flushed before the close so that it is on the disk before place can rename it
    // over the target.
    if (!::FlushFileBuffers(Handle(handle_))) {
        fail("cannot be flushed to the disk", LastReason());
        return false;
    }
    // handle_ becomes -1 even when CloseHandle fails, so abandon never closes it a second time.
    if (!::CloseHandle(Handle(std::exchange(handle_, -1)))) {
        fail("cannot be written", LastReason());
        return false;
    }
    return true;
}

bool FileReplacement::place() {
    // MOVEFILE_WRITE_THROUGH: the call returns once the rename is on the disk.
    if (!::MoveFileExW(temporary_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        fail("cannot take the place of the old file", LastReason());
        return false;
    }
    // Clearing the name keeps abandon from deleting what is now the target.
    temporary_.clear();
    placed_ = true;
    return true;
}

// MoveFileExW with MOVEFILE_WRITE_THROUGH has flushed the rename already; a folder has no handle
// to flush here.
void FileReplacement::syncFolder() {}

// Closes the stream if still open and deletes the temporary unless place has cleared its name; a
// second call finds nothing left to do.
void FileReplacement::abandon() {
    if (handle_ != -1) ::CloseHandle(Handle(std::exchange(handle_, -1)));
    if (!temporary_.empty()) ::DeleteFileW(temporary_.c_str());
    temporary_.clear();
}

}  // namespace korvan::files
