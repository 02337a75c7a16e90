#pragma once
// How every command carries a transfer (parameter set, program, menu) on its line: the line runs
// until the transfer ends; SIGINT or SIGTERM cancels it at the next safe point (between two items)
// and the command ends with 130; a transfer that ends before its end says at which item, which
// register and why, and what the controller holds now.
#include <ostream>
#include <string>

#include "cli/port.hpp"
#include "cli/command.hpp"
#include "monitor/transfer_runner.hpp"

namespace korvan::cli {

// Runs the rig until `transfer` (started already) ends. kExitOk when it completed; otherwise the
// outcome is on `err` after `prefix`, and the status is kExitInterrupted after a signal, else
// kExitNoReply.
int RunTransfer(Rig& rig, monitor::TransferRunner& transfer, const std::string& prefix, std::ostream& err);

}  // namespace korvan::cli
