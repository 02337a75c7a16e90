// korvan-cli record: the recording engine on a line, with the record file and CSV outputs.
#include "cli/record_command.hpp"

#include <set>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/port.hpp"
#include "cli/station_session.hpp"
#include "cli/timestamp.hpp"
#include "cmdline/options.hpp"
#include "files/save_file.hpp"
#include "text/csv.hpp"
#include "text/display_text.hpp"
#include "protocol/messages.hpp"
#include "recorder/csv_export.hpp"
#include "recorder/record_file.hpp"
#include "recorder/recorder_engine.hpp"
#include "shell/app_state.hpp"

namespace korvan::cli {
namespace {

// Upper bounds that the --count and --seconds validators enforce.
constexpr long kMaxCount = 1'000'000'000;
constexpr double kMaxSeconds = 1e9;
// Dated files of one day before the name is taken anyway (and its creation refused).
constexpr int kMaxSameDayFiles = 1000;

// Long help for the command; it describes the lines that Outputs::sampleCompleted and sampleMissed
// print.
constexpr const char* kDetails =
    "Asks the controllers one after the other at every sample time, as the recorder window does,\n"
    "and prints one line per sample slot on standard output:\n"
    "  sample 12 10:04:31 1=25.0 4=Err\n"
    "  missed 10:04:32 timeout\n"
    "(the sample number from 0, the time of day, then address=value for every address; Err once\n"
    "an address has been dropped after three failed requests; \"missed\" for a tick of the sample\n"
    "clock that came before the sample was complete, with why: the last failure in that slot, as\n"
    "timeout, bad-check, format, input-fault or exception, or overrun when the controllers were\n"
    "still being asked). Failures and drops are reported on standard error with the recorder's texts.\n"
    "\n"
    "--out writes the record file; each sample is on the disk when its line is printed, so a\n"
    "program that is killed loses none of them. A file that cannot be created stops the command\n"
    "before anything is sent; one that fails later is reported and the recording goes on without\n"
    "it (exit status 1). --csv FILE writes the samples as CSV: a heading row, then one row per\n"
    "slot: the time (ISO 8601, UTC, with milliseconds), one column per address (empty for a\n"
    "dropped address or a missed slot) and \"missed\" (empty, or why the slot has no sample);\n"
    "--csv - prints the CSV on standard output instead of the sample lines, a row at a time.\n"
    "\n"
    "Without --count or --seconds it runs until interrupted (SIGINT, SIGTERM); the files are\n"
    "complete then. On the demo line the clock jumps from event to event, so it runs as fast as\n"
    "the machine allows.\n";

// The parser fills these through the options Declare adds. Run dereferences line without a check,
// and refuses any split other than daily.
struct RecordArgs {
    PortChoice port;
    std::optional<protocol::LineConfig> line;
    std::vector<int> addresses;
    double interval = 1.0;
    std::optional<std::string> out;
    std::optional<std::string> outDir;
    std::optional<std::string> split;  // "daily"
    std::optional<std::string> csv;
    bool excel = false;
    std::optional<long> count;
    std::optional<double> seconds;
};

// 0.5, or a whole number of seconds 1..99: the sample times the recorder knows.
std::optional<int> SampleTimeSetting(double seconds) {
    // Gives the header's sample-time byte: 0.5 s becomes 0, whole seconds stay as they are. Values
    // such as 2.5 or 100 give nothing, and Run refuses them.
    if (seconds == 0.5) return 0;
    if (seconds >= 1 && seconds <= 99 && std::floor(seconds) == seconds) return static_cast<int>(seconds);
    return std::nullopt;
}

// The time of day for the record file, on the same clock as the CSV's times.
recorder::TimeOfDayClock RigTimeOfDay(Rig& rig) {
    // The lambda holds the rig by reference, so the rig must outlive the engine that uses this
    // clock. It reads the same wallClockMs as the CSV times.
    return [&rig] { return recorder::LocalTimeOfDay(rig.wallClockMs()); };
}

// Sends the engine's messages to standard error, each with the command's prefix.
class StderrHost : public shell::MessageHost {
public:
    explicit StderrHost(std::ostream& err) : err_(err) {}
    void showMessage(const std::string& text) override { err_ << "korvan-cli record: " << text << "\n"; }

private:
    std::ostream& err_;
};

// Every completed sample to the record file, the CSV and the sample lines.
class Outputs : public recorder::RecorderObserver {
public:
    // `clockMs`: milliseconds since 1970 (UTC) of the line's clock, for the CSV's times.
    // `spreadsheet`: the CSV in the form of text/csv.hpp for spreadsheets.
    Outputs(Io& io, const recorder::RecordHeader& header, std::function<std::int64_t()> clockMs, bool spreadsheet)
        : io_(io), header_(header), clockMs_(std::move(clockMs)), spreadsheet_(spreadsheet) {}

