// korvan-cli: the controllers from the command line. Each command is an entry of the command
// list below; "korvan-cli COMMAND --help" describes one.
#include <CLI/CLI.hpp>
#include <array>
#include <iostream>
#include <utility>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "cli/command.hpp"
#include "cli/firmware_command.hpp"
#include "cli/menu_command.hpp"
#include "cli/monitor_command.hpp"
#include "cli/params_command.hpp"
#include "cli/program_command.hpp"
#include "cli/protocol_change_command.hpp"
#include "cli/rec_command.hpp"
#include "cli/record_command.hpp"
#include "cli/request_command.hpp"
#include "cli/scan_command.hpp"
#include "cli/set_command.hpp"
#include "cli/upload_command.hpp"
#include "cli/download_command.hpp"
#include "cli/broadcast_command.hpp"
#include "cli/par_command.hpp"
#include "cmdline/usage.hpp"

namespace {

using namespace korvan;
using namespace korvan::cli;

std::array<const Command*, 15> Commands() {
    return {&RequestCommand(),   &MonitorCommand(), &SetCommand(),     &ParamsCommand(),  &UploadCommand(),
            &DownloadCommand(),  &BroadcastCommand(), &ParCommand(),   &ProgramCommand(), &MenuCommand(),
            &RecordCommand(),    &RecCommand(),     &ScanCommand(),    &FirmwareCommand(), &ProtocolChangeCommand()};
}

int Main(int argc, char* argv[], Io& io) {
    CLI::App app("Korvan temperature controllers (RX1, RX2, RX5, RX7) on a serial line, Modbus ASCII or RTU.",
                 "korvan-cli");
    cmdline::Describe(app,
                      {"COMMAND [OPTIONS]\n"
                       "       korvan-cli COMMAND --help\n"
                       "       korvan-cli --version",
                       "",
                       "0 success, 1 no reply (time-out, every station dropped), " + std::string(kExitUsageText) + "."},
                      "korvan-cli " KORVAN_VERSION);

    std::vector<std::pair<const CLI::App*, Runner>> commands;
    for (const Command* command : Commands()) {
        CLI::App* sub = app.add_subcommand(std::string(command->name), std::string(command->summary));
        commands.emplace_back(sub, command->declare(*sub));
        cmdline::Describe(*sub, command->usage);  // after the options, so --help comes last in the list
    }

    try {
        app.parse(argc, argv);
        for (auto& [sub, run] : commands) {
            if (sub->parsed()) return run(io);
        }
        throw cmdline::UsageError("give a command");
    } catch (const CLI::ParseError& stop) {
        return cmdline::Finish(app, stop, io.out, io.err);
    }
}

}  // namespace

int main(int argc, char* argv[]) {
#if defined(_WIN32)
    // The texts are UTF-8 (the time-out text is Chinese); the console shows them as such.
    SetConsoleOutputCP(CP_UTF8);
#endif
    Io io{std::cout, std::cerr};
    return Main(argc, argv, io);
}
