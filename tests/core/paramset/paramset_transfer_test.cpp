// Whole parameter sets through the monitor engine, against simulated controllers in virtual
// time: an upload then a download into a second controller of the family leaves both memories
// equal; a broadcast writes every controller on the line, the RX2 dump items included.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/monitor_rig.hpp"
#include "paramset/transfer_work.hpp"

namespace korvan::monitortest {
namespace {

namespace cat = korvan::family;
using paramset::DownloadWork;
using paramset::ParameterImage;
using paramset::UploadWork;

// Registers both works with the engine and records what they report. uploaded holds the last
// finished image, and progress holds every bar position.
struct SetRig : LineRig {
    explicit SetRig(std::string_view line = "9600,7,E,1,ASCII") : LineRig(line) {
        engine->setWork(monitor::WorkKind::ParameterUpload, &upload);
        engine->setWork(monitor::WorkKind::TransferItems, &download);
        upload.complete = [this](const ParameterImage& image) { uploaded = image; };
        upload.events.progress = [this](int p) { progress.push_back(p); };
        download.complete = [this] {
            ++downloads;
            // The request count at completion lets the tests leave out the polling requests that
            // come afterwards.
            requestsAtCompletion = port->requests.size();
        };
        download.events.stopped = [this](const monitor::TransferOutcome& o) {
            ++stops;
            outcome = o;
        };
    }

    // Connects station 0 to `address` and waits until it is identified and its status read.
    void watch(int address) {
        connect(0, address);
        ASSERT_TRUE(runUntil([this] { return state().stations[0].firmwareVersion != 0 && state().pollStep == 5; }));
    }
    std::uint8_t model() const { return state().stations[0].modelCode; }

