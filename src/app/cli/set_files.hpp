#pragma once
// What the commands on sets share (parameter, program and menu sets): reading and writing their
// files with the windows' messages, and asking the windows' questions on the terminal.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "cli/command.hpp"
#include "paramset/par_file.hpp"

namespace korvan::cli {

// The set of a parameter file; none (after the window's message on standard error) when the file
// cannot be read or is no parameter file.
std::optional<paramset::ParameterImage> LoadSet(const std::string& path, const std::string& command, Io& io);
// Saves `bytes` as the file at `path`, whole or not at all (an old file then stays as it was);
// false after "储存档案失败", the file and the reason on standard error.
bool SaveOutputFile(const std::string& path, std::span<const std::uint8_t> bytes, const std::string& command, Io& io);
// Saves the set as SaveOutputFile does.
bool SaveSet(const paramset::ParameterImage& image, const std::string& path, const std::string& command, Io& io);

// `path` from the root (the journal of unfinished transfers names the file a write came from, to be
// found again from any folder); as given when the working folder is unknown.
std::string AbsolutePath(const std::string& path);

// A Yes/No question of the window: with `yes` it is answered Yes at once; otherwise it is asked on
// the terminal when standard input is one, and answered No (with a hint at `flag`) when not.
bool Confirm(const std::string& question, bool yes, const std::string& command, Io& io, const std::string& flag = "--yes");

}  // namespace korvan::cli
