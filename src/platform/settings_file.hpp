#pragma once
// The program's settings file: on Linux $XDG_CONFIG_HOME/korvan/settings.conf (else
// ~/.config/korvan/settings.conf), on Windows %APPDATA%\korvan\settings.conf. Written by nobody
// but the user; read once at start.
#include <string>

#include "shell/panel_settings.hpp"

namespace korvan::platform {

std::string SettingsFilePath();

// The journal of write transfers that did not finish ("transfers.journal"), beside the settings
// file. The folder is made when it is missing, so the journal can be saved there.
std::string JournalFilePath();

// The settings of the file at `path`. A missing, unreadable, non-regular, oversized or malformed
// file gives the defaults and one warning that names the file (and never a value of it).
shell::SettingsRead ReadSettingsFile(const std::string& path);

}  // namespace korvan::platform