    // False when the record file cannot be created.
    bool openRecord(const std::string& path) {
        // The path is kept so that a later append or close failure can name it.
        recordPath_ = path;
        return record_.create(path, header_);
    }
    // Record files in `dir` named by the local date; with `daily` a new one after each midnight.
    // False when the first cannot be created.
    bool openDated(const std::string& dir, bool daily) {
        folder_ = dir;
        daily_ = daily;
        // The first file's day comes from the same clock as the CSV times.
        return openForDay(recorder::LocalDateText(clockMs_()));
    }
    // None when the CSV is open, else why not (names the file).
    std::optional<std::string> openCsv(const std::string& path) {
        if (path == "-") {
            // When the CSV goes to standard output, the sample lines are switched off, because
            // sampleCompleted and sampleMissed compare csvOut_ with io_.out.
            csvOut_ = &io_.out;
        } else {
            // In place from the start and written as the samples come, like the record file.
            csvFile_ = std::make_unique<files::SaveStream>(path);
            // failure() names the file, so it is returned as the reason.
            if (!csvFile_->placeNow()) return csvFile_->failure();
            csvOut_ = csvFile_.get();
        }
        // The byte order mark is written first, before the heading row, and only in the
        // spreadsheet form.
        if (spreadsheet_) *csvOut_ << text::kUtf8ByteOrderMark;
        writeCsv(recorder::CsvHead(header_));
        return std::nullopt;
    }
    // The files flushed to the disk, once the recording has ended.
    void closeFiles() {
        // A failed close is reported and counted as a file failure.
        if (!record_.close()) fileError(recordPath_);
        // Nothing is committed when there is no CSV file, or when writeCsv has already switched a
        // failed one off.
        if (!csvFile_ || !csvOut_) return;
        // Cleared before the commit, so that no later row can reach a committed stream.
        csvOut_ = nullptr;
        if (const auto failed = csvFile_->commit()) fileError(text::EscapeText(*failed));
    }
    std::uint64_t samples() const { return samples_; }

