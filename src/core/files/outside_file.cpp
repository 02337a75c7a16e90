/*
 * Reads files that come from outside the program within limits. Only an existing regular file no
 * larger than a cap is read, and any refusal comes back as a status with a message that names the
 * escaped path. ReadOutsideFile loads the whole file at once, while OutsideFileReader keeps the
 * handle for reads at chosen offsets. Both go through OpenChecked.
 */
#include "files/outside_file.hpp"

#include <utility>

#include "text/display_text.hpp"

namespace korvan::files {
namespace {

std::string Shown(const std::filesystem::path& path) { return text::EscapeText(path.string()); }

std::string KindText(NameKind kind) {
    switch (kind) {
        case NameKind::Directory: return "目录";
        case NameKind::Fifo: return "FIFO";
        case NameKind::Device: return "设备";
        default: return "特殊档案";
    }
}

OutsideFile Refused(ReadStatus status, const std::filesystem::path& path, const std::string& why) {
    return {status, {}, "档案 " + Shown(path) + " " + why};
}

OutsideFile TooLarge(const std::filesystem::path& path, std::uint64_t maxBytes) {
    return Refused(ReadStatus::TooLarge, path, "太大 (超过 " + std::to_string(maxBytes) + " 字节), 不读取");
}

OutsideFile ReadFailed(const std::filesystem::path& path, const std::string& reason) {
    return Refused(ReadStatus::ReadFailed, path, "读取中途失败: " + reason);
}

// Opens `path` when it is a regular file of at most `maxBytes` bytes; otherwise the refusal, with
// the handle left closed.
OutsideFile OpenChecked(const std::filesystem::path& path, std::uint64_t maxBytes, OpenedFile& opened) {
    opened = OpenRegularFile(path);
    // The failure text is checked before the kind, so a name that exists but cannot be opened is
    // reported as Unreadable, not Missing.
    if (!opened.failure.empty()) return Refused(ReadStatus::Unreadable, path, "存在但无法读取: " + opened.failure);
    if (opened.kind == NameKind::Missing) return Refused(ReadStatus::Missing, path, "不存在");
    if (opened.kind != NameKind::Regular)
        return Refused(ReadStatus::NotRegular, path, "不是一般档案 (" + KindText(opened.kind) + "), 不读取");
    if (opened.size > maxBytes) {
        // The file is already open at this point; resetting the handle closes it, so a refusal
        // never leaves it open.
        opened.handle = ReadHandle();
        return TooLarge(path, maxBytes);
    }
    return {ReadStatus::Ok, {}, {}};
}

}  // namespace

OutsideFile ReadOutsideFile(const std::filesystem::path& path, std::size_t maxBytes) {
    OpenedFile opened;
    OutsideFile result = OpenChecked(path, maxBytes, opened);
    if (result.status != ReadStatus::Ok) return result;
    // The size may have changed since, or be untrue (files under /proc): read at most one byte
    // past the cap to know.
    result.bytes.resize(maxBytes + 1);
    std::string reason;
    const auto got = opened.handle.readAt(0, std::span(reinterpret_cast<std::uint8_t*>(result.bytes.data()), result.bytes.size()), reason);
    if (!got) return ReadFailed(path, reason);
    // With a cap of 100, getting 101 bytes refuses the file, while 100 or fewer are kept and the
    // buffer is trimmed to them.
    if (*got > maxBytes) return TooLarge(path, maxBytes);
    result.bytes.resize(*got);
    return result;
}

OutsideFileReader::OutsideFileReader(const std::filesystem::path& path, std::uint64_t maxBytes) {
    OpenedFile opened;
    const OutsideFile checked = OpenChecked(path, maxBytes, opened);
    status_ = checked.status;
    message_ = checked.message;
    // After a refusal, size_ stays 0.
    size_ = ok() ? opened.size : 0;
    file_ = std::move(opened.handle);
}

OutsideFileReader::~OutsideFileReader() = default;

// The system's reason for a failed read is dropped; the caller sees only an empty result.
std::optional<std::size_t> OutsideFileReader::readAt(std::uint64_t offset, std::span<std::uint8_t> out) {
    std::string reason;
    return file_.readAt(offset, out, reason);
}

}  // namespace korvan::files
