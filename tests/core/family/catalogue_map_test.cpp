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

#include "family/catalogue.hpp"

namespace korvan::parameters {
namespace {

// Short aliases for the four family model codes, used as row keys in every table below.
constexpr std::uint8_t A = family::kModelRx1, B = family::kModelRx2, C = family::kModelRx5, G = family::kModelRx7;
// Stands in a register column where the family has no such register, so a row can hold "absent"
// beside real register numbers.
constexpr std::optional<std::uint16_t> kNone = std::nullopt;

// Uppercase letter codes print as the letter and anything else as its decimal value, so failure
// messages read "model C" for a known family and "model 255" for 0xFF.
std::string modelName(std::uint8_t m) { return m >= 'A' && m <= 'Z' ? std::string(1, static_cast<char>(m)) : std::to_string(m); }

// identifyModel turns a reply's function code and data words into a model letter, with 0xFF when
// no model can be told. Function 0x77 or 0xE7 gives 'A' whatever the words. For 0x67 the cases
// need W0 to be 2 and a W1 to be present; the letter is then 'A' plus the low byte of W1. So
// 0x0001 gives 'B', 0x0306 (low byte 6) gives 'G', and 9 gives 'J'.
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
    for (const auto& c : cases)
        EXPECT_EQ(family::identifyModel(c.function, c.words), c.model) << "function " << c.function;
    // A letter from identifyModel does not imply a known family: 'J' and the zero code both fall
    // into Other, which the "no family" rows of the later tests rely on.
    EXPECT_EQ(family::familyOf('J'), family::Family::Other);
    EXPECT_EQ(family::familyOf(0), family::Family::Other);
}

// Every family's read block of every step, restated from the controllers' read-block table;
// {0, 0} where the step reads nothing for the family.
struct Cell {
    // First register and number of registers read at a step. A count of 0 marks a step that reads
    // nothing, which expectBlock turns into an expectation of no block.
    std::uint16_t first, count;
};
// One step's expected blocks, one column per family. rx5Restricted is what RX5 reads when
// readBlock is asked with restricted set; it differs from the plain RX5 column at steps 2, 4 and
// 6, where only the single register 0x4728 is read.
struct StepCase {
    int step;
    Cell rx1, rx2, rx5, rx5Restricted, rx7;
};
// Steps 11, 12 and 14 read nothing on any family, and step 13 has no row;
// UnknownFamilyAndStepsOutsideTheCycle expects nothing there. Step 0 is tested on its own. Steps 8
// and 16 to 23 read the same block on all families. Step 7 on RX7 reads 0x11B0 x 7, which is where
// ReadAtStepWordHitsTheParametersRegister finds the peak values.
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

// Compares readBlock against one table cell, expecting function code 3 for every data block.
// ASSERT_TRUE leaves only this helper, so a missing block is reported and the caller's loop still
// checks the remaining cells.
void expectBlock(std::uint8_t model, int step, bool restricted, Cell cell) {
    const auto block = family::readBlock(model, step, restricted);
    // Names model, step and restricted flag, so each failure points at its table cell.
    const auto where = "model " + modelName(model) + " step " + std::to_string(step) + (restricted ? " restricted" : "");
    if (cell.count == 0) {
        EXPECT_FALSE(block.has_value()) << where;
        return;
    }
    ASSERT_TRUE(block.has_value()) << where;
    // The hex first and count are streamed only when the comparison fails, showing the block
    // actually returned.
    EXPECT_EQ(*block, (family::ReadBlock{3, cell.first, cell.count})) << where << " got " << std::hex << block->first << " x " << block->count;
}

TEST(ReadBlock, EveryStepOfEveryFamily) {
    for (const auto& s : kStepTable) {
        // Each row is checked against its own column for every family, and RX5 also with
        // restricted set. Then the restricted flag is passed to the other three families with
        // their plain columns, so for them the flag must change nothing.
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

// Step 0 reads three registers from 0x0012 with function 0x67 for every model, including 0xFF and
// the zero code. That is the same function code and word count that the identifyModel cases
// decode.
TEST(ReadBlock, IdentificationStepUsesTheControllersOwnFunction) {
    for (const std::uint8_t m : {A, B, C, G, std::uint8_t{0xFF}, std::uint8_t{0}})
        EXPECT_EQ(family::readBlock(m, 0, false), (family::ReadBlock{0x67, 0x0012, 3})) << modelName(m);
}

TEST(ReadBlock, UnknownFamilyAndStepsOutsideTheCycle) {
    // A station of no known family reads nothing at steps 1..7 and 24..32 ...
    for (const std::uint8_t m : {std::uint8_t{0xFF}, std::uint8_t{'J'}, std::uint8_t{0}}) {
        // Steps 1..7 and 24..32 are family-specific in the table, so without a family readBlock
        // gives an empty optional there, tested through its bool conversion.
        for (int step = 1; step <= 7; ++step) EXPECT_FALSE(family::readBlock(m, step, false)) << modelName(m) << " step " << step;
        for (int step = 24; step <= 32; ++step) EXPECT_FALSE(family::readBlock(m, step, false)) << modelName(m) << " step " << step;
        // ... and the shared blocks at the steps in between.
        EXPECT_EQ(family::readBlock(m, 8, false), (family::ReadBlock{3, 0x4762, 6}));
        EXPECT_EQ(family::readBlock(m, 15, false), (family::ReadBlock{3, 0x4720, 8}));
        EXPECT_EQ(family::readBlock(m, 19, false), (family::ReadBlock{3, 0x4701, 7}));
    }
    // Negative steps, the gap at 13 and values past 32 all read nothing; 255 and 65535 check that
    // large steps also fall outside.
    for (const int step : {-1, 13, 33, 255, 65535})
        for (const std::uint8_t m : {A, B, C, G}) EXPECT_FALSE(family::readBlock(m, step, false)) << "step " << step;
}

// The six words fit the access code being bits 3 to 6 of the word and the password flags bits 0 to
// 2. For example, 0x0027 is binary 100111, giving 4 and 7. 0xFF80 has none of bits 0 to 6 set, so
// both fields are 0 although all its upper bits are ones.
TEST(Rx5Protection, AccessCodeAndRestriction) {
    const struct {
        std::uint16_t word;
        int accessCode, passwordFlags;
    } words[] = {{0x0040, 8, 0}, {0x0027, 4, 7}, {0x0012, 2, 2}, {0x0009, 1, 1}, {0xFF80, 0, 0}, {0x007F, 15, 7}};
    for (const auto& w : words) {
        EXPECT_EQ(family::rx5AccessCodeOf(w.word), w.accessCode) << std::hex << w.word;
        EXPECT_EQ(family::rx5PasswordFlagsOf(w.word), w.passwordFlags) << std::hex << w.word;
    }
    // isRestricted on RX5 is true for 0 and 3 and false for 4 and 8; on other families the same
    // arguments are never restricted.
    EXPECT_TRUE(family::isRestricted(C, 0));
    EXPECT_TRUE(family::isRestricted(C, 3));
    EXPECT_FALSE(family::isRestricted(C, 4));
    EXPECT_FALSE(family::isRestricted(C, 8));
    EXPECT_FALSE(family::isRestricted(B, 0));  // only RX5 has protection levels
    EXPECT_FALSE(family::isRestricted(G, 1));
}

// Four special registers per family, or kNone where a family has none. RX2 and RX5 share every
// address. RX7 shares theirs except that it has no dump register. RX1 has its own set, and a
// station of no family gets none.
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
        EXPECT_EQ(family::unlockRegister(c.model), c.unlock) << modelName(c.model);
        EXPECT_EQ(family::dumpRegister(c.model), c.dump) << modelName(c.model);
        EXPECT_EQ(family::factoryResetRegister(c.model), c.reset) << modelName(c.model);
        EXPECT_EQ(family::clearAdjustRegister(c.model), c.clear) << modelName(c.model);
    }
}

// parameterRegister is looked up by control name, so RX7 aliases such as "UpLimitX1" and the
// family input lists "InputA", "InputB" and "InputG" each resolve. One control can sit at
// different registers per family, as RangeHi does at 0x4706 on RX1 and 0x4704 on RX5. It can also
// be absent, as UpLimit3 is on RX1.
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
        EXPECT_EQ(family::parameterRegister(c.model, c.control), c.reg) << c.control << " on " << modelName(c.model);
}

