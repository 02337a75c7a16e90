/*
 * Holds what the program knows about each controller family and answers lookups by model code.
 * familyOf first turns a model code into a family. Constant tables keyed by read step, Param or
 * control name then give the register blocks of each read step, the special command registers,
 * each parameter's read and write registers and shown decimals, and the item lists of enumerated
 * controls. Further rules decode status, lock and display words. The rest lays out the bulk
 * parameter image and its trailer. parameterEntry indexes the parameter map by Param value, so the
 * map must have one row per Param in enum order; a static_assert enforces that.
 */
#include "family/catalogue.hpp"

#include <algorithm>

#include "family/family.hpp"
#include "family/number_text.hpp"
#include "protocol/text_conv.hpp"

namespace korvan::family {

// Only the four listed model codes name a family. Every other code gives Family::Other, which most
// lookups below treat as having no register.
Family familyOf(std::uint8_t modelCode) {
    switch (modelCode) {
        case kModelRx1: return Family::Rx1;
        case kModelRx2: return Family::Rx2;
        case kModelRx5: return Family::Rx5;
        case kModelRx7: return Family::Rx7;
        default: return Family::Other;
    }
}

// Goes through familyOf, so any code outside the four families reads "unknown".
const char* familyName(std::uint8_t modelCode) {
    switch (familyOf(modelCode)) {
        case Family::Rx1: return "RX1";
        case Family::Rx2: return "RX2";
        case Family::Rx5: return "RX5";
        case Family::Rx7: return "RX7";
        case Family::Other: break;
    }
    return "unknown";
}

// The family's bit in masks such as a parameter row's families and readOnly fields. Other gets 0,
// which no mask test below can match.
std::uint8_t familyBit(Family family) {
    switch (family) {
        case Family::Rx1: return kFamilyRx1;
        case Family::Rx2: return kFamilyRx2;
        case Family::Rx5: return kFamilyRx5;
        case Family::Rx7: return kFamilyRx7;
        case Family::Other: break;
    }
    return 0;
}

// Function codes 0x77 and 0xE7 mark an RX1 whatever the words hold. Otherwise a first word of 2
// makes the model kModelRx1 plus the low byte of the second word, truncated to eight bits.
// Example: words {2, 3} give kModelRx1 + 3. Fewer than two words, or another first word, give
// kModelUnknown.
std::uint8_t identifyModel(int functionCode, std::span<const std::uint16_t> words) {
    if (functionCode == 0x77 || functionCode == 0xE7) return kModelRx1;
    if (words.size() >= 2 && words[0] == 2) return static_cast<std::uint8_t>(kModelRx1 + (words[1] & 0xFF));
    return kModelUnknown;
}

// ---- read blocks ---------------------------------------------------------------------------------

std::uint8_t rx5AccessCodeOf(std::uint16_t word) { return static_cast<std::uint8_t>((word >> 3) & 0x0F); }
// The access code above takes bits 3..6 of the word and these flags the low three bits. Example:
// word 0x2D (binary 101101) gives access code 5 and flags 5.
std::uint8_t rx5PasswordFlagsOf(std::uint16_t word) { return static_cast<std::uint8_t>(word & 0x07); }

// Only an RX5 is ever restricted, and only while its access code is below 4. readBlock then uses
// the rx5Restricted column.
bool isRestricted(std::uint8_t modelCode, std::uint32_t rx5AccessCode) {
    return modelCode == kModelRx5 && rx5AccessCode < 4;
}

namespace {

// A read block of consecutive registers.
struct Block {
    std::uint16_t first = 0;
    std::uint16_t count = 0;  // 0: the step reads nothing for the family
};

// One read step with the block each family reads. readBlock finds rows by step number, not by
// position, so rows may be skipped or reordered.
struct StepRow {
    int step;
    Block rx1, rx2, rx5, rx5Restricted, rx7;
};

// Steps 11 to 14 read nothing; steps 3 and 5 read the same block.
constexpr StepRow kSteps[] = {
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

}  // namespace

// Step 0 is the identification read for every model. Any other step needs a row, so a step without
// one, such as 11 to 14, gives nullopt. A known family takes its own column, and an RX5 takes the
// restricted column when asked. A model outside the four families reads the RX2 block for steps 8
// to 23 only. Every block found is read with function 3. Example: a restricted RX5 at step 4 reads
// one word at 0x4728, while an unrestricted one reads eight.
std::optional<ReadBlock> readBlock(std::uint8_t modelCode, int step, bool restricted) {
    if (step == 0) return ReadBlock{kIdentifyFunction, kIdentifyRegister, kIdentifyCount};
    const auto row = std::find_if(std::begin(kSteps), std::end(kSteps), [step](const StepRow& r) { return r.step == step; });
    if (row == std::end(kSteps)) return std::nullopt;
    Block block;
    switch (familyOf(modelCode)) {
        case Family::Rx1: block = row->rx1; break;
        case Family::Rx2: block = row->rx2; break;
        case Family::Rx5: block = restricted ? row->rx5Restricted : row->rx5; break;
        case Family::Rx7: block = row->rx7; break;
        case Family::Other:
            if (step >= 8 && step <= 23) block = row->rx2;
            break;
    }
    // Empty columns end here as no read; so does Family::Other outside steps 8..23, since its
    // block stays default.
    if (block.count == 0) return std::nullopt;
    return ReadBlock{3, block.first, block.count};
}

// ---- special registers ---------------------------------------------------------------------------

namespace {

// Shared choice for the special registers: RX1 gets its own register, RX2, RX5 and RX7 share the
// other, and Other gets none.
std::optional<std::uint16_t> rx1OrOthers(std::uint8_t modelCode, std::uint16_t rx1, std::uint16_t others) {
    switch (familyOf(modelCode)) {
        case Family::Rx1: return rx1;
        case Family::Other: return std::nullopt;
        default: return others;
    }
}

}  // namespace

// Example: an RX1 unlocks at 0x471B, and an RX5 at 0x472A.
std::optional<std::uint16_t> unlockRegister(std::uint8_t modelCode) { return rx1OrOthers(modelCode, 0x471B, 0x472A); }

// RX2 and RX5 share one register. RX7 and Other get nullopt.
std::optional<std::uint16_t> dumpRegister(std::uint8_t modelCode) {
    switch (familyOf(modelCode)) {
        case Family::Rx1: return 0x472F;
        case Family::Rx2:
        case Family::Rx5: return 0x474C;
        default: return std::nullopt;  // RX7 is read register by register
    }
}

// Both follow rx1OrOthers. RX1 uses 0x4724 and 0x4725, while RX2, RX5 and RX7 use 0x474E and
// 0x474F.
std::optional<std::uint16_t> factoryResetRegister(std::uint8_t modelCode) { return rx1OrOthers(modelCode, 0x4724, 0x474E); }
std::optional<std::uint16_t> clearAdjustRegister(std::uint8_t modelCode) { return rx1OrOthers(modelCode, 0x4725, 0x474F); }

// ---- parameter register map ------------------------------------------------------------------------

namespace {

using S = ShownAs;
// One mask serves as both the families and the readOnly field of the RX7-only rows below.
constexpr std::uint8_t kRx7Only = kFamilyRx7;

// One row per parameter, in the order of Param. Where RX1 differs, the rx1 columns say so.
constexpr ParameterEntry kMap[] = {
    {.id = Param::SV, .controls = {"SV"}, .reg = 0x4701, .rx1Reg = 0x4701},
    {.id = Param::RangeHi, .controls = {"RangeHi"}, .reg = 0x4704, .rx1Reg = 0x4706},
    {.id = Param::RangeLo, .controls = {"RangeLo"}, .reg = 0x4705, .rx1Reg = 0x4707},
    {.id = Param::UpLimit1, .controls = {"UpLimit1", "UpLimitX1"}, .reg = 0x4706, .rx1Reg = 0x4702},
    {.id = Param::DnLimit1, .controls = {"DnLimit1", "DnLimitX1"}, .reg = 0x4707, .rx1Reg = 0x4703},
    {.id = Param::UpLimit2, .controls = {"UpLimit2", "UpLimitX2"}, .reg = 0x4708, .rx1Reg = 0x4704},
    {.id = Param::DnLimit2, .controls = {"DnLimit2", "DnLimitX2"}, .reg = 0x4709, .rx1Reg = 0x4705},
    {.id = Param::UpLimit3, .controls = {"UpLimit3", "UpLimitX3"}, .reg = 0x470A},
    {.id = Param::DnLimit3, .controls = {"DnLimit3", "DnLimitX3"}, .reg = 0x470B},
    {.id = Param::Pb, .controls = {"Pb"}, .reg = 0x470C, .rx1Reg = 0x4708, .shown = S::OneDecimal},
    {.id = Param::Ti, .controls = {"Ti"}, .reg = 0x470D, .rx1Reg = 0x4709, .shown = S::Integer},
    {.id = Param::Td, .controls = {"Td"}, .reg = 0x470E, .rx1Reg = 0x470A, .shown = S::Integer},
    {.id = Param::IOffset, .controls = {"IOffset"}, .reg = 0x470F, .rx1Reg = 0x470E, .shown = S::OneDecimal, .rx1WholeUnits = true},
    {.id = Param::PDOffset, .controls = {"PDOffset"}, .reg = 0x4710, .rx1Reg = 0x4713, .shown = S::OneDecimal, .rx1WholeUnits = true},
    {.id = Param::Coeff, .controls = {"Coeff"}, .reg = 0x4711, .shown = S::TwoDecimals},
    {.id = Param::DeadBand, .controls = {"DeadBand1", "DeadBand2"}, .reg = 0x4712, .shown = S::OneDecimal},
    {.id = Param::Hyst1, .controls = {"Hyst1"}, .reg = 0x4713, .rx1Reg = 0x470B},
    {.id = Param::Hyst2, .controls = {"Hyst2"}, .reg = 0x4714},
    {.id = Param::CurrHi, .controls = {"CurrHi"}, .reg = 0x4715, .rx1Reg = 0x470C, .shown = S::Integer},
    {.id = Param::CurrLo, .controls = {"CurrLo"}, .reg = 0x4716, .rx1Reg = 0x470D, .shown = S::Integer},
    // Manual output 1: RX1 reads it in whole percent from 0x471E and takes the write at 0x472A.
    {.id = Param::OUTQ1, .controls = {"OUTQ1"}, .reg = 0x4702, .rx1Reg = 0x471E, .shown = S::OneDecimal,
     .outputPercent = true, .rx1Write = 0x472A, .rx1WholeUnits = true, .rx1Shown = S::RoundedInteger, .rx7Reg = 0x4715},
    {.id = Param::OUTQ2, .controls = {"OUTQ2"}, .reg = 0x4703, .shown = S::OneDecimal, .outputPercent = true, .rx7Reg = 0x4716},
    {.id = Param::HCPeriod1, .controls = {"HCPeriod1", "HCPeriodPID1"}, .reg = 0x471B, .rx1Reg = 0x4712,
     .shown = S::Integer, .rx7Shown = S::OneDecimal},
    {.id = Param::HCPeriod2, .controls = {"HCPeriod2", "HCPeriodPID2"}, .reg = 0x471C, .shown = S::Integer, .rx7Shown = S::OneDecimal},
    {.id = Param::PVTune, .controls = {"PVTune", "PVTuneX"}, .reg = 0x471D, .rx1Reg = 0x4714, .shown = S::OneDecimal, .unlock = true, .rx1WholeUnits = true},
    {.id = Param::RTDOfs, .controls = {"RTDOfs"}, .reg = 0x4732, .rx1Reg = 0x4721, .shown = S::OneDecimal, .unlock = true, .rx1WholeUnits = true},
    {.id = Param::RTDGain, .controls = {"RTDGain"}, .reg = 0x4733, .rx1Reg = 0x4722, .shown = S::Integer, .unlock = true},
    {.id = Param::TCOfs, .controls = {"TCOfs"}, .reg = 0x4734, .rx1Reg = 0x4727, .shown = S::Integer, .unlock = true},
    {.id = Param::TCGain, .controls = {"TCGain"}, .reg = 0x4735, .rx1Reg = 0x4726, .shown = S::Integer, .unlock = true},
    {.id = Param::ColdJ, .controls = {"ColdJ"}, .reg = 0x4736, .rx1Reg = 0x4723, .shown = S::OneDecimal, .unlock = true, .rx1WholeUnits = true},
    {.id = Param::mVOfs, .controls = {"mVOfs"}, .reg = 0x4737, .shown = S::Integer, .unlock = true},
    {.id = Param::mVGain, .controls = {"mVGain"}, .reg = 0x4738, .shown = S::Integer, .unlock = true},
    {.id = Param::PVGainX, .controls = {"PVGainX"}, .reg = 0x1100, .shown = S::ThreeDecimals,
     .families = kRx7Only},
    {.id = Param::PVFilterRange, .controls = {"PVFilterRange"}, .reg = 0x1101, .shown = S::TwoDecimals, .families = kRx7Only},
    {.id = Param::PVFilter, .controls = {"PVFilter"}, .reg = 0x1102, .shown = S::Integer, .families = kRx7Only},
    {.id = Param::SVSlope, .controls = {"SVSlope"}, .reg = 0x1104, .families = kRx7Only},
    {.id = Param::DLSetX1, .controls = {"DLSetX1"}, .reg = 0x110B, .shown = S::Integer, .families = kRx7Only},
    {.id = Param::DLSetX2, .controls = {"DLSetX2"}, .reg = 0x110C, .shown = S::Integer, .families = kRx7Only},
    {.id = Param::DLSetX3, .controls = {"DLSetX3"}, .reg = 0x110D, .shown = S::Integer, .families = kRx7Only},
    {.id = Param::Out1LimitH, .controls = {"Out1LimitH"}, .reg = 0x110E, .shown = S::OneDecimal, .families = kRx7Only},
    {.id = Param::Out1LimitL, .controls = {"Out1LimitL"}, .reg = 0x110F, .shown = S::OneDecimal, .families = kRx7Only},
    {.id = Param::Out2LimitH, .controls = {"Out2LimitH"}, .reg = 0x1110, .shown = S::OneDecimal, .families = kRx7Only},
    {.id = Param::Out2LimitL, .controls = {"Out2LimitL"}, .reg = 0x1111, .shown = S::OneDecimal, .families = kRx7Only},
    {.id = Param::WaitTemper, .controls = {"WaitTemper"}, .reg = 0x1112, .families = kRx7Only},
    {.id = Param::WaitTime, .controls = {"WaitTime"}, .reg = 0x1113, .shown = S::Integer, .families = kRx7Only},
    {.id = Param::ProgStartSlope, .controls = {"ProgStartSlope"}, .reg = 0x1114, .families = kRx7Only},
    {.id = Param::CurrX1Hi, .controls = {"CurrX1Hi"}, .reg = 0x1116, .shown = S::Integer, .families = kRx7Only},
    {.id = Param::CurrX1Lo, .controls = {"CurrX1Lo"}, .reg = 0x1117, .shown = S::Integer, .families = kRx7Only},
    {.id = Param::CurrX2Hi, .controls = {"CurrX2Hi"}, .reg = 0x1118, .shown = S::Integer, .families = kRx7Only},
    {.id = Param::CurrX2Lo, .controls = {"CurrX2Lo"}, .reg = 0x1119, .shown = S::Integer, .families = kRx7Only},
    {.id = Param::CurrX3Hi, .controls = {"CurrX3Hi"}, .reg = 0x111A, .shown = S::Integer, .families = kRx7Only},
    {.id = Param::CurrX3Lo, .controls = {"CurrX3Lo"}, .reg = 0x111B, .shown = S::Integer, .families = kRx7Only},
    {.id = Param::RemoteOfs, .controls = {"RemoteOfs"}, .reg = 0x1121, .shown = S::Integer,
     .unlock = true, .families = kRx7Only},
    {.id = Param::RemoteGain, .controls = {"RemoteGain"}, .reg = 0x1122, .shown = S::Integer,
     .unlock = true, .families = kRx7Only},
    {.id = Param::FuzzyGain, .controls = {"FuzzyGain"}, .reg = 0x1127, .shown = S::Integer, .families = kRx7Only},
    {.id = Param::FuzzyDeadband, .controls = {"FuzzyDeadband"}, .reg = 0x1128, .families = kRx7Only},
    {.id = Param::RemoteTop, .controls = {"RemoteTop"}, .reg = 0x112E, .families = kRx7Only},
    {.id = Param::RemoteBottom, .controls = {"RemoteBottom"}, .reg = 0x112F, .families = kRx7Only},
    {.id = Param::PidSV, .controls = {"PidSV"}, .reg = 0x475F, .families = kRx7Only},
    // Alarm peak values are shown, never written.
    {.id = Param::PeakHX1, .controls = {"PeakHX1"}, .reg = 0x11B0, .shown = S::OneDecimal,
     .families = kRx7Only, .readOnly = kRx7Only},
    {.id = Param::PeakLX1, .controls = {"PeakLX1"}, .reg = 0x11B1, .shown = S::OneDecimal,
     .families = kRx7Only, .readOnly = kRx7Only},
    {.id = Param::PeakHX2, .controls = {"PeakHX2"}, .reg = 0x11B2, .shown = S::OneDecimal,
     .families = kRx7Only, .readOnly = kRx7Only},
    {.id = Param::PeakLX2, .controls = {"PeakLX2"}, .reg = 0x11B3, .shown = S::OneDecimal,
     .families = kRx7Only, .readOnly = kRx7Only},
    {.id = Param::PeakHX3, .controls = {"PeakHX3"}, .reg = 0x11B4, .shown = S::OneDecimal,
     .families = kRx7Only, .readOnly = kRx7Only},
    {.id = Param::PeakLX3, .controls = {"PeakLX3"}, .reg = 0x11B5, .shown = S::OneDecimal,
     .families = kRx7Only, .readOnly = kRx7Only},

    // Enumerated parameters.
    {.id = Param::InputType, .controls = {"InputA", "InputB", "InputG"}, .reg = 0x4718, .rx1Reg = 0x4710, .shown = S::Item},
    {.id = Param::Unit, .controls = {"Unit"}, .reg = 0x4724, .rx1Reg = 0x4717, .shown = S::Item},
    // The RX5 decimal point is the PC's display choice: shown, never written.
    {.id = Param::Pointer, .controls = {"Pointer"}, .reg = 0x4725, .shown = S::Item, .readOnly = kFamilyRx5},
    {.id = Param::CtrlSet, .controls = {"CtrlSet", "CtrlPVSetX"}, .reg = 0x4719, .rx1Reg = 0x4711, .shown = S::Item},
    {.id = Param::RunStop, .controls = {"RunStop", "RunStopX"}, .reg = 0x4723, .rx1Reg = 0x4719, .shown = S::Item},
    {.id = Param::HeatCool, .controls = {"HeatCool", "HeatCoolX", "Out1Sel"}, .reg = 0x471A, .rx1Reg = 0x4718,
     .shown = S::Item},
    // Output 2 function on RX5, system fault alarm on RX2; on RX7 the register is the output configuration.
    {.id = Param::Out2Sel, .controls = {"Out2Sel", "SALMode"}, .reg = 0x471F, .shown = S::Item,
     .families = kFamilyRx2 | kFamilyRx5},
    {.id = Param::ComWrite, .controls = {"ComWrite", "ComWriteX"}, .reg = 0x4726, .rx1Reg = 0x471A, .shown = S::Item},
    {.id = Param::LockStatus, .controls = {"LockStatus", "LockStatusX"}, .reg = 0x471E, .rx1Reg = 0x4731, .shown = S::Item},
    {.id = Param::AT, .controls = {"AT", "ATX"}, .reg = 0x4727, .rx1Reg = 0x4729, .shown = S::Item},
    {.id = Param::ALM1Mode, .controls = {"ALM1Mode", "ALMX1Mode"}, .reg = 0x4720, .rx1Reg = 0x4715, .shown = S::Item},
    {.id = Param::ALM2Mode, .controls = {"ALM2Mode", "ALMX2Mode"}, .reg = 0x4721, .rx1Reg = 0x4716, .shown = S::Item},
    {.id = Param::ALM3Mode, .controls = {"ALM3Mode", "ALMX3Mode"}, .reg = 0x4722, .shown = S::Item},
    {.id = Param::OutputType1, .controls = {"OutputType1"}, .reg = 0x4730, .rx1Reg = 0x4720, .shown = S::Item, .unlock = true},
    {.id = Param::OutputType2, .controls = {"OutputType2"}, .reg = 0x4731, .shown = S::Item, .unlock = true},
    {.id = Param::ProgDisp, .controls = {"ProgDisp"}, .reg = 0x4762, .shown = S::Item},
    {.id = Param::CtrlSVSetX, .controls = {"CtrlSVSetX"}, .reg = 0x1120, .shown = S::Item, .families = kRx7Only},
    // Read from bit 9 of the extra function word, written here.
    {.id = Param::SlopeUnit, .controls = {"SlopeUnit"}, .reg = 0x1124, .shown = S::Item, .families = kRx7Only},
    {.id = Param::RemoteTypeX, .controls = {"RemoteTypeX"}, .reg = 0x1105, .shown = S::Item, .families = kRx7Only},
    {.id = Param::TuneModeX, .controls = {"TuneModeX"}, .reg = 0x1106, .shown = S::Item, .families = kRx7Only},
    {.id = Param::Evt1MX, .controls = {"Evt1MX"}, .reg = 0x111C, .shown = S::Item, .families = kRx7Only},
    {.id = Param::Evt2MX, .controls = {"Evt2MX"}, .reg = 0x111D, .shown = S::Item, .families = kRx7Only},
    {.id = Param::Evt3MX, .controls = {"Evt3MX"}, .reg = 0x111E, .shown = S::Item, .families = kRx7Only},
    {.id = Param::CT1MX, .controls = {"CT1MX"}, .reg = 0x112C, .shown = S::Item, .families = kRx7Only},
    {.id = Param::CT2MX, .controls = {"CT2MX"}, .reg = 0x112D, .shown = S::Item, .families = kRx7Only},
    {.id = Param::PIDitemX, .controls = {"PIDitemX"}, .reg = 0x4756, .shown = S::Item, .families = kRx7Only},
    {.id = Param::StartStepX, .controls = {"StartStepX"}, .reg = 0x4760, .shown = S::Item, .families = kRx7Only},
    {.id = Param::StartPatternX, .controls = {"StartPatternX"}, .reg = 0x4767, .shown = S::Item, .families = kRx7Only},
};

// Checks that row i carries Param value i and that the row count is the last Param plus one. A
// Param added without its row, or rows out of order, then fails to compile instead of making
// parameterEntry return the wrong row.
constexpr bool mapFollowsParamOrder() {
    for (std::size_t i = 0; i < std::size(kMap); ++i)
        if (static_cast<std::size_t>(kMap[i].id) != i) return false;
    return std::size(kMap) == static_cast<std::size_t>(Param::StartPatternX) + 1;
}
static_assert(mapFollowsParamOrder(), "one map row per parameter, in the order of Param");

// 0 stands for no register. RX1 takes rx1Reg as it is. RX7 needs its bit in families and then
// prefers rx7Reg over reg. RX2 and RX5 take reg only when families holds their bit. Other never
// has one. Example: PVGainX has only the RX7 bit, so an RX2 gets 0 and an RX7 gets 0x1100.
std::uint16_t readRegisterOf(const ParameterEntry& e, Family family) {
    switch (family) {
        case Family::Rx1: return e.rx1Reg;
        case Family::Rx7:
            if ((e.families & kFamilyRx7) == 0) return 0;
            return e.rx7Reg != 0 ? e.rx7Reg : e.reg;
        case Family::Rx2:
        case Family::Rx5: return (e.families & familyBit(family)) != 0 ? e.reg : 0;
        case Family::Other: break;
    }
    return 0;
}

// Turns the 0 sentinel into nullopt for the public lookups.
std::optional<std::uint16_t> nonZero(std::uint16_t reg) {
    if (reg == 0) return std::nullopt;
    return reg;
}

}  // namespace

std::span<const ParameterEntry> parameterMap() { return kMap; }

// Indexes directly, which the static_assert above makes valid for every Param value.
const ParameterEntry& parameterEntry(Param id) { return kMap[static_cast<std::size_t>(id)]; }

// Searches every control name of every row in map order, and the first row naming the control
// wins. Several controls, such as UpLimit1 and UpLimitX1, lead to one parameter. An empty name
// never matches.
std::optional<Param> findParameter(std::string_view control) {
    if (control.empty()) return std::nullopt;
    for (const auto& e : kMap)
        for (const auto name : e.controls)
            if (name == control) return e.id;
    return std::nullopt;
}

// Where the family reads the parameter; nullopt where it has no register.
std::optional<std::uint16_t> parameterReadRegister(std::uint8_t modelCode, Param id) {
    return nonZero(readRegisterOf(parameterEntry(id), familyOf(modelCode)));
}

// Where the family writes the parameter. A family whose bit is in readOnly gets nullopt even
// though it reads the value, as with the RX5 Pointer or the RX7 peak values. An RX1 row with both
// rx1Reg and rx1Write set writes to rx1Write, so OUTQ1 reads 0x471E and writes 0x472A. Otherwise
// the write goes to the read register, and Other always gets nullopt.
std::optional<std::uint16_t> parameterRegister(std::uint8_t modelCode, Param id) {
    const auto& e = parameterEntry(id);
    const Family family = familyOf(modelCode);
    if ((e.readOnly & familyBit(family)) != 0) return std::nullopt;
    if (family == Family::Rx1 && e.rx1Reg != 0 && e.rx1Write != 0) return e.rx1Write;
    return nonZero(readRegisterOf(e, family));
}

// A control that names no parameter gives nullopt.
std::optional<std::uint16_t> parameterRegister(std::uint8_t modelCode, std::string_view control) {
    const auto id = findParameter(control);
    if (!id) return std::nullopt;
    return parameterRegister(modelCode, *id);
}

bool needsUnlock(Param id) { return parameterEntry(id).unlock; }

// False for a control that names no parameter.
bool needsUnlock(std::string_view control) {
    const auto id = findParameter(control);
    return id && needsUnlock(*id);
}

// The RX1 and RX7 override columns replace the common shown rule when set. Integer and Item give 0
// places, StationDecimals passes the station's count through, and RoundedInteger returns the
// rounded-tenths code rather than a place count. Example: HCPeriod1 shows 0 places, but 1 on an
// RX7.
int shownDecimals(std::uint8_t modelCode, Param id, int stationDecimals) {
    const auto& e = parameterEntry(id);
    const Family family = familyOf(modelCode);
    ShownAs shown = e.shown;
    if (family == Family::Rx1 && e.rx1Shown) shown = *e.rx1Shown;
    if (family == Family::Rx7 && e.rx7Shown) shown = *e.rx7Shown;
    switch (shown) {
        case ShownAs::StationDecimals: return stationDecimals;
        case ShownAs::OneDecimal: return 1;
        case ShownAs::TwoDecimals: return 2;
        case ShownAs::ThreeDecimals: return 3;
        case ShownAs::RoundedInteger: return kDecimalsRoundedTenths;
        case ShownAs::Integer:
        case ShownAs::Item: break;
    }
    return 0;
}

// ---- numbers as shown and typed ----------------------------------------------------------------

namespace {

// The range of a signed 16-bit word, used for every number but output percentages.
constexpr std::int32_t kLowestSignedWord = -32768;
constexpr std::int32_t kHighestSignedWord = 32767;
constexpr std::int32_t kFullOutputTenths = 1000;  // 100.0 %
constexpr std::int64_t kHalfTenths = 5;            // a text rounded from tenths is off by at most this

// readEntry accepts a text only when the parser takes it and it holds at least one digit.
bool HasDigit(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// An RX1 row marked rx1WholeUnits holds whole units in a word that the panel shows with one
// decimal, so one word step is ten shown steps. Example: IOffset word 25 on an RX1 is shown value
// 250 in tenths. Every other case scales by 1.
int unitsPerWord(std::uint8_t modelCode, Param id) {
    return familyOf(modelCode) == Family::Rx1 && parameterEntry(id).rx1WholeUnits ? 10 : 1;
}

// Enumerated parameters have no number format. The word range is any signed word, except output
// percentages, which run from 0 to 1000 shown tenths divided by units per word: 0..1000 words in
// general, and 0..100 for the RX1 manual output in whole percent.
std::optional<NumberFormat> numberFormat(std::uint8_t modelCode, Param id, int stationDecimals) {
    const auto& e = parameterEntry(id);
    if (e.shown == ShownAs::Item) return std::nullopt;
    NumberFormat f;
    f.decimals = shownDecimals(modelCode, id, stationDecimals);
    f.unitsPerWord = unitsPerWord(modelCode, id);
    f.lowestWord = kLowestSignedWord;
    f.highestWord = kHighestSignedWord;
    if (e.outputPercent) {
        f.lowestWord = 0;
        f.highestWord = kFullOutputTenths / f.unitsPerWord;
    }
    return f;
}

// shownValue is in display units, that is word times unitsPerWord. decimals may be the
// rounded-tenths code, which DisplayNumberText handles.
std::string shownValueText(const NumberFormat& format, std::int64_t shownValue) {
    return DisplayNumberText(shownValue, format.decimals);
}

// The word is first taken as signed 16-bit, so 0xFFF6 is -10, and then scaled. For an RX1
// whole-units row that gives -100.
std::string numberText(const NumberFormat& format, std::uint16_t word) {
    return shownValueText(format, std::int64_t{static_cast<std::int16_t>(word)} * format.unitsPerWord);
}

// Malformed covers a text the parser rejects, a text without a digit, and a decimals code outside
// 0..3 other than the rounded code. OutOfRange covers a word past the format's range. Otherwise
// the result is the word, with negatives in two's complement.
Entry readEntry(const NumberFormat& format, std::string_view text) {
    // A rounded text stands for tenths: it is typed back with one decimal.
    const bool rounded = format.decimals == kDecimalsRoundedTenths;
    const int places = rounded ? 1 : format.decimals;
    if (places < 0 || places > 3) return {EntryOutcome::Malformed, 0};  // a code the panel shows no text for
    const auto parsed = protocol::ParseShownFixedPoint(text, places);
    if (!parsed || !HasDigit(text)) return {EntryOutcome::Malformed, 0};
    // Example: an RX1 whole-units entry parsed as 257 tenths gives word 25, and -257 gives -25.
    // The fraction of a unit is dropped.
    std::int64_t word = *parsed / format.unitsPerWord;  // truncates toward zero
    // A rounded text stands for the words within half a unit of it: at the ends of the range the
    // panel shows such a text for the end word itself ("3277" for 32767), which it then writes.
    if (rounded && format.unitsPerWord == 1) {
        // Example: rounded text "3277" parses as 32770 tenths. That is above 32767 by no more than
        // 5, so it becomes 32767, while 32773 stays out of range. "-3277" likewise becomes -32768.
        if (word > format.highestWord && word <= format.highestWord + kHalfTenths) word = format.highestWord;
        if (word < format.lowestWord && word >= format.lowestWord - kHalfTenths) word = format.lowestWord;
    }
    if (word < format.lowestWord || word > format.highestWord) return {EntryOutcome::OutOfRange, 0};
    // Masking keeps the low 16 bits, so -1 is written as 0xFFFF.
    return {EntryOutcome::Word, static_cast<std::uint16_t>(word & 0xFFFF)};
}

// Both ends of the word range, scaled to display units and formatted like a value, joined by " ~
// ".
std::string entryRangeText(const NumberFormat& format) {
    return shownValueText(format, std::int64_t{format.lowestWord} * format.unitsPerWord) + " ~ " +
           shownValueText(format, std::int64_t{format.highestWord} * format.unitsPerWord);
}

// ---- value tables ------------------------------------------------------------------------------

namespace {

using Items = std::span<const std::string_view>;

// Each array lists the items of an enumerated control in box order; the tables below pair them
// with control names.
constexpr std::string_view kInputA[] = {"热电偶K1", "热电偶K2", "热电偶J1", "热电偶J2", "热电偶T1", "热电偶T2", "热电偶E",
                                        "热电偶N",  "热电偶R",  "热电偶S",  "热电偶B",  "JPt100-1", "JPt100-2", "Pt100-1",
                                        "Pt100-2",  "Pt100-3",  "热电偶L",  "热电偶U",  "热电偶TXK"};
constexpr std::string_view kInputB[] = {"热电偶K",   "热电偶J",    "热电偶T",     "热电偶E",     "热电偶N",    "热电偶R",
                                        "热电偶S",   "热电偶B",    "热电偶L",     "热电偶U",     "热电偶TXK",  "JPt100",
                                        "Pt100",     "电压0~5V",   "电压0~10V",   "电流0~20mA",  "电流4~20mA", "电压0~50mV"};
constexpr std::string_view kInputG[] = {"热电偶K",    "热电偶J",   "热电偶T",   "热电偶E",    "热电偶N",    "热电偶R",    "热电偶S",
                                        "热电偶B",    "热电偶L",   "热电偶U",   "热电偶TXK",  "JPt100",     "Pt100",      "Ni120",
                                        "Cu50",       "电压0~5V",  "电压0~10V", "电流0~20mA", "电流4~20mA", "电压0~50mV"};
constexpr std::string_view kUnit[] = {"华氏", "摄氏", "电压电流"};
constexpr std::string_view kPointer[] = {"无小数", "一位小数", "二位小数", "三位小数"};
constexpr std::string_view kCtrlSet[] = {"PID控制", "开关控制", "手动控制", "过程控制"};
constexpr std::string_view kCtrlPVSetX[] = {"PID控制", "开关控制", "手动控制", "FUZZY"};
// Shared by RunStop and RunStopX.
constexpr std::string_view kRunStop[] = {"停止", "执行", "程序停止", "程序暂停"};
constexpr std::string_view kHeatCool[] = {"加热", "冷却", "加热/冷却", "冷却/加热"};
constexpr std::string_view kHeatCoolX[] = {"加热", "冷却"};
constexpr std::string_view kOut1Sel[] = {"加热", "冷却", "警报", "比例输出"};
constexpr std::string_view kOut2Sel[] = {"加热", "冷却", "警报"};
constexpr std::string_view kSALMode[] = {"无动作", "警报一", "警报二", "警报三"};
// Shared by ComWrite and ComWriteX.
constexpr std::string_view kComWrite[] = {"禁止", "允许"};
constexpr std::string_view kLockStatus[] = {"正常动作", "全部锁定", "SV可设"};
constexpr std::string_view kAT[] = {"结束", "开始"};
// Used by ALM1Mode to ALM3Mode, while the ALMX controls use the longer list below.
constexpr std::string_view kAlmMode[] = {"无警报功能",   "温度上下限",   "温度上限",     "温度下限",     "逆温度上下限",
                                         "绝对温度上下限", "绝对温度上限", "绝对温度下限", "待机温度上下限", "待机温度上限",
                                         "待机温度下限", "磁滞上限警报", "磁滞下限警报", "CT警报",       "程序结束阶段",
                                         "程序上升阶段", "程序下降阶段", "程序维持阶段", "程序执行阶段"};
constexpr std::string_view kAlmXMode[] = {"无警报功能",   "温度上下限",   "温度上限",     "温度下限",     "绝对温度上下限",
                                          "绝对温度上限", "绝对温度下限", "磁滞上限警报", "磁滞下限警报", "断线警报",
                                          "计时警报",     "CT1警报",      "CT2警报",      "持温警报",     "升温警报",
                                          "降温警报",     "程序执行警报", "程序保持警报", "程序停止警报", "程序结束警报"};
constexpr std::string_view kOutputType1[] = {"继电器", "电压脉波", "电流输出", "0~5V输出", "0~10V输出", "未设定"};
constexpr std::string_view kOutputType2[] = {"继电器", "电压脉波", "未设定"};
constexpr std::string_view kProgDisp[] = {"样式步骤", "设定值", "剩余时间"};
constexpr std::string_view kCtrlSVSetX[] = {"固定SV", "斜率SV", "可程序SV", "Remote SV"};
constexpr std::string_view kSlopeUnit[] = {"/分", "/秒"};
constexpr std::string_view kRemoteTypeX[] = {"0~20mA", "4~20mA", "0~5V", "1~5V", "0~10V"};
constexpr std::string_view kTuneModeX[] = {"AT", "ST"};
constexpr std::string_view kEvtMX[] = {"无功能", "执行/停止", "SV2", "手动控制", "程序暂停"};
constexpr std::string_view kCTMX[] = {"30A", "100A"};
// Seven items: indices 0..5 and AUTO last.
constexpr std::string_view kPIDitemX[] = {"0", "1", "2", "3", "4", "5", "AUTO"};
constexpr std::string_view kStartPatternX[] = {"0", "1", "2",  "3",  "4",  "5",  "6",  "7",
                                               "8", "9", "10", "11", "12", "13", "14", "15"};
// Each step text keeps a leading '-', unlike the pattern list above.
constexpr std::string_view kStartStepX[] = {"-0", "-1", "-2",  "-3",  "-4",  "-5",  "-6",  "-7",
                                            "-8", "-9", "-10", "-11", "-12", "-13", "-14", "-15"};

// A control name with its item list.
struct ValueTable {
    std::string_view control;
    Items items;
};

// Several controls share one list. A control not listed has no items.
constexpr ValueTable kValueTables[] = {
    {"InputA", kInputA},         {"InputB", kInputB},           {"InputG", kInputG},
    {"Unit", kUnit},             {"Pointer", kPointer},         {"CtrlSet", kCtrlSet},
    {"CtrlPVSetX", kCtrlPVSetX}, {"RunStop", kRunStop},         {"RunStopX", kRunStop},
    {"HeatCool", kHeatCool},     {"HeatCoolX", kHeatCoolX},     {"Out1Sel", kOut1Sel},
    {"Out2Sel", kOut2Sel},       {"SALMode", kSALMode},         {"ComWrite", kComWrite},
    {"ComWriteX", kComWrite},    {"LockStatus", kLockStatus},   {"LockStatusX", kLockStatus},
    {"AT", kAT},                 {"ATX", kAT},                  {"ALM1Mode", kAlmMode},
    {"ALM2Mode", kAlmMode},      {"ALM3Mode", kAlmMode},        {"ALMX1Mode", kAlmXMode},
    {"ALMX2Mode", kAlmXMode},    {"ALMX3Mode", kAlmXMode},      {"OutputType1", kOutputType1},
    {"OutputType2", kOutputType2}, {"ProgDisp", kProgDisp},     {"CtrlSVSetX", kCtrlSVSetX},
    {"SlopeUnit", kSlopeUnit},   {"RemoteTypeX", kRemoteTypeX}, {"TuneModeX", kTuneModeX},
    {"Evt1MX", kEvtMX},          {"Evt2MX", kEvtMX},            {"Evt3MX", kEvtMX},
    {"CT1MX", kCTMX},            {"CT2MX", kCTMX},              {"PIDitemX", kPIDitemX},
    {"StartPatternX", kStartPatternX}, {"StartStepX", kStartStepX},
};

}  // namespace

// Linear search by control name. An unknown control gets an empty span.
std::span<const std::string_view> valueItems(std::string_view control) {
    for (const auto& t : kValueTables)
        if (t.control == control) return t.items;
    return {};
}

// Alarms 1..3 map to 0x1108..0x110A. Any other number gives nullopt.
std::optional<std::uint16_t> alarmOptionRegister(int alarm) {
    if (alarm < 1 || alarm > 3) return std::nullopt;
    return static_cast<std::uint16_t>(0x1107 + alarm);
}

// ---- decoding rules ----------------------------------------------------------------------------

int rx1Decimals(std::uint32_t inputType) {
    // Input types 1, 3, 5, 11, 12, 14 and 15 show one decimal. Every other type, including ones
    // past the lists, uses the rounded-tenths code.
    switch (inputType) {
        case 1: case 3: case 5: case 11: case 12: case 14: case 15: return 1;
        default: return kDecimalsRoundedTenths;
    }
}

// Pointer 0 with unit 0 or 1 uses the rounded-tenths code. Pointer 0 with a higher unit gives 0
// places, and any other pointer is its own place count.
int pointerDecimals(std::uint32_t pointer, std::uint32_t unit) {
    if (pointer == 0 && unit < 2) return kDecimalsRoundedTenths;
    // A word beyond the four settings is kept as it came; the display rule shows no text for it.
    return static_cast<int>(pointer & 0xFFFF);
}

// Pointer 3 allows six characters; every other pointer allows five.
int rx7SetValueMaxLength(std::uint32_t pointer) { return pointer == 3 ? 6 : 5; }

// Bit 0 comes from output 1's function and bit 1 from output 2's. Functions of 2 or more add
// nothing. Example: (1, 0) gives 1, (1, 1) gives 3, and (2, 1) gives 2.
int rx5HeatCoolMode(std::uint32_t output1Function, std::uint32_t output2Function) {
    int mode = 0;
    if (output1Function < 2) mode |= static_cast<int>(output1Function);
    if (output2Function < 2) mode |= static_cast<int>(2 * output2Function);
    return mode;
}

// Only bit 2 counts: set gives 1, clear gives 0.
int rx1HeatCoolMode(std::uint32_t word) { return (word & 0x04) != 0 ? 1 : 0; }

// RX2 and RX7 add the tens digit to the units digit, so 11 gives 2 and 10 gives 1. RX1 adds value
// / 15 to half its units digit, so 4 gives 2 and 15 gives 3, which is no item. RX5 takes bit 0 as
// 1, otherwise bits 1..2 as 2, otherwise 0. Other selects nothing.
std::optional<int> keyLockIndex(std::uint8_t modelCode, std::uint32_t value) {
    std::uint32_t index = 0;
    switch (familyOf(modelCode)) {
        case Family::Rx2:
        case Family::Rx7: index = value / 10 + value % 10; break;
        case Family::Rx1: index = value / 15 + (value % 10) / 2; break;
        case Family::Rx5: index = (value & 1) != 0 ? 1 : (value & 6) != 0 ? 2 : 0; break;
        case Family::Other: return std::nullopt;
    }
    // Lock words the rules map past the three items select nothing rather than a missing item.
    if (index >= std::size(kLockStatus)) return std::nullopt;
    return static_cast<int>(index);
}

// Item 2 is written as 11 for every model code but kModelRx7, which is compared as a code, not a
// family, and takes 2. Other items are written as their index. Example: an RX2 writes 11 and reads
// it back through keyLockIndex as 1 + 1 = 2.
int keyLockWriteValue(std::uint8_t modelCode, int index) {
    if (index == 2 && modelCode != kModelRx7) return 11;
    return index;
}

// The lowest set bit of bits 0..2 wins: bit 0 gives 3, bit 1 gives 2, bit 2 gives 1, none gives 0.
// Example: code 6 gives 2.
int rx5ProtectionLevel(std::uint32_t rx5AccessCode) {
    if (rx5AccessCode & 1) return 3;
    if (rx5AccessCode & 2) return 2;
    if (rx5AccessCode & 4) return 1;
    return 0;
}

// RX1 and RX2 ask for a refresh while bit 0 is clear, and RX7 while bit 7 is clear. RX5 and Other
// never ask.
bool statusBitsRequestRefresh(std::uint8_t modelCode, std::uint32_t statusBits) {
    switch (familyOf(modelCode)) {
        case Family::Rx1:
        case Family::Rx2: return (statusBits & 0x01) == 0;
        case Family::Rx7: return (statusBits & 0x80) == 0;
        default: return false;
    }
}

// ---- bulk parameter image ----------------------------------------------------------------------

namespace {

// A byte-slot image holds 256 one-byte values, each in a four-byte slot.
constexpr std::size_t kSlots = 256;
// The first 60 image words map to registers from 0x1001, the rest to registers from 0x1100.
constexpr std::size_t kFirstRegisterBlockWords = 60;

}  // namespace

// A byte-slot trailer begins at byte 1024, right after 256 slots of 4 bytes, and its fields lie 4
// bytes apart. The word-pair trailer fields lie one byte apart from byte 256.
ImageLayout imageLayout(ImageKind kind) {
    if (kind == ImageKind::WordPairs) return ImageLayout{ImageKind::WordPairs, kImageWords, 2, 256, 257, 258, 259, 1};
    return ImageLayout{ImageKind::ByteSlots, kSlots, 4, 1024, 1028, 1032, 1036, 4};
}

// A model code with no family entry has no layout. Otherwise the family's image kind picks one.
std::optional<ImageLayout> imageLayout(std::uint8_t modelCode) {
    const family::FamilyEntry* f = family::find(modelCode);
    if (!f) return std::nullopt;
    return imageLayout(f->image);
}

// Example: word 59 is 0x103C, word 60 is 0x1100, and word 75 is 0x110F. Words past kImageWords
// have no register.
std::optional<std::uint16_t> imageWordRegister(std::size_t k) {
    if (k >= kImageWords) return std::nullopt;
    if (k < kFirstRegisterBlockWords) return static_cast<std::uint16_t>(0x1001 + k);
    return static_cast<std::uint16_t>(0x1100 + (k - kFirstRegisterBlockWords));
}

// Slot k is byte 4k. Bytes 4k+1..4k+3 are not read, and setImageSlot clears them. A slot past 255
// reads as 0.
std::uint8_t imageSlot(const ParameterImage& image, std::size_t k) { return k < kSlots ? image[4 * k] : 0; }

// Slots past 255 are ignored.
void setImageSlot(ParameterImage& image, std::size_t k, std::uint8_t value) {
    if (k >= kSlots) return;
    image[4 * k] = value;
    image[4 * k + 1] = image[4 * k + 2] = image[4 * k + 3] = 0;
}

// Little-endian: bytes 0x34 at 2k and 0x12 at 2k+1 read as 0x1234. A word past kImageWords reads
// as 0.
std::uint16_t imageWord(const ParameterImage& image, std::size_t k) {
    if (k >= kImageWords) return 0;
    return static_cast<std::uint16_t>(image[2 * k] | (image[2 * k + 1] << 8));
}

// Words past kImageWords are ignored.
void setImageWord(ParameterImage& image, std::size_t k, std::uint16_t value) {
    if (k >= kImageWords) return;
    image[2 * k] = static_cast<std::uint8_t>(value & 0xFF);
    image[2 * k + 1] = static_cast<std::uint8_t>(value >> 8);
}

// The sum adds the model to both version bytes. A word-pair image keeps only its low byte; a
// byte-slot image keeps it whole. Example: model 0xF0 with version 0x1020 sums to 0x120, stored as
// 0x20 or 0x120.
ImageTrailer makeTrailer(ImageKind kind, std::uint8_t modelCode, std::uint16_t firmwareVersion) {
    ImageTrailer t;
    t.model = modelCode;
    t.versionHigh = firmwareVersion >> 8;
    t.versionLow = firmwareVersion & 0xFF;
    t.sum = t.model + t.versionHigh + t.versionLow;
    if (kind == ImageKind::WordPairs) t.sum &= 0xFF;
    return t;
}

namespace {

// Little-endian. It stops at the image's end, so a field running past it is cut short.
void putField(ParameterImage& image, std::size_t offset, std::size_t size, std::uint32_t value) {
    for (std::size_t i = 0; i < size && offset + i < image.size(); ++i) image[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Reads at most four bytes, little-endian. Bytes past the image's end add nothing.
std::uint32_t getField(const ParameterImage& image, std::size_t offset, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size && i < 4 && offset + i < image.size(); ++i) value |= std::uint32_t{image[offset + i]} << (8 * i);
    return value;
}

}  // namespace

// A byte-slot image's four-byte fields hold the values whole, while a word-pair image's one-byte
// fields keep each value's low byte.
void writeTrailer(ParameterImage& image, const ImageLayout& layout, const ImageTrailer& trailer) {
    putField(image, layout.modelOffset, layout.trailerFieldSize, trailer.model);
    putField(image, layout.versionHighOffset, layout.trailerFieldSize, trailer.versionHigh);
    putField(image, layout.versionLowOffset, layout.trailerFieldSize, trailer.versionLow);
    putField(image, layout.sumOffset, layout.trailerFieldSize, trailer.sum);
}

ImageTrailer readTrailer(const ParameterImage& image, const ImageLayout& layout) {
    return ImageTrailer{getField(image, layout.modelOffset, layout.trailerFieldSize),
                        getField(image, layout.versionHighOffset, layout.trailerFieldSize),
                        getField(image, layout.versionLowOffset, layout.trailerFieldSize),
                        getField(image, layout.sumOffset, layout.trailerFieldSize)};
}

// Only the low eight bits are compared, so a whole byte-slot sum such as 0x120 matches a computed
// 0x20, and both image kinds pass the same test.
bool trailerSumMatches(const ImageTrailer& trailer) {
    return ((trailer.model + trailer.versionHigh + trailer.versionLow) & 0xFF) == (trailer.sum & 0xFF);
}

}  // namespace korvan::family
