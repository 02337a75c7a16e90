/*
 * Builds korvan-cli's whole command line. MakeCommandLine makes the program's App with its usage
 * and version, then adds each of the fifteen commands as a subcommand: the command declares its
 * own options and returns its runner, which is kept paired with the subcommand in
 * CommandLine::commands. The shared --quiet, --progress and --lang options are added after the
 * command's own, and the usage text last. The flags they set live in the CommandLine, which is
 * returned on the heap.
 */
#include "cli/commands.hpp"

#include "cmdline/language.hpp"

#include <array>
#include <string>

#include "cli/broadcast_command.hpp"
#include "cmdline/options.hpp"
#include "cli/download_command.hpp"
#include "cli/firmware_command.hpp"
#include "cli/menu_command.hpp"
#include "cli/monitor_command.hpp"
#include "cli/par_command.hpp"
#include "cli/params_command.hpp"
#include "cli/program_command.hpp"
#include "cli/protocol_change_command.hpp"
#include "cli/rec_command.hpp"
#include "cli/record_command.hpp"
#include "cli/request_command.hpp"
#include "cli/scan_command.hpp"
#include "cli/set_command.hpp"
#include "cli/upload_command.hpp"
#include "cmdline/usage.hpp"

namespace korvan::cli {
namespace {

// This order is the order in which the subcommands are added, and so the order of
// CommandLine::commands.
std::array<const Command*, 15> Commands() {
    return {&RequestCommand(),   &MonitorCommand(), &SetCommand(),     &ParamsCommand(),  &UploadCommand(),
            &DownloadCommand(),  &BroadcastCommand(), &ParCommand(),   &ProgramCommand(), &MenuCommand(),
            &RecordCommand(),    &RecCommand(),     &ScanCommand(),    &FirmwareCommand(), &ProtocolChangeCommand()};
}

// --quiet, --progress and --lang on `app`, or on each command under it (where they are what is typed).
void AddOutputOptions(CLI::App& app, CommandLine& line) {
    // A command with subcommands of its own gets the options on each of them instead; the
    // recursion ends at an App without subcommands.
    const std::vector<CLI::App*> under = app.get_subcommands({});
    if (!under.empty()) {
        for (CLI::App* command : under) AddOutputOptions(*command, line);
        return;
    }
    CLI::Option* quiet = cmdline::AddFlag(app, {"--quiet", "", "no progress on standard error"}, line.quiet);
    CLI::Option* progress = cmdline::AddFlag(
        app, {"--progress", "", "progress also when standard error is no terminal: a line at every tenth"}, line.progress);
    // Giving both --quiet and --progress is refused while parsing, so progressMode never sees both
    // set.
    quiet->excludes(progress);
    cmdline::AddLanguageOption(app, line.language);
}

}  // namespace

std::unique_ptr<CommandLine> MakeCommandLine() {
    // The list of commands starts empty and is filled in the loop below.
    auto line = std::unique_ptr<CommandLine>(new CommandLine{
        CLI::App("Korvan temperature controllers (RX1, RX2, RX5, RX7) on a serial line, Modbus ASCII or RTU.",
                 "korvan-cli"),
        {}});
    CLI::App& app = line->app;
    cmdline::Describe(app,
                      {"COMMAND [OPTIONS]\n"
                       "       korvan-cli COMMAND --help\n"
                       "       korvan-cli --version",
                       "",
                       "the same for every command: 0 done; 1 a controller or the line failed (no reply, refused,\n"
                       "not confirmed, a transfer that stopped part-way); " +
                           std::string(kExitUsageText) + "; 130 stopped by SIGINT or SIGTERM at a safe point.\n"
                           "Each command's --help says what these mean for it."},
                      "korvan-cli " KORVAN_VERSION);
    for (const Command* command : Commands()) {
        CLI::App* sub = app.add_subcommand(std::string(command->name), std::string(command->summary));
        // declare runs before AddOutputOptions, so a command's own options come before the shared
        // ones in its list.
        line->commands.emplace_back(sub, command->declare(*sub));
        AddOutputOptions(*sub, *line);
        cmdline::Describe(*sub, command->usage);  // after the options, so --help comes last in the list
    }
    return line;
}

}  // namespace korvan::cli
