#pragma once
// What the commands on parameter sets share: reading and writing a parameter file with the
// window's messages, and asking the window's questions on the terminal.
#include <optional>
#include <string>

#include "cli/command.hpp"
#include "paramset/par_file.hpp"

namespace korvan::cli {

// The set of a parameter file; none (after the window's message on standard error) when the file
// cannot be read or is no parameter file.
std::optional<paramset::ParameterImage> LoadSet(const std::string& path, const std::string& command, Io& io);
// Writes the set; false after "储存档案失败" and the reason on standard error.
bool SaveSet(const paramset::ParameterImage& image, const std::string& path, const std::string& command, Io& io);

// A Yes/No question of the window: with `yes` it is answered Yes at once; otherwise it is asked on
// the terminal when standard input is one, and answered No (with a hint at `flag`) when not.
bool Confirm(const std::string& question, bool yes, const std::string& command, Io& io, const std::string& flag = "--yes");

}  // namespace korvan::cli
