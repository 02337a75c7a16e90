// The RX7 menu settings carried through the monitor engine, in virtual time: the requests of a
// read-all and a write-all, a round trip, one item, and a read that failed once.
#include <gtest/gtest.h>

#include <optional>

#include "menusetup/menu_transfer.hpp"
#include "support/monitor_rig.hpp"

namespace korvan::monitortest {
namespace {

using menusetup::MenuSet;
using menusetup::MenuTransfer;

struct Seen {
    int progress = -1;
    std::optional<std::pair<int, int>> single;
    std::optional<MenuSet> all;
    bool written = false;
    int itemsShown = 0;
};

MenuTransfer::Listener Listen(Seen& seen) {
    return {[&seen](int percent) { seen.progress = percent; },
            [&seen](int level, int hide) { seen.single = std::pair{level, hide}; },
            [&seen](int, int, int) { ++seen.itemsShown; },
            [&seen](const MenuSet& set) { seen.all = set; },
            [&seen] { seen.written = true; },
            {}};
}

MenuSet Pattern() {
    MenuSet set;
    for (int i = 0; i < menusetup::kItemCount; ++i) {
        set.level[static_cast<std::size_t>(i)] = (i * 7) % 3;
        set.hide[static_cast<std::size_t>(i)] = i % 2;
        set.known[static_cast<std::size_t>(i)] = true;
    }
    return set;
}

// The station the rig has selected, as a transfer pins it.
template <typename Rig>
monitor::WorkTarget Pinned(const Rig& rig) {
    return *monitor::SelectedTarget(rig.state());
}

std::vector<Request> Since(const LineRig& rig, std::size_t mark) {
    return {rig.port->requests.begin() + static_cast<std::ptrdiff_t>(mark), rig.port->requests.end()};
}

TEST(MenuTransfer, WriteAllThenReadAllRoundTripsWithTheItemCodes) {
    LineRig rig("9600,7,E,1,ASCII");
    rig.add(sim::Family::RX7, 1);
    rig.connect(0, 1);
    ASSERT_TRUE(rig.runUntil([&] { return rig.state().stations[0].modelCode != 0; }));
    Seen seen;
    MenuTransfer transfer(Listen(seen));
    rig.engine->setWork(monitor::WorkKind::MenuTransfer, &transfer);

    const MenuSet set = Pattern();
    std::size_t mark = rig.port->requests.size();
    ASSERT_TRUE(transfer.startWriteAll(Pinned(rig), set, 3));
    EXPECT_FALSE(transfer.startReadAll(Pinned(rig), 3));  // one operation at a time
    ASSERT_TRUE(rig.runUntil([&] { return seen.written; }, 600000));
    std::vector<Request> writes;
    for (const Request& r : Since(rig, mark))
        if (r.function == 6) writes.push_back(r);
    ASSERT_EQ(writes.size(), 186u);
    // PVSV (101): hide word first, then level, each with the code in the low 12 bits.
    EXPECT_EQ(writes[0].reg, 0x112A);
    EXPECT_EQ(writes[0].value, (set.hide[0] << 12) + 101);
    EXPECT_EQ(writes[1].reg, 0x112B);
    EXPECT_EQ(writes[1].value, (set.level[0] << 12) + 101);
    EXPECT_EQ(writes[52].value & 0xFFF, 201);  // item 27
    EXPECT_EQ(writes[122].value & 0xFFF, 301);  // item 62
    EXPECT_EQ(seen.progress, 100);

    mark = rig.port->requests.size();
    ASSERT_TRUE(transfer.startReadAll(Pinned(rig), 3));
    ASSERT_TRUE(rig.runUntil([&] { return seen.all.has_value(); }, 600000));
    EXPECT_EQ(*seen.all, set);
    EXPECT_EQ(seen.itemsShown, 93);
    std::vector<Request> menu;
    for (const Request& r : Since(rig, mark))
        if (r.reg == 0x112A || r.reg == 0x112B) menu.push_back(r);
    ASSERT_EQ(menu.size(), 279u);
    EXPECT_EQ(menu[78].function, 6);
    EXPECT_EQ(menu[78].value, 0x20C9);  // the 27th item selected
    EXPECT_EQ(menu[183].value, 0x212D);  // the 62nd
}

TEST(MenuTransfer, SingleItemAndARetriedReadPhase) {
    ScriptRig rig("9600,7,E,1,ASCII");
    sim::Controller& controller = rig.port.add(sim::Family::RX7, 1);
    (void)controller;
    rig.connect(0, 1);
    ASSERT_TRUE(rig.clock.runUntil([&] { return rig.state().stations[0].modelCode != 0; }, 60000));
    Seen seen;
    MenuTransfer transfer(Listen(seen));
    rig.engine->setWork(monitor::WorkKind::MenuTransfer, &transfer);
    MenuSet one = Pattern();
    ASSERT_TRUE(transfer.startWriteAll(Pinned(rig), one, 3));
    ASSERT_TRUE(rig.clock.runUntil([&] { return seen.written; }, 600000));

    // The first level read of the item gets no answer: it is asked again and the read completes.
    bool swallowed = false;
    rig.port.fault = [&](const Request& r, std::optional<Bytes> reply) -> std::optional<Bytes> {
        if (r.function == 3 && r.reg == 0x112B && !swallowed) {
            swallowed = true;
            return std::nullopt;
        }
        return reply;
    };
    EXPECT_FALSE(transfer.startSingleRead(Pinned(rig), 127, 3));  // no such item
    ASSERT_TRUE(transfer.startSingleRead(Pinned(rig), 215, 3));
    ASSERT_TRUE(rig.clock.runUntil([&] { return seen.single.has_value(); }, 60000));
    EXPECT_TRUE(swallowed);
    const auto item = static_cast<std::size_t>(*menusetup::ItemOfCode(215));
    EXPECT_EQ(*seen.single, (std::pair{one.level[item], one.hide[item]}));
}

}  // namespace
}  // namespace korvan::monitortest
