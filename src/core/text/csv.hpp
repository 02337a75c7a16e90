#pragma once
// Comma-separated values as every export writes them: UTF-8, a heading row, LF line ends. A
// spreadsheet on Windows wants a byte order mark and CRLF instead: the "spreadsheet" form.
#include <string>
#include <string_view>

namespace korvan::text {

inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// A field in the program's language, quoted when it holds a comma, a quote or a line end (quotes
// doubled).
std::string CsvField(std::string_view field);
// Lines of CSV ending in LF, with CRLF instead.
std::string SpreadsheetLines(std::string_view csv);
// A whole CSV text in the spreadsheet form: the byte order mark first, CRLF line ends.
std::string SpreadsheetCsv(std::string_view csv);

}  // namespace korvan::text
