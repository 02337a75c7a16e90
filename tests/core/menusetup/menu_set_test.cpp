// The menu items, their codes and table cells, and the "*.m$s" file.
#include <gtest/gtest.h>

#include "menusetup/menu_set.hpp"

namespace korvan::menusetup {
namespace {

// Item indexes map onto three code ranges, shown by the end pairs: indexes 0–25 are codes 101–126,
// 26–60 are 201–235, and 61–92 are 301–332.
TEST(MenuItems, CodesLabelsAndTableCells) {
    struct Item {
        int index, code;
        const char* label;
    };
    for (const Item item : {Item{0, 101, "PVSV"}, Item{25, 126, "CT2"}, Item{26, 201, "AT"}, Item{60, 235, "EVT3"},
                            Item{61, 301, "INPT"}, Item{92, 332, "PRTY"}}) {
        EXPECT_EQ(ItemCode(item.index), item.code);
        EXPECT_EQ(ItemOfCode(item.code), item.index);
        EXPECT_EQ(ItemLabel(item.index), item.label);
    }
    // Codes one past each range's ends, and 0, belong to no item.
    for (int code : {100, 127, 200, 236, 300, 333, 0}) EXPECT_FALSE(ItemOfCode(code)) << code;

    EXPECT_FALSE(EditableItemAt(1, 30));           // group 1 has 26 items
    // Each group takes three columns (label, level, hide), with rows from 1. Column 3, row 26 is
    // the hide cell of item 25, the last of group 1.
    EXPECT_EQ(EditableItemAt(3, 26), 25);
    EXPECT_EQ(EditableItemAt(8, 32), 92);          // PRTY can be edited
    EXPECT_EQ(EditableItemAt(5, 35), 60);          // EVT3 has a row of its own
    // Column 0 holds row numbers and is never editable.
    EXPECT_FALSE(EditableItemAt(0, 3));
    // Group 3 has 32 items, so row 33 is empty.
    EXPECT_FALSE(EditableItemAt(7, 33));

    MenuSet set;
    // Cells of an item whose `known` flag is unset stay empty.
    EXPECT_EQ(CellText(set, 2, 1), "");            // nothing read yet
    set.level[0] = 2;
    set.hide[0] = 0;
    set.known[0] = true;
    EXPECT_EQ(CellText(set, 1, 1), "PVSV");
    EXPECT_EQ(CellText(set, 2, 1), "设定");
    EXPECT_EQ(CellText(set, 3, 1), "隐藏");
    // Column 0 shows the row number with two digits, and row 0 holds the group headings.
    EXPECT_EQ(CellText(set, 0, 9), "09");
    EXPECT_EQ(CellText(set, 7, 0), "P3");
    EXPECT_EQ(CellText(set, 4, 35), "EVT3");
    EXPECT_EQ(CellText(set, 1, 27), "");            // below group 1
}

TEST(MenuFile, RoundTripsAndRefusesWhatDoesNotFit) {
    MenuSet set;
    for (int i = 0; i < kItemCount; ++i) {
        // Levels cycle 0, 1, 2 and hide flags flip every three items, so each pair of bytes
        // differs from its neighbours.
        set.level[static_cast<std::size_t>(i)] = i % 3;
        set.hide[static_cast<std::size_t>(i)] = (i / 3) % 2;
        set.known[static_cast<std::size_t>(i)] = true;
    }
    std::vector<std::uint8_t> bytes = EncodeFile(set);
    // 93 items at two bytes each (level, hide) give 186 bytes, followed by four more fixed bytes.
    ASSERT_EQ(bytes.size(), 190u);
    EXPECT_EQ(bytes[186], 0x55);
    EXPECT_EQ(bytes[189], 0x34);
    EXPECT_EQ(DecodeFile(bytes), set);

    // One byte short is refused, as is a trailer byte changed.
    EXPECT_FALSE(DecodeFile(std::span(bytes).first(189)));
    std::vector<std::uint8_t> bad = bytes;
    bad[0] = 3;  // no such level
    EXPECT_FALSE(DecodeFile(bad));
    bad = bytes;
    bad[1] = 2;  // no such hide flag
    EXPECT_FALSE(DecodeFile(bad));
    bad = bytes;
    bad[188] = 0;
    EXPECT_FALSE(DecodeFile(bad));
}

}  // namespace
}  // namespace korvan::menusetup
