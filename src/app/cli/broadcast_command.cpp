// korvan-cli broadcast: a parameter file's set written with address 0 into every controller on
// the line, as the monitor window's "广播写入" does, then read back from the controllers named
// (a broadcast gets no reply, so this is the only way to know that it worked).
#include "cli/broadcast_command.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/set_files.hpp"
#include "cli/set_session.hpp"
#include "cmdline/options.hpp"
#include "family/family.hpp"
#include "protocol/messages.hpp"

namespace korvan::cli {
namespace {

namespace cat = korvan::family;

// Filled by the options Declare adds and shared with the runner through a shared_ptr, so it lives
// as long as the runner does.
struct BroadcastArgs {
    PortChoice port;
    std::optional<protocol::LineConfig> line;
    std::optional<int> address;
    std::vector<int> verify;
    bool noVerify = false;
    std::string file;
    bool yes = false;
    bool otherFamily = false;
};

// Reads each address back and prints what differs; false when any differs or cannot be read.
bool Verify(SetSession& session, const paramset::ParameterImage& set, const std::vector<int>& addresses,
            const paramset::StationFacts& facts, Io& io) {
    bool allEqual = true;
    // The set's family, which each controller read back must have too.
    const cat::Family family = cat::familyOf(*paramset::setModel(set));
    for (int address : addresses) {
        std::optional<paramset::ParameterImage> read;
        // A controller is read only when watch succeeds and it is of the set's family; any other
        // case prints "not read" and makes the result false.
        if (session.watch(address) && cat::familyOf(session.station().modelCode) == family) read = session.upload();
        if (!read) {
            io.out << address << "\tnot read\n";
            allEqual = false;
            continue;
        }
        // The comparison uses the facts collected while the set was written.
        const auto differences = paramset::checkWritten(family, set, *read, facts);
        if (differences.empty()) io.out << address << "\tequal\n";
        for (const auto& d : differences)
            io.out << address << "\t" << d.caption << "\twritten " << d.writtenShown << "\tread " << d.readShown << "\n";
        // The loop does not stop at the first address that differs, so every address gets its
        // lines.
        allEqual = allEqual && differences.empty();
    }
    return allEqual;
}

// Steps run in a fixed order: load the file, choose the followed address, confirm, open and watch,
// check comm writing, confirm another family, write, then read back. Every refusal comes before
// anything is written.
int Run(const BroadcastArgs& args, Io& io) {
    const auto set = LoadSet(args.file, "broadcast", io);
    if (!set) return kExitUsage;
    // --addr wins; without it the first --verify address is followed. With "--verify 5 9" and no
    // --addr, station 5 is followed and both are read back.
    const std::optional<int> address = args.address ? args.address
                                       : args.verify.empty() ? std::nullopt
                                                             : std::optional<int>(args.verify.front());
    if (!address) throw cmdline::UsageError("give --addr or --verify: a controller of the set's family");
    // The question comes before the session opens the port, so a No sends nothing.
    if (!Confirm(msg::kBroadcastConfirm, args.yes, "broadcast", io)) return kExitNoReply;

    SetSession session(args.port, *args.line, "broadcast", io);
    // A port that cannot be opened exits 2; a controller that does not answer exits 1.
    if (!session.watch(*address)) return session.portFailed() ? kExitUsage : kExitNoReply;
    const auto& s = session.station();
    // For families whose transfers need comm writing, the controller must report it enabled (1) or
    // nothing is written.
    if (family::transferNeedsCommWrite(s.modelCode) && s.commWriteEnabled != 1) {
        io.err << "korvan-cli broadcast: " << msg::kEnableCommWriteFirst << "\n";
        return kExitNoReply;
    }
    // Every controller of the line takes the items of the followed station's family: a set of
    // another family goes out only when that is said too.
    if (cat::familyOf(*paramset::setModel(*set)) != cat::familyOf(s.modelCode) &&
        !Confirm(msg::kModelDiffers, args.otherFamily, "broadcast", io, "--other-family"))
        return kExitNoReply;
    paramset::StationFacts facts;
    // The second argument is true here where the download command passes false, and facts collects
    // what Verify later compares against.
    if (!session.download(*set, true, AbsolutePath(args.file), &facts)) return session.failureStatus();
    io.out << "broadcast\n";
    // With --no-verify success means only that the writes went out, since a broadcast gets no
    // reply.
    if (args.noVerify) return kExitOk;
    // Without --verify, only the followed address is read back.
    const std::vector<int> addresses = args.verify.empty() ? std::vector<int>{*address} : args.verify;
    return Verify(session, *set, addresses, facts, io) ? kExitOk : kExitNoReply;
}

Runner Declare(CLI::App& app) {
    auto args = std::make_shared<BroadcastArgs>();
    AddPortOptions(app, args->port, "virtual time");
    AddLineOption(app, args->line);
    cmdline::AddValue(app, {"--addr", "ADDR", "the controller whose family and version the broadcast follows\n"
                                                "(as the monitor window's selected station); the first --verify one by default"},
                      args->address, cmdline::WholeNumber(1, 247, "an address"));
    // --verify takes from 1 to 247 addresses, each in 1..247.
    app.add_option("--verify", args->verify, "read these addresses back after the broadcast and compare (default: --addr)")
        ->expected(1, 247)
        ->check(CLI::Range(1, 247))
        ->type_name("ADDR...");
    cmdline::AddFlag(app, {"--no-verify", "", "do not read anything back"}, args->noVerify);
    cmdline::AddFlag(app, {"--yes", "", "answer the window's question with Yes (required without a terminal)"}, args->yes);
    cmdline::AddFlag(app, {"--other-family", "", "broadcast a set of another family than the --addr controller's"},
                     args->otherFamily);
    // FILE is positional and required.
    cmdline::AddValue(app, {"FILE", "FILE", "the parameter file (.par)"}, args->file, cmdline::NonEmptyText("a file name"))
        ->required();
    return [args](Io& io) { return Run(*args, io); };
}

}  // namespace

// The Command is built once, on the first call, and the same object is returned each time after.
const Command& BroadcastCommand() {
    static const Command command{
        "broadcast",
        "Write a parameter file's whole set into every controller on the line at once, then check.",
        {"(--device PATH | --com N | --demo) [--trace FILE] --line LINE FILE --yes [--other-family] [--addr ADDR]\n"
         "       [--verify ADDR...] [--no-verify]",
         "Writes the set with address 0, in the item order of the family of --addr, each write paced\n"
         "by its time-out. Then reads the --verify addresses (or --addr) back and prints one line per\n"
         "address: \"ADDR<TAB>equal\", or per item that differs \"ADDR<TAB>NAME<TAB>written W<TAB>read R\".",
         "0 written and every address read back equal; 1 answered No, a set of another family without\n"
         "--other-family, no reply, stopped, or an item differs; " + std::string(kExitUsageText) +
             "; 130 SIGINT or SIGTERM."},
        &Declare,
    };
    return command;
}

}  // namespace korvan::cli