// Wherever a write register exists, the read register equals it, with RX1's OUTQ1 as the one
// exception: written at 0x472A, read at 0x471E. A parameter with no write register can still have
// a read register, as PeakHX1 on RX7 and Pointer on RX5 do.
TEST(ParameterRegister, ReadRegisterDiffersOnlyWhereTheControllerSaysSo) {
    EXPECT_EQ(family::parameterReadRegister(A, family::Param::OUTQ1), 0x471E);
    EXPECT_EQ(family::parameterReadRegister(G, family::Param::PeakHX1), 0x11B0);  // shown, though never written
    EXPECT_EQ(family::parameterReadRegister(C, family::Param::Pointer), 0x4725);
    for (const auto& e : family::parameterMap())
        for (const std::uint8_t m : {A, B, C, G}) {
            const auto write = family::parameterRegister(m, e.id);
            // Parameters with no write register are skipped, since there is nothing to compare.
            // RX1's OUTQ1 is left out because its differing read register is pinned above.
            if (write && !(m == A && e.id == family::Param::OUTQ1)) {
                EXPECT_EQ(family::parameterReadRegister(m, e.id), write) << e.controls[0] << " on " << modelName(m);
            }
        }
}

// Where each parameter is read: step and word per family, as the register map gives them. The
// block of that step must start at the parameter's register minus the word: this ties the map
// and the read blocks together.
TEST(ParameterRegister, ReadAtStepWordHitsTheParametersRegister) {
    // Each row gives the step whose block holds the parameter and the word offset inside that
    // block. For example, OUTQ1 on RX1 is word 6 of step 4, whose block starts at 0x4718, and
    // 0x4718 + 6 = 0x471E, the read register pinned in the previous test. RangeHi on RX5 is word 3
    // of step 19's 0x4701 block, giving 0x4704.
    const struct {
        family::Param id;
        std::uint8_t model;
        int step, word;
    } cases[] = {
        {family::Param::SV, B, 19, 0},          {family::Param::SV, A, 19, 0},         {family::Param::RangeHi, C, 19, 3},
        {family::Param::RangeHi, A, 19, 5},     {family::Param::RangeLo, A, 19, 6},    {family::Param::UpLimit1, B, 19, 5},
        {family::Param::UpLimit1, A, 19, 1},    {family::Param::DnLimit1, A, 19, 2},   {family::Param::UpLimit2, G, 18, 0},
        {family::Param::UpLimit2, A, 19, 3},    {family::Param::DnLimit2, A, 19, 4},   {family::Param::DnLimit3, G, 18, 3},
        {family::Param::Pb, B, 18, 4},          {family::Param::Pb, A, 18, 0},         {family::Param::Td, A, 18, 2},
        {family::Param::IOffset, C, 18, 7},     {family::Param::IOffset, A, 18, 6},    {family::Param::PDOffset, B, 16, 0},
        {family::Param::PDOffset, A, 16, 3},    {family::Param::Coeff, G, 16, 1},      {family::Param::DeadBand, B, 16, 2},
        {family::Param::Hyst1, B, 16, 3},       {family::Param::Hyst1, A, 18, 3},      {family::Param::Hyst2, G, 16, 4},
        {family::Param::CurrHi, B, 16, 5},      {family::Param::CurrHi, A, 18, 4},     {family::Param::CurrLo, A, 18, 5},
        {family::Param::OUTQ1, G, 16, 5},       {family::Param::OUTQ1, B, 3, 2},       {family::Param::OUTQ1, A, 4, 6},
        {family::Param::OUTQ2, G, 16, 6},       {family::Param::OUTQ2, C, 3, 3},       {family::Param::HCPeriod1, G, 17, 3},
        {family::Param::HCPeriod1, A, 16, 2},   {family::Param::HCPeriod2, B, 17, 4},  {family::Param::PVTune, G, 17, 5},
        {family::Param::PVTune, A, 16, 4},      {family::Param::RTDOfs, B, 25, 2},     {family::Param::RTDOfs, A, 25, 1},
        {family::Param::RTDGain, A, 25, 2},     {family::Param::TCOfs, A, 25, 7},      {family::Param::TCGain, A, 25, 6},
        {family::Param::ColdJ, C, 25, 6},       {family::Param::ColdJ, A, 25, 3},      {family::Param::mVOfs, B, 26, 0},
        {family::Param::mVGain, G, 26, 1},      {family::Param::PVGainX, G, 23, 0},    {family::Param::PVFilter, G, 23, 2},
        {family::Param::SVSlope, G, 23, 4},     {family::Param::DLSetX1, G, 20, 3},    {family::Param::DLSetX3, G, 20, 5},
        {family::Param::Out1LimitH, G, 31, 0},  {family::Param::Out2LimitL, G, 31, 3}, {family::Param::WaitTemper, G, 31, 4},
        {family::Param::ProgStartSlope, G, 31, 6}, {family::Param::CurrX1Hi, G, 21, 0}, {family::Param::CurrX3Lo, G, 21, 5},
        {family::Param::RemoteOfs, G, 22, 1},   {family::Param::FuzzyGain, G, 22, 7},  {family::Param::FuzzyDeadband, G, 27, 0},
        {family::Param::RemoteTop, G, 27, 6},   {family::Param::RemoteBottom, G, 27, 7}, {family::Param::PidSV, G, 32, 0},
        {family::Param::PeakHX1, G, 7, 0},      {family::Param::PeakLX3, G, 7, 5},
        {family::Param::InputType, B, 17, 0},   {family::Param::InputType, A, 16, 0},  {family::Param::Unit, G, 15, 4},
        {family::Param::Unit, A, 16, 7},        {family::Param::Unit, B, 1, 0},        {family::Param::Pointer, B, 15, 5},
        {family::Param::Pointer, G, 1, 1},      {family::Param::CtrlSet, C, 17, 1},    {family::Param::CtrlSet, A, 16, 1},
        {family::Param::HeatCool, B, 17, 2},    {family::Param::HeatCool, A, 17, 0},   {family::Param::Out2Sel, C, 17, 7},
        {family::Param::ComWrite, B, 15, 6},    {family::Param::ComWrite, A, 17, 2},   {family::Param::LockStatus, G, 17, 6},
        {family::Param::LockStatus, A, 15, 0},  {family::Param::ALM1Mode, G, 15, 0},   {family::Param::ALM1Mode, A, 16, 5},
        {family::Param::ALM2Mode, A, 16, 6},    {family::Param::ALM3Mode, B, 15, 2},   {family::Param::OutputType1, A, 25, 0},
        {family::Param::OutputType1, C, 25, 0}, {family::Param::OutputType2, B, 25, 1}, {family::Param::ProgDisp, G, 8, 0},
        {family::Param::CtrlSVSetX, G, 22, 0},  {family::Param::RemoteTypeX, G, 23, 5}, {family::Param::TuneModeX, G, 23, 6},
        {family::Param::Evt1MX, G, 30, 0},      {family::Param::Evt3MX, G, 30, 2},     {family::Param::CT1MX, G, 27, 4},
        {family::Param::CT2MX, G, 27, 5},       {family::Param::PIDitemX, G, 24, 0},   {family::Param::StartStepX, G, 28, 0},
        {family::Param::StartPatternX, G, 28, 7},
    };
    for (const auto& c : cases) {
        const auto& entry = family::parameterEntry(c.id);
        const auto where = std::string(entry.controls[0]) + " on " + modelName(c.model);
        const auto block = family::readBlock(c.model, c.step, false);
        const auto reg = family::parameterReadRegister(c.model, c.id);
        // This ASSERT runs in the test body, so the whole test stops at the first parameter with
        // no block or no read register.
        ASSERT_TRUE(block && reg) << where;
        // The word must fall inside the block, otherwise first + word could equal the register
        // while the step never reads it.
        EXPECT_LT(c.word, block->count) << where;
        EXPECT_EQ(block->first + c.word, *reg) << where;
    }
}

