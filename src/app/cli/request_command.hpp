#pragma once
// korvan-cli request: one request composed by the single-command tester, sent once; prints what
// the tester shows (send text, check code, reply or time-out).
#include "cli/command.hpp"

namespace korvan::cli {

const Command& RequestCommand();

}  // namespace korvan::cli
