// Program memory of the simulated controllers, driven through raw register reads and writes in the
// order the PC's program transfer uses.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/program_memory.hpp"

namespace korvan::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A program set with no two neighbouring values alike, negative set points and the range ends.
struct ProgramSet {
    // For RX7, header index w goes to register 0x13FE+w, so index 2 lands at 0x1400, index 18 at
    // 0x1410 and index 34 at 0x1420. The small family writes these same groups to 0x4768, 0x4770
    // and 0x4778.
    std::vector<int> header = std::vector<int>(50, 0);  // [0] start program, [1] start step, [2+p], [18+p], [34+p]
    // Step-major: program p, step s sits at p*steps+s, as setPoint(3, 4) checks with 3*16+4.
    std::vector<int> setPoint;
    std::vector<int> time;
};

// For example, MakeSet(16, 16, 17) gives last steps 3, 8, 13, 2 for the first four programs, cycle
// counts 0, 99, 2, 99 and links 0, 3, 6, 9.
ProgramSet MakeSet(int programs, int steps, int maxLink) {
    ProgramSet set;
    // The start program is the last program: 15 for RX7 and 7 for the small family, the top of
    // each range.
    set.header[0] = programs - 1;
    // Only the 16-program set uses a start step; the small-family walk never writes index 1.
    set.header[1] = programs == 16 ? 9 : 0;
    for (int p = 0; p < programs; ++p) {
        set.header[2 + p] = (p * 5 + 3) % steps;
        // Odd programs get 99, the largest cycle count. Even programs get their own number, so
        // neighbours differ.
        set.header[18 + p] = p % 2 ? 99 : p;
        // Taking the link modulo maxLink+1 keeps every link within 0..maxLink.
        set.header[34 + p] = (p * 3) % (maxLink + 1);
    }
    for (int k = 0; k < programs * steps; ++k) {
        // Every third step gets a negative value (k=0 gives -50, k=3 gives -53); the others climb
        // by 7 from 1000.
        set.setPoint.push_back(k % 3 == 0 ? -50 - k : 1000 + 7 * k);  // -5.0 is 0xFFCE
        // Step 1 gets 900, the top of the time range; the rest spread over 0..900 by multiplying
        // by 37 modulo 901.
        set.time.push_back(k == 1 ? 900 : (k * 37) % 901);
    }
    return set;
}

void Write(RegisterBlock& block, std::uint16_t reg, int value) {
    // Ownership is asserted first, so an address outside the block fails here rather than as a
    // refused write.
    ASSERT_TRUE(block.owns(reg)) << std::hex << reg;
    const auto refused = block.write(reg, static_cast<std::uint16_t>(value));
    // gtest builds the streamed message, including *refused, only when the assertion fails, which
    // is only when refused holds an exception code.
    ASSERT_FALSE(refused) << std::hex << "register 0x" << reg << " value 0x" << value << " exception " << *refused;
}

// RX7: 563 single writes (start program, start step, 48 header words, 512 step words, 1 to 0x1129).
void WriteRx7(RegisterBlock& block, const ProgramSet& set) {
    // w 0 and 1 are the start registers and w 2..49 go to 0x1400..0x142F. w 50..561 go to
    // 0x1200..0x13FF, with even w a set point and odd w a time of step (w-50)/2. The final 1 to
    // 0x1129 stores the set, which storeCount counts.
    for (int w = 0; w < 563; ++w) {
        if (w == 0) Write(block, 0x4767, set.header[0]);
        else if (w == 1) Write(block, 0x4760, set.header[1]);
        else if (w < 50) Write(block, static_cast<std::uint16_t>(0x13FE + w), set.header[w]);
        else if (w < 562) Write(block, static_cast<std::uint16_t>(0x11CE + w), w % 2 == 0 ? set.setPoint[(w - 50) / 2] : set.time[(w - 51) / 2]);
        else Write(block, 0x1129, 1);
    }
}