    void requestFailed(int, int, const std::string& text) override { io_.err << "korvan-cli record: " << text << "\n"; }
    // position indexes the header's addresses, so the message names the controller's address, not
    // its slot.
    void addressDropped(int position, std::uint64_t sample) override {
        io_.err << "korvan-cli record: address " << int(header_.addresses[position]) << " dropped at sample " << sample
                << "\n";
    }
    void sampleCompleted(std::uint64_t number, const recorder::Sample& sample) override {
        // Checked before the sample is written, so the first sample after local midnight already
        // goes into the new day's file.
        if (daily_) {
            const std::string today = recorder::LocalDateText(clockMs_());
            if (today != fileDay_) nextDay(today);
        }
        // The file first: a line on the screen means the sample is on the disk.
        if (record_.isOpen() && !record_.append(sample)) fileError(recordPath_);
        // The live CSV knows the date and the millisecond, which a record file cannot hold: its rows
        // sort and subtract across midnight and at half-second samples.
        writeCsv(recorder::CsvRow(header_, sample, IsoTimestamp(clockMs_())));
        // Sample lines are printed only when the CSV is not on standard output, so the two never
        // interleave.
        if (csvOut_ != &io_.out) io_.out << SampleLine(number, sample) << std::flush;
        // Counted after all outputs; the done test in Run compares this count with --count.
        ++samples_;
    }
    void sampleMissed(int status) override {
        // A single clock reading serves both the CSV row and the printed time, so the two agree.
        const std::int64_t now = clockMs_();
        writeCsv(recorder::CsvMissedRow(header_, IsoTimestamp(now), recorder::StatusCode(status)));
        if (csvOut_ == &io_.out) return;
        const recorder::TimeOfDay t = recorder::LocalTimeOfDay(now);
        char line[64];
        std::snprintf(line, sizeof line, "missed %02d:%02d:%02d ", t.hour % 100, t.minute % 100, t.second % 100);
        io_.out << line << recorder::StatusCode(status) << "\n" << std::flush;
    }
    // Whether a file failed after the recording started.
    bool fileFailed() const { return fileFailed_; }

private:
    // fileDay_ is set before the open is tried, so a file that fails is not tried again at every
    // sample of the same day.
    bool openForDay(const std::string& day) {
        fileDay_ = day;
        const std::string path = FreeName(folder_, day);
        if (!openRecord(path)) return false;
        io_.err << "korvan-cli record: recording into " << text::EscapeText(path) << "\n";
        return true;
    }
    void nextDay(const std::string& day) {
        if (!record_.close()) fileError(recordPath_);
        // If the new day's file fails, the failure is reported and the recording goes on; the next
        // attempt comes only at the next change of day.
        if (!openForDay(day)) fileError(text::EscapeText(recordPath_));
    }
    // DIR/DAY.rec, or DIR/DAY-2.rec... when that is taken: a restarted recording never replaces
    // what an earlier one of the same day recorded.
    static std::string FreeName(const std::string& dir, const std::string& day) {
        namespace fs = std::filesystem;
        // With D.rec taken and D-2.rec free, this returns D-2.rec. symlink_status does not follow
        // links, so even a dangling link counts as taken. At kMaxSameDayFiles the name is returned
        // whether taken or not.
        for (int n = 1;; ++n) {
            const fs::path path = fs::path(dir) / (day + (n == 1 ? std::string() : "-" + std::to_string(n)) + ".rec");
            std::error_code ec;
            if (fs::symlink_status(path, ec).type() == fs::file_type::not_found || n >= kMaxSameDayFiles) return path.string();
        }
    }

    std::string SampleLine(std::uint64_t number, const recorder::Sample& sample) const {
        char time[48];
        std::snprintf(time, sizeof time, "%02d:%02d:%02d", sample.time.hour, sample.time.minute, sample.time.second);
        std::string line = "sample " + std::to_string(number) + " " + time;
        for (int p = 0; p < recorder::kPositions; ++p) {
            // Address 0 marks an unused position, which is left out of the line.
            if (header_.addresses[p] == 0) continue;
            line += " " + std::to_string(header_.addresses[p]) + "=" +
                    (sample.words[p] == recorder::kFailureMarker
                         ? std::string("Err")
                         : recorder::OneDecimal(static_cast<std::int16_t>(sample.words[p])));
        }
        return line + "\n";
    }

    void writeCsv(const std::string& text) {
        // There is nothing to write when there is no CSV, or once it has failed or been committed.
        if (!csvOut_) return;
        *csvOut_ << (spreadsheet_ ? text::SpreadsheetLines(text) : text) << std::flush;
        // A stream still in a good state, or standard output, returns here. A failed file is
        // switched off and reported once, named by its failure text or by --csv.
        if (*csvOut_ || !csvFile_) return;
        csvOut_ = nullptr;
        fileError(text::EscapeText(csvFile_->failure().value_or("--csv")));
    }

    // `what`: the file, or the failure that names it.
    void fileError(const std::string& what) {
        // This flag makes Run exit with 1 even when every sample was taken.
        fileFailed_ = true;
        io_.err << "korvan-cli record: " << msg::kFileErrorCaption << ": " << msg::kFileErrorText << ": " << what
                << " (recording goes on without it)\n";
    }

