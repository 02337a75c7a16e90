/*
 * Runs a transfer as pending work for the monitor engine. The engine pulls requests with next()
 * and reports each one through done() or failed(). The runner walks items and requests, retries an
 * item from its first request, reads dumps slot by slot, and ends in one outcome. Progress is
 * weighted per item and reported in permille only when it changes. A transfer that writes keeps a
 * journal entry: put at the start, updated every few items, rewritten with the end state on
 * failure or cancel, and removed on completion.
 */
#include "monitor/transfer_runner.hpp"

#include <algorithm>
#include <cstdio>

#include "monitor/monitor_engine.hpp"
#include "monitor/monitor_state.hpp"
#include "protocol/messages.hpp"
#include "text/language.hpp"
#include "text/utc_time.hpp"

namespace korvan::monitor {
namespace {

constexpr int kPermille = 1000;
// A dump weighs its slots in the progress, any other item 1.
int Weight(const TransferItem& item) { return item.dumpSlots > 0 ? item.dumpSlots : 1; }

std::string RegisterText(std::uint16_t reg) {
    char text[8];
    // The prefix and four hex digits, as in 0x1234, fit the 8-byte buffer.
    std::snprintf(text, sizeof text, "0x%04X", reg);
    return text;
}

// What the controller holds after the transfer ended: a read leaves it as it was.
std::string HeldText(const TransferOutcome& o) {
    // A read names the items read; a write that reached no item says so; otherwise items 1..done
    // are named as written.
    const std::string done = std::to_string(o.itemsDone), count = std::to_string(o.itemCount);
    if (!o.writes) return text::Filled("已读取 %1 项, 共 %2 项, 控制器内容未变更", {done, count});
    if (o.itemsDone == 0) return text::Filled("未写入任何项, 共 %1 项", {count});
    return text::Filled("已写入第 1..%1 项, 共 %2 项", {done, count});
}

}  // namespace

std::optional<WorkTarget> SelectedTarget(const MonitorState& state) {
    if (!state.hasSelection() || !state.connected(state.selectedStation)) return std::nullopt;
    const StationState& s = state.stations[static_cast<std::size_t>(state.selectedStation)];
    return WorkTarget{state.selectedStation, s.stationAddress, s.modelCode, s.firmwareVersion};
}

std::string OutcomeText(const TransferOutcome& o) {
    const std::string item = std::to_string(o.item);
    switch (o.end) {
        case TransferOutcome::End::Complete: return text::Localize(msg::kTransferComplete) + ": " + HeldText(o);
        case TransferOutcome::End::Failed:
            return text::Localize(msg::kTransferFailed) + ": " +
                   text::Filled("第 %1 项 (寄存器 %2) ", {item, RegisterText(o.reg)}) + o.reason + "; " + HeldText(o);
        case TransferOutcome::End::Cancelled: return text::Localize(msg::kTransferCancelled) + ": " + HeldText(o);
        case TransferOutcome::End::Stopped:
            return text::Localize(msg::kTransferStopped) + ": " + text::Filled("第 %1 项 ", {item}) + o.reason + "; " +
                   HeldText(o);
    }
    return {};
}

std::string JournalFailureText(const TransferOutcome& o) {
    return o.journalFailure.empty() ? std::string() : std::string(msg::kJournalNotKept) + ": " + o.journalFailure;
}

std::string OutcomeReport(const TransferOutcome& o) {
    const std::string journal = JournalFailureText(o);
    return OutcomeText(o) + (journal.empty() ? "" : "\n" + journal);
}

void TransferRunner::run(std::optional<WorkTarget> target, std::vector<TransferItem> items, int retries, bool writes) {
    target_ = target;
    items_ = std::move(items);
    // A negative retry count is taken as 0, so the first failure ends the transfer.
    retries_ = retries < 0 ? 0 : retries;
    writes_ = writes;
    item_ = 0;
    weightDone_ = weightTotal_ = 0;
    // -1 never equals a computed permille, so the first showProgress always reports.
    shownPermille_ = -1;
    for (const TransferItem& i : items_) weightTotal_ += Weight(i);
    cancelRequested_ = false;
    active_ = true;
    recordStart();
    beginItem();
}

void TransferRunner::recordIn(journal::Journal* journal, journal::Kind kind, std::string port, std::string file) {
    journal_ = journal;
    entry_ = {};
    entry_.kind = kind;
    entry_.port = std::move(port);
    entry_.file = std::move(file);
}

void RecordOn(const MonitorEngine& engine, TransferRunner& transfer, journal::Kind kind, const std::string& file) {
    transfer.recordIn(engine.journal(), kind, engine.portName(), file);
}

void TransferRunner::recordStart() {
    // Only a run that writes, with a journal, a known target and at least one item is recorded; a
    // run without a target is not.
    recording_ = journal_ && writes_ && target_ && !items_.empty();
    if (!recording_) return;
    entry_.address = target_->address;
    entry_.model = target_->model;
    entry_.version = target_->version;
    entry_.started = text::UtcTimestamp(journal_->nowMs(), false);
    entry_.done = 0;
    entry_.count = static_cast<int>(items_.size());
    entry_.state = journal::State::Running;
    entry_.reason.clear();
    journalFailure_.clear();
    journal_->put(entry_);
    noteJournalFailure();
}

void TransferRunner::noteJournalFailure() {
    if (auto failed = journal_->failure(); failed && journalFailure_.empty()) journalFailure_ = *failed;
}

void TransferRunner::recordProgress() {
    // Example: with a step of 10, the entry is saved each time item_ is 10 or more past the last
    // save; when there are fewer items than kSaveSteps the step is 1.
    const int step = std::max(1, entry_.count / journal::kSaveSteps);
    // The last item is followed by the completion, which takes the entry out.
    if (!recording_ || item_ == items_.size() || static_cast<int>(item_) - entry_.done < step) return;
    entry_.done = static_cast<int>(item_);
    journal_->put(entry_);
    noteJournalFailure();
}

void TransferRunner::recordEnd() {
    if (!recording_) return;
    recording_ = false;
    if (outcome_.end == TransferOutcome::End::Complete) {
        journal_->remove(entry_);
        return noteJournalFailure();
    }
    entry_.done = outcome_.itemsDone;
    // A stopped transfer is recorded as failed; only the Failed reason gains the item and its
    // register.
    entry_.state = outcome_.end == TransferOutcome::End::Cancelled ? journal::State::Cancelled : journal::State::Failed;
    entry_.reason = outcome_.end == TransferOutcome::End::Failed
                        ? "第 " + std::to_string(outcome_.item) + " 项 (寄存器 " + RegisterText(outcome_.reg) + ") " + outcome_.reason
                        : outcome_.reason;
    journal_->put(entry_);
    noteJournalFailure();
}

std::optional<WorkTarget> TransferRunner::target() const { return active_ ? target_ : std::nullopt; }

bool TransferRunner::atDumpRead() const { return current().dumpSlots > 0 && request_ + 1 == current().requests.size(); }

std::optional<WorkRequest> TransferRunner::next() {
    if (!active_) return std::nullopt;
    // A cancel takes effect only before an item's first request or at a dump read, never between a
    // preparing request and the request it prepares.
    if (cancelRequested_ && (request_ == 0 || atDumpRead())) {
        end(TransferOutcome::End::Cancelled, 0, {});
        return std::nullopt;
    }
    return current().requests[request_];
}

void TransferRunner::done(std::span<const std::uint16_t> words) {
    if (!active_) return;
    const WorkRequest& sent = current().requests[request_];
    if (atDumpRead()) return dumpReply(words);
    // Only replies to reads (function 3) are checked; an empty or refused reply goes through
    // failed and so counts as an attempt.
    if (sent.function == 3 && (words.empty() || !store(static_cast<int>(item_), static_cast<int>(request_), words)))
        return failed(msg::kReplyIncorrect);
    if (++request_ < current().requests.size()) return;
    itemDone();
}

void TransferRunner::dumpReply(std::span<const std::uint16_t> words) {
    // Example: a first word 0x0305 names slot 3. A slot that is out of range, already seen or
    // refused by store is not counted, but the read still counts.
    const int slot = words.empty() ? -1 : words[0] >> 8;
    if (slot >= 0 && slot < current().dumpSlots && !slotsSeen_[static_cast<std::size_t>(slot)] &&
        store(static_cast<int>(item_), static_cast<int>(request_), words)) {
        slotsSeen_[static_cast<std::size_t>(slot)] = true;
        ++slotCount_;
    }
    dumpReadEnded();
}

// After each dump read, answered or not: the dump is complete, given up, or goes on.
void TransferRunner::dumpReadEnded() {
    ++dumpReads_;
    if (slotCount_ == current().dumpSlots) return itemDone();
    // Example: 4 slots allow 12 reads before the dump fails, naming the last request's register
    // and the count of missing slots.
    if (dumpReads_ >= kDumpReadsPerSlot * current().dumpSlots)
        return end(TransferOutcome::End::Failed, current().requests.back().reg,
                   std::to_string(current().dumpSlots - slotCount_) + " " + msg::kSlotsMissing);
    showProgress();
}

void TransferRunner::failed(const std::string& reason) {
    if (!active_) return;
    // The controller moved its dump pointer all the same: the slot comes round again.
    if (atDumpRead()) return dumpReadEnded();
    const std::uint16_t reg = current().requests[request_].reg;
    // With retries 3, the fourth failure of the same item ends the transfer.
    if (++attempts_ > retries_) return end(TransferOutcome::End::Failed, reg, reason);
    // The item goes again whole: an unlock or select holds for the one request that follows it.
    request_ = 0;
}

void TransferRunner::abandon(const std::string& why) {
    if (active_) end(TransferOutcome::End::Stopped, 0, why);
}

void TransferRunner::itemDone() {
    weightDone_ += Weight(current());
    ++item_;
    recordProgress();
    beginItem();
}

// Item item_ goes out next, from its first request; past the last one the transfer is complete.
void TransferRunner::beginItem() {
    request_ = 0;
    attempts_ = 0;
    // An empty list reaches here at once and completes without sending any request.
    if (item_ == items_.size()) {
        active_ = false;
        // Completion never calls events.stopped; the subclass learns of it through completed(),
        // after the outcome and journal are settled.
        keepOutcome(TransferOutcome::End::Complete, 0, {});
        completed();
        return;
    }
    slotsSeen_.assign(static_cast<std::size_t>(current().dumpSlots), false);
    slotCount_ = dumpReads_ = 0;
    showProgress();
}

void TransferRunner::end(TransferOutcome::End how, std::uint16_t reg, const std::string& reason) {
    active_ = false;
    // active_ is cleared before the stopped callback, so active() already reports the transfer as
    // ended there.
    keepOutcome(how, reg, reason);
    if (events.stopped) events.stopped(outcome_);
}

void TransferRunner::keepOutcome(TransferOutcome::End how, std::uint16_t reg, const std::string& reason) {
    outcome_.end = how;
    outcome_.writes = writes_;
    outcome_.itemsDone = static_cast<int>(item_);
    outcome_.itemCount = static_cast<int>(items_.size());
    outcome_.item = static_cast<int>(item_) + 1;
    outcome_.reg = reg;
    outcome_.reason = reason;
    // recordEnd runs before journalFailure_ is copied, so a failure of the final put or remove
    // reaches the outcome.
    recordEnd();
    outcome_.journalFailure = journalFailure_;
}

void TransferRunner::showProgress() {
    if (weightTotal_ == 0) return;
    // Slots seen in the current dump count toward progress. Example: a dump of 8 slots after two
    // plain items weighs 10 in all; with 3 slots seen it shows (2+3)*1000/10 = 500.
    const int permille = (weightDone_ + slotCount_) * kPermille / weightTotal_;
    if (permille == shownPermille_) return;
    shownPermille_ = permille;
    if (events.progress) events.progress(permille);
}

}  // namespace korvan::monitor