// What a typed text writes: read with the decimals the panel shows the parameter with, in whole
// units where an RX1 register holds them.
TEST(NumberEntry, ByParameterAndFamily) {
    // Each row types a text for a parameter on a family at a station decimals code and expects the
    // word written. Ti on RX2 has no decimals, so "12.7" writes 12 and "-3.5" writes 0xFFFD (-3),
    // the fraction dropped. Pb keeps one decimal whatever the code, so "12.7" writes 127. SV
    // follows the station: "1.5" is 150 at code 2, and DnLimit2 at code 3 gives 1500. At code 255,
    // "123" writes 1230 and the spaced "- 5" writes 0xFFCE (-50).
    const struct {
        family::Param id;
        std::uint8_t model;
        int station;  // the station's decimals code
        const char* text;
        std::uint16_t word;
    } cases[] = {
        {family::Param::Ti, B, 1, "12.7", 12},           {family::Param::Ti, B, 1, "-3.5", 0xFFFD},     {family::Param::Pb, B, 2, "12.7", 127},
        {family::Param::Pb, A, 255, "12.7", 127},
        // Shown with the station's decimals: typed with them, on every family.
        {family::Param::SV, G, 2, "1.5", 150},           {family::Param::SV, B, 2, "1.5", 150},         {family::Param::SV, B, 2, "0.15", 15},
        {family::Param::SV, A, 1, "1.5", 15},            {family::Param::SV, B, 255, "123", 1230},      {family::Param::SV, C, 0, "15", 15},
        {family::Param::DnLimit2, G, 3, "1.5", 1500},    {family::Param::UpLimit3, C, 1, "1.5", 15},    {family::Param::RemoteTop, G, 2, "1.5", 150},
        {family::Param::PidSV, G, 0, "15", 15},          {family::Param::RangeLo, G, 255, "- 5", 0xFFCE},
        {family::Param::Hyst1, A, 1, "1.5", 15},         {family::Param::Hyst1, G, 2, "1.5", 150},      {family::Param::Hyst2, B, 2, "1.5", 150},
        {family::Param::WaitTemper, G, 2, "25.0", 2500}, {family::Param::WaitTemper, G, 1, "25.0", 250},
        {family::Param::FuzzyDeadband, G, 2, "2.5", 250}, {family::Param::SVSlope, G, 2, "1.5", 150},  {family::Param::ProgStartSlope, G, 1, "1.5", 15},
        // An RX1 holds whole units of these tenths.
        {family::Param::IOffset, A, 1, "12.7", 12},      {family::Param::IOffset, B, 1, "12.7", 127},   {family::Param::PDOffset, A, 1, "12.7", 12},
        {family::Param::PVTune, A, 1, "5.0", 5},         {family::Param::PVTune, G, 1, "0.5", 5},       {family::Param::RTDOfs, A, 1, "3.0", 3},
        {family::Param::ColdJ, A, 1, "3", 3},            {family::Param::ColdJ, C, 1, "1.5", 15},       {family::Param::OUTQ1, A, 1, "50", 50},
        {family::Param::OUTQ1, B, 1, "50.5", 505},       {family::Param::OUTQ1, G, 1, "50.5", 505},
        // Control periods: one decimal on RX7 only.
        {family::Param::HCPeriod1, G, 1, "2.5", 25},     {family::Param::HCPeriod1, C, 1, "2.5", 2},    {family::Param::HCPeriod1, A, 1, "20", 20},
        {family::Param::HCPeriod2, G, 0, "2.5", 25},     {family::Param::HCPeriod2, B, 3, "2.5", 2},
        {family::Param::Coeff, B, 0, "1.25", 125},       {family::Param::PVFilterRange, G, 0, "1.25", 125}, {family::Param::PVGainX, G, 0, "1.2", 1200},
        {family::Param::DeadBand, B, 2, "1.5", 15},      {family::Param::CurrHi, A, 1, "12.7", 12},     {family::Param::TCGain, B, 1, "7", 7},
        {family::Param::mVOfs, B, 1, "-3.5", 0xFFFD},    {family::Param::WaitTime, G, 2, "30", 30},     {family::Param::Out1LimitL, G, 2, "1.5", 15},
        {family::Param::DLSetX2, G, 1, "12.7", 12},      {family::Param::CurrX2Hi, G, 1, "12", 12},     {family::Param::RemoteOfs, G, 1, "-4", 0xFFFC},
        // The ends of the signed range, in the panel's own negative form too; -32761 is a word like any other.
        {family::Param::SV, B, 1, "3276.7", 0x7FFF},     {family::Param::SV, B, 1, "- 3276.8", 0x8000}, {family::Param::SV, B, 1, "-3276.1", 0x8007},
        {family::Param::SV, B, 255, "3277", 0x7FFF},     {family::Param::SV, B, 255, "- 3277", 0x8000}, {family::Param::OUTQ1, B, 1, "100.0", 1000},
        {family::Param::OUTQ1, A, 255, "100", 100},      {family::Param::OUTQ2, C, 1, "0", 0},
    };
    // numberFormat must give a format for every row, and readEntry must then accept the text as a
    // word rather than OutOfRange or Malformed.
    for (const auto& c : cases) {
        const auto where = std::string(family::parameterEntry(c.id).controls[0]) + " on " + modelName(c.model) + " typed " + c.text;
        const auto format = family::numberFormat(c.model, c.id, c.station);
        ASSERT_TRUE(format) << where;
        const family::Entry entry = family::readEntry(*format, c.text);
        EXPECT_EQ(entry.outcome, family::EntryOutcome::Word) << where;
        EXPECT_EQ(entry.word, c.word) << where;
    }
    // LockStatus, InputType and PIDitemX are chosen from value lists, so numberFormat gives them
    // no format even with a valid station code.
    for (const auto& [id, model] : {std::pair{family::Param::LockStatus, A}, {family::Param::InputType, G}, {family::Param::PIDitemX, G}})
        EXPECT_FALSE(family::numberFormat(model, id, 1)) << "a choice is no number";
}

