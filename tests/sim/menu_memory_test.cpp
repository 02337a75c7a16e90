// Menu settings of a simulated RX7, driven through raw register reads and writes in the order the
// PC's menu transfer uses.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/menu_memory.hpp"

namespace korvan::sim {
namespace {

constexpr std::uint16_t kHide = 0x112A;
constexpr std::uint16_t kLevel = 0x112B;

// The codes in the order a read-all or write-all walks them: 101.., jumping to 201 at index 26 and
// to 301 at index 61.
std::vector<int> WalkCodes() {
    std::vector<int> codes;
    int code = 101;
    for (int i = 0; i < 93; ++i) {
        if (i == 26) code = 201;
        if (i == 61) code = 301;
        codes.push_back(code++);
    }
    return codes;
}

TEST(MenuItems, CodesAndIndexesMatchTheThreeMenus) {
    const std::vector<int> codes = WalkCodes();
    for (int i = 0; i < 93; ++i) {
        EXPECT_EQ(MenuItemCode(i), codes[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(MenuItemIndex(codes[static_cast<std::size_t>(i)]), i) << i;
    }
    EXPECT_EQ(codes[25], 126);
    EXPECT_EQ(codes[60], 235);
    EXPECT_EQ(codes[92], 332);
    for (int bad : {0, 1, 2, 100, 127, 200, 236, 300, 333, 0x0FFF, -101})
        EXPECT_FALSE(MenuItemIndex(bad)) << bad;
    for (int bad : {-1, 93, 1000}) EXPECT_EQ(MenuItemCode(bad), 0) << bad;
}

TEST(MenuMemory, WriteAllThenReadAllRoundTrips) {
    MenuMemory memory;
    const std::vector<int> codes = WalkCodes();
    // Every level and both flags, unlike the settings out of the box (shown, level of the group).
    auto wantLevel = [](int i) { return (i * 2 + 1) % 3; };
    auto wantHide = [](int i) { return i % 2; };

    for (int i = 0; i < 93; ++i) {
        const int code = codes[static_cast<std::size_t>(i)];
        EXPECT_FALSE(memory.write(kHide, static_cast<std::uint16_t>(wantHide(i) * 4096 | code))) << i;
        EXPECT_FALSE(memory.write(kLevel, static_cast<std::uint16_t>(wantLevel(i) * 4096 | code))) << i;
    }
    for (int i = 0; i < 93; ++i) {
        EXPECT_FALSE(memory.write(kHide, static_cast<std::uint16_t>(0x2000 | codes[static_cast<std::size_t>(i)])));
        EXPECT_EQ(memory.read(kLevel), wantLevel(i)) << i;
        EXPECT_EQ(memory.read(kHide), wantHide(i)) << i;
        EXPECT_EQ(memory.level(i), wantLevel(i));
        EXPECT_EQ(memory.hide(i), wantHide(i));
    }
}

TEST(MenuMemory, SelectingAnItemDoesNotChangeItAndWritesDoNotSelect) {
    MenuMemory memory;
    // PVSV to the setting level, shown.
    EXPECT_FALSE(memory.write(kHide, 0x1065));
    EXPECT_FALSE(memory.write(kLevel, 0x2065));
    EXPECT_EQ(memory.level(0), 2);
    EXPECT_EQ(memory.hide(0), 1);

    EXPECT_FALSE(memory.write(kHide, 0x0000 | 215));  // hide item 215 (index 40) without selecting it
    EXPECT_FALSE(memory.write(kHide, 0x20C9));          // select 201, the 27th item
    EXPECT_EQ(memory.selected(), 26);
    EXPECT_EQ(memory.hide(26), 1);
    EXPECT_EQ(memory.read(kLevel), 1);  // out of the box: the adjustment level of its menu
    EXPECT_EQ(memory.read(kHide), 1);
    EXPECT_EQ(memory.hide(40), 0);

    EXPECT_FALSE(memory.write(kHide, 0x212D));  // the 62nd item, 301
    EXPECT_EQ(memory.selected(), 61);
    EXPECT_EQ(memory.read(kLevel), 2);
}

TEST(MenuMemory, OutOfRangeWordsChangeNothing) {
    MenuMemory memory;
    EXPECT_FALSE(memory.write(kHide, 0x2000 | 230));
    auto snapshot = [&memory] {
        std::vector<int> all = {memory.selected()};
        for (int i = 0; i < 93; ++i) {
            all.push_back(memory.level(i));
            all.push_back(memory.hide(i));
        }
        return all;
    };
    const std::vector<int> before = snapshot();

    struct Case {
        std::uint16_t reg;
        std::uint16_t value;
        std::optional<int> exception;
    };
    const Case cases[] = {
        {kLevel, 3 << 12 | 101, 3},       // no fourth level
        {kLevel, 0xF000 | 332, 3},
        {kHide, 3 << 12 | 101, 3},        // neither hide, show nor select
        {kHide, 0xF000 | 215, 3},
        // Words naming no item: the parameter download writes back the plain words it read here.
        {kHide, 0x0001, std::nullopt},
        {kLevel, 0x0002, std::nullopt},
        {kHide, 0x2000 | 127, std::nullopt},
        {kHide, 0x2000 | 0x0FFF, std::nullopt},
        {kLevel, 0x1000 | 333, std::nullopt},
        {kLevel, 0x1000 | 100, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(memory.write(c.reg, c.value), c.exception) << std::hex << c.reg << " " << c.value;
        EXPECT_EQ(snapshot(), before) << std::hex << c.reg << " " << c.value;
    }
    EXPECT_EQ(memory.write(0x1129, 0x1065), 2);
    EXPECT_FALSE(memory.owns(0x1129));
    EXPECT_FALSE(memory.owns(0x112C));
    EXPECT_EQ(memory.level(93), -1);
    EXPECT_EQ(memory.hide(-1), -1);
}

}  // namespace
}  // namespace korvan::sim
