// korvan-cli: the controllers from the command line. Each command is an entry of the command
// list (cli/commands.cpp); "korvan-cli COMMAND --help" describes one.
#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "cli/commands.hpp"
#include "cmdline/usage.hpp"

namespace {

using namespace korvan;
using namespace korvan::cli;

int Main(int argc, char* argv[], Io& io) {
    const std::unique_ptr<CommandLine> line = MakeCommandLine();
    CLI::App& app = line->app;
    try {
        app.parse(argc, argv);
        io.progress = line->progressMode();
        for (auto& [sub, run] : line->commands) {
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
