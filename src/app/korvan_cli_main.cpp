// korvan-cli: the controllers from the command line. Each command is an entry of the command
// list (cli/commands.cpp); "korvan-cli COMMAND --help" describes one.
#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "cli/commands.hpp"
#include "cmdline/language.hpp"
#include "cmdline/usage.hpp"
#include "settings_file.hpp"

namespace {

using namespace korvan;
using namespace korvan::cli;

int RunCommand(const CommandLine& line, Io& io) {
    for (const auto& [sub, run] : line.commands) {
        if (sub->parsed()) return run(io);
    }
    throw cmdline::UsageError("give a command");
}

// Runs the command parsed, in the language chosen: in English through streams that put every
// Chinese text written into English.
int Run(const CommandLine& line, Io& io) {
    const std::string setting = platform::ReadSettingsFile(platform::SettingsFilePath()).settings.language;
    if (cmdline::UseLanguage(line.language, setting, io.err, "korvan-cli") == text::Language::English) {
        cmdline::LocalizedStream out(io.out);
        cmdline::LocalizedStream err(io.err);
        Io english{out, err, io.progress};
        return RunCommand(line, english);
    }
    return RunCommand(line, io);
}

int Main(int argc, char* argv[], Io& io) {
    const std::unique_ptr<CommandLine> line = MakeCommandLine();
    CLI::App& app = line->app;
    try {
        app.parse(argc, argv);
        io.progress = line->progressMode();
        return Run(*line, io);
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
