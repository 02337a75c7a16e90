#pragma once
// A record as comma-separated values, for spreadsheets and other tools: a heading row (the time,
// one column per used position named by its address, then "missed") and one row per sample slot.
// The time is ISO 8601 with its UTC offset; the values are in the display unit; a dropped address
// is an empty cell; a slot without a sample has every value empty and says why in "missed".
#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "recorder/record_file.hpp"

namespace korvan::recorder {

// The one-decimal text of a value in tenths: -5 gives "-0.5", 123 gives "12.3".
std::string OneDecimal(std::int16_t tenths);

std::string CsvHead(const RecordHeader& header);
// The row of a sample completed at `time`.
std::string CsvRow(const RecordHeader& header, const Sample& sample, const std::string& time);
// The row of a slot that got no sample, and `why` (a word for scripts: "timeout", "overrun"...).
std::string CsvMissedRow(const RecordHeader& header, const std::string& time, const std::string& why);

// "2026-12-17T10:04:31+01:00": a local date and time of day to the second, with the offset the
// machine's time zone had then.
std::string LocalIsoSecond(int year, int month, int day, const TimeOfDay& time);

// The day of a file's last change in local time; none when it cannot be read.
struct LocalDay {
    int year = 0;
    int month = 0;
    int day = 0;
    TimeOfDay time;  // of the change
};
std::optional<LocalDay> FileChangeDay(const std::string& path);

// Writes the whole file. A record holds only the time of day of each sample: the date comes from
// the file's last change, which is the last sample's day, counted back one day at every point
// where the time of day goes backwards (midnight). Without that date the rows keep the time of
// day alone. False when the file could not be read again part-way (what was written stays).
// `spreadsheet`: the spreadsheet form of text/csv.hpp.
bool ExportCsv(const RecordReader& reader, std::ostream& out, bool spreadsheet = false);

}  // namespace korvan::recorder
