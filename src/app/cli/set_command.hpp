#pragma once
// korvan-cli set: one register write through the monitor's engine, as an edit in the monitor
// window sends it; the echo confirms it, a refusal or a silent line is reported.
#include "cli/command.hpp"

namespace korvan::cli {

const Command& SetCommand();

}  // namespace korvan::cli