// Entries no register of the parameter can take are refused (never wrapped), and so are texts
// that are no number; the refusal names the range as the panel shows its ends.
TEST(NumberEntry, OutOfRangeAndMalformed) {
    // Refusals follow the parameter's own word range, not sixteen-bit wrapping. SV on RX2 at one
    // decimal takes -3276.8 to 3276.7, so "3276.8" (32768) and "4000" (40000) are OutOfRange, and
    // OUTQ1 is held to 0.0..100.0. RX1's IOffset holds whole units, so "3276.8" writes 3276 and is
    // accepted while "32768" is not. An overlong number is a range refusal; "+1", "1,5", a lone
    // "-" or "." and "- -1" are Malformed, as is "1" at station code 7.
    const struct {
        family::Param id;
        std::uint8_t model;
        int station;
        const char* text;
        family::EntryOutcome outcome;
    } cases[] = {
        {family::Param::SV, B, 1, "4000", family::EntryOutcome::OutOfRange},     {family::Param::SV, B, 1, "3276.8", family::EntryOutcome::OutOfRange},
        {family::Param::SV, B, 1, "-3276.9", family::EntryOutcome::OutOfRange},  {family::Param::SV, B, 255, "3278", family::EntryOutcome::OutOfRange},
        {family::Param::Pb, B, 1, "7000.0", family::EntryOutcome::OutOfRange},   {family::Param::Ti, B, 1, "65535", family::EntryOutcome::OutOfRange},
        {family::Param::SV, G, 3, "40", family::EntryOutcome::OutOfRange},       {family::Param::PVGainX, G, 0, "32.768", family::EntryOutcome::OutOfRange},
        {family::Param::OUTQ1, B, 1, "100.1", family::EntryOutcome::OutOfRange}, {family::Param::OUTQ1, B, 1, "-0.1", family::EntryOutcome::OutOfRange},
        {family::Param::OUTQ2, G, 1, "150", family::EntryOutcome::OutOfRange},   {family::Param::OUTQ1, A, 255, "101", family::EntryOutcome::OutOfRange},
        {family::Param::IOffset, A, 1, "3276.8", family::EntryOutcome::Word},    {family::Param::IOffset, A, 1, "32768", family::EntryOutcome::OutOfRange},
        {family::Param::SV, B, 1, "99999999999999", family::EntryOutcome::OutOfRange},
        {family::Param::SV, B, 1, "", family::EntryOutcome::Malformed},          {family::Param::SV, B, 1, "-", family::EntryOutcome::Malformed},
        {family::Param::SV, B, 1, ".", family::EntryOutcome::Malformed},         {family::Param::SV, B, 1, "1a", family::EntryOutcome::Malformed},
        {family::Param::SV, B, 1, "- -1", family::EntryOutcome::Malformed},      {family::Param::SV, B, 1, "+1", family::EntryOutcome::Malformed},
        {family::Param::SV, B, 1, "1,5", family::EntryOutcome::Malformed},       {family::Param::SV, B, 7, "1", family::EntryOutcome::Malformed},
    };
    for (const auto& c : cases) {
        const auto where = std::string(family::parameterEntry(c.id).controls[0]) + " on " + modelName(c.model) + " typed " + c.text;
        // The rows dereference numberFormat directly, including at station code 7, where the
        // refusal comes from readEntry.
        EXPECT_EQ(family::readEntry(*family::numberFormat(c.model, c.id, c.station), c.text).outcome, c.outcome) << where;
    }
    // The range text uses the spaced minus and the format's decimals. So OUTQ1 reads "0.0 ~ 100.0"
    // on RX2 but "0 ~ 100" on RX1. Ti on RX7 shows the full signed sixteen-bit range with no
    // decimals even at station code 2.
    EXPECT_EQ(family::entryRangeText(*family::numberFormat(B, family::Param::SV, 1)), "- 3276.8 ~ 3276.7");
    EXPECT_EQ(family::entryRangeText(*family::numberFormat(B, family::Param::OUTQ1, 1)), "0.0 ~ 100.0");
    EXPECT_EQ(family::entryRangeText(*family::numberFormat(A, family::Param::OUTQ1, 1)), "0 ~ 100");
    EXPECT_EQ(family::entryRangeText(*family::numberFormat(G, family::Param::Ti, 2)), "- 32768 ~ 32767");
}