    // uploaded is cleared first, so an image from an earlier upload cannot satisfy the wait. The
    // image then gets the station's model and firmware version through finishUpload, as a saved
    // set would carry them.
    ParameterImage uploadSet() {
        uploaded.reset();
        EXPECT_TRUE(upload.start(*monitor::SelectedTarget(state()), engine->factoryUnlockWord(), engine->transferRetries()));
        EXPECT_TRUE(runUntil([this] { return uploaded.has_value(); }, 600'000));
        ParameterImage image = uploaded.value_or(ParameterImage{});
        paramset::finishUpload(image, model(), static_cast<std::uint16_t>(state().stations[0].firmwareVersion));
        return image;
    }

    // The plan is built on request from copies of the image, family and facts, so it does not
    // depend on the caller's variables. If the download stops instead of completing, runUntil runs
    // to its limit and the ASSERT fails.
    void downloadSet(const ParameterImage& image, bool broadcast) {
        const int before = downloads;
        const auto family = cat::familyOf(model());
        const paramset::StationFacts facts{static_cast<std::uint16_t>(state().stations[0].firmwareVersion), 0};
        download.start(*monitor::SelectedTarget(state()),
                       {{},
                        [image, family, facts](auto) { return paramset::downloadPlan(family, image, facts); },
                        broadcast, *cat::unlockRegister(model()), engine->factoryUnlockWord()},
                       engine->transferRetries());
        ASSERT_TRUE(runUntil([&] { return downloads > before; }, 600'000));
    }

    UploadWork upload;
    DownloadWork download;
    std::optional<ParameterImage> uploaded;
    std::vector<int> progress;
    int downloads = 0;
    std::size_t requestsAtCompletion = 0;
    int stops = 0;
    monitor::TransferOutcome outcome;
};

// The parameter memory a download writes back: the 256 parameter bytes, or the RX7's words.
std::map<int, int> Memory(const sim::Controller& c) {
    std::map<int, int> memory;
    if (c.family() == sim::Family::RX7) {
        for (std::size_t k = 0; k < cat::kImageWords; ++k) {
            const std::uint16_t reg = *cat::imageWordRegister(k);
            memory[reg] = c.reg(reg);
        }
    } else {
        for (int k = 0; k < 256; ++k) memory[k] = c.parameterByte(k);
    }
    return memory;
}

// Changes a controller away from its factory set on parameters every family's download writes.
void Customise(sim::Controller& c) {
    // Each family gets values away from the factory set, some of them in parameters that only the
    // dump register writes back.
    switch (c.family()) {
        case sim::Family::RX1:
            c.setReg(0x4701, 1234);
            c.setReg(0x4706, 77);
            break;
        case sim::Family::RX2:
            c.setReg(0x4701, 1234);
            c.setReg(0x470C, 150);
            c.setParameterByte(130, 0x5A);  // written back through the dump register only
            c.setParameterByte(211, 0x33);
            break;
        case sim::Family::RX5:
            c.setReg(0x4701, 1234);
            c.setReg(0x4719, 2);  // manual control: the outputs are part of the set
            c.setParameterByte(100, 0x01);
            c.setParameterByte(101, 0xF4);
            break;
        case sim::Family::RX7:
            c.setReg(0x4701, 1234);
            c.setReg(0x1010, 77);
            c.setReg(0x1100, 900);
            break;
    }
}

class PerFamily : public ::testing::TestWithParam<sim::Family> {};

TEST_P(PerFamily, UploadThenDownloadIntoAnotherControllerCopiesTheSet) {
    SetRig rig;
    sim::Controller& source = rig.add(GetParam(), 1);
    sim::Controller& target = rig.add(GetParam(), 2);
    Customise(source);
    // This assertion makes sure the later equality shows a real copy and not two untouched
    // controllers.
    ASSERT_NE(Memory(source), Memory(target));

    rig.watch(1);
    const std::size_t before = rig.port->requests.size();
    const ParameterImage image = rig.uploadSet();
    const bool dump = GetParam() != sim::Family::RX7;
    int reads = 0;
    for (std::size_t i = before; i < rig.port->requests.size(); ++i) {
        const Request& r = rig.port->requests[i];
        // Function 3 reads registers. The byte-slot families read the dump register once per byte,
        // 256 times, while the RX7 reads 0x1001 once.
        if (r.function == 3 && r.reg == (dump ? *cat::dumpRegister(rig.model()) : 0x1001)) ++reads;
    }
    EXPECT_EQ(reads, dump ? 256 : 1);
    EXPECT_EQ(rig.progress.back(), dump ? 996 : 990) << "the bar's last position before it is hidden";
    if (GetParam() == sim::Family::RX1) {
        // The unlock write goes before the first dump read.
        const Request& first = rig.port->requests[before];
        EXPECT_EQ(first.function, 6);
        EXPECT_EQ(first.reg, 0x471B);
    }

    // Station 0 is moved to address 2, and the wait lasts until the new controller's model is
    // known.
    rig.engine->ComAddr0Change(0, 2);
    ASSERT_TRUE(rig.runUntil([&] { return rig.state().stations[0].stationAddress == 2 && rig.model() != 0; }));
    rig.downloadSet(image, false);
    EXPECT_EQ(Memory(target), Memory(source));
    EXPECT_EQ(rig.stops, 0);
}

TEST_P(PerFamily, BroadcastWritesEveryControllerOnTheLine) {
    SetRig rig;
    sim::Controller& source = rig.add(GetParam(), 1);
    sim::Controller& second = rig.add(GetParam(), 2);
    sim::Controller& third = rig.add(GetParam(), 3);
    Customise(source);
    rig.watch(1);
    const ParameterImage image = rig.uploadSet();

    const std::size_t before = rig.port->requests.size();
    rig.downloadSet(image, true);
    int unlocks = 0;
    // Every request up to completion goes to address 0, the broadcast address. Only the RX2 sends
    // unlocks to 0x472A, one for each of its 60 dump items.
    for (std::size_t i = before; i < rig.requestsAtCompletion; ++i) {
        EXPECT_EQ(rig.port->requests[i].address, 0) << "request " << i;
        unlocks += rig.port->requests[i].reg == 0x472A;
    }
    EXPECT_EQ(unlocks, GetParam() == sim::Family::RX2 ? 60 : 0) << "each dump item has its own unlock";
    EXPECT_EQ(Memory(second), Memory(source));
    EXPECT_EQ(Memory(third), Memory(source));
}

// Controllers that misbehave on one request in five (a damaged check, silence, noise in front, a
// reply under another address, each at 5 %): upload, download into a second controller, upload of
// that one end with the same set, or with a failure that names its item; nothing runs unbounded.
TEST_P(PerFamily, RoundTripAgainstMisbehavingControllersEndsEqualOrNamed) {
    SetRig rig;
    sim::Controller& source = rig.add(GetParam(), 1);
    sim::Controller& target = rig.add(GetParam(), 2);
    Customise(source);
    for (sim::Controller* c : {&source, &target}) {
        // The seeds come from each controller's address, so the faults follow the same pattern on
        // every run.
        c->setSeed(static_cast<std::uint64_t>(c->address()) * 7919u);
        for (sim::FaultKind kind : {sim::FaultKind::BadCheck, sim::FaultKind::Silence, sim::FaultKind::Garbage,
                                    sim::FaultKind::WrongAddress})
            c->addFault({kind, 0.05});
    }
    std::optional<monitor::TransferOutcome> stopped;
    rig.upload.events.stopped = [&](const monitor::TransferOutcome& o) { stopped = o; };
    // Each stage ends one way or the other within its bound; a stop names the item and the reason.
    auto ended = [&](const monitor::TransferRunner& work) {
        // One hour of virtual time bounds each stage. A stop must give a reason and an item number
        // of at least 1.
        if (!rig.runUntil([&] { return !work.active(); }, 3'600'000)) return false;
        if (stopped) {
            EXPECT_FALSE(stopped->reason.empty()) << monitor::OutcomeText(*stopped);
            EXPECT_GE(stopped->item, 1);
        }
        return true;
    };
    auto watch = [&](int address) {
        // A station that is already connected is moved to the new address. Otherwise it is
        // connected anew.
        if (rig.state().connected(0)) rig.engine->ComAddr0Change(0, address);
        else rig.connect(0, address);
        return rig.runUntil([&] { return rig.state().connected(0) && rig.state().stations[0].firmwareVersion != 0 &&
                                         rig.state().stations[0].stationAddress == address && rig.state().pollStep == 5; },
                            600'000);
    };
    auto upload = [&]() -> std::optional<ParameterImage> {
        rig.uploaded.reset();
        stopped.reset();
        // Three retries per request. nullopt means the upload refused to start.
        if (!rig.upload.start(*monitor::SelectedTarget(rig.state()), rig.engine->factoryUnlockWord(), 3)) return std::nullopt;
        EXPECT_TRUE(ended(rig.upload));
        return rig.uploaded;
    };
    ASSERT_TRUE(watch(1));
    const auto first = upload();
    if (!first) return;  // the failure was named above
    // The RX7 image is made of words, so the slot comparison covers only the byte-slot families.
    for (int k = 0; k < 256 && GetParam() != sim::Family::RX7; ++k)
        EXPECT_EQ(cat::imageSlot(*first, k), source.parameterByte(k)) << "slot " << k;

    ASSERT_TRUE(watch(2));
    const int before = rig.downloads;
    const auto family = cat::familyOf(rig.model());
    stopped.reset();
    rig.download.start(*monitor::SelectedTarget(rig.state()),
                       {{}, [&](auto) { return paramset::downloadPlan(family, *first, {}); }, false,
                        *cat::unlockRegister(rig.model()), rig.engine->factoryUnlockWord()},
                       3);
    rig.download.events.stopped = [&](const monitor::TransferOutcome& o) { stopped = o; };
    ASSERT_TRUE(ended(rig.download));
    // A download that stopped has already been checked by ended, so the test ends here.
    if (rig.downloads == before) return;
    EXPECT_EQ(Memory(target), Memory(source));
    const auto second = upload();
    if (!second) return;
    // For the RX7, the second upload must equal the first image word for word. For the other
    // families, every slot must match the target's byte.
    if (GetParam() == sim::Family::RX7) EXPECT_EQ(*second, *first);
    else for (int k = 0; k < 256; ++k) EXPECT_EQ(cat::imageSlot(*second, k), target.parameterByte(k)) << "slot " << k;
}

INSTANTIATE_TEST_SUITE_P(Families, PerFamily,
                         ::testing::Values(sim::Family::RX1, sim::Family::RX2, sim::Family::RX5, sim::Family::RX7),
                         [](const auto& info) { return std::string(sim::FamilyName(info.param)); });

TEST(ParameterTransfer, DeselectionStopsADownloadAndLeavesTheRestUnwritten) {
    SetRig rig;
    rig.add(sim::Family::RX2, 1);
    sim::Controller& other = rig.add(sim::Family::RX2, 2);
    rig.watch(1);
    // Station 1 is connected to address 2, and the wait lasts until it is known as an RX2. Station
    // 0, at address 1, stays selected and receives the download.
    rig.connect(1, 2);
    ASSERT_TRUE(rig.runUntil([&] { return rig.state().stations[1].modelCode == cat::kModelRx2; }));
    ParameterImage image{};
    cat::setImageSlot(image, 24, 0x04);
    cat::setImageSlot(image, 25, 0xD2);
    const paramset::StationFacts facts{};
    rig.download.start(*monitor::SelectedTarget(rig.state()),
                       {{}, [image, facts](auto) { return paramset::downloadPlan(cat::Family::Rx2, image, facts); }, false,
                        0x472A, rig.engine->factoryUnlockWord()},
                       rig.engine->transferRetries());
    ASSERT_TRUE(rig.runUntil([&] { return rig.download.itemsDone() >= 5; }));
    // Selecting station 1 stops the download at once and reports one stop.
    rig.engine->Adr0LbClick(1);
    EXPECT_FALSE(rig.download.active());
    EXPECT_EQ(rig.stops, 1);
    // Twenty virtual seconds later, the new selection still has not received the SV from the set.
    rig.clock.advance(20'000);
    EXPECT_NE(other.reg(0x4701), 1234) << "nothing of the set went to the newly selected station";
}

}  // namespace
}  // namespace korvan::monitortest
