#pragma once
// A korvan-cli command: its name, its options and what it does. korvan_cli_main.cpp keeps the
// table of commands; a new command is one more entry there.
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "cli/options.hpp"

namespace korvan::cli {

// Exit codes shared by every command.
inline constexpr int kExitOk = 0;       // the command did what was asked (a reply came)
inline constexpr int kExitNoReply = 1;  // the line stayed silent (time-out)
inline constexpr int kExitUsage = 2;    // bad arguments, or the port could not be opened

struct Io {
    std::ostream& out;
    std::ostream& err;
};

struct Command {
    std::string_view name;
    std::string_view summary;   // one line for the command list
    std::string_view synopsis;  // the arguments after "korvan-cli NAME"
    std::string_view details;   // paragraphs after the option list; may be empty
    std::span<const OptionSpec> options;
    int (*run)(const ParsedOptions& options, Io& io);
};

// "usage: korvan-cli NAME SYNOPSIS", the options and the details.
std::string CommandUsage(const Command& command);

}  // namespace korvan::cli