// Every number parameter of the four families, at every decimals code a station can have: the
// text the panel shows for a word, typed back, writes that word (a text rounded from tenths: a
// word the panel shows with the same text), and a word beyond the parameter's limits is refused.
TEST(NumberEntry, EveryShownTextTypedBackWritesItsWord) {
    // Every 97th word samples the whole sixteen-bit space in 676 words. The list that follows adds
    // words at decimal carries (9/10, 999/1000/1001), the half-unit pairs 14/15 and 1005, and both
    // ends of the signed range.
    std::vector<std::uint16_t> words;
    for (std::uint32_t w = 0; w <= 0xFFFF; w += 97) words.push_back(static_cast<std::uint16_t>(w));
    for (std::uint16_t w : {0, 1, 5, 9, 10, 14, 15, 995, 999, 1000, 1001, 1005, 0x7FFA, 0x7FFB, 0x7FFF, 0x8000, 0x8005,
                            0x8007, 0xFFFB, 0xFFFF})
        words.push_back(w);
    std::size_t checked = 0;
    for (const std::uint8_t model : {A, B, C, G})
        for (const auto& e : family::parameterMap())
            for (const int station : {0, 1, 2, 3, family::kDecimalsRoundedTenths}) {
                const auto format = family::numberFormat(model, e.id, station);
                // Enumerated parameters have no format, and parameters this family does not read
                // are skipped: the round trip covers only parameters with a read register.
                if (!format || !family::parameterReadRegister(model, e.id)) continue;
                // Only the rounded-tenths code with one unit per word loses information: the text
                // drops the tenths the word holds, so the typed-back word may differ from the
                // shown one.
                const bool rounded = format->decimals == family::kDecimalsRoundedTenths && format->unitsPerWord == 1;
                for (const std::uint16_t word : words) {
                    const std::string text = family::numberText(*format, word);
                    const family::Entry entry = family::readEntry(*format, text);
                    const auto where = std::string(e.controls[0]) + " on " + modelName(model) + " decimals " +
                                       std::to_string(station) + " word " + std::to_string(word) + " shown " + text;
                    // The limits are signed, so 0xFFFF compares as -1 and 0x8000 as the lowest
                    // word.
                    const std::int16_t value = static_cast<std::int16_t>(word);
                    // A word the panel can still format but that lies outside
                    // lowestWord..highestWord must be refused when its text is typed back.
                    if (value < format->lowestWord || value > format->highestWord) {
                        EXPECT_EQ(entry.outcome, family::EntryOutcome::OutOfRange) << where;
                        continue;
                    }
                    // ASSERT_EQ stops the whole test at the first rejected text, so one broken
                    // format does not flood the output with the remaining words.
                    ASSERT_EQ(entry.outcome, family::EntryOutcome::Word) << where;
                    // A rounded text is within half a unit of every word it stands for ("- 0" is -0.4..-0.1).
                    if (rounded) EXPECT_LE(std::abs(static_cast<std::int16_t>(entry.word) - value), 5) << where;
                    else EXPECT_EQ(entry.word, word) << where;
                    // Counts accepted round trips; the check after the loops makes sure the
                    // filters did not skip every combination.
                    ++checked;
                }
            }
    EXPECT_GT(checked, 0u);
}

