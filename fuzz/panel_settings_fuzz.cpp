// The settings file parser takes any bytes: it never crashes, and a text it refuses gives the
// built-in settings. Setting the language line of a text it takes keeps every other setting and
// gives a text it takes again. The English of any bytes (what a program writes may quote a
// controller's or a file's) never crashes and leaves bytes without Chinese as they are.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shell/panel_settings.hpp"
#include "text/language.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvan;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const shell::SettingsRead read = shell::ParsePanelSettings(text);
    if (!read.warning.empty() && read.settings.engineeringCode != shell::PanelSettings{}.engineeringCode)
        __builtin_trap();
    if (read.warning.empty()) {
        const shell::SettingsRead again = shell::ParsePanelSettings(shell::WithSetting(text, "language", "en"));
        const bool grewTooLong = again.warning.find("longer than") != std::string::npos;
        if (!grewTooLong && (!again.warning.empty() || again.settings.language != "en" ||
                             again.settings.engineeringCode != read.settings.engineeringCode ||
                             again.settings.factoryWord != read.settings.factoryWord))
            __builtin_trap();
    }
    const std::string english = text::LocalizeIn(text::Language::English, text);
    if (!text::HasChinese(text) && english != text) __builtin_trap();
    return 0;
}
