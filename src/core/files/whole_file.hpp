#pragma once
// Writing a file the program makes (program, menu files) in one go.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace korvan::files {

// Creates or empties `path` and writes `bytes`; none on success, else why it failed (names the file).
std::optional<std::string> WriteWholeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
// The name without its folder, for messages.
std::string BareName(const std::string& path);

}  // namespace korvan::files
