#pragma once
// The bash completion of a program made from its command line: its commands (and theirs, at any
// depth), the options of each, file names for operands and option values.
#include <CLI/CLI.hpp>
#include <string>

namespace korvan::cmdline {

// A bash script that, sourced, completes the program `app` describes (`complete -F ... NAME`).
std::string BashCompletion(const CLI::App& app);

}  // namespace korvan::cmdline