    Io& io_;
    // A copy of the header, whose addresses SampleLine, addressDropped and the CSV rows use.
    recorder::RecordHeader header_;
    std::function<std::int64_t()> clockMs_;
    bool spreadsheet_;
    recorder::RecordWriter record_;
    std::string recordPath_;
    std::string folder_;   // --out-dir
    bool daily_ = false;   // --split daily
    std::string fileDay_;  // the local date of the dated file open
    std::unique_ptr<files::SaveStream> csvFile_;
    // Points to standard output or to csvFile_. It is null when there is no CSV, and after the CSV
    // failed or was committed.
    std::ostream* csvOut_ = nullptr;
    std::uint64_t samples_ = 0;
    bool fileFailed_ = false;
};

// Checks what the parser cannot, builds the header and opens every output before the engine
// starts, so a file that cannot be created stops the command before anything is sent. It then runs
// the rig until done, a time limit or a signal, and closes everything.
int Run(const RecordArgs& args, Io& io) {
    const std::optional<int> sampleTime = SampleTimeSetting(args.interval);
    if (!sampleTime) throw cmdline::UsageError("--interval must be 0.5 or a whole number of seconds 1..99");
    if (args.split && *args.split != "daily") throw cmdline::UsageError("--split knows only daily");
    recorder::RecordHeader header;
    // (--addr is given at most ten times; the bound says so to the compiler too)
    for (std::size_t i = 0; i < args.addresses.size() && i < header.addresses.size(); ++i)
        header.addresses[i] = static_cast<std::uint8_t>(args.addresses[i]);
    header.sampleTime = static_cast<std::uint8_t>(*sampleTime);

    std::unique_ptr<Rig> rig = MakeRig(args.port, io);
    if (!rig->catchSignals()) io.err << "korvan-cli record: cannot catch SIGINT and SIGTERM\n";
    shell::AppState app;
    UseLine(app, *args.line, *rig);
    StderrHost host(io.err);
    // The clock lambda holds the rig pointer by reference; both live until Run returns.
    Outputs outputs(io, header, [&rig] { return rig->wallClockMs(); }, args.excel);
    // The CSV is opened before the record file; if either fails, Run exits with the usage status.
    if (const auto failed = args.csv ? outputs.openCsv(*args.csv) : std::nullopt) {
        io.err << "korvan-cli record: " << msg::kFileErrorCaption << ": " << msg::kFileErrorText << ": "
               << text::EscapeText(*failed) << "\n";
        return kExitUsage;
    }
    // --out and --out-dir exclude each other, so at most one is tried. The error names whichever
    // was given, or nothing.
    if ((args.out && !outputs.openRecord(*args.out)) || (args.outDir && !outputs.openDated(*args.outDir, args.split.has_value()))) {
        io.err << "korvan-cli record: " << msg::kFileErrorCaption << ": " << msg::kFileErrorText << ": "
               << text::EscapeText(args.out.value_or(args.outDir.value_or(""))) << "\n";
        return kExitUsage;
    }

    recorder::RecorderEngine engine(app, rig->scheduler(), rig->port(), host, RigTimeOfDay(*rig));
    engine.takePortEvents();
    engine.setObserver(&outputs);
    if (!engine.start(header.addresses, *sampleTime)) return kExitUsage;  // the port could not be opened
    // The set gives each address a single notice, even when --addr repeats it.
    for (int address : std::set<int>(args.addresses.begin(), args.addresses.end()))
        TellUnfinished(app, protocol::formatLineConfig(*args.line), address, "record", io.err);

    auto done = [&] {
        // The run ends when the engine stops recording, once every address is dropped, or when
        // --count samples are complete.
        return !engine.recording() || (args.count && outputs.samples() >= static_cast<std::uint64_t>(*args.count));
    };
    if (args.seconds) {
        // Seconds become milliseconds, rounded up: 2.0001 s gives 2000.1, and so 2001 ms.
        rig->runUntil(done, static_cast<std::int64_t>(std::ceil(*args.seconds * 1000.0)));
    } else {
        rig->runUntilStopped(done);
    }
    // Read before stop, so it still shows whether the engine ended the recording by itself.
    const bool allDropped = !engine.recording();
    // Taken from the port before the engine stops and the files close, and printed afterwards.
    const std::string deviceError = rig->port().lastError();
    engine.stop();
    outputs.closeFiles();
    if (!deviceError.empty()) io.err << "korvan-cli record: " << deviceError << "\n";
    return allDropped || outputs.fileFailed() ? kExitNoReply : kExitOk;
}

Runner Declare(CLI::App& app) {
    auto args = std::make_shared<RecordArgs>();
    AddPortOptions(app, args->port, "virtual time");
    AddLineOption(app, args->line);
    // Accepts up to kPositions values, each 1..247; their order becomes the position order in the
    // header.
    cmdline::AddValues(app, {"--addr", "A", "address 1..247 (decimal) of the next position; up to ten, in position order"},
                       args->addresses, cmdline::WholeNumber(1, 247, "an address"),
                       static_cast<std::size_t>(recorder::kPositions))
        ->required();
    // The validator accepts anything in (0, 99]; Run narrows this to 0.5 or whole seconds.
    cmdline::AddValue(app, {"--interval", "SECONDS", "sample time: 0.5 or 1..99 whole seconds (default 1)"},
                      args->interval, cmdline::Decimal([](double s) { return s > 0 && s <= 99; }, "a sample time 0.5..99"));
    CLI::Option* out = cmdline::AddValue(app, {"--out", "FILE.rec", "the record file to write (it replaces an existing one)"},
                                         args->out, cmdline::NonEmptyText("a file name"));
    CLI::Option* outDir = cmdline::AddValue(
        app, {"--out-dir", "DIR", "record files in DIR named by the day: DIR/2026-12-17.rec (DIR/2026-12-17-2.rec if taken)"},
        args->outDir, cmdline::NonEmptyText("a folder"));
    // --out-dir excludes --out, and --split needs --out-dir, so openDated only receives daily
    // together with a folder.
    outDir->excludes(out);
    cmdline::AddValue(app, {"--split", "daily", "with --out-dir: a new record file after each local midnight"},
                      args->split, cmdline::NonEmptyText("daily"))
        ->needs(outDir);
    CLI::Option* csv =
        cmdline::AddValue(app, {"--csv", "FILE.csv", "the samples as CSV into FILE.csv, or with - on standard output"},
                          args->csv, cmdline::NonEmptyText("a file name or -"));
    cmdline::AddFlag(app, {"--excel", "", kExcelText}, args->excel)->needs(csv);
    CLI::Option* count = cmdline::AddValue(app, {"--count", "N", "stop after N samples"}, args->count,
                                           cmdline::WholeNumber(1L, kMaxCount, "a number of samples"));
    CLI::Option* seconds =
        cmdline::AddValue(app, {"--seconds", "S", "stop after S seconds (on the demo line, seconds of its virtual clock)"},
                          args->seconds,
                          cmdline::Decimal([](double s) { return s > 0 && s <= kMaxSeconds; }, "a positive number"));
    // --count and --seconds exclude each other; with neither, the run lasts until a signal or
    // until every address is dropped.
    count->excludes(seconds);
    return [args](Io& io) { return Run(*args, io); };
}

}  // namespace

// Built on the first call and kept for the rest of the program.
const Command& RecordCommand() {
    static const Command command{
        "record",
        "Record the process values of up to ten controllers like the recorder window, into a record file and CSV.",
        {"(--device PATH | --com N | --demo) [--trace FILE] --line LINE --addr A [--addr B]... [--interval SECONDS]\n"
         "                          [--out FILE.rec | --out-dir DIR [--split daily]] [--csv FILE.csv | --csv -] [--excel]\n"
         "                          [--count N | --seconds S]",
         kDetails,
         "0 stopped by --count, --seconds or a signal; 1 every address was dropped, or a file failed\nduring the recording; " + std::string(kExitUsageText) + "."},
        &Declare,
    };
    return command;
}

}  // namespace korvan::cli
