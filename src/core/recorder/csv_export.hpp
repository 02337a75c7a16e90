#pragma once
// A record as comma-separated values, for spreadsheets and other tools: a comment line, a heading
// row (the time, then one column per used position named by its address), and one row per sample
// with the time of day and each value in the display unit; the failure marker is an empty cell.
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "recorder/record_file.hpp"

namespace korvan::recorder {

// The one-decimal text of a value in tenths: -5 gives "-0.5", 123 gives "12.3".
std::string OneDecimal(std::int16_t tenths);

// The comment line and the heading row. `date` is the day the record was made when known
// ("2026-12-16"), with where it was taken from.
std::string CsvHead(const RecordHeader& header, const std::string& source, const std::string& dateNote);
// The row of a sample; its first column is the sample's time of day ("10:04:31", all a record
// file holds), or `time` when the caller knows more (a recording in progress knows the date).
std::string CsvRow(const RecordHeader& header, const Sample& sample, const std::optional<std::string>& time = {});

// Today's date, "YYYY-MM-DD" in local time.
std::string Today();
// The date of a file's last change, "YYYY-MM-DD" in local time; none when it cannot be read.
std::optional<std::string> FileDate(const std::string& path);

// Writes the whole file; false when it could not be read again part-way (what was written stays).
bool ExportCsv(const RecordReader& reader, std::ostream& out);

}  // namespace korvan::recorder
