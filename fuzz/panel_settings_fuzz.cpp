// The settings file parser takes any bytes: it never crashes, and a text it refuses gives the
// built-in settings.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shell/panel_settings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const korvan::shell::SettingsRead read = korvan::shell::ParsePanelSettings(text);
    if (!read.warning.empty() && read.settings.engineeringCode != korvan::shell::PanelSettings{}.engineeringCode)
        __builtin_trap();
    return 0;
}
