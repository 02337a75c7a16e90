#pragma once
// The values the program keeps as settings rather than built in: the engineering access code, the
// debug codes, the factory unlock and command word, and the firmware update's start values and
// loader option bytes. They never go to a log or to the debug line.
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/loader_settings.hpp"

namespace korvan::shell {

struct PanelSettings {
    std::string engineeringCode = "KWR";
    std::string debugOnCode = "mivok up";
    std::string debugOffCode = "mivok dwn";
    std::uint16_t factoryWord = 0x5AA5;
    shell::LoaderSettings loader;
    std::string language;  // "zh", "en", or "" when the file does not say
};

// The settings file: one "key = value" per line, '#' starts a comment, blanks around key and
// value are dropped. Keys: engineering_code, debug_on_code, debug_off_code, factory_word,
// firmware_start_value, firmware_confirm_value (1 to 4 hexadecimal digits each) and
// loader_option_bytes (4 hexadecimal digits, the first byte first), and language (zh or en; the
// program's menu writes it, see WithSetting). A malformed file gives the defaults and `warning` says why (naming the
// line, never a value).
struct SettingsRead {
    PanelSettings settings;
    std::string warning;
};
SettingsRead ParsePanelSettings(std::string_view text);

// `text`, a settings file, with `key` set to `value`: each of its lines for the key replaced (a
// comment after the value kept), or a line added at the end when none is there. Every other line stays
// byte for byte.
std::string WithSetting(std::string_view text, std::string_view key, std::string_view value);

// The largest settings file read; a longer one is malformed.
inline constexpr std::size_t kMaxSettingsFileBytes = 4096;

}  // namespace korvan::shell
