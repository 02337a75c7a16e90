#include "settings_file.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "files/save_file.hpp"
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

namespace {

// The settings file's text: nothing when there is none; else its text, or why it cannot be read.
struct SettingsText {
    bool present = false;
    std::string text;
    std::string problem;  // "cannot be read", "not a regular file"
};

SettingsText ReadSettingsText(const std::string& path) {
    SettingsText read;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // Only a file that is not there at all is the first start; a link to nothing is a fault.
    if (status.type() == fs::file_type::not_found && !fs::is_symlink(fs::symlink_status(path, error))) return read;
    read.present = true;
    if (error || !fs::exists(status)) {
        read.problem = "cannot be read";
        return read;
    }
    if (!fs::is_regular_file(status)) {
        read.problem = "not a regular file";
        return read;
    }
    std::ifstream in(path, std::ios::binary);
    if (in) {
        char buffer[512];
        // Bounded: a byte past the limit makes the file malformed.
        while (read.text.size() <= shell::kMaxSettingsFileBytes && in.read(buffer, sizeof buffer).gcount() > 0)
            read.text.append(buffer, static_cast<std::size_t>(in.gcount()));
    }
    if (!in && !in.eof()) read.problem = "cannot be read";
    return read;
}

}  // namespace

shell::SettingsRead ReadSettingsFile(const std::string& path) {
    shell::SettingsRead read;
    const SettingsText file = ReadSettingsText(path);
    if (!file.present) return read;
    if (!file.problem.empty()) {
        read.warning = path + ": " + file.problem + ", the built-in settings apply";
        return read;
    }
    read = shell::ParsePanelSettings(file.text);
    if (!read.warning.empty()) read.warning = path + ": " + read.warning + ", the built-in settings apply";
    return read;
}

std::optional<std::string> SaveLanguageSetting(const std::string& path, text::Language language) {
    const SettingsText file = ReadSettingsText(path);
    if (!file.problem.empty()) return path + ": " + file.problem + ", the language is not saved";
    // A file the program cannot read whole is not rewritten: its other lines would be lost.
    if (!shell::ParsePanelSettings(file.text).warning.empty()) return path + ": malformed, the language is not saved";
    std::error_code ignored;  // a folder that cannot be made shows as the failed save
    const fs::path folder = fs::path(path).parent_path();
    if (!folder.empty()) fs::create_directories(folder, ignored);
    return files::SaveWholeFile(path, shell::WithSetting(file.text, "language", text::LanguageCode(language)));
}

}  // namespace korvan::platform
