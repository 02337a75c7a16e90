#pragma once
// The one way a transfer (an upload, a download or broadcast of a parameter set, a program or menu
// read or write) runs on the monitor engine: a list of items, each a few requests (what prepares
// the item, such as its unlock or select write, then the item's own request), sent to the station
// the transfer started on and to no other.
//
// A failed request sends its item again from its preparation, at most `retries` times; then the
// transfer ends naming the item, its register and the reason. A dump read (the controller answers
// the slot its dump pointer is at and moves the pointer on every request it processes, even one
// whose reply is lost) is read until every slot has answered, within a bounded number of reads.
// A cancel takes effect between items, so the controller never keeps half an item. Every end but
// completion says what the controller now holds.
//
// A transfer that writes records itself in the program's journal (journal/transfer_journal.hpp)
// when it is told to: its entry goes in before the first write, follows the items written now and
// then, says how the transfer ended when it failed or was cancelled, and goes when it completed.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "journal/transfer_journal.hpp"
#include "monitor/monitor_hooks.hpp"

namespace korvan::monitor {

struct MonitorState;
class MonitorEngine;

// The selected station as it is now; none without a connected selection.
std::optional<WorkTarget> SelectedTarget(const MonitorState& state);

struct TransferItem {
    // Sent in order; the last is the item's own request, those before it prepare it.
    std::vector<WorkRequest> requests;
    // Above 0: the item is a dump of this many slots; its last request is read again until every
    // slot 0..dumpSlots-1 has answered (the slot is the high byte of the word).
    int dumpSlots = 0;
};

struct TransferOutcome {
    enum class End { Complete, Failed, Cancelled, Stopped };
    End end = End::Complete;
    bool writes = false;     // the transfer writes into the controller
    int itemsDone = 0;       // items 1..itemsDone are done (read or written)
    int itemCount = 0;
    int item = 0;            // 1-based: the item it ended at (Failed, Cancelled, Stopped)
    std::uint16_t reg = 0;   // Failed: the register of the request that failed
    std::string reason;      // Failed and Stopped: why
    // The journal of unfinished transfers could not be kept: why (the transfer went on without it).
    std::string journalFailure;
};

// "第 5 项 (寄存器 0x1234) 失败: <reason>; 已写入第 1..4 项, 共 563 项" and the like: what ended the
// transfer and what the controller holds now.
std::string OutcomeText(const TransferOutcome& outcome);
// "传输记录无法保存: <why>" when the journal could not be kept in this run; empty when it was.
std::string JournalFailureText(const TransferOutcome& outcome);
// What a window says at the end: the outcome and, on its own line, the journal's failure.
std::string OutcomeReport(const TransferOutcome& outcome);

struct TransferEvents {
    std::function<void(int permille)> progress;                // after each item (and each new dump slot)
    std::function<void(const TransferOutcome& outcome)> stopped;  // ended before completion
};

inline constexpr int kDefaultTransferRetries = 3;
// A dump is given up after this many reads per slot.
inline constexpr int kDumpReadsPerSlot = 3;

class TransferRunner : public PendingWork {
public:
    TransferEvents events;

    bool active() const { return active_; }
    // Ends the transfer at the next safe point (between items, or between two dump reads).
    void cancel() { cancelRequested_ = active_; }
    int itemsDone() const { return static_cast<int>(item_); }
    int itemCount() const { return static_cast<int>(items_.size()); }
    // How the last run ended (completion included).
    const TransferOutcome& outcome() const { return outcome_; }
    // The runs that write from now on record themselves in `journal` (none: nowhere) as `kind`,
    // on the line's `port`, written from `file` (empty: from no file).
    void recordIn(journal::Journal* journal, journal::Kind kind, std::string port, std::string file);

    std::optional<WorkRequest> next() override;
    void done(std::span<const std::uint16_t> words) override;
    void failed(const std::string& reason) override;
    void abandon(const std::string& why) override;
    std::optional<WorkTarget> target() const override;

protected:
    // Starts on `target` (none: whatever station is selected, as a broadcast's pacing needs no
    // reply); an empty list completes at once.
    void run(std::optional<WorkTarget> target, std::vector<TransferItem> items, int retries, bool writes);
    // A good reply to a read of item `item` (its request `request`); false refuses it as wrong.
    virtual bool store(int /*item*/, int /*request*/, std::span<const std::uint16_t> /*words*/) { return true; }
    // Every item is done.
    virtual void completed() = 0;

private:
    const TransferItem& current() const { return items_[item_]; }
    bool atDumpRead() const;
    void dumpReply(std::span<const std::uint16_t> words);
    void dumpReadEnded();
    void itemDone();
    void beginItem();
    void end(TransferOutcome::End how, std::uint16_t reg, const std::string& reason);
    void keepOutcome(TransferOutcome::End how, std::uint16_t reg, const std::string& reason);
    void showProgress();
    void recordStart();
    void recordProgress();
    void recordEnd();
    void noteJournalFailure();

    bool active_ = false;
    bool writes_ = false;
    bool cancelRequested_ = false;
    std::optional<WorkTarget> target_;
    std::vector<TransferItem> items_;
    int retries_ = kDefaultTransferRetries;
    std::size_t item_ = 0;     // the item being sent
    std::size_t request_ = 0;  // its request being sent
    int attempts_ = 0;         // failed attempts of the item
    std::vector<bool> slotsSeen_;
    int slotCount_ = 0;        // slots of the dump seen so far
    int dumpReads_ = 0;
    int weightDone_ = 0;       // of items done: a dump weighs its slots, any other item 1
    int weightTotal_ = 0;
    int shownPermille_ = -1;
    TransferOutcome outcome_;
    journal::Journal* journal_ = nullptr;
    journal::Entry entry_;  // the kind, port and file to record; of a run that writes, its entry
    std::string journalFailure_;  // the first failure to keep the journal in this run
    bool recording_ = false;
};

// recordIn on the journal and the port of `engine`'s program (see MonitorEngine::journal).
void RecordOn(const MonitorEngine& engine, TransferRunner& transfer, journal::Kind kind, const std::string& file);

}  // namespace korvan::monitor
