#include "recorder/csv_export.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace korvan::recorder {

std::string OneDecimal(std::int16_t tenths) {
    const int v = tenths;
    const int magnitude = v < 0 ? -v : v;
    return (v < 0 ? "-" : "") + std::to_string(magnitude / 10) + "." + std::to_string(magnitude % 10);
}

std::string CsvHead(const RecordHeader& header, const std::string& source, const std::string& dateNote) {
    std::string head = "# korvan record " + source + "; sample time " +
                       (header.sampleTime == 0 ? std::string("0.5") : std::to_string(header.sampleTime)) + " s; " +
                       dateNote + "\ntime";
    for (std::uint8_t address : header.addresses)
        if (address != 0) head += ",address " + std::to_string(address);
    return head + "\n";
}

std::string CsvRow(const RecordHeader& header, const Sample& sample, const std::optional<std::string>& time) {
    char timeOfDay[48];
    std::snprintf(timeOfDay, sizeof timeOfDay, "%02d:%02d:%02d", sample.time.hour % 100, sample.time.minute % 100,
                  sample.time.second % 100);
    std::string row = time.value_or(timeOfDay);
    for (int p = 0; p < kPositions; ++p) {
        if (header.addresses[p] == 0) continue;
        row += ',';
        if (sample.words[p] != kFailureMarker) row += OneDecimal(static_cast<std::int16_t>(sample.words[p]));
    }
    return row + "\n";
}

namespace {

std::optional<std::string> LocalDate(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    const std::tm* local = std::localtime(&t);  // one thread: the shared result is read at once
    if (!local) return std::nullopt;
    char date[48];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", local->tm_year + 1900, local->tm_mon + 1, local->tm_mday);
    return std::string(date);
}

}  // namespace

std::string Today() { return LocalDate(std::chrono::system_clock::now()).value_or("unknown"); }

std::optional<std::string> FileDate(const std::string& path) {
    std::error_code ec;
    const auto changed = std::filesystem::last_write_time(path, ec);
    if (ec) return std::nullopt;
    return LocalDate(std::chrono::file_clock::to_sys(changed));
}

bool ExportCsv(const RecordReader& reader, std::ostream& out) {
    const std::optional<std::string> date = FileDate(reader.path());
    const std::string note = date ? "date " + *date + " (the file's last change; the record holds no date)"
                                  : std::string("date unknown (the record holds none)");
    out << CsvHead(reader.header(), reader.path(), note);
    SampleWindow window;
    for (std::uint64_t from = 0; from < reader.total(); from = window.end()) {
        if (!reader.load(from, window) || window.samples.empty()) return false;
        for (const Sample& sample : window.samples) out << CsvRow(reader.header(), sample);
    }
    return static_cast<bool>(out);
}

}  // namespace korvan::recorder
