#include "cli/user_settings.hpp"

#include <filesystem>
#include <system_error>

#include "settings_file.hpp"

namespace korvan::cli {

shell::PanelSettings ReadUserSettings(std::ostream& err, const std::string& command) {
    const std::string path = platform::SettingsFilePath();
    const shell::SettingsRead settings = platform::ReadSettingsFile(path);
    std::error_code ignored;
    if (!settings.warning.empty() && std::filesystem::exists(path, ignored))
        err << "korvan-cli " << command << ": " << settings.warning << "\n";
    return settings.settings;
}

}  // namespace korvan::cli
