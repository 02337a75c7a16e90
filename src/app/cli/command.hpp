#pragma once
// A korvan-cli command: its name, its usage text, and a function that declares its options and
// returns what runs it. korvan_cli_main.cpp keeps the list of commands; a new command is one more
// entry there.
#include <CLI/CLI.hpp>
#include <functional>
#include <ostream>
#include <string_view>

#include "cmdline/usage.hpp"

namespace korvan::cli {

// Exit codes shared by every command.
inline constexpr int kExitOk = 0;       // the command did what was asked (a reply came)
inline constexpr int kExitNoReply = 1;  // a controller or the line failed (no reply, refused, stopped part-way)
// Refused before anything was sent: bad arguments, a file that cannot be read or is of another
// kind, or a port that cannot be opened.
inline constexpr int kExitUsage = cmdline::kExitUsage;
inline constexpr int kExitInterrupted = 130;  // SIGINT or SIGTERM stopped work on a controller at a safe point

// What every command's exit status 2 means.
inline constexpr std::string_view kExitUsageText =
    "2 refused before anything was sent (bad arguments, a file that cannot be read or is of another kind, or a port that cannot be opened)";

// When long transfers show their progress on standard error.
enum class ProgressMode {
    Terminal,  // only when standard error is a terminal
    Always,    // --progress: also in a log, a line at every tenth
    Never,     // --quiet
};

// What --excel does, for every command that writes CSV.
inline constexpr const char* kExcelText = "with the CSV: a byte order mark and CRLF line ends, as spreadsheets on Windows read it";

struct Io {
    std::ostream& out;
    std::ostream& err;
    ProgressMode progress = ProgressMode::Terminal;
};

// Runs a command with the values its options were given. A fault in the arguments found only
// now is thrown as cmdline::UsageError and reported like those found while parsing.
using Runner = std::function<int(Io& io)>;

struct Command {
    std::string_view name;
    std::string_view summary;  // one line for the command list, and the head of the usage text
    cmdline::UsageText usage;
    // Declares the command's options on `app`; the runner reads what they were given.
    Runner (*declare)(CLI::App& app);
};

}  // namespace korvan::cli
