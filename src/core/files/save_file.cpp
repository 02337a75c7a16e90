/*
 * Each save writes into a FileReplacement and ends with its commit, which returns none or the
 * failure as text. SaveWholeFile does this for a whole buffer. SaveStream does it for content made
 * piece by piece, through a 16 KiB put area that is drained into the replacement whenever it fills
 * or the stream is flushed. SaveStreamed wraps a writer callback around a SaveStream.
 */
#include "files/save_file.hpp"

namespace korvan::files {

std::optional<std::string> SaveWholeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    FileReplacement file(path);
    file.write(bytes);
    return file.commit();
}

std::optional<std::string> SaveWholeFile(const std::filesystem::path& path, std::string_view text) {
    // The characters are passed on as raw bytes, unchanged.
    return SaveWholeFile(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

SaveStream::Buffer::Buffer(FileReplacement& file) : file_(file) { setp(bytes_.data(), bytes_.data() + bytes_.size()); }

bool SaveStream::Buffer::drain() {
    // Everything between pbase and pptr is what was put since the last drain; the put area is
    // reset before the write, so the next characters start at the front even when the write fails.
    const std::span pending(reinterpret_cast<const std::uint8_t*>(pbase()), static_cast<std::size_t>(pptr() - pbase()));
    setp(bytes_.data(), bytes_.data() + bytes_.size());
    return file_.write(pending);
}

SaveStream::Buffer::int_type SaveStream::Buffer::overflow(int_type c) {
    if (!drain()) return traits_type::eof();
    // An eof argument only asks for a drain, so it is answered with a non-eof value and the stream
    // sees success.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

int SaveStream::Buffer::sync() { return drain() ? 0 : -1; }

// The ostream base is built before buffer_, so it starts with no buffer and gets buffer_ in the
// body; a replacement that has already failed marks the stream bad from the start.
SaveStream::SaveStream(const std::filesystem::path& path) : std::ostream(nullptr), file_(path), buffer_(file_) {
    rdbuf(&buffer_);
    if (file_.failure()) setstate(std::ios::badbit);
}

bool SaveStream::placeNow() {
    // Flushing first hands the bytes still held in the put area to the replacement, so none are
    // left out.
    flush();
    return file_.placeNow();
}

std::optional<std::string> SaveStream::commit() {
    flush();
    return file_.commit();
}

std::optional<std::string> SaveStreamed(const std::filesystem::path& path, const std::function<bool(std::ostream&)>& write) {
    SaveStream out(path);
    if (out.failure()) return out.failure();
    // A writer that gives up without a stream failure gets its own message, and the function
    // returns without committing.
    if (!write(out) && !out.failure()) return path.string() + ": not saved: its content could not be made";
    return out.commit();
}

std::string BareName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

std::string WithExtension(const std::string& path, const std::string& extension) {
    // A folder's name stays as it is: its save fails and says so, rather than landing beside it.
    std::error_code error;
    // For example "plan" with "r$s" becomes "plan.r$s", while "plan.txt" and an empty name come
    // back unchanged; an error while checking for a folder counts as not a folder.
    if (path.empty() || std::filesystem::path(path).has_extension() || std::filesystem::is_directory(path, error)) return path;
    return path + "." + extension;
}

}  // namespace korvan::files
