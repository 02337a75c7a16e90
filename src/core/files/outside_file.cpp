#include "files/outside_file.hpp"

#include <cerrno>
#include <fstream>
#include <system_error>

#include "protocol/display_text.hpp"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace korvan::files {
namespace {

std::string Shown(const std::filesystem::path& path) { return protocol::EscapeText(path.string()); }

std::string KindOf(bool directory, bool fifo, bool device) {
    if (directory) return "目录";
    if (fifo) return "FIFO";
    if (device) return "设备";
    return "特殊档案";
}

OutsideFile Refused(ReadStatus status, const std::filesystem::path& path, const std::string& why) {
    return {status, {}, "档案 " + Shown(path) + " " + why};
}

OutsideFile NotRegular(const std::filesystem::path& path, bool directory, bool fifo, bool device) {
    return Refused(ReadStatus::NotRegular, path, "不是一般档案 (" + KindOf(directory, fifo, device) + "), 不读取");
}

OutsideFile TooLarge(const std::filesystem::path& path, std::size_t maxBytes) {
    return Refused(ReadStatus::TooLarge, path, "太大 (超过 " + std::to_string(maxBytes) + " 字节), 不读取");
}

OutsideFile Unreadable(const std::filesystem::path& path, int error) {
    return Refused(ReadStatus::Unreadable, path, "存在但无法读取: " + std::generic_category().message(error));
}

OutsideFile Missing(const std::filesystem::path& path) { return Refused(ReadStatus::Missing, path, "不存在"); }

OutsideFile ReadFailed(const std::filesystem::path& path, int error) {
    return Refused(ReadStatus::ReadFailed, path, "读取中途失败: " + std::generic_category().message(error));
}

}  // namespace

#ifndef _WIN32

namespace {

// Opens `path` for reading when it is a regular file of at most `maxBytes` bytes: the descriptor,
// and the size in `size`; otherwise -1, and `refusal` says why. The kind is checked before the
// open, so a FIFO or a tty is never opened (opening one can block or raise its modem lines), and
// again on the open descriptor, in case the name was swapped between the two; O_NONBLOCK keeps
// even that case from waiting.
int OpenChecked(const std::filesystem::path& path, std::uint64_t maxBytes, OutsideFile& refusal, std::uint64_t& size) {
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0) {
        const int error = errno;
        refusal = error == ENOENT || error == ENOTDIR ? Missing(path) : Unreadable(path, error);
        return -1;
    }
    const auto refuseKind = [&](const struct stat& s) {
        return NotRegular(path, S_ISDIR(s.st_mode), S_ISFIFO(s.st_mode), S_ISCHR(s.st_mode) || S_ISBLK(s.st_mode));
    };
    if (!S_ISREG(info.st_mode)) {
        refusal = refuseKind(info);
        return -1;
    }
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        refusal = TooLarge(path, static_cast<std::size_t>(maxBytes));
        return -1;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        refusal = error == ENOENT ? Missing(path) : Unreadable(path, error);
        return -1;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        refusal = refuseKind(info);
        ::close(fd);
        return -1;
    }
    size = static_cast<std::uint64_t>(info.st_size);
    return fd;
}

}  // namespace

OutsideFile ReadOutsideFile(const std::filesystem::path& path, std::size_t maxBytes) {
    OutsideFile result;
    std::uint64_t size = 0;
    const int fd = OpenChecked(path, maxBytes, result, size);
    if (fd < 0) return result;
    // The size may have changed since, or be untrue (files under /proc): read at most one
    // byte past the cap to know.
    result.status = ReadStatus::Ok;
    result.bytes.resize(maxBytes + 1);
    std::size_t got = 0;
    while (got < result.bytes.size()) {
        const ssize_t n = ::read(fd, result.bytes.data() + got, result.bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            result = ReadFailed(path, errno);
            break;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (result.status == ReadStatus::Ok) {
        result.bytes.resize(got);
        if (got > maxBytes) result = TooLarge(path, maxBytes);
    }
    ::close(fd);
    return result;
}

OutsideFileReader::OutsideFileReader(const std::filesystem::path& path, std::uint64_t maxBytes) {
    OutsideFile refusal;
    fd_ = OpenChecked(path, maxBytes, refusal, size_);
    status_ = fd_ < 0 ? refusal.status : ReadStatus::Ok;
    message_ = fd_ < 0 ? refusal.message : std::string();
}

OutsideFileReader::~OutsideFileReader() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<std::size_t> OutsideFileReader::readAt(std::uint64_t offset, std::span<std::uint8_t> out) {
    if (fd_ < 0) return std::nullopt;
    std::size_t got = 0;
    while (got < out.size()) {
        const ssize_t n = ::pread(fd_, out.data() + got, out.size() - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

#else

// Windows has no FIFO under a file name; devices (CON, NUL, COM1) and directories are not
// regular files, so the kind is checked before the open.
OutsideFile ReadOutsideFile(const std::filesystem::path& path, std::size_t maxBytes) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found) return Missing(path);
    if (error) return Unreadable(path, error.value());
    if (status.type() != std::filesystem::file_type::regular)
        return NotRegular(path, status.type() == std::filesystem::file_type::directory, false, true);
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) return Unreadable(path, EACCES);
    OutsideFile result{ReadStatus::Ok, std::string(maxBytes + 1, '\0'), {}};
    in.read(result.bytes.data(), static_cast<std::streamsize>(result.bytes.size()));
    if (in.bad()) return ReadFailed(path, EIO);
    result.bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (result.bytes.size() > maxBytes) return TooLarge(path, maxBytes);
    return result;
}

OutsideFileReader::OutsideFileReader(const std::filesystem::path& path, std::uint64_t maxBytes) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    OutsideFile refusal;
    if (status.type() == std::filesystem::file_type::not_found) refusal = Missing(path);
    else if (error) refusal = Unreadable(path, error.value());
    else if (status.type() != std::filesystem::file_type::regular)
        refusal = NotRegular(path, status.type() == std::filesystem::file_type::directory, false, true);
    else if ((size_ = std::filesystem::file_size(path, error)), error) refusal = Unreadable(path, EIO);
    else if (size_ > maxBytes) refusal = TooLarge(path, static_cast<std::size_t>(maxBytes));
    else {
        in_.open(path, std::ios::binary);
        if (!in_.is_open()) refusal = Unreadable(path, EACCES);
        else refusal.status = ReadStatus::Ok;
    }
    status_ = refusal.status;
    message_ = refusal.message;
}

OutsideFileReader::~OutsideFileReader() = default;

std::optional<std::size_t> OutsideFileReader::readAt(std::uint64_t offset, std::span<std::uint8_t> out) {
    if (!ok()) return std::nullopt;
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(offset));
    if (!in_) return std::nullopt;
    in_.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (in_.bad()) return std::nullopt;
    return static_cast<std::size_t>(in_.gcount());
}

#endif

}  // namespace korvan::files
