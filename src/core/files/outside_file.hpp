#pragma once
// Reading a file that comes from outside the program (settings, port map, parameter, record,
// program and menu files): only a regular file is read, never more than the format can hold, and
// the read never waits. A FIFO, a device or a directory under the expected name is refused
// instead of blocking the window or filling memory (a link to /dev/zero), and a file that exists
// but cannot be read is told apart from a missing one.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "files/file_system.hpp"

namespace korvan::files {

enum class ReadStatus {
    Ok,
    Missing,     // no such file (or a dangling link)
    Unreadable,  // it exists but cannot be opened or read (permissions, I/O error)
    NotRegular,  // a FIFO, device, socket or directory
    TooLarge,    // more than the cap: not a file of this kind
    ReadFailed,  // it opened, but the read failed part-way (an I/O error)
};

struct OutsideFile {
    ReadStatus status = ReadStatus::Missing;
    std::string bytes;    // the content when Ok
    std::string message;  // when not Ok: names the file and says why (display-safe)
};

// Reads the whole of `path` when it is a regular file of at most `maxBytes` bytes.
OutsideFile ReadOutsideFile(const std::filesystem::path& path, std::size_t maxBytes);

// An outside file read piece by piece (a record file may be a gigabyte: it is not read whole),
// opened after the same checks as ReadOutsideFile: a regular file of at most `maxBytes` bytes.
class OutsideFileReader {
public:
    OutsideFileReader(const std::filesystem::path& path, std::uint64_t maxBytes);
    ~OutsideFileReader();
    OutsideFileReader(const OutsideFileReader&) = delete;
    OutsideFileReader& operator=(const OutsideFileReader&) = delete;

    bool ok() const { return status_ == ReadStatus::Ok; }
    ReadStatus status() const { return status_; }
    // When not ok: names the file and says why (display-safe), as ReadOutsideFile does.
    const std::string& message() const { return message_; }
    // When ok: the size of the file when it was opened.
    std::uint64_t size() const { return size_; }
    // Reads up to out.size() bytes from `offset` on: how many were read (fewer at the end of the
    // file); none when the read failed.
    std::optional<std::size_t> readAt(std::uint64_t offset, std::span<std::uint8_t> out);

private:
    ReadStatus status_ = ReadStatus::Missing;
    std::string message_;
    std::uint64_t size_ = 0;
    ReadHandle file_;
};

}  // namespace korvan::files
