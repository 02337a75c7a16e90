// korvan-cli download: a parameter file's set written into one controller, as the monitor
// window's Open and "参数值写入监控机台" do.
#include "cli/download_command.hpp"

#include <memory>
#include <optional>
#include <string>

#include "cli/set_files.hpp"
#include "cli/set_session.hpp"
#include "cmdline/options.hpp"
#include "family/family.hpp"
#include "monitor/transfer_runner.hpp"
#include "protocol/messages.hpp"

namespace korvan::cli {
namespace {

// --addr is required, so the default address 1 is never the one used.
struct DownloadArgs {
    PortChoice port;
    std::optional<protocol::LineConfig> line;
    int address = 1;
    std::string file;
    bool yes = false;
};

// Steps run in order: load the file, open and watch the controller, check comm writing, confirm
// another model, then write. Every refusal comes before anything is written.
int Run(const DownloadArgs& args, Io& io) {
    const auto set = LoadSet(args.file, "download", io);
    // A file that cannot be read as a set exits 2 before any port is opened.
    if (!set) return kExitUsage;
    SetSession session(args.port, *args.line, "download", io);
    // A port that cannot be opened exits 2; a controller that does not answer exits 1.
    if (!session.watch(args.address)) return session.portFailed() ? kExitUsage : kExitNoReply;
    const auto& s = session.station();
    // For families whose transfers need comm writing, the controller must report it enabled (1) or
    // nothing is written.
    if (family::transferNeedsCommWrite(s.modelCode) && s.commWriteEnabled != 1) {
        io.err << "korvan-cli download: " << msg::kEnableCommWriteFirst << "\n";
        return kExitNoReply;
    }
    // When the set's model differs from the controller's, the question is answered by --yes or on
    // the terminal; No exits 1 with nothing written.
    if (paramset::imageModel(*set, s.modelCode) != s.modelCode &&
        !Confirm(msg::kModelDiffers, args.yes, "download", io))
        return kExitNoReply;
    // The session decides the exit status when the transfer fails.
    if (!session.download(*set, false, AbsolutePath(args.file))) return session.failureStatus();
    // The line names how the transfer ended, as the monitor window shows it.
    io.out << monitor::OutcomeText(session.downloadOutcome()) << "\n";
    return kExitOk;
}

Runner Declare(CLI::App& app) {
    auto args = std::make_shared<DownloadArgs>();
    AddPortOptions(app, args->port, "virtual time");
    AddLineOption(app, args->line);
    cmdline::AddValue(app, {"--addr", "ADDR", "address 1..247 (decimal) of the controller"}, args->address,
                      cmdline::WholeNumber(1, 247, "an address"))
        ->required();
    // --yes only answers the question about another model.
    cmdline::AddFlag(app, {"--yes", "", "answer the window's questions with Yes (a set of another model)"}, args->yes);
    cmdline::AddValue(app, {"FILE", "FILE", "the parameter file (.par)"}, args->file, cmdline::NonEmptyText("a file name"))
        ->required();
    return [args](Io& io) { return Run(*args, io); };
}

}  // namespace

// The Command is built once, on the first call, and the same object is returned each time after.
const Command& DownloadCommand() {
    static const Command command{
        "download",
        "Write a parameter file's whole set into one controller.",
        {"(--device PATH | --com N | --demo) [--trace FILE] --line LINE --addr ADDR FILE [--yes]",
         "Writes the set item by item in the order of the controller's family, as the monitor\n"
         "window does, and prints how it ended and what the controller holds, as program and menu\n"
         "writes do. A set of another model is a question: asked on the terminal, answered No when\n"
         "standard input is none, Yes with --yes.",
         "0 written; 1 refused, answered No, no reply or the transfer stopped (the item, register and\n"
         "reason on standard error); " + std::string(kExitUsageText) +
             "; 130 SIGINT or SIGTERM (stopped between two items, what was written said)."},
        &Declare,
    };
    return command;
}

}  // namespace korvan::cli