// RX7: 560 single reads of 0x1200.. into the 1072 raw bytes the editor decodes.
Bytes ReadRx7(RegisterBlock& block) {
    // The 512 step words give two bytes each in raw[0..1023]. The 48 header words after them give
    // one byte each at raw[512+n], so n=512 fills raw[1024] and n=559 fills raw[1071].
    Bytes raw(1072, 0);
    for (int n = 0; n < 560; ++n) {
        const auto reg = static_cast<std::uint16_t>(0x1200 + n);
        EXPECT_TRUE(block.owns(reg));
        const std::uint16_t v = block.read(reg);
        if (n < 512) {
            raw[2 * n] = static_cast<std::uint8_t>(v >> 8);
            raw[2 * n + 1] = static_cast<std::uint8_t>(v);
        } else {
            raw[512 + n] = static_cast<std::uint8_t>(v);
        }
    }
    return raw;
}

Bytes StepBytes(const ProgramSet& set) {
    Bytes raw;
    for (std::size_t k = 0; k < set.setPoint.size(); ++k)
        for (int word : {set.setPoint[k], set.time[k]}) {
            // Big-endian, with the set point before the time; masking turns -50 into 0xFF, 0xCE.
            raw.push_back(static_cast<std::uint8_t>((word >> 8) & 0xFF));
            raw.push_back(static_cast<std::uint8_t>(word & 0xFF));
        }
    return raw;
}

TEST(Rx7ProgramMemory, WrittenProgramSetReadsBackThroughTheSameRegisters) {
    Rx7ProgramMemory memory;
    const ProgramSet set = MakeSet(16, 16, 17);
    WriteRx7(memory, set);
    EXPECT_EQ(memory.storeCount(), 1);

    // The 1024 step bytes come first, then 48 header bytes in the order last steps, cycles, links.
    Bytes expected = StepBytes(set);
    for (int part = 0; part < 3; ++part)
        for (int p = 0; p < 16; ++p) expected.push_back(static_cast<std::uint8_t>(set.header[2 + 16 * part + p]));
    EXPECT_EQ(ReadRx7(memory), expected);
    EXPECT_EQ(memory.read(0x4767), set.header[0]);
    EXPECT_EQ(memory.read(0x4760), set.header[1]);

    // The model the controller runs is the same set.
    EXPECT_EQ(memory.setPoint(0, 0), -50);
    // The same -50 reads back as its 16-bit two's complement.
    EXPECT_EQ(memory.read(0x1200), 0xFFCE);
    EXPECT_EQ(memory.stepTime(0, 1), 900);
    EXPECT_EQ(memory.setPoint(3, 4), set.setPoint[3 * 16 + 4]);
    EXPECT_EQ(memory.lastStep(7), set.header[2 + 7]);
    // Program 7 is odd, so its cycle count is 99.
    EXPECT_EQ(memory.cycles(7), 99);
    EXPECT_EQ(memory.link(15), set.header[34 + 15]);
    EXPECT_EQ(memory.startProgram(), 15);
    EXPECT_EQ(memory.startStep(), 9);
}

TEST(Rx7ProgramMemory, FirstStepWordSplitsIntoRawBytesAsTheEditorExpects) {
    Rx7ProgramMemory memory;
    Write(memory, 0x1200, 0x0123);
    const Bytes raw = ReadRx7(memory);
    EXPECT_EQ(raw[0], 0x01);
    EXPECT_EQ(raw[1], 0x23);
    EXPECT_EQ(memory.setPoint(0, 0), 291);
}

