// The settings file of the parameter panel: keys, comments, and every malformed text giving the
// built-in values with a warning that names the line but no value.
#include <gtest/gtest.h>

#include "shell/panel_settings.hpp"

namespace korvan::parameters {
namespace {

// The text mixes a comment line, a padded key and value, an empty line, a trailing comment and a
// CRLF ending. Values are trimmed but keep their inner spaces ("on code"), and keys that are not
// given keep their built-in values.
TEST(PanelSettings, KeysCommentsAndDefaults) {
    const shell::SettingsRead read = shell::ParsePanelSettings(
        "# engineering\n  engineering_code = XYZ  \n\ndebug_on_code=on code # comment\r\nfactory_word = 1a2B\n");
    EXPECT_EQ(read.warning, "");
    EXPECT_EQ(read.settings.engineeringCode, "XYZ");
    EXPECT_EQ(read.settings.debugOnCode, "on code");
    EXPECT_EQ(read.settings.debugOffCode, "mivok dwn");
    // factory_word is read as hexadecimal in either letter case, so "1a2B" gives 0x1A2B.
    EXPECT_EQ(read.settings.factoryWord, 0x1A2B);
    // Empty text is not an error: it gives the built-in values.
    EXPECT_EQ(shell::ParsePanelSettings("").settings.engineeringCode, "KWR");

    const shell::SettingsRead loader = shell::ParsePanelSettings(
        "firmware_start_value = 1234\nfirmware_confirm_value = beef\nloader_option_bytes = 01F2\n");
    EXPECT_EQ(loader.warning, "");
    EXPECT_EQ(loader.settings.loader.startValue, 0x1234);
    EXPECT_EQ(loader.settings.loader.confirmValue, 0xBEEF);
    // loader_option_bytes splits its four digits into two bytes in order: "01F2" gives 0x01 then
    // 0xF2.
    EXPECT_EQ(loader.settings.loader.optionBytes, (std::array<std::uint8_t, 2>{0x01, 0xF2}));
    EXPECT_EQ(loader.settings.loader.startRegister, shell::LoaderSettings{}.startRegister);  // not a setting
}

TEST(PanelSettings, MalformedTextsGiveTheDefaults) {
    struct Case {
        std::string text;
        const char* warning;
    };
    // Most cases put a valid engineering_code line before the bad one, so engineeringCode still
    // being "KWR" shows that one bad line throws away the whole read. The oversize case is one
    // byte over kMaxSettingsFileBytes and all '#'.
    const Case cases[] = {
        {"engineering_code = SECRET\nnonsense\n", "line 2: no '='"},
        {"engineering_code =\n", "line 1: no value"},
        {"engineering_code = SECRET\nfactory_word = 12345\n", "line 2: factory_word wants 1 to 4 hexadecimal digits"},
        {"colour = red\n", "line 1: unknown key 'colour'"},
        {"engineering_code = SECRET\nfirmware_start_value = 5A5AA\n", "line 2: firmware_start_value wants 1 to 4 hexadecimal digits"},
        {"engineering_code = SECRET\nloader_option_bytes = 7F\n", "line 2: loader_option_bytes wants 4 hexadecimal digits"},
        {std::string(shell::kMaxSettingsFileBytes + 1, '#'), "longer than 4096 bytes"},
        {"engineering_code = SECRET\nlanguage = fr\n", "line 2: language wants zh or en"},
    };
    for (const Case& c : cases) {
        const shell::SettingsRead read = shell::ParsePanelSettings(c.text);
        EXPECT_EQ(read.warning, c.warning);
        EXPECT_EQ(read.settings.engineeringCode, "KWR") << c.warning;
        // A warning quotes a key or a line number but never the value that was read.
        EXPECT_EQ(read.warning.find("SECRET"), std::string::npos);
    }
}

// Parsing lower-cases the language ("EN" becomes "en"), and a text without the key leaves it
// empty.
TEST(PanelSettings, TheLanguageLineIsSetAndEveryOtherLineKept) {
    EXPECT_EQ(shell::ParsePanelSettings("language = EN\n").settings.language, "en");
    EXPECT_EQ(shell::ParsePanelSettings("language=zh").settings.language, "zh");
    EXPECT_EQ(shell::ParsePanelSettings("").settings.language, "");
    struct Case {
        const char* before;
        const char* after;
    } cases[] = {
        {"", "language = en\n"},
        {"engineering_code = XYZ", "engineering_code = XYZ\nlanguage = en\n"},
        {"# mine\nlanguage = zh\nfactory_word = 1A2B\n", "# mine\nlanguage = en\nfactory_word = 1A2B\n"},
        {"  language=zh   # chosen in the menu\r\n", "language = en # chosen in the menu\r\n"},
        {"# language = zh\n", "# language = zh\nlanguage = en\n"},
        {"language = zh\nlanguage = zh\n", "language = en\nlanguage = en\n"},
    };
    for (const Case& c : cases) {
        const std::string after = shell::WithSetting(c.before, "language", "en");
        EXPECT_EQ(after, c.after) << c.before;
    }
}

}  // namespace
}  // namespace korvan::parameters
