// The settings file parser takes any bytes: it never crashes, and a text it refuses gives the
// built-in settings.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "parameters/panel_settings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const korvan::parameters::SettingsRead read = korvan::parameters::ParsePanelSettings(text);
    if (!read.warning.empty() && read.settings.engineeringCode != korvan::parameters::PanelSettings{}.engineeringCode)
        __builtin_trap();
    return 0;
}
