// Identification, read blocks and the parameter register map. Expected values are the
// controllers' documented registers, written out here rather than taken from the catalogue.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "parameters/catalogue.hpp"

namespace korvan::parameters {
namespace {

// One-letter aliases for the four model codes keep the case tables below narrow.
constexpr std::uint8_t A = kModelRx1, B = kModelRx2, C = kModelRx5, G = kModelRx7;
// The expected answer where a family has no such register.
constexpr std::optional<std::uint16_t> kNone = std::nullopt;

// Codes in 'A'..'Z' print as their letter and others as a decimal number, so failure messages read
// "model B" or "model 255".
std::string modelName(std::uint8_t m) { return m >= 'A' && m <= 'Z' ? std::string(1, static_cast<char>(m)) : std::to_string(m); }

// Function 0x77 or 0xE7 is expected to identify RX1 whatever words follow. With 0x67, W0 must be
// 2, at least two words must be present, and the low byte of W1 picks the letter; the cases fit
// 'A' plus that byte (1 gives 'B', 9 gives 'J'). Anything else gives 0xFF.
TEST(IdentifyModel, FunctionCodeAndWords) {
    const struct {
        int function;
        std::vector<std::uint16_t> words;
        std::uint8_t model;
    } cases[] = {
        {0x77, {}, 'A'},                 // RX1 answers with its own function code
        {0xE7, {2, 6, 0}, 'A'},          // ... whatever words follow
        {0x67, {2, 0x0001, 0}, 'B'},
        {0x67, {2, 0x0002, 0}, 'C'},
        {0x67, {2, 0x0006, 0}, 'G'},
        {0x67, {2, 0x0306, 0}, 'G'},     // only the low byte of W1 names the model
        {0x67, {2, 0x0009, 0}, 'J'},     // unknown model number: still a letter, no family
        {0x67, {3, 0x0001, 0}, 0xFF},    // W0 other than 2
        {0x67, {0, 0, 0}, 0xFF},
        {0x67, {2}, 0xFF},               // too short to tell
        {0x67, {}, 0xFF},
    };
    // The message prints the function code in decimal, since it is an int.
    for (const auto& c : cases)
        EXPECT_EQ(identifyModel(c.function, c.words), c.model) << "function " << c.function;
    // An unknown letter or code 0 still maps to no family.
    EXPECT_EQ(familyOf('J'), Family::Other);
    EXPECT_EQ(familyOf(0), Family::Other);
}

// Every family's read block of every step, restated from the controllers' read-block table;
// {0, 0} where the step reads nothing for the family.
struct Cell {
    // A block's first register and word count; a count of 0 means no block is expected.
    std::uint16_t first, count;
};
struct StepCase {
    int step;
    Cell rx1, rx2, rx5, rx5Restricted, rx7;
};
// Step 0 is checked on its own below and step 13 with the steps outside the cycle, so neither is a
// row here. Steps 11, 12 and 14 read nothing for any family, while 24 and 27..32 read only on RX7.
// The restricted RX5 column narrows several steps to a single word, such as 0x4728 at steps 2, 4
// and 6.
constexpr StepCase kStepTable[] = {
    {1, {0x470F, 2}, {0x4724, 2}, {0x4751, 1}, {0x4751, 1}, {0x4724, 2}},
    {2, {0x4728, 4}, {0x4717, 4}, {0x471A, 6}, {0x4728, 1}, {0x4717, 4}},
    {3, {0x4700, 2}, {0x4700, 4}, {0x4700, 4}, {0x4700, 2}, {0x4700, 4}},
    {4, {0x4718, 8}, {0x4728, 8}, {0x4728, 8}, {0x4728, 1}, {0x4728, 8}},
    {5, {0x4700, 2}, {0x4700, 4}, {0x4700, 4}, {0x4700, 2}, {0x4700, 4}},
    {6, {0x471C, 3}, {0x4723, 7}, {0x4723, 6}, {0x4728, 1}, {0x4723, 7}},
    {7, {0x4733, 1}, {0x4751, 1}, {0x4751, 1}, {0x4751, 1}, {0x11B0, 7}},
    {8, {0x4762, 6}, {0x4762, 6}, {0x4762, 6}, {0x4762, 6}, {0x4762, 6}},
    {9, {0x4700, 2}, {0x4700, 2}, {0x4700, 2}, {0x4700, 2}, {0x1182, 8}},
    {10, {0x4700, 1}, {0x4700, 1}, {0x4700, 1}, {0x4700, 1}, {0x118B, 1}},
    {11, {}, {}, {}, {}, {}},
    {12, {}, {}, {}, {}, {}},
    {14, {}, {}, {}, {}, {}},
    {15, {0x4731, 1}, {0x4720, 8}, {0x4720, 8}, {0x4720, 8}, {0x4720, 8}},
    {16, {0x4710, 8}, {0x4710, 8}, {0x4710, 8}, {0x4710, 8}, {0x4710, 8}},
    {17, {0x4718, 8}, {0x4718, 8}, {0x4718, 8}, {0x4718, 8}, {0x4718, 8}},
    {18, {0x4708, 8}, {0x4708, 8}, {0x4708, 8}, {0x4708, 8}, {0x4708, 8}},
    {19, {0x4701, 7}, {0x4701, 7}, {0x4701, 7}, {0x4701, 7}, {0x4701, 7}},
    {20, {0x1108, 6}, {0x1108, 6}, {0x1108, 6}, {0x1108, 6}, {0x1108, 6}},
    {21, {0x1116, 6}, {0x1116, 6}, {0x1116, 6}, {0x1116, 6}, {0x1116, 6}},
    {22, {0x1120, 8}, {0x1120, 8}, {0x1120, 8}, {0x1120, 8}, {0x1120, 8}},
    {23, {0x1100, 8}, {0x1100, 8}, {0x1100, 8}, {0x1100, 8}, {0x1100, 8}},
    {24, {}, {}, {}, {}, {0x4756, 1}},
    {25, {0x4720, 8}, {0x4730, 7}, {0x4730, 7}, {0x4730, 7}, {0x4730, 7}},
    {26, {}, {0x4737, 2}, {0x4737, 2}, {0x4737, 2}, {0x4737, 2}},
    {27, {}, {}, {}, {}, {0x1128, 8}},
    {28, {}, {}, {}, {}, {0x4760, 8}},
    {29, {}, {}, {}, {}, {0x1180, 1}},
    {30, {}, {}, {}, {}, {0x111C, 3}},
    {31, {}, {}, {}, {}, {0x110E, 7}},
    {32, {}, {}, {}, {}, {0x475F, 1}},
};

// An absent block is expected as an empty optional. A present one must be function 3 with exactly
// the row's first register and count.
void expectBlock(std::uint8_t model, int step, bool restricted, Cell cell) {
    const auto block = readBlock(model, step, restricted);
    const auto where = "model " + modelName(model) + " step " + std::to_string(step) + (restricted ? " restricted" : "");
    if (cell.count == 0) {
        EXPECT_FALSE(block.has_value()) << where;
        return;
    }
    // Inside this helper the ASSERT returns only from the helper, so the caller's loop goes on
    // with the next step or family.
    ASSERT_TRUE(block.has_value()) << where;
    EXPECT_EQ(*block, (ReadBlock{3, cell.first, cell.count})) << where << " got " << std::hex << block->first << " x " << block->count;
}

// RX5 is checked twice per row, plain and restricted. The other three families are asked with
// restricted set and compared against their plain column, so the flag must not change their
// blocks.
TEST(ReadBlock, EveryStepOfEveryFamily) {
    for (const auto& s : kStepTable) {
        expectBlock(A, s.step, false, s.rx1);
        expectBlock(B, s.step, false, s.rx2);
        expectBlock(C, s.step, false, s.rx5);
        expectBlock(C, s.step, true, s.rx5Restricted);
        expectBlock(G, s.step, false, s.rx7);
        // The restricted column belongs to RX5 only.
        expectBlock(A, s.step, true, s.rx1);
        expectBlock(B, s.step, true, s.rx2);
        expectBlock(G, s.step, true, s.rx7);
    }
}

// The block is expected to be the same for every code, including 0xFF and 0, so a station can be
// identified before its model is known.
TEST(ReadBlock, IdentificationStepUsesTheControllersOwnFunction) {
    for (const std::uint8_t m : {A, B, C, G, std::uint8_t{0xFF}, std::uint8_t{0}})
        EXPECT_EQ(readBlock(m, 0, false), (ReadBlock{0x67, 0x0012, 3})) << modelName(m);
}

TEST(ReadBlock, UnknownFamilyAndStepsOutsideTheCycle) {
    // A station of no known family reads nothing at steps 1..7 and 24..32 ...
    for (const std::uint8_t m : {std::uint8_t{0xFF}, std::uint8_t{'J'}, std::uint8_t{0}}) {
        for (int step = 1; step <= 7; ++step) EXPECT_FALSE(readBlock(m, step, false)) << modelName(m) << " step " << step;
        for (int step = 24; step <= 32; ++step) EXPECT_FALSE(readBlock(m, step, false)) << modelName(m) << " step " << step;
        // ... and the shared blocks at the steps in between.
        EXPECT_EQ(readBlock(m, 8, false), (ReadBlock{3, 0x4762, 6}));
        EXPECT_EQ(readBlock(m, 15, false), (ReadBlock{3, 0x4720, 8}));
        EXPECT_EQ(readBlock(m, 19, false), (ReadBlock{3, 0x4701, 7}));
    }
    // Negative steps, 13, and steps past 32 are refused for every known family; 65535 also checks
    // that large ints are not folded into the cycle.
    for (const int step : {-1, 13, 33, 255, 65535})
        for (const std::uint8_t m : {A, B, C, G}) EXPECT_FALSE(readBlock(m, step, false)) << "step " << step;
}

// The cases fit an access code in bits 3..6 and password flags in bits 0..2. For 0x0027 (binary
// 0100111), bits 3..6 give 4 and bits 0..2 give 7. 0xFF80 gives 0 and 0, so bits from 7 up are
// ignored. Of the codes tried, 0 and 3 restrict an RX5 while 4 and 8 do not.
TEST(Rx5Protection, AccessCodeAndRestriction) {
    const struct {
        std::uint16_t word;
        int accessCode, passwordFlags;
    } words[] = {{0x0040, 8, 0}, {0x0027, 4, 7}, {0x0012, 2, 2}, {0x0009, 1, 1}, {0xFF80, 0, 0}, {0x007F, 15, 7}};
    for (const auto& w : words) {
        EXPECT_EQ(rx5AccessCodeOf(w.word), w.accessCode) << std::hex << w.word;
        EXPECT_EQ(rx5PasswordFlagsOf(w.word), w.passwordFlags) << std::hex << w.word;
    }
    EXPECT_TRUE(isRestricted(C, 0));
    EXPECT_TRUE(isRestricted(C, 3));
    EXPECT_FALSE(isRestricted(C, 4));
    EXPECT_FALSE(isRestricted(C, 8));
    EXPECT_FALSE(isRestricted(B, 0));  // only RX5 has protection levels
    EXPECT_FALSE(isRestricted(G, 1));
}

// RX1 has its own four registers, and RX2 and RX5 share theirs. RX7 shares all but the dump
// register, which it lacks. An unknown station has none of the four.
TEST(SpecialRegisters, UnlockDumpAndFactoryCommandsByFamily) {
    const struct {
        std::uint8_t model;
        std::optional<std::uint16_t> unlock, dump, reset, clear;
    } cases[] = {
        {A, 0x471B, 0x472F, 0x4724, 0x4725},
        {B, 0x472A, 0x474C, 0x474E, 0x474F},
        {C, 0x472A, 0x474C, 0x474E, 0x474F},
        {G, 0x472A, kNone, 0x474E, 0x474F},
        {0xFF, kNone, kNone, kNone, kNone},
        {'J', kNone, kNone, kNone, kNone},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(unlockRegister(c.model), c.unlock) << modelName(c.model);
        EXPECT_EQ(dumpRegister(c.model), c.dump) << modelName(c.model);
        EXPECT_EQ(factoryResetRegister(c.model), c.reset) << modelName(c.model);
        EXPECT_EQ(clearAdjustRegister(c.model), c.clear) << modelName(c.model);
    }
}

// Several parameters have a family-specific control name, such as UpLimit1 and UpLimitX1 or
// HeatCool and HeatCoolX. The lookup goes by the control text, so each name is tried on the
// families where it should resolve and on some where it should not (Hyst2 has no register on RX1
// but 0x4714 on RX5).
TEST(ParameterRegister, WriteRegisterByControlAndFamily) {
    const struct {
        std::string_view control;
        std::uint8_t model;
        std::optional<std::uint16_t> reg;
    } cases[] = {
        {"SV", A, 0x4701},          {"SV", B, 0x4701},         {"SV", G, 0x4701},
        {"RangeHi", A, 0x4706},     {"RangeHi", C, 0x4704},    {"RangeLo", A, 0x4707},
        {"UpLimit1", A, 0x4702},    {"UpLimitX1", G, 0x4706},  {"DnLimit2", A, 0x4705},
        {"DnLimitX2", G, 0x4709},   {"UpLimit3", A, kNone},    {"DnLimitX3", G, 0x470B},
        {"Pb", B, 0x470C},          {"Ti", B, 0x470D},         {"Td", A, 0x470A},
        {"IOffset", A, 0x470E},     {"PDOffset", A, 0x4713},   {"PDOffset", C, 0x4710},
        {"Coeff", A, kNone},        {"DeadBand2", B, 0x4712},  {"Hyst1", A, 0x470B},
        {"Hyst2", A, kNone},        {"Hyst2", C, 0x4714},      {"CurrLo", A, 0x470D},
        // Manual outputs: RX1 writes output 1 elsewhere than it reads it, RX7 has its own pair.
        {"OUTQ1", A, 0x472A},       {"OUTQ1", B, 0x4702},      {"OUTQ1", C, 0x4702},
        {"OUTQ1", G, 0x4715},       {"OUTQ2", A, kNone},       {"OUTQ2", B, 0x4703},
        {"OUTQ2", G, 0x4716},
        {"HCPeriod1", B, 0x471B},   {"HCPeriodPID1", A, 0x4712}, {"HCPeriodPID2", G, 0x471C},
        {"HCPeriod2", A, kNone},    {"PVTuneX", G, 0x471D},    {"PVTune", A, 0x4714},
        {"RTDOfs", A, 0x4721},      {"TCOfs", A, 0x4727},      {"TCGain", C, 0x4735},
        {"ColdJ", A, 0x4723},       {"mVGain", A, kNone},      {"mVOfs", B, 0x4737},
        // Extended parameters exist on RX7 only.
        {"PVGainX", G, 0x1100},     {"PVGainX", B, kNone},     {"PVFilterRange", G, 0x1101},
        {"DLSetX3", G, 0x110D},     {"Out2LimitL", G, 0x1111}, {"WaitTime", G, 0x1113},
        {"CurrX3Lo", G, 0x111B},    {"RemoteGain", G, 0x1122}, {"FuzzyDeadband", G, 0x1128},
        {"RemoteBottom", G, 0x112F}, {"PidSV", G, 0x475F},     {"PidSV", C, kNone},
        // Peak values are never written.
        {"PeakHX1", G, kNone},      {"PeakLX3", G, kNone},     {"PeakHX2", A, kNone},
        // Enumerated parameters.
        {"InputA", A, 0x4710},      {"InputB", B, 0x4718},     {"InputG", G, 0x4718},
        {"Unit", A, 0x4717},        {"Unit", G, 0x4724},       {"Pointer", B, 0x4725},
        {"Pointer", C, kNone},      {"Pointer", A, kNone},     {"CtrlPVSetX", G, 0x4719},
        {"CtrlSet", A, 0x4711},     {"RunStop", A, 0x4719},    {"RunStopX", G, 0x4723},
        {"HeatCool", A, 0x4718},    {"Out1Sel", C, 0x471A},    {"HeatCoolX", G, 0x471A},
        {"SALMode", B, 0x471F},     {"Out2Sel", C, 0x471F},    {"Out2Sel", G, kNone},
        {"SALMode", A, kNone},      {"ComWrite", A, 0x471A},   {"ComWriteX", G, 0x4726},
        {"LockStatus", A, 0x4731},  {"LockStatus", C, 0x471E}, {"AT", A, 0x4729},
        {"ATX", G, 0x4727},         {"ALM1Mode", A, 0x4715},   {"ALMX2Mode", G, 0x4721},
        {"ALM3Mode", A, kNone},     {"OutputType1", A, 0x4720}, {"OutputType1", C, 0x4730},
        {"OutputType2", A, kNone},  {"ProgDisp", B, 0x4762},   {"ProgDisp", A, kNone},
        {"CtrlSVSetX", G, 0x1120},  {"SlopeUnit", G, 0x1124},  {"RemoteTypeX", G, 0x1105},
        {"TuneModeX", G, 0x1106},   {"Evt2MX", G, 0x111D},     {"CT2MX", G, 0x112D},
        {"PIDitemX", G, 0x4756},    {"StartStepX", G, 0x4760}, {"StartPatternX", G, 0x4767},
        {"CT1MX", B, kNone},
        // No family, or no such control: every edit finds no register.
        {"SV", 0xFF, kNone},        {"SV", 'J', kNone},        {"SV", 0, kNone},
        {"NoSuchControl", B, kNone}, {"", B, kNone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parameterRegister(c.model, c.control), c.reg) << c.control << " on " << modelName(c.model);
}

// For RX1's OUTQ1, writing goes to 0x472A while reading uses 0x471E. Some parameters are read
// without being writable: PeakHX1 on RX7 and Pointer on RX5. The loop checks one direction only:
// wherever a write register exists, apart from RX1's OUTQ1, the read register must equal it.
TEST(ParameterRegister, ReadRegisterDiffersOnlyWhereTheControllerSaysSo) {
    EXPECT_EQ(parameterReadRegister(A, Param::OUTQ1), 0x471E);
    EXPECT_EQ(parameterReadRegister(G, Param::PeakHX1), 0x11B0);  // shown, though never written
    EXPECT_EQ(parameterReadRegister(C, Param::Pointer), 0x4725);
    for (const auto& e : parameterMap())
        for (const std::uint8_t m : {A, B, C, G}) {
            const auto write = parameterRegister(m, e.id);
            if (write && !(m == A && e.id == Param::OUTQ1)) {
                EXPECT_EQ(parameterReadRegister(m, e.id), write) << e.controls[0] << " on " << modelName(m);
            }
        }
}

// Where each parameter is read: step and word per family, as the register map gives them. The
// block of that step must start at the parameter's register minus the word: this ties the map
// and the read blocks together.
TEST(ParameterRegister, ReadAtStepWordHitsTheParametersRegister) {
    // Each case names the step and word where the parameter shows up. RangeHi on RX5 is read at
    // step 19, word 3: that block starts at 0x4701, and 0x4701 + 3 gives 0x4704, its register.
    // PeakHX1 on RX7 at step 7, word 0 gives 0x11B0.
    const struct {
        Param id;
        std::uint8_t model;
        int step, word;
    } cases[] = {
        {Param::SV, B, 19, 0},          {Param::SV, A, 19, 0},         {Param::RangeHi, C, 19, 3},
        {Param::RangeHi, A, 19, 5},     {Param::RangeLo, A, 19, 6},    {Param::UpLimit1, B, 19, 5},
        {Param::UpLimit1, A, 19, 1},    {Param::DnLimit1, A, 19, 2},   {Param::UpLimit2, G, 18, 0},
        {Param::UpLimit2, A, 19, 3},    {Param::DnLimit2, A, 19, 4},   {Param::DnLimit3, G, 18, 3},
        {Param::Pb, B, 18, 4},          {Param::Pb, A, 18, 0},         {Param::Td, A, 18, 2},
        {Param::IOffset, C, 18, 7},     {Param::IOffset, A, 18, 6},    {Param::PDOffset, B, 16, 0},
        {Param::PDOffset, A, 16, 3},    {Param::Coeff, G, 16, 1},      {Param::DeadBand, B, 16, 2},
        {Param::Hyst1, B, 16, 3},       {Param::Hyst1, A, 18, 3},      {Param::Hyst2, G, 16, 4},
        {Param::CurrHi, B, 16, 5},      {Param::CurrHi, A, 18, 4},     {Param::CurrLo, A, 18, 5},
        {Param::OUTQ1, G, 16, 5},       {Param::OUTQ1, B, 3, 2},       {Param::OUTQ1, A, 4, 6},
        {Param::OUTQ2, G, 16, 6},       {Param::OUTQ2, C, 3, 3},       {Param::HCPeriod1, G, 17, 3},
        {Param::HCPeriod1, A, 16, 2},   {Param::HCPeriod2, B, 17, 4},  {Param::PVTune, G, 17, 5},
        {Param::PVTune, A, 16, 4},      {Param::RTDOfs, B, 25, 2},     {Param::RTDOfs, A, 25, 1},
        {Param::RTDGain, A, 25, 2},     {Param::TCOfs, A, 25, 7},      {Param::TCGain, A, 25, 6},
        {Param::ColdJ, C, 25, 6},       {Param::ColdJ, A, 25, 3},      {Param::mVOfs, B, 26, 0},
        {Param::mVGain, G, 26, 1},      {Param::PVGainX, G, 23, 0},    {Param::PVFilter, G, 23, 2},
        {Param::SVSlope, G, 23, 4},     {Param::DLSetX1, G, 20, 3},    {Param::DLSetX3, G, 20, 5},
        {Param::Out1LimitH, G, 31, 0},  {Param::Out2LimitL, G, 31, 3}, {Param::WaitTemper, G, 31, 4},
        {Param::ProgStartSlope, G, 31, 6}, {Param::CurrX1Hi, G, 21, 0}, {Param::CurrX3Lo, G, 21, 5},
        {Param::RemoteOfs, G, 22, 1},   {Param::FuzzyGain, G, 22, 7},  {Param::FuzzyDeadband, G, 27, 0},
        {Param::RemoteTop, G, 27, 6},   {Param::RemoteBottom, G, 27, 7}, {Param::PidSV, G, 32, 0},
        {Param::PeakHX1, G, 7, 0},      {Param::PeakLX3, G, 7, 5},
        {Param::InputType, B, 17, 0},   {Param::InputType, A, 16, 0},  {Param::Unit, G, 15, 4},
        {Param::Unit, A, 16, 7},        {Param::Unit, B, 1, 0},        {Param::Pointer, B, 15, 5},
        {Param::Pointer, G, 1, 1},      {Param::CtrlSet, C, 17, 1},    {Param::CtrlSet, A, 16, 1},
        {Param::HeatCool, B, 17, 2},    {Param::HeatCool, A, 17, 0},   {Param::Out2Sel, C, 17, 7},
        {Param::ComWrite, B, 15, 6},    {Param::ComWrite, A, 17, 2},   {Param::LockStatus, G, 17, 6},
        {Param::LockStatus, A, 15, 0},  {Param::ALM1Mode, G, 15, 0},   {Param::ALM1Mode, A, 16, 5},
        {Param::ALM2Mode, A, 16, 6},    {Param::ALM3Mode, B, 15, 2},   {Param::OutputType1, A, 25, 0},
        {Param::OutputType1, C, 25, 0}, {Param::OutputType2, B, 25, 1}, {Param::ProgDisp, G, 8, 0},
        {Param::CtrlSVSetX, G, 22, 0},  {Param::RemoteTypeX, G, 23, 5}, {Param::TuneModeX, G, 23, 6},
        {Param::Evt1MX, G, 30, 0},      {Param::Evt3MX, G, 30, 2},     {Param::CT1MX, G, 27, 4},
        {Param::CT2MX, G, 27, 5},       {Param::PIDitemX, G, 24, 0},   {Param::StartStepX, G, 28, 0},
        {Param::StartPatternX, G, 28, 7},
    };
    for (const auto& c : cases) {
        const auto& entry = parameterEntry(c.id);
        const auto where = std::string(entry.controls[0]) + " on " + modelName(c.model);
        const auto block = readBlock(c.model, c.step, false);
        const auto reg = parameterReadRegister(c.model, c.id);
        // This ASSERT sits in the test body, so the first case with no block or no read register
        // ends the whole test.
        ASSERT_TRUE(block && reg) << where;
        // The word must fall inside the block, not merely add up to the right register.
        EXPECT_LT(c.word, block->count) << where;
        EXPECT_EQ(block->first + c.word, *reg) << where;
    }
}

// What a typed text writes: read with the decimals the panel shows the parameter with, in whole
// units where an RX1 register holds them.
TEST(NumberEntry, ByParameterAndFamily) {
    // Ti on RX2 holds whole units, so "12.7" gives 12 and "-3.5" gives -3 (0xFFFD), dropping the
    // fraction toward zero. Pb keeps one decimal whatever the station's code, so "12.7" gives 127.
    // SV follows the station: with code 2, "1.5" is 150. Negative words are two's complement, and
    // the panel's "- 5" form with a space is accepted.
    const struct {
        Param id;
        std::uint8_t model;
        int station;  // the station's decimals code
        const char* text;
        std::uint16_t word;
    } cases[] = {
        {Param::Ti, B, 1, "12.7", 12},           {Param::Ti, B, 1, "-3.5", 0xFFFD},     {Param::Pb, B, 2, "12.7", 127},
        {Param::Pb, A, 255, "12.7", 127},
        // Shown with the station's decimals: typed with them, on every family.
        {Param::SV, G, 2, "1.5", 150},           {Param::SV, B, 2, "1.5", 150},         {Param::SV, B, 2, "0.15", 15},
        {Param::SV, A, 1, "1.5", 15},            {Param::SV, B, 255, "123", 1230},      {Param::SV, C, 0, "15", 15},
        {Param::DnLimit2, G, 3, "1.5", 1500},    {Param::UpLimit3, C, 1, "1.5", 15},    {Param::RemoteTop, G, 2, "1.5", 150},
        {Param::PidSV, G, 0, "15", 15},          {Param::RangeLo, G, 255, "- 5", 0xFFCE},
        {Param::Hyst1, A, 1, "1.5", 15},         {Param::Hyst1, G, 2, "1.5", 150},      {Param::Hyst2, B, 2, "1.5", 150},
        {Param::WaitTemper, G, 2, "25.0", 2500}, {Param::WaitTemper, G, 1, "25.0", 250},
        {Param::FuzzyDeadband, G, 2, "2.5", 250}, {Param::SVSlope, G, 2, "1.5", 150},  {Param::ProgStartSlope, G, 1, "1.5", 15},
        // An RX1 holds whole units of these tenths.
        {Param::IOffset, A, 1, "12.7", 12},      {Param::IOffset, B, 1, "12.7", 127},   {Param::PDOffset, A, 1, "12.7", 12},
        {Param::PVTune, A, 1, "5.0", 5},         {Param::PVTune, G, 1, "0.5", 5},       {Param::RTDOfs, A, 1, "3.0", 3},
        {Param::ColdJ, A, 1, "3", 3},            {Param::ColdJ, C, 1, "1.5", 15},       {Param::OUTQ1, A, 1, "50", 50},
        {Param::OUTQ1, B, 1, "50.5", 505},       {Param::OUTQ1, G, 1, "50.5", 505},
        // Control periods: one decimal on RX7 only.
        {Param::HCPeriod1, G, 1, "2.5", 25},     {Param::HCPeriod1, C, 1, "2.5", 2},    {Param::HCPeriod1, A, 1, "20", 20},
        {Param::HCPeriod2, G, 0, "2.5", 25},     {Param::HCPeriod2, B, 3, "2.5", 2},
        {Param::Coeff, B, 0, "1.25", 125},       {Param::PVFilterRange, G, 0, "1.25", 125}, {Param::PVGainX, G, 0, "1.2", 1200},
        {Param::DeadBand, B, 2, "1.5", 15},      {Param::CurrHi, A, 1, "12.7", 12},     {Param::TCGain, B, 1, "7", 7},
        {Param::mVOfs, B, 1, "-3.5", 0xFFFD},    {Param::WaitTime, G, 2, "30", 30},     {Param::Out1LimitL, G, 2, "1.5", 15},
        {Param::DLSetX2, G, 1, "12.7", 12},      {Param::CurrX2Hi, G, 1, "12", 12},     {Param::RemoteOfs, G, 1, "-4", 0xFFFC},
        // The ends of the signed range, in the panel's own negative form too; -32761 is a word like any other.
        {Param::SV, B, 1, "3276.7", 0x7FFF},     {Param::SV, B, 1, "- 3276.8", 0x8000}, {Param::SV, B, 1, "-3276.1", 0x8007},
        {Param::SV, B, 255, "3277", 0x7FFF},     {Param::SV, B, 255, "- 3277", 0x8000}, {Param::OUTQ1, B, 1, "100.0", 1000},
        {Param::OUTQ1, A, 255, "100", 100},      {Param::OUTQ2, C, 1, "0", 0},
    };
    // Each case needs a number format first, and then the entry must come out as a word equal to
    // the expected one.
    for (const auto& c : cases) {
        const auto where = std::string(parameterEntry(c.id).controls[0]) + " on " + modelName(c.model) + " typed " + c.text;
        const auto format = numberFormat(c.model, c.id, c.station);
        ASSERT_TRUE(format) << where;
        const Entry entry = readEntry(*format, c.text);
        EXPECT_EQ(entry.outcome, EntryOutcome::Word) << where;
        EXPECT_EQ(entry.word, c.word) << where;
    }
    // Parameters chosen from a list get no number format at all, whatever the station code.
    for (const auto& [id, model] : {std::pair{Param::LockStatus, A}, {Param::InputType, G}, {Param::PIDitemX, G}})
        EXPECT_FALSE(numberFormat(model, id, 1)) << "a choice is no number";
}

// Entries no register of the parameter can take are refused (never wrapped), and so are texts
// that are no number; the refusal names the range as the panel shows its ends.
TEST(NumberEntry, OutOfRangeAndMalformed) {
    // "4000" at one decimal would be 40000, beyond 32767, so it is refused rather than wrapped. On
    // RX1, IOffset "3276.8" is accepted because only the whole 3276 is stored, while "32768" is
    // not. A station code of 7 makes even "1" malformed.
    const struct {
        Param id;
        std::uint8_t model;
        int station;
        const char* text;
        EntryOutcome outcome;
    } cases[] = {
        {Param::SV, B, 1, "4000", EntryOutcome::OutOfRange},     {Param::SV, B, 1, "3276.8", EntryOutcome::OutOfRange},
        {Param::SV, B, 1, "-3276.9", EntryOutcome::OutOfRange},  {Param::SV, B, 255, "3278", EntryOutcome::OutOfRange},
        {Param::Pb, B, 1, "7000.0", EntryOutcome::OutOfRange},   {Param::Ti, B, 1, "65535", EntryOutcome::OutOfRange},
        {Param::SV, G, 3, "40", EntryOutcome::OutOfRange},       {Param::PVGainX, G, 0, "32.768", EntryOutcome::OutOfRange},
        {Param::OUTQ1, B, 1, "100.1", EntryOutcome::OutOfRange}, {Param::OUTQ1, B, 1, "-0.1", EntryOutcome::OutOfRange},
        {Param::OUTQ2, G, 1, "150", EntryOutcome::OutOfRange},   {Param::OUTQ1, A, 255, "101", EntryOutcome::OutOfRange},
        {Param::IOffset, A, 1, "3276.8", EntryOutcome::Word},    {Param::IOffset, A, 1, "32768", EntryOutcome::OutOfRange},
        {Param::SV, B, 1, "99999999999999", EntryOutcome::OutOfRange},
        {Param::SV, B, 1, "", EntryOutcome::Malformed},          {Param::SV, B, 1, "-", EntryOutcome::Malformed},
        {Param::SV, B, 1, ".", EntryOutcome::Malformed},         {Param::SV, B, 1, "1a", EntryOutcome::Malformed},
        {Param::SV, B, 1, "- -1", EntryOutcome::Malformed},      {Param::SV, B, 1, "+1", EntryOutcome::Malformed},
        {Param::SV, B, 1, "1,5", EntryOutcome::Malformed},       {Param::SV, B, 7, "1", EntryOutcome::Malformed},
    };
    for (const auto& c : cases) {
        const auto where = std::string(parameterEntry(c.id).controls[0]) + " on " + modelName(c.model) + " typed " + c.text;
        EXPECT_EQ(readEntry(*numberFormat(c.model, c.id, c.station), c.text).outcome, c.outcome) << where;
    }
    // Range texts write negative ends as "- " plus the digits, like the panel, with " ~ " between
    // the ends. OUTQ1 on RX1 has no decimal, and Ti on RX7 has none whatever the station's code,
    // so it shows the full signed range.
    EXPECT_EQ(entryRangeText(*numberFormat(B, Param::SV, 1)), "- 3276.8 ~ 3276.7");
    EXPECT_EQ(entryRangeText(*numberFormat(B, Param::OUTQ1, 1)), "0.0 ~ 100.0");
    EXPECT_EQ(entryRangeText(*numberFormat(A, Param::OUTQ1, 1)), "0 ~ 100");
    EXPECT_EQ(entryRangeText(*numberFormat(G, Param::Ti, 2)), "- 32768 ~ 32767");
}

// Every number parameter of the four families, at every decimals code a station can have: the
// text the panel shows for a word, typed back, writes that word (a text rounded from tenths: a
// word the panel shows with the same text), and a word beyond the parameter's limits is refused.
TEST(NumberEntry, EveryShownTextTypedBackWritesItsWord) {
    // Every 97th word from 0 (676 words) spreads the check over the whole 16-bit range. The list
    // below adds the edges: around zero, around multiples of ten, and both ends of the signed
    // range.
    std::vector<std::uint16_t> words;
    for (std::uint32_t w = 0; w <= 0xFFFF; w += 97) words.push_back(static_cast<std::uint16_t>(w));
    for (std::uint16_t w : {0, 1, 5, 9, 10, 14, 15, 995, 999, 1000, 1001, 1005, 0x7FFA, 0x7FFB, 0x7FFF, 0x8000, 0x8005,
                            0x8007, 0xFFFB, 0xFFFF})
        words.push_back(w);
    std::size_t checked = 0;
    for (const std::uint8_t model : {A, B, C, G})
        for (const auto& e : parameterMap())
            for (const int station : {0, 1, 2, 3, kDecimalsRoundedTenths}) {
                const auto format = numberFormat(model, e.id, station);
                // Parameters with a choice instead of a number are skipped, and so are parameters
                // the family never reads.
                if (!format || !parameterReadRegister(model, e.id)) continue;
                // With rounded tenths and one unit per word, the text shows fewer digits than the
                // word holds, so typing it back may give a neighbouring word instead of the same
                // one.
                const bool rounded = format->decimals == kDecimalsRoundedTenths && format->unitsPerWord == 1;
                for (const std::uint16_t word : words) {
                    const std::string text = numberText(*format, word);
                    const Entry entry = readEntry(*format, text);
                    const auto where = std::string(e.controls[0]) + " on " + modelName(model) + " decimals " +
                                       std::to_string(station) + " word " + std::to_string(word) + " shown " + text;
                    // Limits are signed, so 0x8000 is compared as -32768 and 0xFFFF as -1.
                    const std::int16_t value = static_cast<std::int16_t>(word);
                    // A word outside the limits must be refused even though its text came from
                    // numberText itself.
                    if (value < format->lowestWord || value > format->highestWord) {
                        EXPECT_EQ(entry.outcome, EntryOutcome::OutOfRange) << where;
                        continue;
                    }
                    // ASSERT stops the test at the first unreadable text rather than flooding the
                    // log over tens of thousands of words.
                    ASSERT_EQ(entry.outcome, EntryOutcome::Word) << where;
                    // A rounded text is within half a unit of every word it stands for ("- 0" is -0.4..-0.1).
                    if (rounded) EXPECT_LE(std::abs(static_cast<std::int16_t>(entry.word) - value), 5) << where;
                    else EXPECT_EQ(entry.word, word) << where;
                    ++checked;
                }
            }
    // This guards against every combination being skipped, which would let the test pass without
    // checking anything.
    EXPECT_GT(checked, 0u);
}

TEST(NeedsUnlock, ExactlyTheFactoryAdjustments) {
    // The factory adjustments, under every family's control name.
    const std::set<std::string_view> unlocked = {"PVTune", "PVTuneX", "RTDOfs", "RTDGain", "TCOfs",     "TCGain",      "ColdJ",
                                                 "mVOfs",  "mVGain",  "RemoteOfs", "RemoteGain", "OutputType1", "OutputType2"};
    std::size_t seen = 0;
    for (const auto& e : parameterMap())
        for (const auto control : e.controls) {
            // Unused control slots are empty and name nothing.
            if (control.empty()) continue;
            EXPECT_EQ(needsUnlock(control), unlocked.contains(control)) << control;
            // A name is counted only when it appears in the map. Since the ParameterMap test rules
            // out duplicates, reaching the set's size means every listed name is present.
            seen += unlocked.contains(control) ? 1 : 0;
        }
    EXPECT_EQ(seen, unlocked.size()) << "every unlocked control is in the map";
    // The same rule also holds when asked by parameter id instead of control text.
    EXPECT_TRUE(needsUnlock(Param::OutputType2));
    EXPECT_FALSE(needsUnlock(Param::SV));
    EXPECT_FALSE(needsUnlock("NoSuchControl"));
}

// SV, Hyst2, SVSlope and WaitTemper take the station's code unchanged. Pb, Ti, Coeff and PVGainX
// have fixed decimals (1, 0, 2 and 3), and control periods have one decimal on RX7 only. OUTQ1 on
// RX1 gets code 255 even with station 1, matching the whole-unit entries it takes.
TEST(ShownDecimals, FixedOrStationDecimals) {
    const struct {
        Param id;
        std::uint8_t model;
        int station, shown;
    } cases[] = {
        {Param::SV, B, 255, 255},      {Param::SV, G, 3, 3},        {Param::Hyst2, C, 1, 1},
        {Param::SVSlope, G, 2, 2},     {Param::WaitTemper, G, 0, 0}, {Param::Pb, B, 255, 1},
        {Param::Ti, B, 1, 0},          {Param::Coeff, B, 0, 2},     {Param::PVGainX, G, 0, 3},
        {Param::OUTQ1, A, 1, 255},     {Param::OUTQ1, B, 0, 1},     {Param::HCPeriod1, G, 0, 1},
        {Param::HCPeriod1, B, 1, 0},   {Param::PeakLX2, G, 3, 1},   {Param::RTDGain, A, 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shownDecimals(c.model, c.id, c.station), c.shown) << parameterEntry(c.id).controls[0] << " on " << modelName(c.model);
}

// The first control of every entry must be set, because failure messages elsewhere name a
// parameter by it. Every name must occur once across the whole map and resolve back to its own
// entry.
TEST(ParameterMap, EveryControlNamesOneParameter) {
    std::set<std::string_view> names;
    for (const auto& e : parameterMap()) {
        ASSERT_FALSE(e.controls[0].empty());
        for (const auto control : e.controls) {
            if (control.empty()) continue;
            EXPECT_TRUE(names.insert(control).second) << control << " appears twice";
            EXPECT_EQ(findParameter(control), e.id) << control;
        }
    }
    // Aliases resolve to the shared parameter: the RX7 and RX5 names reach the same id as the
    // other families' names.
    EXPECT_EQ(findParameter("UpLimitX2"), Param::UpLimit2);
    EXPECT_EQ(findParameter("Out1Sel"), Param::HeatCool);
    EXPECT_EQ(findParameter("SALMode"), Param::Out2Sel);
    EXPECT_EQ(findParameter("InputG"), Param::InputType);
    // An empty name finds nothing, and lookup does not fold case, so "sv" is not SV.
    EXPECT_FALSE(findParameter(""));
    EXPECT_FALSE(findParameter("sv"));  // names are case-sensitive
}

}  // namespace
}  // namespace korvan::parameters