// Small family: 153 writes to 0x4767..0x47FF; the header lands in parameter bytes 231..255.
TEST(SmallProgramMemory, WrittenProgramSetReadsBackThroughTheDumps) {
    std::array<std::uint8_t, 256> parameters;
    // XOR with 0xA0 gives every entry a distinct value, so a stray write anywhere differs from the
    // untouched copy.
    for (std::size_t i = 0; i < parameters.size(); ++i) parameters[i] = static_cast<std::uint8_t>(0xA0 ^ i);
    const auto untouched = parameters;
    // The memory reaches the parameters only through these two callbacks; at() throws
    // std::out_of_range for an index outside 0..255, which fails the test.
    SmallProgramMemory memory({[&](int i) { return parameters.at(static_cast<std::size_t>(i)); },
                               [&](int i, std::uint8_t v) { parameters.at(static_cast<std::size_t>(i)) = v; }});

    const ProgramSet set = MakeSet(8, 8, 8);
    // w=0 is the start program at 0x4767. w 1..8 are last steps at 0x4768..0x476F, 9..16 cycles at
    // 0x4770..0x4777 and 17..24 links at 0x4778..0x477F. From 0x4780, odd w is a set point and
    // even w a time of step (w-25)/2, ending with time[63] at 0x47FF.
    for (int w = 0; w < 153; ++w) {
        int value = 0;
        if (w == 0) value = set.header[0];
        else if (w <= 8) value = set.header[w + 1];
        else if (w <= 16) value = set.header[w + 9];
        else if (w <= 24) value = set.header[w + 17];
        else if (w % 2 == 1) value = set.setPoint[(w - 25) / 2];
        else value = set.time[(w - 26) / 2];
        Write(memory, static_cast<std::uint16_t>(0x4767 + w), value);
    }

    // What the parameter dump delivers as entries 231..255; nothing else changed.
    for (int i = 0; i < 256; ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (i == 231) EXPECT_EQ(parameters[at], set.header[0]);
        else if (i >= 232 && i < 240) EXPECT_EQ(parameters[at], set.header[2 + i - 232]) << i;
        else if (i >= 240 && i < 248) EXPECT_EQ(parameters[at], set.header[18 + i - 240]) << i;
        else if (i >= 248) EXPECT_EQ(parameters[at], set.header[34 + i - 248]) << i;
        else EXPECT_EQ(parameters[at], untouched[at]) << i;
    }

    // The step dump: 256 reads, each index/value; started anywhere, they cover every byte once.
    memory.read(0x474D);
    memory.read(0x474D);
    Bytes raw(256, 0);
    std::array<int, 256> seen{};
    for (int n = 0; n < 256; ++n) {
        const std::uint16_t v = memory.read(0x474D);
        // Each read carries the byte index in its high byte and the byte itself in its low byte.
        // The 256 bytes are 64 steps of two big-endian words.
        raw[v >> 8] = static_cast<std::uint8_t>(v);
        ++seen[v >> 8];
    }
    EXPECT_EQ(raw, StepBytes(set));
    for (int count : seen) EXPECT_EQ(count, 1);

    EXPECT_EQ(memory.startProgram(), 7);
    EXPECT_EQ(memory.lastStep(1), set.header[3]);
    EXPECT_EQ(memory.cycles(1), 99);
    EXPECT_EQ(memory.link(7), set.header[41]);
    // Program 7, step 7 is flat index 7*8+7 = 63.
    EXPECT_EQ(memory.setPoint(7, 7), set.setPoint[63]);
    EXPECT_EQ(memory.stepTime(7, 7), set.time[63]);
    EXPECT_EQ(memory.read(0x47FF), set.time[63]);
}

struct Refusal {
    std::uint16_t reg;
    int value;
    std::optional<int> exception;  // none: accepted
};

void CheckRefusals(RegisterBlock& block, const std::vector<Refusal>& cases) {
    for (const Refusal& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "register 0x" << c.reg << " value 0x" << c.value);
        // Reading 0x474D advances the dump, so the before and after reads are skipped for it.
        const bool readable = c.reg != 0x474D;
        const std::uint16_t before = readable ? block.read(c.reg) : 0;
        EXPECT_EQ(block.write(c.reg, static_cast<std::uint16_t>(c.value)), c.exception);
        // A refused write must leave the old value. An accepted one must read back as written,
        // compared as a uint16 against the int, so values such as 0x8000 are given unsigned.
        if (c.exception && readable) {
            EXPECT_EQ(block.read(c.reg), before);
        } else if (!c.exception) {
            EXPECT_EQ(block.read(c.reg), c.value);
        }
    }
}

