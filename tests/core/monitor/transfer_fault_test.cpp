// Transfers against controllers that misbehave, in virtual time: a dump whose replies get lost is
// read until every slot has answered (or given up, naming how many are missing); an item whose
// reply was damaged goes again with its own unlock; an echo that never matches ends the transfer
// at that item; a transfer stays with the controller it started on; a cancel stops between items.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "menusetup/menu_transfer.hpp"
#include "support/monitor_rig.hpp"
#include "paramset/transfer_work.hpp"
#include "protocol/messages.hpp"
#include "rampsoak/program_transfer.hpp"

namespace korvan::monitortest {
namespace {

namespace cat = korvan::family;
using monitor::TransferOutcome;
using paramset::ParameterImage;

constexpr std::int64_t kLimitMs = 3'600'000;

// The reply with its check spoiled: the last hex digit of the LRC changed.
Bytes BadCheck(Bytes reply) {
    std::uint8_t& digit = reply[reply.size() - 3];
    digit = digit == '0' ? '1' : '0';
    return reply;
}

template <typename Rig>
monitor::WorkTarget Pinned(const Rig& rig) {
    return *monitor::SelectedTarget(rig.state());
}

// How a transfer ended, as its owner hears it.
struct Ending {
    std::optional<TransferOutcome> stopped;
    bool completed = false;
    bool ended() const { return completed || stopped.has_value(); }
};

// A transfer of each kind, started on the rig's selected station, reporting to `ending`.
struct AnyTransfer {
    monitor::WorkKind kind;
    std::unique_ptr<monitor::TransferRunner> runner;
    std::function<void()> start;
};

// The controller's own set with two bytes that only the dump register writes changed.
ParameterImage Rx2Set(const sim::Controller& c) {
    ParameterImage image{};
    for (int k = 0; k < 256; ++k) cat::setImageSlot(image, k, c.parameterByte(k));
    cat::setImageSlot(image, 130, 0x5A);
    cat::setImageSlot(image, 211, 0x33);
    return image;
}

template <typename Rig>
AnyTransfer DownloadOf(Rig& rig, const ParameterImage& image, Ending& ending) {
    auto work = std::make_unique<paramset::DownloadWork>();
    work->complete = [&ending] { ending.completed = true; };
    work->events.stopped = [&ending](const TransferOutcome& o) { ending.stopped = o; };
    auto* w = work.get();
    const std::uint8_t model = rig.state().stations[0].modelCode;
    return {monitor::WorkKind::TransferItems, std::move(work), [&rig, w, image, model] {
                const auto family = cat::familyOf(model);
                w->start(Pinned(rig),
                         {{}, [image, family](auto) { return paramset::downloadPlan(family, image, {}); }, false,
                          *cat::unlockRegister(model), rig.engine->factoryUnlockWord()},
                         3);
            }};
}

template <typename Rig>
AnyTransfer ProgramWriteOf(Rig& rig, Ending& ending) {
    auto work = std::make_unique<rampsoak::ProgramTransfer>(rampsoak::ProgramTransfer::Listener{
        {}, {}, [&ending] { ending.completed = true; }, [&ending](const TransferOutcome& o) { ending.stopped = o; }});
    auto* w = work.get();
    return {monitor::WorkKind::ProgramUpload, std::move(work), [&rig, w] {
                rampsoak::ProgramSet set;
                set.family = rampsoak::FamilyOfModel(rig.state().stations[0].modelCode);
                for (std::size_t k = 0; k < set.setPoint.size(); ++k) set.setPoint[k] = static_cast<int>(k);
                w->startWrite(Pinned(rig), set, 3);
            }};
}

template <typename Rig>
AnyTransfer MenuWriteOf(Rig& rig, Ending& ending) {
    auto work = std::make_unique<menusetup::MenuTransfer>(menusetup::MenuTransfer::Listener{
        {}, {}, {}, {}, [&ending] { ending.completed = true; }, [&ending](const TransferOutcome& o) { ending.stopped = o; }});
    auto* w = work.get();
    return {monitor::WorkKind::MenuTransfer, std::move(work), [&rig, w] {
                menusetup::MenuSet set;
                set.level.fill(1);
                w->startWriteAll(Pinned(rig), set, 3);
            }};
}

template <typename Rig>
void WaitForIdentification(Rig& rig) {
    ASSERT_TRUE(rig.clock.runUntil([&] { return rig.state().stations[0].modelCode != 0; }, 60'000));
}

// ---- dumps --------------------------------------------------------------------------------------

// An RX2 upload on a scripted line: `damage` decides which dump replies arrive spoilt (given how
// many dump reads went out, this one included, and the reply).
struct DumpRig : ScriptRig {
    DumpRig() : ScriptRig("9600,7,E,1,ASCII"), controller(port.add(sim::Family::RX2, 1)) {
        for (int k = 0; k < 256; ++k) controller.setParameterByte(k, static_cast<std::uint8_t>(255 - k));
        work.complete = [this](const ParameterImage& read) { image = read; };
        work.events.stopped = [this](const TransferOutcome& o) { stopped = o; };
        engine->setWork(monitor::WorkKind::ParameterUpload, &work);
    }
    ~DumpRig() { engine->setWork(monitor::WorkKind::ParameterUpload, nullptr); }
    void upload(std::function<bool(int reads, const Bytes& reply)> damage) {
        connect(0, 1);
        WaitForIdentification(*this);
        port.fault = [this, damage](const Request& r, std::optional<Bytes> reply) -> std::optional<Bytes> {
            if (r.function != 3 || r.reg != dump || !reply) return reply;
            return damage(++reads, *reply) ? BadCheck(*reply) : reply;
        };
        ASSERT_TRUE(work.start(Pinned(*this), engine->factoryUnlockWord(), 3));
        ASSERT_TRUE(clock.runUntil([&] { return !work.active(); }, kLimitMs));
    }

    const std::uint16_t dump = *cat::dumpRegister(cat::kModelRx2);
    sim::Controller& controller;
    paramset::UploadWork work;
    std::optional<ParameterImage> image;
    std::optional<TransferOutcome> stopped;
    int reads = 0;
};

// The controller moves its dump pointer on every request it processes: a reply lost on the line
// loses its slot for this round, and the read goes on until the slot comes round again.
TEST(TransferFaults, AnUploadWithLostDumpRepliesReadsEverySlotAgain) {
    DumpRig rig;
    // One reply in 20 damaged, at slots that differ from round to round.
    rig.upload([](int reads, const Bytes&) { return reads % 20 == 0; });
    ASSERT_TRUE(rig.image.has_value()) << monitor::OutcomeText(rig.work.outcome());
    EXPECT_GT(rig.reads, 256) << "the lost slots were read again";
    for (int k = 0; k < 256; ++k) EXPECT_EQ(cat::imageSlot(*rig.image, k), 255 - k) << "slot " << k;
}

// A slot whose reply never arrives intact: the read gives up after three reads a slot, naming how
// many slots are missing, and the owner's image is not touched.
TEST(TransferFaults, ADumpThatNeverCoversEverySlotFailsNamingTheMissingSlots) {
    DumpRig rig;
    // The reply of slot 7 ("07" in the first word's high byte) always damaged.
    rig.upload([](int, const Bytes& reply) { return reply[7] == '0' && reply[8] == '7'; });
    EXPECT_FALSE(rig.image.has_value());
    ASSERT_TRUE(rig.stopped.has_value());
    EXPECT_EQ(rig.stopped->end, TransferOutcome::End::Failed);
    EXPECT_EQ(rig.stopped->reg, rig.dump);
    EXPECT_EQ(rig.stopped->reason, std::string("1 ") + msg::kSlotsMissing);
    EXPECT_EQ(rig.reads, 3 * 256);
}

// ---- retries ------------------------------------------------------------------------------------

// The reply to an RX2 dump item is damaged once: the item goes again with its own unlock first
// (the controller takes a dump write only right after an unlock) and the download completes.
TEST(TransferFaults, AnRx2DumpItemIsRetriedWithItsOwnUnlock) {
    ScriptRig rig("9600,7,E,1,ASCII");
    sim::Controller& c = rig.port.add(sim::Family::RX2, 1);
    rig.connect(0, 1);
    WaitForIdentification(rig);
    const std::uint16_t dump = *cat::dumpRegister(cat::kModelRx2);
    bool damaged = false;
    rig.port.fault = [&](const Request& r, std::optional<Bytes> reply) -> std::optional<Bytes> {
        if (r.function != 6 || r.reg != dump || damaged || !reply) return reply;
        damaged = true;
        return BadCheck(*reply);
    };
    Ending ending;
    const ParameterImage image = Rx2Set(c);
    AnyTransfer t = DownloadOf(rig, image, ending);
    rig.engine->setWork(t.kind, t.runner.get());
    const std::size_t from = rig.port.requests.size();
    t.start();
    ASSERT_TRUE(rig.clock.runUntil([&] { return ending.ended(); }, kLimitMs));
    ASSERT_TRUE(ending.completed) << monitor::OutcomeText(*ending.stopped);
    EXPECT_TRUE(damaged);
    // Every write through the dump register follows an unlock, the repeated one included.
    int dumpWrites = 0;
    for (std::size_t i = from; i < rig.port.requests.size(); ++i) {
        const Request& r = rig.port.requests[i];
        if (r.function != 6 || r.reg != dump) continue;
        ++dumpWrites;
        EXPECT_EQ(rig.port.requests[i - 1].reg, *cat::unlockRegister(cat::kModelRx2)) << "request " << i;
    }
    EXPECT_EQ(dumpWrites, 61) << "60 dump items, one of them twice";
    EXPECT_EQ(rig.observer.count(monitor::EventKind::Error), 1) << "no refusal after the damaged reply";
    EXPECT_EQ(c.parameterByte(130), 0x5A);
    EXPECT_EQ(c.parameterByte(211), 0x33);
}

// A register whose echo never matches: download, program write and menu write each send the item
// once and three times again, then end naming the item, the register and the reason.
struct EchoCase {
    const char* name;
    sim::Family family;
    std::uint16_t reg;
    std::function<AnyTransfer(ScriptRig&, const sim::Controller&, Ending&)> make;
};

class EndlessEcho : public ::testing::TestWithParam<EchoCase> {};

TEST_P(EndlessEcho, EndsAfterTheRetriesNamingItemRegisterAndReason) {
    const EchoCase& c = GetParam();
    ScriptRig rig("9600,7,E,1,ASCII");
    const sim::Controller& controller = rig.port.add(c.family, 1);
    rig.connect(0, 1);
    WaitForIdentification(rig);
    rig.port.fault = [&](const Request& r, std::optional<Bytes> reply) -> std::optional<Bytes> {
        if (r.function != 6 || r.reg != c.reg) return reply;
        const auto value = static_cast<std::uint16_t>(r.value ^ 1);
        return Frame(rig.config.framing, protocol::RequestBody(static_cast<std::uint8_t>(r.address), 6, c.reg, value));
    };
    Ending ending;
    AnyTransfer t = c.make(rig, controller, ending);
    rig.engine->setWork(t.kind, t.runner.get());
    const std::size_t from = rig.port.requests.size();
    t.start();
    ASSERT_TRUE(rig.clock.runUntil([&] { return ending.ended(); }, kLimitMs));
    ASSERT_TRUE(ending.stopped.has_value());
    const TransferOutcome& o = *ending.stopped;
    EXPECT_EQ(o.end, TransferOutcome::End::Failed);
    EXPECT_EQ(o.reg, c.reg);
    EXPECT_EQ(o.reason, msg::kEchoMismatch);
    EXPECT_EQ(o.item, o.itemsDone + 1);
    int writes = 0;
    for (std::size_t i = from; i < rig.port.requests.size(); ++i) writes += rig.port.requests[i].reg == c.reg;
    EXPECT_EQ(writes, 4);
    const std::string text = monitor::OutcomeText(o);
    char reg[8];
    std::snprintf(reg, sizeof reg, "0x%04X", c.reg);
    EXPECT_NE(text.find("第 " + std::to_string(o.item) + " 项"), std::string::npos) << text;
    EXPECT_NE(text.find(reg), std::string::npos) << text;
    EXPECT_NE(text.find(msg::kEchoMismatch), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Transfers, EndlessEcho,
    ::testing::Values(EchoCase{"download", sim::Family::RX2, 0x4701,
                               [](ScriptRig& rig, const sim::Controller& c, Ending& e) { return DownloadOf(rig, Rx2Set(c), e); }},
                      EchoCase{"program", sim::Family::RX7, 0x1200, [](ScriptRig& rig, const sim::Controller&, Ending& e) { return ProgramWriteOf(rig, e); }},
                      EchoCase{"menu", sim::Family::RX7, 0x112B, [](ScriptRig& rig, const sim::Controller&, Ending& e) { return MenuWriteOf(rig, e); }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- round trips against misbehaving controllers ---------------------------------------------------

// One request in five misbehaves (damaged check, silence, noise in front, another address, 5 %
// each): a program set or the menu settings written and read back come back the same, or the
// transfer ends naming its item and reason.
struct RoundTripCase {
    const char* name;
    sim::Family family;
    bool menu;
};

class MisbehavingRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(MisbehavingRoundTrip, EndsEqualOrWithANamedFailure) {
    const RoundTripCase& c = GetParam();
    LineRig rig("9600,7,E,1,ASCII");
    sim::Controller& controller = rig.add(c.family, 1);
    controller.setSeed(4242);
    for (sim::FaultKind kind : {sim::FaultKind::BadCheck, sim::FaultKind::Silence, sim::FaultKind::Garbage,
                                sim::FaultKind::WrongAddress})
        controller.addFault({kind, 0.05});
    rig.connect(0, 1);
    WaitForIdentification(rig);
    Ending ending;
    auto named = [&] {
        ASSERT_TRUE(ending.stopped.has_value());
        EXPECT_EQ(ending.stopped->end, TransferOutcome::End::Failed) << monitor::OutcomeText(*ending.stopped);
        EXPECT_FALSE(ending.stopped->reason.empty());
    };
    if (c.menu) {
        std::optional<menusetup::MenuSet> read;
        menusetup::MenuSet set;
        for (std::size_t i = 0; i < set.level.size(); ++i) set.level[i] = static_cast<int>(i % 3), set.hide[i] = static_cast<int>(i % 2);
        menusetup::MenuTransfer menu({{}, {}, {}, [&](const menusetup::MenuSet& s) { read = s; }, [&] { ending.completed = true; },
                                      [&](const TransferOutcome& o) { ending.stopped = o; }});
        rig.engine->setWork(monitor::WorkKind::MenuTransfer, &menu);
        ASSERT_TRUE(menu.startWriteAll(Pinned(rig), set, 3));
        ASSERT_TRUE(rig.runUntil([&] { return ending.ended(); }, kLimitMs));
        if (!ending.completed) return named();
        ASSERT_TRUE(menu.startReadAll(Pinned(rig), 3));
        ASSERT_TRUE(rig.runUntil([&] { return read || ending.stopped; }, kLimitMs));
        if (!read) return named();
        EXPECT_EQ(read->level, set.level);
        EXPECT_EQ(read->hide, set.hide);
        return;
    }
    std::optional<rampsoak::ProgramSet> read;
    rampsoak::ProgramTransfer program({{}, [&](const rampsoak::ProgramSet& s, const auto&) { read = s; },
                                       [&] { ending.completed = true; }, [&](const TransferOutcome& o) { ending.stopped = o; }});
    rig.engine->setWork(monitor::WorkKind::ProgramUpload, &program);
    rampsoak::ProgramSet set;
    set.family = rampsoak::FamilyOfModel(rig.state().stations[0].modelCode);
    for (int p = 0; p < set.shape().programs; ++p) set.lastStepRef(p) = p % set.shape().steps, set.cyclesRef(p) = p;
    for (std::size_t k = 0; k < set.setPoint.size(); ++k) set.setPoint[k] = static_cast<int>(k * 3), set.time[k] = static_cast<int>(k % 60);
    ASSERT_TRUE(program.startWrite(Pinned(rig), set, 3));
    ASSERT_TRUE(rig.runUntil([&] { return ending.ended(); }, kLimitMs));
    if (!ending.completed) return named();
    program.startRead(Pinned(rig), set.family, 3);
    ASSERT_TRUE(rig.runUntil([&] { return read || ending.stopped; }, kLimitMs));
    if (!read) return named();
    EXPECT_EQ(rampsoak::EncodeFile(*read), rampsoak::EncodeFile(set));
}

INSTANTIATE_TEST_SUITE_P(Transfers, MisbehavingRoundTrip,
                         ::testing::Values(RoundTripCase{"RX7program", sim::Family::RX7, false},
                                           RoundTripCase{"RX5program", sim::Family::RX5, false},
                                           RoundTripCase{"RX2program", sim::Family::RX2, false},
                                           RoundTripCase{"RX7menu", sim::Family::RX7, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the target ---------------------------------------------------------------------------------

// The selected station's address is changed half-way through a write: nothing more is written,
// to either address, and the transfer says what the first controller holds.
struct WriteCase {
    const char* name;
    std::function<AnyTransfer(LineRig&, Ending&)> make;
};

class PinnedWrite : public ::testing::TestWithParam<WriteCase> {};

// Two RX7s on the line, station 1 watching the first, and the case's write started on it.
struct StartedWrite {
    explicit StartedWrite(const WriteCase& c) : rig("9600,7,E,1,ASCII") {
        rig.add(sim::Family::RX7, 1);
        rig.add(sim::Family::RX7, 2);
        rig.connect(0, 1);
        WaitForIdentification(rig);
        t = c.make(rig, ending);
        rig.engine->setWork(t.kind, t.runner.get());
        from = rig.port->requests.size();
        t.start();
    }
    LineRig rig;
    Ending ending;
    AnyTransfer t;
    std::size_t from = 0;
};

TEST_P(PinnedWrite, AnAddressChangeStopsTheWriteInsteadOfWritingTheRestElsewhere) {
    StartedWrite w(GetParam());
    auto& [rig, ending, t, from] = w;
    ASSERT_TRUE(rig.runRequests(40));
    rig.engine->ComAddr0Change(0, 2);
    ASSERT_TRUE(rig.runUntil([&] { return ending.ended(); }, kLimitMs));
    ASSERT_TRUE(ending.stopped.has_value());
    EXPECT_EQ(ending.stopped->end, TransferOutcome::End::Stopped);
    EXPECT_EQ(ending.stopped->reason, msg::kStationChanged);
    rig.clock.advance(60'000);
    for (const Request& r : rig.port->requests) EXPECT_FALSE(r.address == 2 && r.function == 6) << "a write went to 2";
    const int written = ending.stopped->itemsDone;
    EXPECT_GT(written, 0);
    EXPECT_NE(monitor::OutcomeText(*ending.stopped).find("已写入第 1.." + std::to_string(written) + " 项"), std::string::npos);
}

// A cancel stops the write between two items; the outcome counts what went out.
TEST_P(PinnedWrite, ACancelStopsBetweenItems) {
    StartedWrite w(GetParam());
    auto& [rig, ending, t, from] = w;
    ASSERT_TRUE(rig.runRequests(41));  // a menu item is two writes: the cancel comes mid-item
    t.runner->cancel();
    ASSERT_TRUE(rig.runUntil([&] { return ending.ended(); }, kLimitMs));
    ASSERT_TRUE(ending.stopped.has_value());
    EXPECT_EQ(ending.stopped->end, TransferOutcome::End::Cancelled);
    int writes = 0;
    for (std::size_t i = from; i < rig.port->requests.size(); ++i) writes += rig.port->requests[i].function == 6;
    const int perItem = t.kind == monitor::WorkKind::MenuTransfer ? 2 : 1;
    EXPECT_EQ(writes, ending.stopped->itemsDone * perItem) << "the item on the line was finished, no other begun";
}

INSTANTIATE_TEST_SUITE_P(Writes, PinnedWrite,
                         ::testing::Values(WriteCase{"program", [](LineRig& rig, Ending& e) { return ProgramWriteOf(rig, e); }},
                                           WriteCase{"menu", [](LineRig& rig, Ending& e) { return MenuWriteOf(rig, e); }}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvan::monitortest
