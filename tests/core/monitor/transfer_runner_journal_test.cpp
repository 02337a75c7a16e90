// A program write through the monitor engine, in virtual time, recording itself in the journal of
// unfinished writes: its entry is there while it runs, says how it ended when it did not complete,
// survives the process (the file read by the next run), and is gone once a write completes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "journal/transfer_journal.hpp"
#include "support/monitor_rig.hpp"
#include "protocol/messages.hpp"
#include "rampsoak/program_transfer.hpp"

namespace korvan::monitortest {
namespace {

using journal::Entry;
using journal::State;
using rampsoak::ProgramFamily;
using rampsoak::ProgramTransfer;

constexpr std::int64_t kLongMs = 600'000;

// A folder of its own for one test's journal file, removed with the object.
struct ScratchFolder {
    explicit ScratchFolder(const std::string& name)
        : path(std::filesystem::temp_directory_path() / ("korvan-journal-" + std::to_string(::getpid()) + "-" + name)) {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~ScratchFolder() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

enum class End { Complete, Cancel, StationGone, ProcessKilled };

struct Case {
    const char* name;
    End end;
    std::optional<State> left;  // the entry the next run finds; none: no entry
};

class ProgramWriteJournal : public ::testing::TestWithParam<Case> {};

TEST_P(ProgramWriteJournal, AWriteLeavesAnEntryUnlessItCompleted) {
    const Case& c = GetParam();
    ScratchFolder folder(c.name);
    const std::filesystem::path file = folder.path / journal::kJournalFileName;
    LineRig rig("9600,7,E,1,ASCII");
    rig.add(sim::Family::RX2, 5);
    auto journal = std::make_unique<journal::FileJournal>(file, [&rig] { return rig.clock.nowMs(); });
    rig.app.journal = journal.get();
    rig.app.portName = "/dev/ttyS7";
    rig.connect(0, 5);
    ASSERT_TRUE(rig.runUntil([&] { return rig.state().stations[0].modelCode != 0; }));

    int permille = 0;
    bool written = false;
    bool stopped = false;
    auto transfer = std::make_unique<ProgramTransfer>(ProgramTransfer::Listener{
        [&](int p) { permille = p; }, {}, [&] { written = true; }, [&](const monitor::TransferOutcome&) { stopped = true; }});
    rig.engine->setWork(monitor::WorkKind::ProgramUpload, transfer.get());
    monitor::RecordOn(*rig.engine, *transfer, journal::Kind::ProgramWrite, "/data/oven.r$s");
    rampsoak::ProgramSet set;
    set.family = ProgramFamily::Small;
    ASSERT_TRUE(transfer->startWrite(*monitor::SelectedTarget(rig.state()), set, 3));

    // Half-way the entry is there, running, with the items written so far.
    ASSERT_TRUE(rig.runUntil([&] { return permille >= 500; }, kLongMs));
    std::vector<Entry> entries = journal::FileJournal(file, {}).entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].state, State::Running);
    EXPECT_EQ(entries[0].port, "/dev/ttyS7");
    EXPECT_EQ(entries[0].address, 5);
    EXPECT_EQ(entries[0].model, 'B');
    EXPECT_EQ(entries[0].file, "/data/oven.r$s");
    EXPECT_EQ(entries[0].count, ProgramTransfer::WriteCount(ProgramFamily::Small));
    EXPECT_GT(entries[0].done, 0);
    EXPECT_LE(entries[0].done, transfer->itemsDone());
    EXPECT_TRUE(entries[0].started.ends_with("Z")) << entries[0].started;

    switch (c.end) {
        case End::Complete: ASSERT_TRUE(rig.runUntil([&] { return written; }, kLongMs)); break;
        case End::Cancel:
            transfer->cancel();
            ASSERT_TRUE(rig.runUntil([&] { return stopped; }, kLongMs));
            break;
        case End::StationGone:
            rig.engine->RunBt0Click(0);  // disconnected by the user
            ASSERT_TRUE(stopped);
            break;
        case End::ProcessKilled:
            // Nothing ends the transfer: the process is gone with its engine and its journal.
            rig.engine->setWork(monitor::WorkKind::ProgramUpload, nullptr);
            transfer.reset();
            break;
    }
    const int doneAtEnd = transfer ? transfer->itemsDone() : -1;
    rig.app.journal = nullptr;
    journal.reset();

    // The next run reads the file.
    const journal::FileJournal next(file, {});
    EXPECT_FALSE(next.failure()) << *next.failure();
    const std::vector<Entry> left = journal::EntriesFor(next, "/dev/ttyS7", 5);
    ASSERT_EQ(left.size(), c.left ? 1u : 0u);
    if (!c.left) return;
    EXPECT_EQ(left[0].state, *c.left);
    if (doneAtEnd >= 0) {
        EXPECT_EQ(left[0].done, doneAtEnd);
    }
    if (*c.left == State::Failed) {
        EXPECT_NE(left[0].reason.find(msg::kStationGone), std::string::npos) << left[0].reason;
    }
    EXPECT_NE(journal::NoticeText(left[0]).find("上次的程序写入"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Ends, ProgramWriteJournal,
                         ::testing::Values(Case{"Complete", End::Complete, std::nullopt},
                                           Case{"Cancel", End::Cancel, State::Cancelled},
                                           Case{"StationGone", End::StationGone, State::Failed},
                                           Case{"ProcessKilled", End::ProcessKilled, State::Running}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvan::monitortest
