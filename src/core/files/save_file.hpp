#pragma once
// Saving a file the program makes: settings, parameter, program and menu files, CSV and HTML
// exports, traffic logs, the command-line tool's outputs. Every save goes through one
// FileReplacement, so a save that fails leaves the old file as it was and says which file and why.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <streambuf>
#include <string>
#include <string_view>

#include "files/file_system.hpp"

namespace korvan::files {

// Puts `bytes` in place of the file at `path`: none on success, else "PATH: what failed: why".
std::optional<std::string> SaveWholeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
std::optional<std::string> SaveWholeFile(const std::filesystem::path& path, std::string_view text);

// An output stream into a FileReplacement, for content made piece by piece (the CSV of a large
// record, a traffic log). A failed write sets badbit and stops the writes that follow.
class SaveStream : public std::ostream {
public:
    explicit SaveStream(const std::filesystem::path& path);
    // See FileReplacement::placeNow (for a live stream) and FileReplacement::commit.
    bool placeNow();
    std::optional<std::string> commit();
    const std::optional<std::string>& failure() const { return file_.failure(); }

private:
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(FileReplacement& file);

    protected:
        int_type overflow(int_type c) override;
        int sync() override;

    private:
        bool drain();
        FileReplacement& file_;
        std::array<char, 16 * 1024> bytes_{};
    };

    FileReplacement file_;
    Buffer buffer_;
};

// Saves what `write` puts into the stream as `path`; `write` returns false when it could not make
// the whole content (the save is then dropped). None on success, else the failure.
std::optional<std::string> SaveStreamed(const std::filesystem::path& path, const std::function<bool(std::ostream&)>& write);

// The name without its folder, for messages.
std::string BareName(const std::string& path);

// A name chosen to save under, with `extension` ("r$s", without the dot) added when it has none,
// so that the open dialog's filter shows the file afterwards. The name of a folder stays as it is.
std::string WithExtension(const std::string& path, const std::string& extension);

}  // namespace korvan::files
