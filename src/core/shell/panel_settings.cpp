/*
 * Parses the settings text line by line into PanelSettings, stopping at the first malformed line,
 * and rewrites one key in a file's text while copying every other line unchanged. Trim, HexWord
 * and WordSetting serve the parser. WithSetting splits lines itself and keeps each line's newline,
 * so unchanged lines are appended byte for byte.
 */
#include "shell/panel_settings.hpp"

#include "text/language.hpp"

#include <optional>

namespace korvan::shell {

namespace {

// Only spaces and tabs go at the front; at the back a '\r' goes too, so a file with CRLF line ends
// parses like one with LF.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

std::optional<std::uint16_t> HexWord(std::string_view s) {
    // At most four digits, so the value always fits 16 bits and the cast below loses nothing; e.g.
    // "5aa5" gives 0x5AA5, "12345" and "" give nullopt.
    if (s.empty() || s.size() > 4) return std::nullopt;
    std::uint16_t v = 0;
    for (char c : s) {
        // Any other character, including a sign, a blank or an "0x" prefix, gives -1 and rejects
        // the value.
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) return std::nullopt;
        v = static_cast<std::uint16_t>(v * 16 + d);
    }
    return v;
}

// The setting of a key that holds one word; null for any other key.
std::uint16_t* WordSetting(PanelSettings& s, std::string_view key) {
    if (key == "factory_word") return &s.factoryWord;
    if (key == "firmware_start_value") return &s.loader.startValue;
    if (key == "firmware_confirm_value") return &s.loader.confirmValue;
    return nullptr;
}

}  // namespace

SettingsRead ParsePanelSettings(std::string_view text) {
    SettingsRead read;
    // Checked before any line is read; read.settings keeps every default.
    if (text.size() > kMaxSettingsFileBytes) {
        read.warning = "longer than " + std::to_string(kMaxSettingsFileBytes) + " bytes";
        return read;
    }
    PanelSettings s;
    int lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without '\n' takes the rest of the text and empties it, ending the loop; a
        // final '\n' leaves the text empty, so no extra empty line is counted.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNumber;
        // The comment is cut before trimming, so a value can never contain '#'.
        line = Trim(line.substr(0, line.find('#')));
        if (line.empty()) continue;
        const std::size_t eq = line.find('=');
        const std::string where = "line " + std::to_string(lineNumber);
        if (eq == std::string_view::npos) {
            read.warning = where + ": no '='";
            // Every error returns early with the default settings, so values from earlier good
            // lines are dropped too.
            return read;
        }
        const std::string_view key = Trim(line.substr(0, eq));
        const std::string_view value = Trim(line.substr(eq + 1));
        if (value.empty()) {
            read.warning = where + ": no value";
            return read;
        }
        // A key given twice keeps its last value.
        if (key == "engineering_code") s.engineeringCode = value;
        else if (key == "debug_on_code") s.debugOnCode = value;
        else if (key == "debug_off_code") s.debugOffCode = value;
        else if (key == "language") {
            const auto language = text::ParseLanguage(value);
            if (!language) {
                read.warning = where + ": language wants zh or en";
                return read;
            }
            s.language = text::LanguageCode(*language);
        }
        else if (std::uint16_t* target = WordSetting(s, key)) {
            const auto word = HexWord(value);
            if (!word) {
                read.warning = where + ": " + std::string(key) + " wants 1 to 4 hexadecimal digits";
                return read;
            }
            *target = *word;
        } else if (key == "loader_option_bytes") {
            // The length is checked first because HexWord alone would accept 1 to 3 digits; "5" is
            // refused here.
            const auto word = value.size() == 4 ? HexWord(value) : std::nullopt;
            if (!word) {
                read.warning = where + ": loader_option_bytes wants 4 hexadecimal digits";
                return read;
            }
            // The high byte comes first: "12F0" gives {0x12, 0xF0}.
            s.loader.optionBytes = {static_cast<std::uint8_t>(*word >> 8), static_cast<std::uint8_t>(*word & 0xFF)};
        } else {
            read.warning = where + ": unknown key '" + std::string(key) + "'";
            return read;
        }
    }
    // Settings are copied out only when every line parsed.
    read.settings = s;
    return read;
}

std::string WithSetting(std::string_view text, std::string_view key, std::string_view value) {
    std::string out;
    bool set = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // Each line keeps its '\n', so copying it below reproduces the file exactly.
        const std::string_view line = text.substr(0, end == std::string_view::npos ? text.size() : end + 1);
        text.remove_prefix(line.size());
        // Only the part before '#' is searched for the key, so a commented-out "# key = x" line
        // has no '=' there and is copied unchanged.
        const std::string_view setting = line.substr(0, line.find('#'));
        const std::size_t eq = setting.find('=');
        // Every matching line is replaced, not only the first.
        if (eq != std::string_view::npos && Trim(setting.substr(0, eq)) == key) {
            set = true;
            // The line is rewritten as key, " = ", value, whatever spacing it had.
            out.append(key).append(" = ").append(value);
            const std::size_t comment = line.find('#');
            // The kept comment runs to the end of the line, newline included; without a comment a
            // single '\n' is added only if the line had one, so a "\r\n" end becomes "\n".
            if (comment != std::string_view::npos) out.append(" ").append(line.substr(comment));
            else if (line.ends_with('\n')) out += '\n';
            continue;
        }
        out += line;
    }
    if (!set) {
        // A last line without '\n' gets one first so the added setting starts its own line; empty
        // text gives just "key = value\n".
        if (!out.empty() && out.back() != '\n') out += '\n';
        out.append(key).append(" = ").append(value).append("\n");
    }
    return out;
}

}  // namespace korvan::shell
