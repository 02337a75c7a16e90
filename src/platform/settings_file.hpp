#pragma once
// The program's settings file: on Linux $XDG_CONFIG_HOME/korvan/settings.conf (else
// ~/.config/korvan/settings.conf), on Windows %APPDATA%\korvan\settings.conf. Written by the
// user, except its language line, which the program's language menu sets; read once at start. The other files of the user's own (the port map, the journal)
// are kept in the same folder.
#include <optional>
#include <string>

#include "shell/panel_settings.hpp"
#include "text/language.hpp"

namespace korvan::platform {

// The folder of the user's files, with its separator at the end: $XDG_CONFIG_HOME/korvan/ when
// that is an absolute path (a relative one is ignored), else ~/.config/korvan/; on Windows
// %APPDATA%\korvan\. Empty when none of them is set: the working folder.
std::string ConfigFolder();

std::string SettingsFilePath();

// The journal of write transfers that did not finish ("transfers.journal"), beside the settings
// file. The folder is made when it is missing, so the journal can be saved there.
std::string JournalFilePath();

// The settings of the file at `path`. A missing file gives the defaults without a word (it is
// made by the user, if ever); an unreadable, non-regular, oversized or malformed one gives the
// defaults and one warning that names the file (and never a value of it).
shell::SettingsRead ReadSettingsFile(const std::string& path);

// Sets the language line of the settings file at `path` (made when missing), every other line kept
// as it is: none on success, else what failed. A file that cannot be read whole is left alone.
std::optional<std::string> SaveLanguageSetting(const std::string& path, text::Language language);

}  // namespace korvan::platform
