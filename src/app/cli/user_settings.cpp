/*
 * Reads the settings file at the platform's path, prints any warning under the command's name, and
 * returns the settings whether or not there was a warning.
 */
#include "cli/user_settings.hpp"

#include "settings_file.hpp"

namespace korvan::cli {

shell::PanelSettings ReadUserSettings(std::ostream& err, const std::string& command) {
    const shell::SettingsRead settings = platform::ReadSettingsFile(platform::SettingsFilePath());
    if (!settings.warning.empty())
        err << "korvan-cli " << command << ": " << settings.warning << "\n";
    return settings.settings;
}

}  // namespace korvan::cli
