/*
 * Reads one controller's parameters for the "params" command and prints them as a single JSON
 * line. Run builds the rig from the port options and hands it to a PanelSession, which connects
 * the station and waits until the engine has read the parameter panel. The session's station state
 * then supplies the family, firmware version and write permission, and the session lists the
 * panel's parameters. Declare registers the options into a shared ParamsArgs that the returned
 * runner reads after parsing.
 */
#include "cli/params_command.hpp"

#include <memory>
#include <optional>

#include "cli/panel_session.hpp"
#include "parameters/parameter_panels.hpp"
#include "cmdline/options.hpp"
#include "family/catalogue.hpp"

namespace korvan::cli {
namespace {

struct ParamsArgs {
    PortChoice port;
    std::optional<protocol::LineConfig> line;
    // The default of 1 is never used, because --addr is required.
    int address = 1;
};

int Run(const ParamsArgs& args, Io& io) {
    std::unique_ptr<Rig> rig = MakeRig(args.port, io);
    // --line is required, so *args.line holds once parsing has succeeded. rig is declared before
    // session, so it is destroyed after the session that runs on it.
    PanelSession session(*rig, *args.line, args.address, io.err, "params");
    // A failed connect means the port could not be opened, which is a usage exit. A silent station
    // is only found out by readPanels.
    if (!session.connect()) return kExitUsage;  // the port could not be opened; the engine said why
    if (!session.readPanels()) {
        io.err << "korvan-cli params: the station at address " << args.address << " does not answer\n";
        return kExitNoReply;
    }
    nlohmann::ordered_json out;
    out["family"] = family::familyName(session.station().modelCode);
    out["version"] = parameters::FirmwareVersionNumber(session.station().firmwareVersion);
    // writable is true only when commWriteEnabled is exactly 1.
    out["writable"] = session.station().commWriteEnabled == 1;
    out["parameters"] = session.parameters();
    // Printed on one line, with invalid UTF-8 replaced by U+FFFD instead of raising an error.
    io.out << out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    return kExitOk;
}

Runner Declare(CLI::App& app) {
    auto args = std::make_shared<ParamsArgs>();
    AddPortOptions(app, args->port, "virtual time");
    AddLineOption(app, args->line);
    cmdline::AddValue(app, {"--addr", "ADDR", "address 1..247 (decimal) of the controller"}, args->address,
                      cmdline::WholeNumber(1, 247, "an address"))
        ->required();
    return [args](Io& io) { return Run(*args, io); };
}

}  // namespace

// Built once, on the first call, and returned by reference.
const Command& ParamsCommand() {
    static const Command command{
        "params",
        "Read one controller's parameters as the monitor window's parameter panel shows them.",
        {"(--device PATH | --com N | --demo) [--trace FILE] --line LINE --addr ADDR",
         "Connects the station as the monitor window does, lets the engine read its parameter steps once and\n"
         "prints one JSON object: family, version (the firmware version text), writable (the controller\n"
         "accepts writes) and parameters: for every number and choice the panel shows for the family and\n"
         "its state, by control name, its text, its register (\"0x4701\", or null) and, for a choice, the\n"
         "chosen item as items.",
         "0 read; 1 the station does not answer; " + std::string(kExitUsageText) + "."},
        &Declare,
    };
    return command;
}

}  // namespace korvan::cli
