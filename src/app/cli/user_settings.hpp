#pragma once
// The user's settings file (settings.conf) as the commands read it: the built-in values where it
// is missing, and a warning under the command's name where it is there but cannot be used.
#include <ostream>
#include <string>

#include "shell/panel_settings.hpp"

namespace korvan::cli {

shell::PanelSettings ReadUserSettings(std::ostream& err, const std::string& command);

}  // namespace korvan::cli