// needsUnlock is asked about every control name in the map and must be true for exactly the listed
// ones. seen counts listed names met in the map. ParameterMap.EveryControlNamesOneParameter
// forbids duplicate names, so reaching unlocked.size() means every listed name is present.
TEST(NeedsUnlock, ExactlyTheFactoryAdjustments) {
    const std::set<std::string_view> unlocked = {"PVTune", "PVTuneX", "RTDOfs", "RTDGain", "TCOfs",     "TCGain",      "ColdJ",
                                                 "mVOfs",  "mVGain",  "RemoteOfs", "RemoteGain", "OutputType1", "OutputType2"};
    std::size_t seen = 0;
    for (const auto& e : family::parameterMap())
        for (const auto control : e.controls) {
            if (control.empty()) continue;
            EXPECT_EQ(family::needsUnlock(control), unlocked.contains(control)) << control;
            seen += unlocked.contains(control) ? 1 : 0;
        }
    EXPECT_EQ(seen, unlocked.size()) << "every unlocked control is in the map";
    // The Param overload agrees with the name overload, and an unknown name never needs unlocking.
    EXPECT_TRUE(family::needsUnlock(family::Param::OutputType2));
    EXPECT_FALSE(family::needsUnlock(family::Param::SV));
    EXPECT_FALSE(family::needsUnlock("NoSuchControl"));
}

