/*
 * Formats CSV fields in the program's language and turns CSV text into the form spreadsheets read:
 * CRLF line ends and a leading UTF-8 byte order mark.
 */
#include "text/csv.hpp"

#include "text/language.hpp"

namespace korvan::text {

std::string CsvField(std::string_view text) {
    // Exports are read by people: their texts in the program's language.
    const std::string localized = Localize(text);
    const std::string_view field = localized;
    // A field is quoted only when it holds a comma, quote, CR or LF; inner quotes are doubled: a"b
    // becomes "a""b".
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(field);
    std::string out = "\"";
    for (const char c : field) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::string SpreadsheetLines(std::string_view csv) {
    std::string out;
    out.reserve(csv.size() + csv.size() / 16);
    for (const char c : csv) {
        // A '\r' goes before every '\n', including one already preceded by '\r', so "\r\n" becomes
        // "\r\r\n".
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The byte order mark comes first, ahead of the converted lines.
std::string SpreadsheetCsv(std::string_view csv) { return std::string(kUtf8ByteOrderMark) + SpreadsheetLines(csv); }

}  // namespace korvan::text