TEST(Rx7ProgramMemory, RefusesValuesOutsideTheirRangesAndKeepsTheOldOne) {
    Rx7ProgramMemory memory;
    // Each pair accepts the top value at the last register of a block and refuses one more at the
    // first, covering both ends of every block.
    CheckRefusals(memory, {
        {0x4767, 15, std::nullopt}, {0x4767, 16, 3},        // start program
        {0x4760, 15, std::nullopt}, {0x4760, 16, 3},        // start step
        {0x140F, 15, std::nullopt}, {0x1400, 16, 3},        // last step
        {0x141F, 99, std::nullopt}, {0x1410, 100, 3},       // cycles
        {0x142F, 17, std::nullopt}, {0x1420, 18, 3},        // link
        {0x13FF, 900, std::nullopt}, {0x1201, 901, 3},      // time
        {0x1201, 0xFFFF, 3},
        {0x13FE, 0x8000, std::nullopt},                     // any set point
    });
    // The parameter download writes back what it read from 0x1129: acknowledged, not a store.
    EXPECT_FALSE(memory.write(0x1129, 0));
    EXPECT_EQ(memory.storeCount(), 0);

    // 0x11FF and 0x1430 lie just outside the step and header blocks; 0x4761..0x4766 sit between
    // the two start registers.
    for (std::uint16_t reg : {0x11FF, 0x1430, 0x112A, 0x4761, 0x4766, 0x4768}) EXPECT_FALSE(memory.owns(reg)) << std::hex << reg;
    for (std::uint16_t reg : {0x1200, 0x142F, 0x1129, 0x4760, 0x4767}) EXPECT_TRUE(memory.owns(reg)) << std::hex << reg;
    // Program and step numbers outside the set are not looked up.
    EXPECT_EQ(memory.setPoint(16, 0), 0);
    EXPECT_EQ(memory.stepTime(0, 16), 0);
    EXPECT_EQ(memory.setPoint(-1, 0), 0);
    EXPECT_EQ(memory.lastStep(16), 0);
    EXPECT_EQ(memory.link(-1), 0);
}

TEST(SmallProgramMemory, RefusesValuesOutsideTheirRangesAndKeepsTheOldOne) {
    std::array<std::uint8_t, 256> parameters{};
    SmallProgramMemory memory({[&](int i) { return parameters.at(static_cast<std::size_t>(i)); },
                               [&](int i, std::uint8_t v) { parameters.at(static_cast<std::size_t>(i)) = v; }});
    // The small family has smaller ranges: start program and last step 0..7, links 0..8.
    CheckRefusals(memory, {
        {0x4767, 7, std::nullopt}, {0x4767, 8, 3},          // start program
        {0x476F, 7, std::nullopt}, {0x4768, 8, 3},          // last step
        {0x4777, 99, std::nullopt}, {0x4770, 100, 3},       // cycles
        {0x477F, 8, std::nullopt}, {0x4778, 9, 3},          // link
        {0x4778, 0x0100, 3},                                // would wrap to 0 in a byte
        {0x47FF, 900, std::nullopt}, {0x4781, 901, 3},      // time
        {0x47FE, 0xFFCE, std::nullopt},                     // any set point
        {0x474D, 0x0101, 2},                                // the dump is read-only
    });
    // Entry 231 holds the start program 7 accepted above. Entry 248, the link of program 0, stays
    // 0 because both link writes to 0x4778 were refused.
    EXPECT_EQ(parameters[231], 7);
    EXPECT_EQ(parameters[248], 0);

    for (std::uint16_t reg : {0x4766, 0x474C, 0x4800, 0x1200}) EXPECT_FALSE(memory.owns(reg)) << std::hex << reg;
    for (std::uint16_t reg : {0x4767, 0x47FF, 0x474D}) EXPECT_TRUE(memory.owns(reg)) << std::hex << reg;
    EXPECT_EQ(memory.lastStep(8), 0);
    EXPECT_EQ(memory.setPoint(0, 8), 0);
    // The step dump is 256 bytes, so stepByte answers 0 outside 0..255.
    EXPECT_EQ(memory.stepByte(256), 0);
    EXPECT_EQ(memory.stepByte(-1), 0);
}

}  // namespace
}  // namespace korvan::sim
