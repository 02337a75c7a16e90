#pragma once
// korvan-cli's command line: the program's options and every command with its own, and what runs
// the command given. The one list of the commands; the program and its bash completion are both
// made from it.
#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cli/command.hpp"

namespace korvan::cli {

struct CommandLine {
    CLI::App app;
    std::vector<std::pair<const CLI::App*, Runner>> commands;  // each command's app and runner
    // --quiet, --progress and --lang, which every command takes.
    bool quiet = false;
    bool progress = false;
    std::string language{};  // --lang: "zh", "en", or "" when not given
    ProgressMode progressMode() const {
        return quiet ? ProgressMode::Never : progress ? ProgressMode::Always : ProgressMode::Terminal;
    }
};

std::unique_ptr<CommandLine> MakeCommandLine();

}  // namespace korvan::cli
