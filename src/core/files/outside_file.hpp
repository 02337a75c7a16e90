#pragma once
// Reading a file that comes from outside the program (settings, port map, parameter, record,
// program and menu files): only a regular file is read, never more than the format can hold, and
// the read never waits. A FIFO, a device or a directory under the expected name is refused
// instead of blocking the window or filling memory (a link to /dev/zero), and a file that exists
// but cannot be read is told apart from a missing one.
#include <cstddef>
#include <filesystem>
#include <string>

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

}  // namespace korvan::files
