// The file system of a POSIX system, for the core's readers of outside files and its one writer.
#include "files/file_system.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>
#include <utility>

namespace korvan::files {
namespace {

std::string Reason(int error) { return std::generic_category().message(error); }

NameKind KindOf(mode_t mode) {
    if (S_ISREG(mode)) return NameKind::Regular;
    if (S_ISDIR(mode)) return NameKind::Directory;
    if (S_ISFIFO(mode)) return NameKind::Fifo;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return NameKind::Device;
    return NameKind::Other;
}

int Descriptor(std::intptr_t handle) { return static_cast<int>(handle); }

// The folder of `target`, for creating the new file beside it and flushing the rename.
std::filesystem::path FolderOf(const std::filesystem::path& target) {
    return target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
}

// A name in the target's folder that no other save uses: the process and a random number. It
// does not derive from the target's name, so it never exceeds the length a name may have.
std::filesystem::path NewNameBeside(const std::filesystem::path& target, std::mt19937_64& random) {
    char name[64];
    std::snprintf(name, sizeof name, ".korvan-%ld-%016llx.tmp", static_cast<long>(::getpid()),
                  static_cast<unsigned long long>(random()));
    return FolderOf(target) / name;
}

}  // namespace

// ---- reading ----

void ReadHandle::close() {
    if (isOpen()) ::close(Descriptor(std::exchange(handle_, kClosed)));
}

std::optional<std::size_t> ReadHandle::readAt(std::uint64_t offset, std::span<std::uint8_t> out, std::string& reason) const {
    if (!isOpen()) return std::nullopt;
    std::size_t got = 0;
    while (got < out.size()) {
        const ssize_t n = ::pread(Descriptor(handle_), out.data() + got, out.size() - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            reason = Reason(errno);
            return std::nullopt;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

OpenedFile OpenRegularFile(const std::filesystem::path& path) {
    OpenedFile opened;
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0) {
        const int error = errno;
        if (error != ENOENT && error != ENOTDIR) opened.failure = Reason(error);
        return opened;
    }
    opened.kind = KindOf(info.st_mode);
    if (opened.kind != NameKind::Regular) return opened;
    // O_NONBLOCK: should the name have become a FIFO since, the open still does not wait.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT) opened.kind = NameKind::Missing;
        else opened.failure = Reason(error);
        return opened;
    }
    ReadHandle handle(fd);
    if (::fstat(fd, &info) != 0) {
        opened.failure = Reason(errno);
        return opened;
    }
    opened.kind = KindOf(info.st_mode);
    if (opened.kind != NameKind::Regular) return opened;
    opened.size = static_cast<std::uint64_t>(info.st_size);
    opened.handle = std::move(handle);
    return opened;
}

// ---- writing ----

FileReplacement::FileReplacement(const std::filesystem::path& target) : target_(target) {
    struct stat info{};
    if (::lstat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
        // Renaming over a FIFO or a device would work, and take it from whoever uses it.
        fail("cannot be replaced", S_ISDIR(info.st_mode) ? Reason(EISDIR) : "not a regular file");
        return;
    }
    std::mt19937_64 random(std::random_device{}());
    for (int attempt = 0; attempt < 16 && handle_ == -1; ++attempt) {
        temporary_ = NewNameBeside(target, random);
        // 0666: the user's umask decides, as for any file a program creates.
        const int fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            handle_ = fd;
        } else if (errno != EEXIST) {
            const int error = errno;
            temporary_.clear();
            fail("cannot create a new file in its folder", Reason(error));
            return;
        }
    }
    if (handle_ == -1) {
        temporary_.clear();
        fail("cannot create a new file in its folder", Reason(EEXIST));
    }
}

bool FileReplacement::write(std::span<const std::uint8_t> bytes) {
    if (!writable()) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(Descriptor(handle_), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            fail("cannot be written", Reason(errno));
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool FileReplacement::flushAndClose() {
    if (::fsync(Descriptor(handle_)) != 0) {
        fail("cannot be flushed to the disk", Reason(errno));
        return false;
    }
    if (::close(Descriptor(std::exchange(handle_, -1))) != 0) {
        fail("cannot be written", Reason(errno));
        return false;
    }
    return true;
}

bool FileReplacement::place() {
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        fail("cannot take the place of the old file", Reason(errno));
        return false;
    }
    temporary_.clear();
    placed_ = true;
    return true;
}

// The rename is on the disk only once the folder is. A folder that cannot be opened for this, or a
// file system that cannot flush one (EINVAL), offers no way to; any other failure is told.
void FileReplacement::syncFolder() {
    const int folder = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    if (::fsync(folder) != 0 && errno != EINVAL) fail("is in place, but its folder cannot be flushed to the disk", Reason(errno));
    ::close(folder);
}

void FileReplacement::abandon() {
    if (handle_ != -1) ::close(Descriptor(std::exchange(handle_, -1)));
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

}  // namespace korvan::files
