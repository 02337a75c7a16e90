// korvan-cli upload: a controller's whole parameter set into a parameter file, as the monitor
// window's "读取监控机台设定值" and Save As do.
#include "cli/upload_command.hpp"

#include <memory>
#include <optional>
#include <string>

#include "cli/set_files.hpp"
#include "cli/set_session.hpp"
#include "cmdline/options.hpp"
#include "family/family.hpp"
#include "protocol/messages.hpp"

namespace korvan::cli {
namespace {

// Filled by the option parser in Declare and read by Run.
struct UploadArgs {
    PortChoice port;
    std::optional<protocol::LineConfig> line;
    // The default of 1 is only a starting value; --addr is required.
    int address = 1;
    std::string out;
};

int Run(const UploadArgs& args, Io& io) {
    SetSession session(args.port, *args.line, "upload", io);
    // A port that could not be opened ends with the usage status; a controller that was not
    // identified ends with 1.
    if (!session.watch(args.address)) return session.portFailed() ? kExitUsage : kExitNoReply;
    // An upload that writes the unlock first needs the communication write on, as the window says.
    if (family::uploadNeedsCommWrite(session.station().modelCode) && session.station().commWriteEnabled != 1) {
        io.err << "korvan-cli upload: " << msg::kEnableCommWriteFirst << "\n";
        return kExitNoReply;
    }
    const auto set = session.upload();
    // failureStatus gives 130 after SIGINT or SIGTERM and 1 otherwise.
    if (!set) return session.failureStatus();
    // A set that was read but could not be saved still ends with 1.
    if (!SaveSet(*set, args.out, "upload", io)) return kExitNoReply;
    const auto model = paramset::setModel(*set);
    // A set with no model passes model 0 to the text.
    io.out << paramset::modelVersionText(*set, model.value_or(0)) << msg::kUploadDone << "\n";
    return kExitOk;
}

Runner Declare(CLI::App& app) {
    // The arguments are shared so the values the options write outlive Declare and reach the
    // runner lambda.
    auto args = std::make_shared<UploadArgs>();
    AddPortOptions(app, args->port, "virtual time");
    AddLineOption(app, args->line);
    // Only decimal whole numbers from 1 to 247 are accepted.
    cmdline::AddValue(app, {"--addr", "ADDR", "address 1..247 (decimal) of the controller"}, args->address,
                      cmdline::WholeNumber(1, 247, "an address"))
        ->required();
    cmdline::AddValue(app, {"--out", "FILE", "the parameter file to write (260 bytes)"}, args->out,
                      cmdline::NonEmptyText("a file name"))
        ->required();
    // The lambda holds the shared arguments, so they stay alive for as long as the runner does.
    return [args](Io& io) { return Run(*args, io); };
}

}  // namespace

// Built once, on the first call, and returned by reference after that.
const Command& UploadCommand() {
    static const Command command{
        "upload",
        "Read a controller's whole parameter set into a parameter file (.par).",
        {"(--device PATH | --com N | --demo) [--trace FILE] --line LINE --addr ADDR --out FILE",
         "Connects the address as the monitor window does, reads the whole set (256 dump reads on\n"
         "RX1, RX2, RX5, 108 registers on RX7) and writes it to FILE. Progress on standard error;\n"
         "the model and version with \"成功将参数上载至计算机内存中\" on standard output.",
         "0 written; 1 no reply, an RX1 whose communication write is off, the transfer stopped (the item\n"
         "and reason on standard error), or the file could not be written; " +
             std::string(kExitUsageText) + "; 130 SIGINT or SIGTERM (the transfer stops between two items)."},
        &Declare,
    };
    return command;
}

}  // namespace korvan::cli
