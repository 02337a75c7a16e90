// korvan-cli: the controllers from the command line. Each command is an entry of the command
// table below; "korvan-cli COMMAND --help" describes one.
#include <array>
#include <iostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "cli/command.hpp"
#include "cli/monitor_command.hpp"
#include "cli/options.hpp"
#include "cli/request_command.hpp"

namespace {

using namespace korvan::cli;

std::array<const Command*, 2> Commands() { return {&RequestCommand(), &MonitorCommand()}; }

std::string MainUsage(bool withCommandDetails) {
    std::string text =
        "usage: korvan-cli COMMAND [OPTIONS]\n"
        "       korvan-cli COMMAND --help\n"
        "\n"
        "Korvan temperature controllers (RX1, RX2, RX5, RX7) on a serial line, Modbus ASCII or RTU.\n"
        "\n"
        "commands:\n";
    for (const Command* command : Commands()) {
        text += "  " + std::string(command->name) + "  " + std::string(command->summary) + "\n";
    }
    text += "\nExit status: 0 success, 1 no reply (time-out), 2 bad arguments or the port cannot be opened.\n";
    if (withCommandDetails) {
        for (const Command* command : Commands()) text += "\n" + CommandUsage(*command);
    }
    return text;
}

bool IsHelp(std::string_view arg) { return arg == "--help" || arg == "-h"; }

}  // namespace

int main(int argc, char* argv[]) {
#if defined(_WIN32)
    // The texts are UTF-8 (the time-out text is Chinese); the console shows them as such.
    SetConsoleOutputCP(CP_UTF8);
#endif
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    Io io{std::cout, std::cerr};

    if (args.empty()) {
        io.err << MainUsage(false);
        return kExitUsage;
    }
    if (IsHelp(args[0]) || args[0] == "help") {
        io.out << MainUsage(true);
        return kExitOk;
    }

    const Command* command = nullptr;
    for (const Command* candidate : Commands()) {
        if (candidate->name == args[0]) command = candidate;
    }
    if (!command) {
        io.err << "korvan-cli: unknown command '" << args[0] << "'\n\n" << MainUsage(false);
        return kExitUsage;
    }

    const std::vector<std::string_view> rest(args.begin() + 1, args.end());
    for (std::string_view arg : rest) {
        if (IsHelp(arg)) {
            io.out << CommandUsage(*command);
            return kExitOk;
        }
    }
    auto parsed = ParseOptions(rest, command->options);
    if (const std::string* problem = std::get_if<std::string>(&parsed)) {
        io.err << "korvan-cli " << command->name << ": " << *problem << "\n\n" << CommandUsage(*command);
        return kExitUsage;
    }
    return command->run(std::get<ParsedOptions>(parsed), io);
}
