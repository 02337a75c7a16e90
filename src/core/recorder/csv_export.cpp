/*
 * Turns a record file into CSV text. OneDecimal renders tenths; CsvHead, CsvRow and CsvMissedRow
 * build the lines; LocalIsoSecond stamps a local date and time with the zone's offset. ExportCsv
 * reads the file twice through ForEachSample. The first pass counts midnights and keeps the last
 * sample's time, which FileChangeDay and DaysLater turn into the first sample's date. The second
 * pass writes the heading and one row per sample, moving the date on at each midnight.
 */
#include "recorder/csv_export.hpp"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <system_error>

#include "text/csv.hpp"

namespace korvan::recorder {

std::string OneDecimal(std::int16_t tenths) {
    const int v = tenths;
    // The arithmetic is done in int so that INT16_MIN negates without overflow. The sign is
    // written separately because -5 / 10 is 0, which would lose it.
    const int magnitude = v < 0 ? -v : v;
    return (v < 0 ? "-" : "") + std::to_string(magnitude / 10) + "." + std::to_string(magnitude % 10);
}

std::string CsvHead(const RecordHeader& header) {
    std::string head = "time";
    // An address of 0 marks an unused position: it gets no column here and no cell in any row.
    for (std::uint8_t address : header.addresses)
        if (address != 0) head += ",address " + std::to_string(address);
    return head + ",missed\n";
}

std::string CsvRow(const RecordHeader& header, const Sample& sample, const std::string& time) {
    std::string row = time;
    for (int p = 0; p < kPositions; ++p) {
        if (header.addresses[p] == 0) continue;
        row += ',';
        // A failed reading leaves the cell empty. The trailing comma leaves the missed column
        // empty.
        if (sample.words[p] != kFailureMarker) row += OneDecimal(static_cast<std::int16_t>(sample.words[p]));
    }
    return row + ",\n";
}

std::string CsvMissedRow(const RecordHeader& header, const std::string& time, const std::string& why) {
    std::string row = time;
    for (std::uint8_t address : header.addresses)
        if (address != 0) row += ',';
    return row + "," + why + "\n";
}

namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
    // Moving the start of the year to March puts February's leap day at the year's end. For
    // 1970-01-01: year 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra 135 080, and 4 × 146
    // 097 + 135 080 − 719 468 = 0.
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

}  // namespace

std::string LocalIsoSecond(int year, int month, int day, const TimeOfDay& time) {
    std::tm when{};
    when.tm_year = year - 1900;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    when.tm_hour = time.hour;
    when.tm_min = time.minute;
    when.tm_sec = time.second;
    // With -1, mktime decides whether daylight saving is in force at that time.
    when.tm_isdst = -1;
    const std::time_t t = std::mktime(&when);
    // The same fields read as UTC, less the instant they name here: the zone's offset then.
    const std::int64_t fieldsAsUtc =
        DaysFromCivil(year, month, day) * 86'400 + (std::int64_t{time.hour} * 60 + time.minute) * 60 + time.second;
    // In a zone one hour east of UTC, 10:00 local is the instant 09:00 UTC. The difference is then
    // 3 600 s, or 60 minutes, and the text ends +01:00. When mktime fails, the offset is written
    // as +00:00.
    const std::int64_t offsetMinutes = t == static_cast<std::time_t>(-1) ? 0 : (fieldsAsUtc - std::int64_t{t}) / 60;
    const char sign = offsetMinutes < 0 ? '-' : '+';
    const std::int64_t magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char text[64];
    // Each field is cut to its width with %, so the text always fits the buffer.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", year % 10000, month % 100, day % 100,
                  time.hour % 100, time.minute % 100, time.second % 100, sign, static_cast<int>(magnitude / 60 % 100),
                  static_cast<int>(magnitude % 60));
    return text;
}

std::optional<LocalDay> FileChangeDay(const std::string& path) {
    std::error_code ec;
    const auto changed = std::filesystem::last_write_time(path, ec);
    if (ec) return std::nullopt;
    // file_clock::to_sys turns the file's time into a system_clock time that localtime can take.
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(changed));
    const std::tm* local = std::localtime(&t);  // one thread: the shared result is read at once
    if (!local) return std::nullopt;
    return LocalDay{local->tm_year + 1900, local->tm_mon + 1, local->tm_mday, {local->tm_hour, local->tm_min, local->tm_sec, 0}};
}

