#include "cli/transfer_run.hpp"

#include "protocol/messages.hpp"
#include "text/display_text.hpp"

namespace korvan::cli {
namespace {

// After a signal, the item on the line is finished first: at most its retries with their
// time-outs, well within this.
constexpr std::int64_t kSafePointLimitMs = 60'000;
constexpr const char* kInterrupted = "interrupted";
constexpr const char* kLineStopped = "the line stopped";

}  // namespace

int RunTransfer(Rig& rig, monitor::TransferRunner& transfer, const std::string& prefix, std::ostream& err) {
    rig.runUntilStopped([&] { return !transfer.active(); });
    const bool interrupted = rig.interruptedBy() != 0;
    if (transfer.active() && interrupted) {
        transfer.cancel();
        rig.runUntil([&] { return !transfer.active(); }, kSafePointLimitMs);
    }
    // Nothing can move the transfer on any more (or the safe point did not come): it ends here.
    if (transfer.active()) transfer.abandon(interrupted ? kInterrupted : kLineStopped);
    const monitor::TransferOutcome& outcome = transfer.outcome();
    if (const std::string journal = monitor::JournalFailureText(outcome); !journal.empty())
        err << prefix << text::EscapeText(journal) << "\n";
    if (outcome.end == monitor::TransferOutcome::End::Complete) return kExitOk;
    err << prefix << monitor::OutcomeText(outcome) << "\n";
    return interrupted ? kExitInterrupted : kExitNoReply;
}

}  // namespace korvan::cli
