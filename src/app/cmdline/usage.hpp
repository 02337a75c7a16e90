#pragma once
// Usage texts and refusals of the command-line programs (korvan-cli and its commands, korvan-sim).
// CLI11 parses; every program and command describes itself the same way:
//
//   usage: PROGRAM [COMMAND] SYNOPSIS
//
//   What it does.
//
//     --option VALUE  what the option is for
//     ...
//
//   commands: (a program with commands)
//   details
//
//   Exit status: ...
//
// and every refusal of its arguments ends the same way: "PROGRAM [COMMAND]: problem", a blank
// line and the usage on standard error, exit status 2.
#include <CLI/CLI.hpp>
#include <optional>
#include <ostream>
#include <string>

namespace korvan::cmdline {

inline constexpr int kExitUsage = 2;

struct UsageText {
    std::string synopsis;    // after "usage: PROGRAM [COMMAND] "; further lines are written as they are
    std::string details;     // paragraphs after the options and commands, each line ending in "\n"; may be empty
    std::string exitStatus;  // "0 ..., 1 ..., 2 ..."
};

// Arguments a program refuses, whether CLI11 or the program found the fault: thrown while
// parsing (from an option's conversion) or after it, and reported by Finish like CLI11's own.
class UsageError : public CLI::ParseError {
public:
    explicit UsageError(std::string message) : CLI::ParseError("UsageError", std::move(message), kExitUsage) {}
};

// Gives `app` the usage text and --help (also -h); --version as well when a version line is given.
// Help and version win over any fault in the other arguments.
void Describe(CLI::App& app, UsageText text, std::optional<std::string> versionLine = std::nullopt);

// What a parse ends with when it stops: help or the version line on `out` (exit status 0), or the
// refusal with the usage of the command concerned on `err` (2). A program's --help shows its
// commands' usage texts as well.
int Finish(const CLI::App& app, const CLI::ParseError& stop, std::ostream& out, std::ostream& err);

}  // namespace korvan::cmdline
