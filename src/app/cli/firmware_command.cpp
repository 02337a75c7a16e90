/*
 * Runs a firmware update from the command line. The update file is read within a size limit,
 * decoded with the optional key and checked before any port is opened. A rig and a MainPort are
 * then set up, the port is opened with --line's settings, and FirmwareDownload is started with
 * four callbacks for its text, progress, notices and end. runStoppable waits until the end
 * callback has set done or a signal stops the update. Afterwards the download is aborted and the
 * port closed, the loader phase's timing is printed on success, and the exit status comes from
 * done and the interrupt.
 */
#include "cli/firmware_command.hpp"

#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "cli/port.hpp"
#include "cli/progress_line.hpp"
#include "cli/set_files.hpp"
#include "cli/station_session.hpp"
#include "cli/user_settings.hpp"
#include "cmdline/options.hpp"
#include "firmware/download.hpp"
#include "firmware/update_file.hpp"
#include "protocol/messages.hpp"
#include "shell/app_state.hpp"
#include "shell/main_port.hpp"
#include "text/display_text.hpp"

namespace korvan::cli {
namespace {

// file is required by its option; key stays empty unless --key is given.
struct FirmwareArgs {
    PortChoice port;
    std::optional<protocol::LineConfig> line;
    int addr = 1;
    bool recover = false;
    std::optional<std::string> file;
    std::optional<std::string> key;
};

// Wire time of the loader phase at 38400 8N1 (10 bits a byte), both ways: what no download beats.
struct LoaderTally {
    long requests = 0;
    long bytes = 0;
    // 3840 bytes take 3840 × 10 × 1000 / 38400 = 1000 ms.
    double wireMs() const { return static_cast<double>(bytes) * 10.0 * 1000.0 / 38400.0; }
};

int Run(const FirmwareArgs& args, Io& io) {
    // The file is read and checked before anything is opened: a refused file sends nothing.
    const firmware::FileBytes file = firmware::ReadBoundedFile(*args.file, firmware::kMaxFileSize);
    if (!file.ok) {
        io.out << msg::kFileErrorText << "\n";
        io.err << "korvan-cli firmware: " << file.error << "\n";
        return kExitUsage;
    }
    // Without --key the key is 0. A protected file without a key only gets a warning here;
    // ParseFirmware's verdict decides whether the update goes on.
    const int key = args.key ? firmware::KeyFromText(*args.key) : 0;
    if (firmware::NeedsKey(file.bytes) && !args.key) io.err << "korvan-cli firmware: the file is protected; no --key given\n";
    const firmware::FirmwareImage image = firmware::ParseFirmware(file.bytes, key);
    io.err << "firmware: " << image.modelText << " " << image.versionText << ", checksum " << image.checksumText << ", "
           << image.recordCount << " records\n";
    // A file that fails a check prints the verdict and exits 2 before any port is opened.
    if (!image.valid()) {
        io.out << image.verdictText() << "\n";
        return kExitUsage;
    }

    std::unique_ptr<Rig> rig = MakeRig(args.port, io);
    // Signals that cannot be caught only cause a warning; the update still runs.
    if (!rig->catchSignals()) io.err << "korvan-cli firmware: cannot catch SIGINT and SIGTERM\n";
    shell::AppState state;
    UseRig(state, *rig);
    // The download is built on the main port's exchange and port.
    shell::MainPort mainPort(state, rig->scheduler(), rig->port());
    // The start values and the loader's option bytes: the settings file's, or the built-in ones.
    firmware::FirmwareDownload download(rig->scheduler(), mainPort.exchange(), mainPort.port(),
                                        ReadUserSettings(io.err, "firmware").loader);
    // The COM number and the line settings are set before openAsSet opens the port with them.
    mainPort.port().setComNumber(rig->comNumber());
    mainPort.port().setLineSettings(args.line->line);
    const serial::OpenResult opened = mainPort.openAsSet();
    if (!opened.ok) {
        io.err << "korvan-cli firmware: " << opened.message << "\n";
        return kExitUsage;
    }
    TellUnfinished(state, protocol::formatLineConfig(*args.line), args.addr, "firmware", io.err);
    download.recordIn(state.journal, state.portName, AbsolutePath(*args.file));
    std::optional<bool> done;
    std::string text;
    // -1 means no progress has yet been seen in the loader phase.
    std::int64_t loaderFromMs = -1;
    ProgressLine progress(io, "firmware");
    LoaderTally tally;
    download.start(image, {args.addr, *args.line, args.recover}, {
        [&](const std::string& t, ui::Rgb) {
            text = t;
            if (!t.empty()) io.err << "firmware: " << t << "\n";
        },
        [&](int percent) {
            // The first progress report at a step from kStepOptionBytes up to, but not including,
            // kStepDone fixes the loader phase's start; later reports leave it unchanged.
            if (download.step() >= firmware::kStepOptionBytes && download.step() < firmware::kStepDone && loaderFromMs < 0)
                loaderFromMs = rig->scheduler().nowMs();
            // The percentage goes to the progress line times ten: 37 % is passed as 370.
            progress.update(percent * 10);
        },
        [&](shell::NoticeMode mode) {
            const shell::NoticeText notice = shell::NoticeFor(mode);
            io.err << "firmware: " << notice.line1 << " " << notice.line2 << "\n";
        },
        [&](bool ok) { done = ok; },
    });
    // A signal stops the update once the request on the line has its reply; a second one at once.
    const bool interrupted = rig->runStoppable([&] { return done.has_value(); }, [&] { download.stop(); });
    // What the controller holds is read before abort and close, for the text printed when a second
    // signal cut the update short.
    const firmware::Held held = download.held();
    download.abort();
    mainPort.close();
    progress.close();  // the last figure is where the update stopped
    if (const auto& failure = download.journalFailure())
        io.err << "korvan-cli firmware: " << msg::kJournalNotKept << ": " << text::EscapeText(*failure) << "\n";
    const std::int64_t endMs = rig->scheduler().nowMs();
    // Each record counts as its data plus 7 and 5 bytes, so a 64-byte record adds 76; the fixed
    // steps below add 41 bytes.
    for (const firmware::FirmwareRecord& r : image.records) tally.bytes += static_cast<long>(r.data.size()) + 7 + 5;
    tally.bytes += 4 + 6 + 5 + 5 + 4 + 6 + 6 + 5;  // option bytes, clear, prepare, verify with their replies
    // One request for each record, plus four for the fixed steps.
    tally.requests = static_cast<long>(image.records.size()) + 4;
    // Timing is printed only for a successful update whose loader phase was seen to start.
    if (done && *done && loaderFromMs >= 0) {
        io.err << "firmware: loader phase " << (endMs - loaderFromMs) << " ms for " << tally.requests << " requests, "
               << tally.bytes << " bytes both ways (" << std::lround(tally.wireMs()) << " ms on the wire at 38400)\n";
    }
    // An interrupt exits 130 whether or not the download reached its end.
    if (interrupted) {
        // Stopped at once by a second signal: the text of the safe stop was never given.
        if (!done) text = std::string(msg::kUpdateStopped) + firmware::HeldText(held);
        io.out << text << "\n";
        io.err << "korvan-cli firmware: interrupted after " << download.recordsWritten() << " of " << image.records.size()
               << " records\n";
        return kExitInterrupted;
    }
    // The wait ended with no result and no signal: this prints "interrupted" and exits 1.
    if (!done) {
        io.out << "interrupted\n";
        return kExitNoReply;
    }
    io.out << text << "\n";
    // The end callback's false (a failed step) exits 1 after printing the text that ended the
    // update.
    return *done ? kExitOk : kExitNoReply;
}

Runner Declare(CLI::App& app) {
    auto args = std::make_shared<FirmwareArgs>();
    AddPortOptions(app, args->port, "virtual time");
    AddLineOption(app, args->line);
    cmdline::AddValue(app, {"--addr", "A", "address 1..247 (decimal) of the controller to update (default 1)"}, args->addr,
                      cmdline::WholeNumber(1, 247, "an address"));
    // Without --recover, a controller that does not answer at --addr is not loaded.
    cmdline::AddFlag(app, {"--recover", "", "a controller that does not answer at --addr waits in its loader: load it all the same"},
                     args->recover);
    // Any text is accepted here; KeyFromText turns it into the key in Run.
    cmdline::AddValue(app, {"--key", "KEY", "the key of a protected file (its digits count, at most four)"}, args->key,
                      cmdline::AnyText());
    cmdline::AddValue(app, {"FILE", "FILE.ku", "the update file"}, args->file, cmdline::NonEmptyText("a file"))->required();
    return [args](Io& io) { return Run(*args, io); };
}

}  // namespace

// The Command is built once, on the first call, and the same object is returned each time after.
const Command& FirmwareCommand() {
    static const Command command{
        "firmware",
        "Load an update file (*.ku) into an RX2 or RX5, as the firmware update window does.",
        {"(--device PATH | --com N | --demo) [--trace FILE] --line LINE [--addr A] [--recover] FILE.ku [--key KEY]",
         "Checks the whole file first (a file that fails any check sends nothing). The controller at --addr\n"
         "is identified at --line and must be of the file's model; one that does not answer is loaded only\n"
         "with --recover (it waits in its loader after an update that stopped). An RX5 is told to start its\n"
         "loader by two Modbus writes in --line's framing; then the loader is loaded at 38400 8N1 record by\n"
         "record and verified. Progress on standard error; prints \"软件成功更新\" or the text that ended\n"
         "the update. SIGINT or SIGTERM stops it once the request on the line has its reply and prints\n"
         "what the controller holds (a second signal stops it at once).",
         "0 updated; 1 the controller was refused, its model is not the file's, or a step failed; 130\n"
         "stopped by a signal; " + std::string(kExitUsageText) + " (also a file that is no update file)."},
        &Declare,
    };
    return command;
}

}  // namespace korvan::cli