namespace {

int SecondOfDay(const TimeOfDay& t) { return (t.hour * 60 + t.minute) * 60 + t.second; }

// Calls `each` with every sample in order; false when the file could not be read part-way.
bool ForEachSample(const RecordReader& reader, const std::function<void(const Sample&)>& each) {
    SampleWindow window;
    for (std::uint64_t from = 0; from < reader.total(); from = window.end()) {
        // The next window starts at this window's end, so an empty window would never move on; it
        // counts as a read failure instead.
        if (!reader.load(from, window) || window.samples.empty()) return false;
        for (const Sample& sample : window.samples) each(sample);
    }
    return true;
}

// The local day `days` after the given one (negative: before).
LocalDay DaysLater(LocalDay day, int days) {
    std::tm noon{};
    noon.tm_year = day.year - 1900;
    noon.tm_mon = day.month - 1;
    noon.tm_mday = day.day + days;
    // Using noon keeps an hour's shift from a daylight-saving change from moving the date. day +
    // days may fall outside the month: day 0, for example, becomes the previous month's last day.
    noon.tm_hour = 12;
    noon.tm_isdst = -1;
    std::mktime(&noon);  // normalises the day of the month
    day.year = noon.tm_year + 1900;
    day.month = noon.tm_mon + 1;
    day.day = noon.tm_mday;
    return day;
}

}  // namespace

bool ExportCsv(const RecordReader& reader, std::ostream& out, bool spreadsheet) {
    auto put = [&](const std::string& lines) { out << (spreadsheet ? text::SpreadsheetLines(lines) : lines); };
    // First pass: how many midnights the recording crossed.
    int midnights = 0;
    std::optional<TimeOfDay> previous;
    std::optional<TimeOfDay> last;
    // If the file cannot be read through in this pass, nothing is written at all.
    if (!ForEachSample(reader, [&](const Sample& s) {
            if (previous && SecondOfDay(s.time) < SecondOfDay(*previous)) ++midnights;
            previous = s.time;
        }))
        return false;
    last = previous;

    std::optional<LocalDay> day = FileChangeDay(reader.path());
    // The last sample is the day of the change whose time of day lies nearest to it: a file
    // changed just after midnight ends with a sample of the evening before.
    constexpr int kHalfDay = 43'200;
    if (day && last) {
        const int ahead = SecondOfDay(*last) - SecondOfDay(day->time);
        // For example, a file changed at 00:00:05 whose last sample is at 23:59:58 gives ahead =
        // 86 393. That is more than half a day, so the sample belongs to the day before; the
        // opposite case moves a day on.
        if (ahead > kHalfDay) *day = DaysLater(*day, -1);
        if (ahead < -kHalfDay) *day = DaysLater(*day, 1);
    }
    // This counts back from the last sample's day to the first sample's day.
    if (day) *day = DaysLater(*day, -midnights);

    if (spreadsheet) out << text::kUtf8ByteOrderMark;
    put(CsvHead(reader.header()));
    previous.reset();
    const bool whole = ForEachSample(reader, [&](const Sample& s) {
        // The same backward step of the time of day that counted a midnight in the first pass
        // moves the date on here. That way the last row lands on the day found above.
        if (day && previous && SecondOfDay(s.time) < SecondOfDay(*previous)) *day = DaysLater(*day, 1);
        previous = s.time;
        char timeOfDay[48];
        std::snprintf(timeOfDay, sizeof timeOfDay, "%02d:%02d:%02d", s.time.hour % 100, s.time.minute % 100,
                      s.time.second % 100);
        put(CsvRow(reader.header(), s, day ? LocalIsoSecond(day->year, day->month, day->day, s.time) : timeOfDay));
    });
    // A stream left in a failed state by the writing also counts as failure.
    return whole && static_cast<bool>(out);
}

}  // namespace korvan::recorder
