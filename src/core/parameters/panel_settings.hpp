#pragma once
// The values the parameter panel keeps as settings rather than built in: the engineering access
// code, the debug codes and the factory unlock and command word. They never go to a log or to the
// debug line.
#include <cstdint>
#include <string>
#include <string_view>

namespace korvan::parameters {

struct PanelSettings {
    std::string engineeringCode = "KWR";
    std::string debugOnCode = "mivok up";
    std::string debugOffCode = "mivok dwn";
    std::uint16_t factoryWord = 0x5AA5;
};

// The settings file: one "key = value" per line, '#' starts a comment, blanks around key and
// value are dropped. Keys: engineering_code, debug_on_code, debug_off_code, factory_word (4
// hexadecimal digits). A malformed file gives the defaults and `warning` says why (naming the
// line, never a value).
struct SettingsRead {
    PanelSettings settings;
    std::string warning;
};
SettingsRead ParsePanelSettings(std::string_view text);

// The largest settings file read; a longer one is malformed.
inline constexpr std::size_t kMaxSettingsFileBytes = 4096;

}  // namespace korvan::parameters
