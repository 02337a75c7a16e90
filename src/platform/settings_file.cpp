#include "settings_file.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "journal/transfer_journal.hpp"

namespace korvan::platform {

namespace fs = std::filesystem;

std::string ConfigFolder() {
#ifdef _WIN32
    if (const char* appData = std::getenv("APPDATA"); appData && *appData) return std::string(appData) + "\\korvan\\";
#else
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') return std::string(xdg) + "/korvan/";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.config/korvan/";
#endif
    return {};
}

std::string SettingsFilePath() { return ConfigFolder() + "settings.conf"; }

std::string JournalFilePath() {
    const std::string folder = ConfigFolder();
    std::error_code ignored;  // a folder that cannot be made shows as the journal's failed save
    if (!folder.empty()) fs::create_directories(folder, ignored);
    return folder + journal::kJournalFileName;
}

shell::SettingsRead ReadSettingsFile(const std::string& path) {
    shell::SettingsRead read;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // Only a file that is not there at all is the first start; a link to nothing is a fault.
    if (status.type() == fs::file_type::not_found && !fs::is_symlink(fs::symlink_status(path, error))) return read;
    if (error || !fs::exists(status)) {
        read.warning = path + ": cannot be read, the built-in settings apply";
        return read;
    }
    if (!fs::is_regular_file(status)) {
        read.warning = path + ": not a regular file, the built-in settings apply";
        return read;
    }
    std::ifstream in(path, std::ios::binary);
    std::string text;
    if (in) {
        char buffer[512];
        // Bounded: a byte past the limit makes the file malformed.
        while (text.size() <= shell::kMaxSettingsFileBytes && in.read(buffer, sizeof buffer).gcount() > 0)
            text.append(buffer, static_cast<std::size_t>(in.gcount()));
    }
    if (!in && !in.eof()) {
        read.warning = path + ": cannot be read, the built-in settings apply";
        return read;
    }
    read = shell::ParsePanelSettings(text);
    if (!read.warning.empty()) read.warning = path + ": " + read.warning + ", the built-in settings apply";
    return read;
}

}  // namespace korvan::platform