// shownDecimals passes the station code through for parameters shown with the station's decimals,
// such as SV, Hyst2, SVSlope and WaitTemper. For the rest it gives a fixed count whatever the
// code: Pb 1 even at 255, Ti 0, Coeff 2, PVGainX 3, and OUTQ1 255 on RX1 but 1 on RX2.
TEST(ShownDecimals, FixedOrStationDecimals) {
    const struct {
        family::Param id;
        std::uint8_t model;
        int station, shown;
    } cases[] = {
        {family::Param::SV, B, 255, 255},      {family::Param::SV, G, 3, 3},        {family::Param::Hyst2, C, 1, 1},
        {family::Param::SVSlope, G, 2, 2},     {family::Param::WaitTemper, G, 0, 0}, {family::Param::Pb, B, 255, 1},
        {family::Param::Ti, B, 1, 0},          {family::Param::Coeff, B, 0, 2},     {family::Param::PVGainX, G, 0, 3},
        {family::Param::OUTQ1, A, 1, 255},     {family::Param::OUTQ1, B, 0, 1},     {family::Param::HCPeriod1, G, 0, 1},
        {family::Param::HCPeriod1, B, 1, 0},   {family::Param::PeakLX2, G, 3, 1},   {family::Param::RTDGain, A, 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(family::shownDecimals(c.model, c.id, c.station), c.shown) << family::parameterEntry(c.id).controls[0] << " on " << modelName(c.model);
}

// controls[0] is the name used in every failure message above, so it must not be empty; later
// slots may be empty and are skipped.
TEST(ParameterMap, EveryControlNamesOneParameter) {
    std::set<std::string_view> names;
    for (const auto& e : family::parameterMap()) {
        ASSERT_FALSE(e.controls[0].empty());
        for (const auto control : e.controls) {
            if (control.empty()) continue;
            // set::insert returns false for a name already seen, so a control shared by two
            // parameters, or listed twice in one, fails here.
            EXPECT_TRUE(names.insert(control).second) << control << " appears twice";
            EXPECT_EQ(family::findParameter(control), e.id) << control;
        }
    }
    // Family aliases resolve to one shared id. RX7's "UpLimitX2" is UpLimit2 and "Out1Sel" is
    // HeatCool. "SALMode", written on RX2, and "Out2Sel", written on RX5, share Out2Sel.
    EXPECT_EQ(family::findParameter("UpLimitX2"), family::Param::UpLimit2);
    EXPECT_EQ(family::findParameter("Out1Sel"), family::Param::HeatCool);
    EXPECT_EQ(family::findParameter("SALMode"), family::Param::Out2Sel);
    EXPECT_EQ(family::findParameter("InputG"), family::Param::InputType);
    EXPECT_FALSE(family::findParameter(""));
    EXPECT_FALSE(family::findParameter("sv"));  // names are case-sensitive
}

}  // namespace
}  // namespace korvan::parameters
