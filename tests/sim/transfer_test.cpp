// Bulk transfers from the PC side: the dump register walks round all parameter bytes, and the
// download writes of the bulk transfer (restated here item by item) change the same bytes, so a
// download followed by an upload gives back what was written.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "sim_rig.hpp"

namespace korvan::simtest {
namespace {

using sim::Family;
using Image = std::array<std::uint8_t, 256>;

// Written to the family's unlock register right before a guarded write; in these tests it is
// accepted with an echo, and one unlock covers only the next write.
constexpr std::uint16_t kUnlockWord = 0x5AA5;

// One single-register write of a download: the register and the word sent to it, with unlockFirst
// asking for the unlock write just before it.
struct Item {
    std::uint16_t reg;
    std::uint16_t value;
    bool unlockFirst = false;
};

// Joins two parameter bytes into one word, high byte first; for example s[24] = 0x09 and s[25] =
// 0xC4 give 0x09C4, which is 2500.
std::uint16_t S2(const Image& s, int high, int low) { return static_cast<std::uint16_t>(s[high] << 8 | s[low]); }

// 256 reads of the dump register, each reply stored in the slot its high byte names; every slot
// must come exactly once.
Image Upload(Rig& rig, int address, std::uint16_t dump) {
    Image image{};
    std::array<int, 256> seen{};
    for (int i = 0; i < 256; ++i) {
        const std::uint16_t w = rig.read1(address, dump);
        // Each reply carries the slot index in its high byte and that slot's byte in its low byte,
        // so a reply of 0x1812 stores 0x12 in image[24].
        image[w >> 8] = static_cast<std::uint8_t>(w);
        ++seen[w >> 8];
    }
    // Every slot seen exactly once means 256 reads cover the whole image in one pass, wherever the
    // walk stood before the first read; EXPECT_EQ reports every bad slot instead of stopping at
    // the first.
    for (int k = 0; k < 256; ++k) EXPECT_EQ(seen[k], 1) << "slot " << k;
    return image;
}

// Sends the items in list order, because later writes can depend on earlier ones; an ASSERT
// failure returns from this function at once, so the items after the failing one are never sent.
void Download(Rig& rig, int address, std::uint16_t unlockRegister, const std::vector<Item>& items) {
    for (std::size_t k = 0; k < items.size(); ++k) {
        const Item& item = items[k];
        if (item.unlockFirst) {
            // A second reply byte of 0x06 is the echoed function code; a refusal would carry 0x86
            // there.
            ASSERT_EQ(rig.write(address, unlockRegister, kUnlockWord)[1], 0x06) << "item " << k;
        }
        const Bytes request = protocol::RequestBody(static_cast<std::uint8_t>(address), 0x06, item.reg, item.value);
        // An accepted single-register write comes back as an exact echo of the request body, so
        // anything else, exception replies included, stops the download here.
        ASSERT_EQ(rig.ask(request), request) << "item " << k << " register 0x" << std::hex << item.reg;
    }
}

std::vector<Item> Rx1Items(const Image& s, bool keyLock) {
    // Bit 0 of byte 10 is held at 1 here and written on its own through 0x471A as the last item;
    // the writes tests show that 0 in 0x471A refuses later writes, so the stored bit only lands
    // once nothing else follows.
    std::vector<Item> items = {
        {0x470F, static_cast<std::uint16_t>((s[10] & 0x0F) | 1)},
        {0x4710, s[12]}, {0x4711, s[13]}, {0x4712, s[28]}, {0x4713, s[30]},
        {0x470E, s[29]}, {0x4715, s[14]}, {0x4716, s[15]},
    };
    // Registers 0x4701..0x4705 take the byte pairs (0,1) to (8,9).
    for (int i = 0; i < 5; ++i) items.push_back({static_cast<std::uint16_t>(0x4701 + i), S2(s, 2 * i, 2 * i + 1)});
    // Registers 0x4706..0x470B take the byte pairs (16,17) to (26,27).
    for (int i = 0; i < 6; ++i) items.push_back({static_cast<std::uint16_t>(0x4706 + i), S2(s, 16 + 2 * i, 17 + 2 * i)});
    if (keyLock) items.push_back({0x4731, s[11]});
    items.push_back({0x471A, static_cast<std::uint16_t>(s[10] & 1)});
    return items;
}

std::vector<Item> Rx5Items(const Image& s) {
    std::vector<Item> items = {
        {0x4717, static_cast<std::uint16_t>((s[12] & 0x7F) | 1)},
        {0x4718, s[14]}, {0x4719, s[15]}, {0x471A, s[54]}, {0x471B, s[48]}, {0x471C, s[49]},
        {0x471F, s[55]}, {0x4720, s[16]}, {0x4721, s[17]},
        {0x4701, S2(s, 24, 25)},
        {0x4704, S2(s, 20, 21)}, {0x4705, S2(s, 22, 23)}, {0x4706, S2(s, 0, 1)}, {0x4707, S2(s, 2, 3)},
        {0x4708, S2(s, 4, 5)}, {0x4709, S2(s, 6, 7)},
    };
    // Start bytes for 0x470C..0x4714, in the download's order; bytes 40 and 42 come before 36 and
    // 38, so i = 5 writes 0x4711 from bytes 40 and 41.
    const int pairs[] = {26, 28, 30, 32, 34, 40, 42, 36, 38};
    for (int i = 0; i < 9; ++i) items.push_back({static_cast<std::uint16_t>(0x470C + i), S2(s, pairs[i], pairs[i] + 1)});
    // With byte 15 at 2, the words at bytes 100..103 are also written, to 0x4702 and 0x4703.
    if (s[15] == 2) {  // manual control: the outputs too
        items.push_back({0x4702, S2(s, 100, 101)});
        items.push_back({0x4703, S2(s, 102, 103)});
    }
    return items;
}

std::vector<Item> Rx2Items(const Image& s) {
    // Bit 4 of byte 12 is the one-decimal flag that the decimal-point test reads back through
    // 0x4717.
    const bool oneDecimal = (s[12] & 0x10) != 0;
    std::vector<Item> items = {{0x4717, static_cast<std::uint16_t>((s[12] & 0x7F) | 1)}};
    const int bytes[] = {14, 15, 19, 48, 49, 50, 13, 51, 16, 17, 18};
    // Registers 0x4718..0x4722 take one byte each, in the listed order; i = 6 writes s[13] to
    // 0x471E.
    for (int i = 0; i < 11; ++i) items.push_back({static_cast<std::uint16_t>(0x4718 + i), s[bytes[i]]});
    items.push_back({0x4701, S2(s, 24, 25)});
    std::uint16_t high = S2(s, 20, 21);
    auto low = static_cast<std::int16_t>(S2(s, 22, 23));
    // With one decimal the high limit is capped at 9999 and the signed low limit raised to -999; a
    // low word of 0xFC00 (-1024) goes out as -999.
    if (oneDecimal) {
        high = std::min<std::uint16_t>(high, 9999);
        low = std::max<std::int16_t>(low, -999);
    }
    items.push_back({0x4704, high});
    items.push_back({0x4705, static_cast<std::uint16_t>(low)});
    for (int i = 0; i < 6; ++i) items.push_back({static_cast<std::uint16_t>(0x4706 + i), S2(s, 2 * i, 2 * i + 1)});
    const int pairs[] = {26, 28, 30, 32, 34, 40, 42, 36, 38};
    for (int i = 0; i < 9; ++i) items.push_back({static_cast<std::uint16_t>(0x470C + i), S2(s, pairs[i], pairs[i] + 1)});
    // For an input kind in byte 14 of 13 or more, the decimal point is byte 52 as it stands; below
    // that it follows the flag, giving 1 or 0.
    items.push_back({0x1017, static_cast<std::uint16_t>(s[14] >= 13 ? s[52] : (oneDecimal ? 1 : 0))});
    const int words[][2] = {{100, 101}, {104, 105}, {106, 107}, {108, 109}, {179, 180}, {110, 111}, {112, 113}};
    for (int i = 0; i < 7; ++i) items.push_back({static_cast<std::uint16_t>(0x1018 + i), S2(s, words[i][0], words[i][1])});
    // These bytes reach the controller only through the dump register, as index times 256 plus
    // value, each after its own unlock; for example j = 130 with s[130] = 0x42 sends 0x8242.
    for (int j = 124; j <= 143; ++j) items.push_back({0x474C, static_cast<std::uint16_t>(j * 256 + s[j]), true});
    for (int j = 180; j <= 219; ++j) items.push_back({0x474C, static_cast<std::uint16_t>(j * 256 + s[j]), true});
    // The writing switch comes from bit 0 of byte 12 and is written last, for the same reason as
    // 0x471A on RX1.
    items.push_back({0x4726, static_cast<std::uint16_t>(s[12] & 1)});
    return items;
}

TEST(Dump, TwoHundredFiftySixReadsGiveEveryParameterByteAsTheRegistersHoldIt) {
    struct Case {
        Family family;
        std::uint16_t dump;
        int svHigh;  // parameter byte holding the high byte of SV
    };
    // RX1 dumps through 0x472F and keeps SV in bytes 0 and 1; RX2 and RX5 dump through 0x474C with
    // SV in bytes 24 and 25.
    for (const Case c : {Case{Family::RX1, 0x472F, 0}, Case{Family::RX2, 0x474C, 24}, Case{Family::RX5, 0x474C, 24}}) {
        Rig rig(Line("9600,7,E,1,ASCII"));
        auto& controller = rig.add(c.family, 1);
        ASSERT_EQ(rig.write(1, 0x4701, 0x1234)[1], 0x06);
        // The five reads move the walk off its starting point, so Upload is checked from somewhere
        // in the middle.
        for (int i = 0; i < 5; ++i) rig.read1(1, c.dump);  // start the walk anywhere
        const Image image = Upload(rig, 1, c.dump);
        EXPECT_EQ(image, controller.parameterBytes()) << sim::FamilyName(c.family);
        EXPECT_EQ(image[c.svHigh], 0x12);
        EXPECT_EQ(image[c.svHigh + 1], 0x34);
    }
}

TEST(Dump, WritesAreIndexAndValueAndNeedTheUnlock) {
    Rig rig(Line("9600,8,N,1,RTU"));
    auto& controller = rig.add(Family::RX2, 1);
    // Without the unlock the dump write is refused with exception 4, and byte 200 stays 0.
    EXPECT_EQ(rig.write(1, 0x474C, 200 * 256 + 0x99), (Bytes{1, 0x86, 4}));
    EXPECT_EQ(controller.parameterByte(200), 0);
    ASSERT_EQ(rig.write(1, 0x472A, kUnlockWord)[1], 0x06);
    EXPECT_EQ(rig.write(1, 0x474C, 200 * 256 + 0x99)[1], 0x06);
    EXPECT_EQ(controller.parameterByte(200), 0x99);
    // The earlier unlock was used up by the write to byte 200, so a new one is needed.
    ASSERT_EQ(rig.write(1, 0x472A, kUnlockWord)[1], 0x06);
    ASSERT_EQ(rig.write(1, 0x474C, 24 * 256 + 0x07)[1], 0x06);  // the high byte of SV
    // Only the high byte changed: the default SV of 1000 is 0x03E8, and with its high byte set to
    // 7 it reads as 0x07E8.
    EXPECT_EQ(rig.read1(1, 0x4701), 0x07E8);
}

// edit changes an uploaded image, and items turns the edited image into the ordered writes that
// should reproduce it.
struct RoundTrip {
    Family family;
    std::uint16_t dump, unlock;
    void (*edit)(Image&);
    std::vector<Item> (*items)(const Image&);
};

class DownloadUpload : public ::testing::TestWithParam<RoundTrip> {};

// Two controllers of one family: the image is uploaded from address 1, edited, downloaded to
// address 2 and uploaded again from there, and it must match byte for byte.
TEST_P(DownloadUpload, GivesBackTheImageThatWasWritten) {
    const RoundTrip& c = GetParam();
    Rig rig(Line("9600,7,E,1,ASCII"));
    rig.add(c.family, 1);
    rig.add(c.family, 2);
    Image image = Upload(rig, 1, c.dump);
    c.edit(image);
    Download(rig, 2, c.unlock, c.items(image));
    EXPECT_EQ(Upload(rig, 2, c.dump), image);
}

INSTANTIATE_TEST_SUITE_P(
    Families, DownloadUpload,
    ::testing::Values(
        RoundTrip{Family::RX1, 0x472F, 0x471B,
                  [](Image& s) {
                      // 0x05DC is 1500, which is 150.0 with one decimal.
                      s[0] = 0x05, s[1] = 0xDC;  // SV 150.0
                      s[3] = 50;                 // alarm 1 upper
                      s[10] |= 0x04;             // cooling
                      s[11] = 11;                // key lock "SV可设"
                      s[12] = 15, s[13] = 1, s[14] = 6, s[28] = 10, s[29] = 3, s[30] = 0xFE;
                      s[20] = 0, s[21] = 123;    // proportional band
                  },
                  // The key lock is written to a version 3 controller of at least 0x320, which this one is.
                  [](const Image& s) { return Rx1Items(s, true); }},
        RoundTrip{Family::RX2, 0x474C, 0x472A,
                  [](Image& s) {
                      // 0x09C4 is 2500, which is 250.0.
                      s[24] = 0x09, s[25] = 0xC4;  // SV 250.0
                      s[14] = 3, s[19] = 2, s[48] = 15, s[50] = 0xFB, s[51] = 1, s[18] = 4;
                      // 0x0141 is 321, which is 32.1.
                      s[26] = 0x01, s[27] = 0x41;  // proportional band 32.1
                      s[0] = 0, s[1] = 55;
                      s[100] = 1, s[101] = 2, s[179] = 3, s[180] = 4;
                      // These bytes are written only through the dump-register items with their
                      // unlock writes.
                      s[124] = 0x7E, s[130] = 0x42, s[200] = 0x99, s[219] = 0x01;  // dump-only bytes
                  },
                  Rx2Items},
        RoundTrip{Family::RX5, 0x474C, 0x472A,
                  [](Image& s) {
                      // 0x0320 is 800, which is 80.0; 0x012C on the next lines is 300, which is
                      // 30.0 %.
                      s[24] = 0x03, s[25] = 0x20;  // SV 80.0
                      s[15] = 2;                   // manual control: the outputs are written too
                      s[100] = 0x01, s[101] = 0x2C;  // output 1 30.0 %
                      s[54] = 1, s[55] = 0, s[16] = 3;
                  },
                  Rx5Items}),
    [](const auto& info) { return std::string(sim::FamilyName(info.param.family)); });

// RX7 transfers words: 0x1001..0x103C and 0x1100..0x112F, in the download's own order.
std::uint16_t Rx7Register(int k) { return static_cast<std::uint16_t>(k < 60 ? 0x1001 + k : 0x1100 + (k - 60)); }

TEST(DownloadUpload, Rx7WordsGoBackAsWrittenInTheDownloadOrder) {
    Rig rig(Line("19200,8,N,1,RTU"));
    rig.add(Family::RX7, 1);
    rig.add(Family::RX7, 2);
    std::array<std::uint16_t, 108> w{};
    // Word k comes from register 0x1001 + k for k below 60 and from 0x1100 + (k - 60) above that;
    // 108 words cover both ranges.
    for (int k = 0; k < 108; ++k) w[static_cast<std::size_t>(k)] = rig.read1(1, Rx7Register(k));
    EXPECT_EQ(w[0], rig.read1(1, 0x4701));  // the block's first word is the set value

    w[0] = 1500;                            // SV, inside the range of words 1 and 2
    w[3] = 5;                               // input type
    w[10] = 77;
    w[58] = 8, w[59] = 7;
    w[60] = 999;                            // input gain
    w[63] = 2;                              // output inversion
    w[92] = 1;                              // SV mode: slope
    w[107] = static_cast<std::uint16_t>(-100);

    auto s16 = [&w](int k) { return static_cast<std::int16_t>(w[static_cast<std::size_t>(k)]); };
    // Returns the index the loop jumps to; the loop's ++k then carries on after it, so the indices
    // in between are never written. For example 23 returns 27, skipping items 23 to 26.
    auto substitute = [&](int k) {
        switch (k) {
            case 1: return (s16(92) >= 2 || s16(3) >= 15) ? 2 : k;
            // SV is skipped when it lies outside words 1 and 2 or when word 92 is 2 or more; 1500
            // with word 92 at 1 is written.
            case 4: return (s16(0) > s16(1) || s16(0) < s16(2) || s16(92) >= 2) ? 5 : k;
            case 17: return s16(4) != 2 ? 19 : k;
            case 23: return 27;
            case 29: return 30;
            case 34: return 35;
            case 41: return 47;
            case 48: return 57;
            case 57: return s16(3) >= 15 ? 58 : k;
            case 81: return 88;
            case 92: return s16(92) == 3 ? 93 : k;  // this controller has the remote input
            case 93:
            case 94: return (s16(k) > 999 || s16(k) < -999) ? k + 1 : k;
            case 101: return 104;
            case 59: return s16(59) == 0 ? 60 : k;
            default: return k;
        }
    };
    // Items 0 to 4 are reordered so the input type and words 57, 1 and 2 go out before SV; items
    // 58 and 59 swap registers, and item 63 keeps only its low two bits.
    auto item = [&w](int k) -> Item {
        switch (k) {
            case 0: return {0x1004, w[3]};
            case 1: return {0x103A, w[57]};
            case 2: return {0x1002, w[1]};
            case 3: return {0x1003, w[2]};
            case 4: return {0x1001, w[0]};
            case 58: return {0x103C, w[59]};
            case 59: return {0x103B, w[58]};
            case 63: return {0x1103, static_cast<std::uint16_t>(w[63] & 3)};
            default: return {Rx7Register(k), w[static_cast<std::size_t>(k)]};
        }
    };
    std::vector<Item> items;
    for (int k = 0; k < 108; ++k) {
        k = substitute(k);
        if (k < 108) items.push_back(item(k));
    }
    // The jumps for 23, 29, 34, 41, 48, 81 and 101 do not depend on any value, so the list is
    // always shorter than 108.
    EXPECT_LT(items.size(), 108u);  // some items are always passed over
    Download(rig, 2, 0x472A, items);
    for (int k = 0; k < 108; ++k) EXPECT_EQ(rig.read1(2, Rx7Register(k)), w[static_cast<std::size_t>(k)]) << "word " << k;
    // On RX7, 0x4701 is the same word as 0x1001, and 0x4718 shows the input type written through
    // 0x1004.
    EXPECT_EQ(rig.read1(2, 0x4701), 1500);
    EXPECT_EQ(rig.read1(2, 0x4718), 5);
}

}  // namespace
}  // namespace korvan::simtest
