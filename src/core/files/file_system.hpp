#pragma once
// What the core asks of the machine's file system, and no more: opening a file that comes from
// outside for reading, and putting a new file in the place of another, whole. The core makes no
// system calls of its own; src/platform/posix and src/platform/win32 implement these.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>

namespace korvan::files {

// What stands under a name (for a link: what it leads to).
enum class NameKind { Missing, Regular, Directory, Fifo, Device, Other };

// A regular file open for reading; closed with the object.
class ReadHandle {
public:
    ReadHandle() = default;
    explicit ReadHandle(std::intptr_t handle) : handle_(handle) {}  // takes the system's handle over
    ReadHandle(ReadHandle&& other) noexcept : handle_(std::exchange(other.handle_, kClosed)) {}
    ReadHandle& operator=(ReadHandle&& other) noexcept {
        if (this != &other) {
            close();
            handle_ = std::exchange(other.handle_, kClosed);
        }
        return *this;
    }
    ~ReadHandle() { close(); }

    bool isOpen() const { return handle_ != kClosed; }
    // Up to out.size() bytes from `offset` on: how many were read (fewer at the end of the file);
    // none when the read failed, and then `reason` holds the system's words.
    std::optional<std::size_t> readAt(std::uint64_t offset, std::span<std::uint8_t> out, std::string& reason) const;

private:
    void close();  // when open
    static constexpr std::intptr_t kClosed = -1;  // neither a descriptor nor a valid HANDLE
    std::intptr_t handle_ = kClosed;
};

struct OpenedFile {
    NameKind kind = NameKind::Missing;
    std::string failure;     // not empty when the name exists but cannot be looked at or opened: why
    std::uint64_t size = 0;  // of the opened file
    ReadHandle handle;       // open only for a regular file that could be opened
};

// Opens `path` for reading when it names a regular file. The kind is checked before the open, so a
// FIFO or a terminal is never opened (opening one can block or raise its modem lines), and again
// on the opened file, in case the name was swapped between the two.
OpenedFile OpenRegularFile(const std::filesystem::path& path);

// A new file that takes the place of `target` whole, or not at all. It is created beside the
// target under a name of its own (exclusively, never through a link, so a link planted under any
// name is never written through), filled, flushed to the disk and only then renamed over the
// target, and the folder is flushed too. A link under the target's name is replaced, not
// followed; a directory, FIFO or device there is left alone and the save refused. On any failure,
// or when the object goes without commit(), the new file is removed and the target stays as it was.
class FileReplacement {
public:
    explicit FileReplacement(const std::filesystem::path& target);
    ~FileReplacement() { abandon(); }
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // False once anything has failed (failure() says what); nothing more is written then.
    bool write(std::span<const std::uint8_t> bytes);
    // Puts the new file in the place of the target at once and goes on writing into it: for a live
    // stream that is read while it grows (a trace), which may stop at any moment.
    bool placeNow() { return writable() && (placed_ || place()); }
    // Flushes the new file to the disk, puts it in place (unless placed already) and flushes the
    // folder: none when the target holds everything written, else the failure.
    std::optional<std::string> commit() {
        if (writable() && flushAndClose() && (placed_ || place())) syncFolder();
        return failure_;
    }
    // After a failure: "PATH: what failed: the system's reason".
    const std::optional<std::string>& failure() const { return failure_; }

private:
    bool writable() const { return !failure_ && handle_ != -1; }
    bool flushAndClose();  // the new file, to the disk
    bool place();
    void syncFolder();
    void abandon();  // closes the new file and removes it unless it is in place
    // Keeps the first failure only: what follows from it says nothing new.
    void fail(const char* what, const std::string& reason) {
        if (!failure_) failure_ = target_.string() + ": " + what + ": " + reason;
        abandon();
    }

    std::filesystem::path target_;
    std::filesystem::path temporary_;  // empty once in place or removed
    std::intptr_t handle_ = -1;
    bool placed_ = false;
    std::optional<std::string> failure_;
};

}  // namespace korvan::files
