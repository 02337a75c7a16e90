// Program memory and RX7 menu settings through the line, in the order the PC's transfers use:
// a program set written item by item and read back (RX7 by its own registers, the small family
// through its two dump registers), and all 93 menu items written and read back.
#include <gtest/gtest.h>

#include <array>

#include "sim_rig.hpp"

namespace korvan::simtest {
namespace {

using sim::Family;

// A program set with no two neighbouring values alike, negative set points and the range ends.
struct ProgramSet {
    std::array<int, 50> header{};  // [0] start program, [1] start step, [2+p] last step, [18+p] cycles, [34+p] link
    std::vector<int> setPoint;     // tenths, signed
    std::vector<int> time;         // minutes, 0..900
};

ProgramSet MakeSet(int programs, int steps, int maxLink) {
    ProgramSet set;
    set.header[0] = programs - 2;
    set.header[1] = programs == 16 ? 11 : 0;
    for (int p = 0; p < programs; ++p) {
        set.header[2 + p] = (p * 5 + 3) % steps;
        set.header[18 + p] = p % 2 ? 99 : p;
        set.header[34 + p] = (p * 3 + 1) % (maxLink + 1);
    }
    for (int k = 0; k < programs * steps; ++k) {
        set.setPoint.push_back(k % 3 == 0 ? -50 - k : 1000 + 7 * k);  // -5.0 goes out as 0xFFCE
        set.time.push_back(k == 1 ? 900 : (k * 37) % 901);
    }
    return set;
}

void WriteOk(Rig& rig, int address, int reg, int value) {
    const Bytes request = protocol::RequestBody(static_cast<std::uint8_t>(address), 0x06, static_cast<std::uint16_t>(reg),
                                                static_cast<std::uint16_t>(value));
    ASSERT_EQ(rig.ask(request), request) << std::hex << "register 0x" << reg << " value 0x" << value;
}

std::int16_t Signed(std::uint8_t high, std::uint8_t low) { return static_cast<std::int16_t>(high << 8 | low); }

void ExpectSteps(const ProgramSet& set, const Bytes& raw) {
    for (std::size_t k = 0; k < set.setPoint.size(); ++k) {
        EXPECT_EQ(Signed(raw[4 * k], raw[4 * k + 1]), set.setPoint[k]) << "step " << k;
        EXPECT_EQ(raw[4 * k + 2] << 8 | raw[4 * k + 3], set.time[k]) << "step " << k;
    }
}

TEST(ProgramsOnTheLine, Rx7WriteThenReadGivesBackTheSet) {
    Rig rig(Line("19200,8,N,1,RTU"));
    rig.add(Family::RX7, 7);
    const ProgramSet set = MakeSet(16, 16, 17);

    // 563 writes: start program, start step, 48 header words, 512 step words, then 1 to 0x1129.
    for (int w = 0; w < 563; ++w) {
        if (w == 0) WriteOk(rig, 7, 0x4767, set.header[0]);
        else if (w == 1) WriteOk(rig, 7, 0x4760, set.header[1]);
        else if (w < 50) WriteOk(rig, 7, 0x13FE + w, set.header[static_cast<std::size_t>(w)]);
        else if (w < 562) WriteOk(rig, 7, 0x11CE + w, w % 2 == 0 ? set.setPoint[(w - 50) / 2] : set.time[(w - 51) / 2]);
        else WriteOk(rig, 7, 0x1129, 1);
        if (HasFatalFailure()) return;
    }

    // 560 single reads of 0x1200..0x142F into the 1072 raw bytes the editor decodes.
    Bytes raw(1072, 0);
    for (int n = 0; n < 560; ++n) {
        const std::uint16_t v = rig.read1(7, static_cast<std::uint16_t>(0x1200 + n));
        if (n < 512) {
            raw[static_cast<std::size_t>(2 * n)] = static_cast<std::uint8_t>(v >> 8);
            raw[static_cast<std::size_t>(2 * n + 1)] = static_cast<std::uint8_t>(v);
        } else {
            raw[static_cast<std::size_t>(512 + n)] = static_cast<std::uint8_t>(v);
        }
    }
    ExpectSteps(set, raw);
    for (int p = 0; p < 16; ++p) {
        EXPECT_EQ(raw[static_cast<std::size_t>(1024 + p)], set.header[static_cast<std::size_t>(2 + p)]) << "program " << p;
        EXPECT_EQ(raw[static_cast<std::size_t>(1040 + p)], set.header[static_cast<std::size_t>(18 + p)]) << "program " << p;
        EXPECT_EQ(raw[static_cast<std::size_t>(1056 + p)], set.header[static_cast<std::size_t>(34 + p)]) << "program " << p;
    }

    // The poll reads start step and start program in one block with plain registers between them.
    const auto words = rig.read(7, 0x4760, 8);
    ASSERT_EQ(words.size(), 8u);
    EXPECT_EQ(words[0], set.header[1]);
    EXPECT_EQ(words[7], set.header[0]);

    // A step time past 15 hours is refused, not stored.
    EXPECT_EQ(rig.write(7, 0x1201, 901), (Bytes{7, 0x86, 0x03}));
    EXPECT_EQ(rig.read1(7, 0x1201), set.time[0]);
}

class SmallFamilyPrograms : public ::testing::TestWithParam<Family> {};

TEST_P(SmallFamilyPrograms, WriteThenReadThroughTheDumpsGivesBackTheSet) {
    Rig rig(Line("9600,7,E,1,ASCII"));
    rig.add(GetParam(), 2);
    const ProgramSet set = MakeSet(8, 8, 8);

    // 153 writes to 0x4767..0x47FF: start program, last steps, cycles, links, then the steps.
    for (int w = 0; w < 153; ++w) {
        int value = 0;
        if (w == 0) value = set.header[0];
        else if (w <= 8) value = set.header[static_cast<std::size_t>(w + 1)];
        else if (w <= 16) value = set.header[static_cast<std::size_t>(w + 9)];
        else if (w <= 24) value = set.header[static_cast<std::size_t>(w + 17)];
        else if (w % 2 == 1) value = set.setPoint[(w - 25) / 2];
        else value = set.time[(w - 26) / 2];
        WriteOk(rig, 2, 0x4767 + w, value);
        if (HasFatalFailure()) return;
    }

    // 256 reads of the parameter dump, then 256 of the program dump; every index comes once.
    auto dump = [&rig](std::uint16_t reg) {
        Bytes bytes(256, 0);
        std::array<int, 256> seen{};
        for (int i = 0; i < 256; ++i) {
            const std::uint16_t w = rig.read1(2, reg);
            bytes[w >> 8] = static_cast<std::uint8_t>(w);
            ++seen[w >> 8];
        }
        for (int k = 0; k < 256; ++k) EXPECT_EQ(seen[static_cast<std::size_t>(k)], 1) << std::hex << reg << " index " << k;
        return bytes;
    };
    const Bytes image = dump(0x474C);
    const Bytes raw = dump(0x474D);

    EXPECT_EQ(image[231], set.header[0]);
    for (std::size_t p = 0; p < 8; ++p) {
        EXPECT_EQ(image[232 + p], set.header[2 + p]) << "program " << p;
        EXPECT_EQ(image[240 + p], set.header[18 + p]) << "program " << p;
        EXPECT_EQ(image[248 + p], set.header[34 + p]) << "program " << p;
    }
    ExpectSteps(set, raw);

    // A link past "end" (8) is refused and the stored one stays.
    EXPECT_EQ(rig.write(2, 0x4778, 9), (Bytes{2, 0x86, 0x03}));
    EXPECT_EQ(rig.read1(2, 0x4778), set.header[34]);
}

INSTANTIATE_TEST_SUITE_P(Families, SmallFamilyPrograms, ::testing::Values(Family::RX2, Family::RX5),
                         [](const auto& info) { return std::string(sim::FamilyName(info.param)); });

int MenuCode(int i) { return i < 26 ? 101 + i : i < 61 ? 201 + (i - 26) : 301 + (i - 61); }

TEST(MenuOnTheLine, Rx7WriteAllThenReadAllGivesBackEveryItem) {
    Rig rig(Line("9600,7,E,1,ASCII"));
    rig.add(Family::RX7, 5);
    // Every item away from its factory setting (level of its group, shown) in some way.
    std::array<int, 93> level{};
    std::array<int, 93> hide{};
    for (int i = 0; i < 93; ++i) {
        level[static_cast<std::size_t>(i)] = (i * 7 + 1) % 3;
        hide[static_cast<std::size_t>(i)] = i % 4 == 0 ? 1 : 0;
    }

    for (int i = 0; i < 93; ++i) {
        const auto k = static_cast<std::size_t>(i);
        WriteOk(rig, 5, 0x112A, hide[k] << 12 | MenuCode(i));
        WriteOk(rig, 5, 0x112B, level[k] << 12 | MenuCode(i));
        if (HasFatalFailure()) return;
    }
    for (int i = 0; i < 93; ++i) {
        const auto k = static_cast<std::size_t>(i);
        WriteOk(rig, 5, 0x112A, 0x2000 | MenuCode(i));
        if (HasFatalFailure()) return;
        EXPECT_EQ(rig.read1(5, 0x112B), level[k]) << "code " << MenuCode(i);
        EXPECT_EQ(rig.read1(5, 0x112A), hide[k]) << "code " << MenuCode(i);
    }

    // The poll's read of 0x1128 x 8 passes over both menu registers: they show the selected item
    // (the last one read, PRTY).
    const auto words = rig.read(5, 0x1128, 8);
    ASSERT_EQ(words.size(), 8u);
    EXPECT_EQ(words[2], hide[92]);
    EXPECT_EQ(words[3], level[92]);

    // A level past the setting level is refused.
    EXPECT_EQ(rig.write(5, 0x112B, 3 << 12 | 101), (Bytes{5, 0x86, 0x03}));
}

}  // namespace
}  // namespace korvan::simtest
