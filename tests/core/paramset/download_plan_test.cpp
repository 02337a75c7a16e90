// The download item tables: order, substitutions, clamps and conditions, checked on the plan a
// download would send for images built to hit each rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "paramset/transfer_plan.hpp"

namespace korvan::paramset {
namespace {

namespace cat = korvan::family;

// Checks downloadPlan, the ordered list of register writes a download would send for an image,
// across the four families. Slots and Words build a zeroed ParameterImage with chosen byte slots
// or 16-bit words. ValueAt and Items then reduce a plan to the value sent to one register or to
// the item numbers in order. Each table case is an image built to trigger one rule, such as a
// clamp, a conditional item, a substitution or an RX2 slot dump, and it asserts either a value or
// the absence of a write.
ParameterImage Slots(std::initializer_list<std::pair<int, int>> slots) {
    ParameterImage image{};
    for (auto [k, v] : slots) cat::setImageSlot(image, static_cast<std::size_t>(k), static_cast<std::uint8_t>(v));
    return image;
}

ParameterImage Words(std::initializer_list<std::pair<int, int>> words) {
    ParameterImage image{};
    // A plausible range so that SV is written unless a case says otherwise.
    cat::setImageWord(image, 1, 4000);
    // The cast stores -2000 as two's complement, 0xF830, which is how negative words are put in
    // every image here.
    cat::setImageWord(image, 2, static_cast<std::uint16_t>(-2000));
    for (auto [k, v] : words) cat::setImageWord(image, static_cast<std::size_t>(k), static_cast<std::uint16_t>(v));
    return image;
}

// The first write to the register wins, and nullopt stands for "not written" in the case tables.
std::optional<std::uint16_t> ValueAt(const std::vector<DownloadWrite>& plan, std::uint16_t reg) {
    for (const auto& w : plan)
        if (w.reg == reg) return w.value;
    return std::nullopt;
}

std::vector<int> Items(const std::vector<DownloadWrite>& plan) {
    std::vector<int> items;
    for (const auto& w : plan) items.push_back(w.item);
    return items;
}

// These are the sizes of the item tables; a plan can be shorter, as RX5 with control mode 1 gives
// 25.
TEST(DownloadPlan, ItemCountsPerFamily) {
    EXPECT_EQ(downloadItemCount(Family::Rx1), 21);
    EXPECT_EQ(downloadItemCount(Family::Rx2), 99);
    EXPECT_EQ(downloadItemCount(Family::Rx5), 27);
    EXPECT_EQ(downloadItemCount(Family::Rx7), 108);
}

struct SlotCase {
    const char* what;
    Family family;
    ParameterImage image;
    StationFacts facts;
    std::uint16_t reg;
    std::optional<std::uint16_t> value;  // none: not written
};

TEST(DownloadPlan, ByteSlotValuesClampsAndConditions) {
    // Item 19 needs a ByteSlots trailer with version 0x0320 in the image and a controller version
    // of at least 0x0320; the cases that fail one of the two, 0x031F or a plain image, get no
    // write to 0x4731.
    ParameterImage rx1v3 = Slots({{11, 7}});
    cat::writeTrailer(rx1v3, *cat::imageLayout(cat::kModelRx1), cat::makeTrailer(cat::ImageKind::ByteSlots, 'A', 0x0320));
    // Pairs of slots form a word high byte first: 0x04,0xD2 gives 1234, and 0x01,0xF4 gives 500.
    // With S[12] = 0x10, the RX2 high range 0x2710 (10000) becomes 9999, and the low range 0xFA24
    // (-1500) becomes 0xFC19 (-999), while 0xFF9C (-100) is left unchanged.
    const SlotCase cases[] = {
        {"RX1 first item forces communication writing", Family::Rx1, Slots({{10, 0xF6}}), {}, 0x470F, 0x07},
        {"RX1 SV pair", Family::Rx1, Slots({{0, 0x04}, {1, 0xD2}}), {}, 0x4701, 1234},
        {"RX1 item 20 from bit 0 of S[10]", Family::Rx1, Slots({{10, 0x01}}), {}, 0x471A, 1},
        {"RX1 item 19 for a V3 set into a 0x320 controller", Family::Rx1, rx1v3, {0x0320, 0}, 0x4731, 7},
        {"RX1 item 19 not for an older controller", Family::Rx1, rx1v3, {0x031F, 0}, 0x4731, std::nullopt},
        {"RX1 item 19 not for a set of another version", Family::Rx1, Slots({{11, 7}}), {0x0320, 0}, 0x4731, std::nullopt},
        {"RX5 first item keeps bits 1..6", Family::Rx5, Slots({{12, 0xFE}}), {}, 0x4717, 0x7F},
        {"RX5 outputs when control mode is 2", Family::Rx5, Slots({{15, 2}, {100, 1}, {101, 0xF4}}), {}, 0x4702, 500},
        {"RX5 no outputs otherwise", Family::Rx5, Slots({{15, 1}, {100, 1}, {101, 0xF4}}), {}, 0x4702, std::nullopt},
        {"RX2 high range clamped with one decimal", Family::Rx2, Slots({{12, 0x10}, {20, 0x27}, {21, 0x10}}), {}, 0x4704, 9999},
        {"RX2 high range as it is otherwise", Family::Rx2, Slots({{20, 0x27}, {21, 0x10}}), {}, 0x4704, 10000},
        {"RX2 low range clamped with one decimal", Family::Rx2, Slots({{12, 0x10}, {22, 0xFA}, {23, 0x24}}), {}, 0x4705, 0xFC19},
        {"RX2 low range above the clamp", Family::Rx2, Slots({{12, 0x10}, {22, 0xFF}, {23, 0x9C}}), {}, 0x4705, 0xFF9C},
        {"RX2 decimal point of a linear input", Family::Rx2, Slots({{14, 13}, {52, 2}}), {}, 0x1017, 2},
        {"RX2 decimal point of a temperature input", Family::Rx2, Slots({{14, 12}, {12, 0x10}, {52, 2}}), {}, 0x1017, 1},
        {"RX2 0x101C from S[179:180]", Family::Rx2, Slots({{179, 1}, {180, 2}}), {}, 0x101C, 0x0102},
        {"RX2 last item from bit 0 of S[12]", Family::Rx2, Slots({{12, 0x11}}), {}, 0x4726, 1},
    };
    // The default StationFacts is {} unless a case sets a controller version.
    for (const SlotCase& c : cases) {
        const auto plan = downloadPlan(c.family, c.image, c.facts);
        EXPECT_EQ(ValueAt(plan, c.reg), c.value) << c.what;
    }
}

// An empty RX1 image gives items 0 to 20 in order, leaving out only 19.
TEST(DownloadPlan, ByteSlotOrderAndDumpItems) {
    const auto rx1 = downloadPlan(Family::Rx1, ParameterImage{}, {});
    std::vector<int> expected(21);
    for (int k = 0; k < 21; ++k) expected[static_cast<std::size_t>(k)] = k;
    expected.erase(expected.begin() + 19);  // item 19 needs a V3 set
    EXPECT_EQ(Items(rx1), expected);
    EXPECT_EQ(rx1[5].reg, 0x470E);

    // Control mode 1 drops the two output items that mode 2 writes.
    EXPECT_EQ(downloadPlan(Family::Rx5, Slots({{15, 1}}), {}).size(), 25u);
    EXPECT_EQ(downloadPlan(Family::Rx5, Slots({{15, 2}}), {}).size(), 27u);

    ParameterImage image{};
    // Each slot j holds j ^ 0x5A, so every dump word can be traced: the high byte is the slot
    // index and the low byte its content, e.g. slot 124 gives 0x7C26.
    for (int j = 0; j < 256; ++j) cat::setImageSlot(image, static_cast<std::size_t>(j), static_cast<std::uint8_t>(j ^ 0x5A));
    const auto rx2 = downloadPlan(Family::Rx2, image, {});
    ASSERT_EQ(rx2.size(), 99u);
    std::vector<int> dumped;
    for (const auto& w : rx2) {
        // Only writes marked unlockFirst are dumps; all of them go to 0x474C, one for each of
        // slots 124..143 and 180..219, 60 in all.
        if (!w.unlockFirst) continue;
        EXPECT_EQ(w.reg, 0x474C);
        const int j = w.value >> 8;
        EXPECT_EQ(w.value & 0xFF, j ^ 0x5A);
        dumped.push_back(j);
    }
    std::vector<int> slots;
    for (int j = 124; j <= 143; ++j) slots.push_back(j);
    for (int j = 180; j <= 219; ++j) slots.push_back(j);
    EXPECT_EQ(dumped, slots);
    // Even with the dumps in it, position 38 still holds item 38, and the last of the 99 writes
    // goes to 0x4726.
    EXPECT_EQ(rx2[38].item, 38);
    EXPECT_EQ(rx2[98].reg, 0x4726);
}

struct WordCase {
    const char* what;
    ParameterImage image;
    std::uint16_t hardwareOptions;
    std::vector<std::uint16_t> written;
    std::vector<std::uint16_t> notWritten;
};

// Every image starts from the Words preset, so SV is written unless the range of 4000 down to
// -2000 excludes it: 5000 and -2500 both fall outside. The second StationFacts field carries the
// hardware options, and 0x02 counts as a remote input.
TEST(DownloadPlan, Rx7ExceptionsAndSubstitutions) {
    const WordCase cases[] = {
        {"the first five items, and never 0x1005", Words({}), 0, {0x1004, 0x103A, 0x1002, 0x1003, 0x1001}, {0x1005}},
        {"alarm items 17, 18 with W[4] = 2", Words({{4, 2}}), 0, {0x1012, 0x1013}, {}},
        {"no items 17, 18 otherwise", Words({{4, 1}}), 0, {0x1011, 0x1014}, {0x1012, 0x1013}},
        {"23 goes to 27", Words({{4, 2}}), 0, {0x1017, 0x101C}, {0x1018, 0x1019, 0x101A, 0x101B}},
        {"29 and 34 are left out", Words({}), 0, {0x101D, 0x101F, 0x1022, 0x1024}, {0x101E, 0x1023}},
        {"41..46 and 48..56 are left out", Words({}), 0, {0x1029, 0x1030, 0x103A}, {0x102A, 0x102F, 0x1031, 0x1039}},
        {"SV outside the range is not written", Words({{0, 5000}}), 0, {0x1002}, {0x1001}},
        {"SV below the range is not written", Words({{0, static_cast<std::uint16_t>(-2500)}}), 0, {}, {0x1001}},
        {"W[59] = 0 leaves out 0x103B", Words({{59, 0}}), 0, {0x103C, 0x1100}, {0x103B}},
        {"W[59] set writes 0x103B", Words({{59, 1}}), 0, {0x103B}, {}},
        {"81..87 are left out", Words({}), 0, {0x1114, 0x111C}, {0x1115, 0x111B}},
        {"SV control 3 without remote input is not written", Words({{92, 3}}), 0, {0x1121}, {0x1120}},
        {"SV control 3 with remote input is written", Words({{92, 3}}), 0x02, {0x1120}, {}},
        {"SV control 2 leaves out SV", Words({{92, 2}}), 0, {0x1120}, {0x1001}},
        {"remote offset beyond the display is not written", Words({{93, 1000}}), 0, {0x1122}, {0x1121}},
        {"remote gain below the display is not written", Words({{94, static_cast<std::uint16_t>(-1000)}}), 0, {0x1121}, {0x1122}},
        {"101..103 are left out", Words({}), 0, {0x1128, 0x112C}, {0x1129, 0x112A, 0x112B}},
    };
    for (const WordCase& c : cases) {
        // A register listed as written only has to appear in the plan; its value is not checked.
        const auto plan = downloadPlan(Family::Rx7, c.image, {0, c.hardwareOptions});
        for (std::uint16_t reg : c.written) EXPECT_TRUE(ValueAt(plan, reg).has_value()) << c.what << " " << std::hex << reg;
        for (std::uint16_t reg : c.notWritten) EXPECT_FALSE(ValueAt(plan, reg).has_value()) << c.what << " " << std::hex << reg;
    }
    // Item 1 goes to 2 with an input type from 15 on or SV control from 2 on; item 57 comes only as
    // the item written in place of 48, as it is.
    for (const auto& image : {Words({{3, 15}}), Words({{92, 2}})}) {
        const auto items = Items(downloadPlan(Family::Rx7, image, {}));
        EXPECT_EQ(std::count(items.begin(), items.end(), 1), 0);
        EXPECT_EQ(std::count(items.begin(), items.end(), 57), 1);
    }
    // W[63] = 0x00FF comes out at 0x1103 as 3. W[58] = 8 goes to 0x103B and W[59] = 7 to 0x103C,
    // and the plan stays sorted by item, ending at 107.
    const auto plan = downloadPlan(Family::Rx7, Words({{63, 0x00FF}, {57, 9}, {58, 8}, {59, 7}}), {});
    EXPECT_EQ(ValueAt(plan, 0x1103), 3) << "output inversion keeps bits 0 and 1";
    EXPECT_EQ(ValueAt(plan, 0x103C), 7);
    EXPECT_EQ(ValueAt(plan, 0x103B), 8);
    EXPECT_EQ(plan.back().item, 107);
    EXPECT_TRUE(std::is_sorted(plan.begin(), plan.end(), [](const auto& a, const auto& b) { return a.item < b.item; }));
}

// The text is "RX", the model letter, " V", the high byte as a digit, a dot, and the two nibbles
// of the low byte added to '0'. So 0x0120 gives "1.20", and the nibble A in 0x011A becomes ':'.
TEST(ModelVersionText, FromTheTrailerOfTheFamilysLayout) {
    struct Case {
        std::uint8_t model;
        std::uint16_t version;
        const char* text;
    };
    const Case cases[] = {
        {'C', 0x0120, "RXC V1.20"},
        {'B', 0x0105, "RXB V1.05"},
        {'B', 0x011A, "RXB V1.1:"},
        {'G', 0x0231, "RXG V2.31"},
    };
    for (const Case& c : cases) {
        ParameterImage image{};
        finishUpload(image, c.model, c.version);
        EXPECT_EQ(modelVersionText(image, c.model), c.text);
        EXPECT_EQ(imageModel(image, c.model), c.model);
    }
}

}  // namespace
}  // namespace korvan::paramset
