/*
 * Writes a whole file in place with an ofstream, truncating what was there, and returns a message
 * naming the file when it fails.
 */
#include "files/whole_file.hpp"

#include <fstream>
#include <system_error>

namespace korvan::files {

std::optional<std::string> WriteWholeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) return path.string() + ": is a directory";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return path.string() + ": cannot be created";
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing before the check catches a failure of the final flush, not only of the open and the
    // write.
    out.close();
    if (!out) return path.string() + ": cannot be written";
    return std::nullopt;
}

std::string BareName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace korvan::files
