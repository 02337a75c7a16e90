/*
 * Holds the table of controller families and the word layouts of their poll steps, and turns a
 * step's reply words into station values. Each FamilyEntry points at an array of StepLayouts, and
 * RX5 also at a second array for protected stations. Each StepLayout lists WordRules that name a
 * word index, a Field, a Take and whether a change re-reads the panel. stepRules picks the layout
 * for a step, and decodeStep applies each rule to its word and collects the results in a
 * fixed-size StepValues. find and flag look an entry up by model letter or family id, and the two
 * comm-write helpers are built on flag.
 */
#include "family/family.hpp"

#include <algorithm>

namespace korvan::family {

namespace {

using F = Field;
// Named for WordRule's fourth member, so a refreshing rule reads {word, field, kWord, kRefresh}; a
// rule that refreshes must also spell out its Take.
constexpr bool kRefresh = true;

// ---- RX1 -----------------------------------------------------------------------------------------
// Step 1 reads 0x470F (flags: bit 2 cooling) and 0x4710 (input type); step 4 reads 0x4718 x 8.

constexpr WordRule kRx1Step1[] = {{0, F::HeatCoolMode, Bit(2)}, {1, F::InputType}};
// Rules name only the words they use: word 2 of this block feeds nothing. A change of AtState
// makes the panel read again.
constexpr WordRule kRx1Step2[] = {{0, F::InputSignalRaw}, {1, F::AtState, kWord, kRefresh}, {3, F::PvErrorCode}};
constexpr WordRule kRx1Step3[] = {{0, F::ProcessValue}, {1, F::SetValue}};
// Word 0 is used twice. kCleared's mask of 0 makes ProgramActive 0 whatever word 0 holds, so the
// value is set to 0 rather than left out of the decoded values.
constexpr WordRule kRx1Step4[] = {
    {0, F::HeatCoolMode},      {1, F::RunState, kWord, kRefresh}, {2, F::CommWriteEnabled},
    {3, F::FirmwareVersion},   {4, F::LedBits, kLowByte},         {5, F::StatusBits, kLowByte},
    {6, F::Output1Percent, kTimes10}, {7, F::ColdJunctionTemp},
    {0, F::ProgramActive, kCleared},  // an RX1 runs no programs
};
// The same three values as words 4 to 6 of step 4, here at words 0 to 2. kTimes10 turns a word of
// 45 into 450.
constexpr WordRule kRx1Step6[] = {{0, F::LedBits, kLowByte}, {1, F::StatusBits, kLowByte}, {2, F::Output1Percent, kTimes10}};
constexpr WordRule kRx1Step15[] = {{0, F::KeyLock}};
constexpr WordRule kRx1Step16[] = {{0, F::InputType}};
// Same word positions as step 4, but RunState has no kRefresh here, so its change at this step
// does not re-read the panel.
constexpr WordRule kRx1Step17[] = {
    {0, F::HeatCoolMode}, {1, F::RunState}, {2, F::CommWriteEnabled}, {6, F::Output1Percent, kTimes10}};
// All four families use this rule set as step 19.
constexpr WordRule kSetValueStep19[] = {{0, F::SetValue}};

// Step 5 reuses step 3's rules. Steps 7 to 14 and 18 have no entry, so stepRules gives an empty
// span for them and decodeStep gives no values.
constexpr StepLayout kRx1Steps[] = {
    {1, kRx1Step1},   {2, kRx1Step2},   {3, kRx1Step3},   {4, kRx1Step4},   {5, kRx1Step3},
    {6, kRx1Step6},   {15, kRx1Step15}, {16, kRx1Step16}, {17, kRx1Step17}, {19, kSetValueStep19},
};

// ---- RX2, RX5 and RX7 ----------------------------------------------------------------------------
// Step 1 reads 0x4724 (unit) and 0x4725 (decimal point) on RX2 and RX7, 0x4751 (protection) on
// RX5; step 2 0x4717 (bit 0 communication writing, bit 5 program running) on RX2 and RX7, the
// outputs' functions 0x471A and 0x471F on RX5; step 4 0x4728 x 8; step 6 0x4723 on.

constexpr WordRule kUnitStep1[] = {{0, F::TemperatureUnit}, {1, F::DecimalPoint}};
// One word split in two: Bits(3, 4) masks bits 3..6 and Bits(0, 3) bits 0..2. For example, word
// 0x2D gives access code 5 and password flags 5.
constexpr WordRule kProtection[] = {{0, F::Rx5AccessCode, Bits(3, 4)}, {0, F::Rx5PasswordFlags, Bits(0, 3)}};
// Bit(n) yields 0 or 1: a word 0 of 0x21 sets both CommWriteEnabled and ProgramActive to 1. Word 3
// is taken whole.
constexpr WordRule kSwitchStep2[] = {{0, F::CommWriteEnabled, Bit(0)}, {0, F::ProgramActive, Bit(5)}, {3, F::HeatCoolMode}};
constexpr WordRule kRx5Step2[] = {{0, F::Output1Function}, {5, F::Output2Function}};
// Shared by steps 3 and 5 of RX2, RX5 and RX7. Both output words are taken as they are, with no
// kTimes10.
constexpr WordRule kValuesStep3[] = {{0, F::ProcessValue}, {1, F::SetValue}, {2, F::Output1Percent}, {3, F::Output2Percent}};
// Word 5 of the block feeds nothing.
constexpr WordRule kStatusStep4[] = {
    {0, F::LedBits, kLowByte}, {1, F::StatusBits, kLowByte}, {2, F::FirmwareVersion}, {3, F::ProgramActive},
    {4, F::WorkingSetValue},   {6, F::ColdJunctionTemp},     {7, F::InputSignalRaw},
};
// Words 1 to 3 are skipped. Both RunState and AtState ask the panel to read again when they
// change.
constexpr WordRule kStatusStep6[] = {
    {0, F::RunState, kWord, kRefresh}, {4, F::AtState, kWord, kRefresh}, {5, F::LedBits, kLowByte}, {6, F::StatusBits, kLowByte}};
// The RX5 reads one word less: it has no status bits there.
constexpr WordRule kRx5Step6[] = {{0, F::RunState, kWord, kRefresh}, {4, F::AtState, kWord, kRefresh}, {5, F::LedBits, kLowByte}};
constexpr WordRule kRx7Step7[] = {
    {0, F::PeakHigh1}, {1, F::PeakLow1}, {2, F::PeakHigh2}, {3, F::PeakLow2},
    {4, F::PeakHigh3}, {5, F::PeakLow3}, {6, F::ColdJunctionMillivolt},
};
// Bits(0, 3) keeps the low three bits of word 7: 0x00FD gives 5.
constexpr WordRule kRx7Step9[] = {{0, F::Ct1Current}, {1, F::Ct2Current}, {7, F::EventBits, Bits(0, 3)}};
constexpr WordRule kRx7Step10[] = {{0, F::RemoteInput}};
// Shared by RX2 and RX7 at step 15. RX5 takes only RunState and CommWriteEnabled there.
constexpr WordRule kUnitStep15[] = {{3, F::RunState}, {4, F::TemperatureUnit}, {5, F::DecimalPoint}, {6, F::CommWriteEnabled}};
constexpr WordRule kRx5Step15[] = {{3, F::RunState}, {6, F::CommWriteEnabled}};
constexpr WordRule kRx7Step16[] = {{5, F::Output1Percent}, {6, F::Output2Percent}, {7, F::ExtraFunctionBits}};
constexpr WordRule kRx2Step17[] = {{2, F::HeatCoolMode}, {6, F::KeyLock}};
constexpr WordRule kRx5Step17[] = {{2, F::Output1Function}, {7, F::Output2Function}};
constexpr WordRule kRx7Step17[] = {{2, F::HeatCoolMode}, {6, F::KeyLock}, {7, F::OutputConfigWord}};

constexpr StepLayout kRx2Steps[] = {
    {1, kUnitStep1},    {2, kSwitchStep2},  {3, kValuesStep3}, {4, kStatusStep4},     {5, kValuesStep3},
    {6, kStatusStep6},  {15, kUnitStep15},  {17, kRx2Step17},  {19, kSetValueStep19},
};
// RX5 reads the same protection word at steps 1 and 7.
constexpr StepLayout kRx5Steps[] = {
    {1, kProtection},  {2, kRx5Step2},    {3, kValuesStep3}, {4, kStatusStep4},     {5, kValuesStep3},
    {6, kRx5Step6},    {7, kProtection},  {15, kRx5Step15},  {17, kRx5Step17},      {19, kSetValueStep19},
};
constexpr StepLayout kRx7Steps[] = {
    {1, kUnitStep1},   {2, kSwitchStep2}, {3, kValuesStep3}, {4, kStatusStep4},  {5, kValuesStep3},
    {6, kStatusStep6}, {7, kRx7Step7},    {9, kRx7Step9},    {10, kRx7Step10},   {15, kUnitStep15},
    {16, kRx7Step16},  {17, kRx7Step17},  {19, kSetValueStep19},
};

// A protected RX5 reads PV and SV at steps 3 and 5 and only its lamps at 4 and 6.
constexpr WordRule kRestrictedValues[] = {{0, F::ProcessValue}, {1, F::SetValue}};
constexpr WordRule kRestrictedLamps[] = {{0, F::LedBits, kLowByte}};
// The empty entry for step 2 is still found by LayoutOf, so a protected RX5 decodes nothing at
// step 2 instead of falling back to kRx5Step2. Steps with no entry here, such as 1 and 7, fall
// back to kRx5Steps.
constexpr StepLayout kRx5RestrictedSteps[] = {
    {2, {}}, {3, kRestrictedValues}, {4, kRestrictedLamps}, {5, kRestrictedValues}, {6, kRestrictedLamps},
};

using family::Family;
using family::ImageKind;

// find walks this array in order and returns the first match, and families() returns it whole.
// Only RX5 has restricted steps, and only RX7 has download reads.
constexpr FamilyEntry kFamilies[] = {
    {.id = Family::Rx1, .modelLetter = family::kModelRx1, .name = "RX1", .frontPanel = FrontPanel::A,
     .inputBox = "InputA", .outputs = 1, .hasMillivoltInput = false, .ledRemap = true, .hasAccessCode = false,
     .hasPrograms = false, .hasMenuLevels = false, .errorCodeInProcessValue = false,
     .decimals = DecimalsRule::InputType, .outputRule = OutputRule::OneOutput, .manualOutputsAreParameters = false,
     .extendedPanel = false, .steps = kRx1Steps, .restrictedSteps = {}, .image = ImageKind::ByteSlots,
     .uploadUnlocksFirst = true, .downloadReads = {}, .transfersWithoutCommWrite = false,
     .changesLineProtocol = false, .firmwareModel = 0},
    {.id = Family::Rx2, .modelLetter = family::kModelRx2, .name = "RX2", .frontPanel = FrontPanel::B,
     .inputBox = "InputB", .outputs = 2, .hasMillivoltInput = true, .ledRemap = false, .hasAccessCode = false,
     .hasPrograms = true, .hasMenuLevels = false, .errorCodeInProcessValue = true,
     .decimals = DecimalsRule::DecimalPoint, .outputRule = OutputRule::HeatCoolMode,
     .manualOutputsAreParameters = false, .extendedPanel = false, .steps = kRx2Steps, .restrictedSteps = {},
     .image = ImageKind::ByteSlots, .uploadUnlocksFirst = false, .downloadReads = {},
     .transfersWithoutCommWrite = false, .changesLineProtocol = false, .firmwareModel = 11},
    {.id = Family::Rx5, .modelLetter = family::kModelRx5, .name = "RX5", .frontPanel = FrontPanel::B,
     .inputBox = "InputB", .outputs = 2, .hasMillivoltInput = true, .ledRemap = false, .hasAccessCode = true,
     .hasPrograms = true, .hasMenuLevels = false, .errorCodeInProcessValue = true, .decimals = DecimalsRule::Pc,
     .outputRule = OutputRule::OutputFunctions, .manualOutputsAreParameters = false, .extendedPanel = false,
     .steps = kRx5Steps, .restrictedSteps = kRx5RestrictedSteps, .image = ImageKind::ByteSlots, .uploadUnlocksFirst = false, .downloadReads = {}, .transfersWithoutCommWrite = true,
     .changesLineProtocol = true, .firmwareModel = 12},
    {.id = Family::Rx7, .modelLetter = family::kModelRx7, .name = "RX7", .frontPanel = FrontPanel::B,
     .inputBox = "InputG", .outputs = 2, .hasMillivoltInput = true, .ledRemap = false, .hasAccessCode = false,
     .hasPrograms = true, .hasMenuLevels = true, .errorCodeInProcessValue = true,
     .decimals = DecimalsRule::DecimalPoint, .outputRule = OutputRule::OutputConfiguration,
     .manualOutputsAreParameters = true, .extendedPanel = true, .steps = kRx7Steps, .restrictedSteps = {},
     .image = ImageKind::WordPairs, .uploadUnlocksFirst = false,
     .downloadReads = {.svControlMode = 0x1120, .hardwareOptions = 0x1180}, .transfersWithoutCommWrite = false,
     .changesLineProtocol = false, .firmwareModel = 0},
};

// fieldName indexes this array by Field's underlying value, so the names must follow the enum's
// order.
constexpr std::string_view kFieldNames[] = {
    "ProcessValue",  "SetValue",        "PvErrorCode",       "Output1Percent", "Output2Percent",
    "HeatCoolMode",  "Output1Function", "Output2Function",   "ProgramActive",  "WorkingSetValue",
    "AtState",       "RunState",        "CommWriteEnabled",  "FirmwareVersion", "ColdJunctionTemp",
    "ColdJunctionMillivolt", "InputSignalRaw", "Ct1Current", "Ct2Current",     "Rx5AccessCode",
    "Rx5PasswordFlags", "OutputConfigWord", "StatusBits",    "RemoteInput",    "EventBits",
    "LedBits",       "InputType",       "DecimalPoint",      "TemperatureUnit", "KeyLock",
    "ExtraFunctionBits", "PeakHigh1",   "PeakLow1",          "PeakHigh2",      "PeakLow2",
    "PeakHigh3",     "PeakLow3",
};
// A Field added without a name, or the reverse, stops the build. A reordering does not.
static_assert(std::size(kFieldNames) == kFieldCount);

// A linear search that returns the first layout for `step`, or nullptr when the span has none.
const StepLayout* LayoutOf(std::span<const StepLayout> steps, int step) {
    const auto it = std::find_if(steps.begin(), steps.end(), [step](const StepLayout& l) { return l.step == step; });
    return it == steps.end() ? nullptr : &*it;
}

}  // namespace

// A value cast outside the enum's range gives "?" rather than reading past the array.
std::string_view fieldName(Field field) {
    const auto i = static_cast<std::size_t>(field);
    return i < kFieldCount ? kFieldNames[i] : "?";
}

std::span<const FamilyEntry> families() { return kFamilies; }

// Model letters are compared one by one. An unknown or unidentified code gives nullptr.
const FamilyEntry* find(std::uint8_t modelCode) {
    for (const FamilyEntry& f : kFamilies)
        if (f.modelLetter == modelCode) return &f;
    return nullptr;
}

const FamilyEntry* find(family::Family id) {
    for (const FamilyEntry& f : kFamilies)
        if (f.id == id) return &f;
    return nullptr;
}

// The pointer to member reads any bool flag of the entry. A station of no known family gives
// false.
bool flag(std::uint8_t modelCode, bool FamilyEntry::*property) {
    const FamilyEntry* f = find(modelCode);
    return f && f->*property;
}

// Negated, so RX5 gives false, while RX1, RX2, RX7 and any unknown model give true.
bool transferNeedsCommWrite(std::uint8_t modelCode) { return !flag(modelCode, &FamilyEntry::transfersWithoutCommWrite); }
// Only RX1 sets uploadUnlocksFirst, so only RX1 uploads need communication write. Unknown models
// give false.
bool uploadNeedsCommWrite(std::uint8_t modelCode) { return flag(modelCode, &FamilyEntry::uploadUnlocksFirst); }

// With `restricted`, the protected layout is tried first, and the normal one only when the step
// has no protected entry. A step in neither layout gives an empty span.
std::span<const WordRule> stepRules(const FamilyEntry& family, int step, bool restricted) {
    const StepLayout* layout = restricted ? LayoutOf(family.restrictedSteps, step) : nullptr;
    if (!layout) layout = LayoutOf(family.steps, step);
    return layout ? layout->rules : std::span<const WordRule>{};
}

// Values past kMaxStepValues are dropped without notice. The longest rule set here has 9 rules.
void StepValues::add(const StepValue& v) {
    if (count_ < items_.size()) items_[count_++] = v;
}

// A linear search in insertion order. The first value for `field` wins.
std::optional<std::uint32_t> StepValues::get(Field field) const {
    for (const StepValue& v : all())
        if (v.field == field) return v.value;
    return std::nullopt;
}

// A short reply is not refused. For example, a 3-word reply to RX2's step 4 yields
// WorkingSetValue, ColdJunctionTemp and InputSignalRaw as 0, because words 4, 6 and 7 are missing.
StepValues decodeStep(const FamilyEntry& family, int step, bool restricted, std::span<const std::uint16_t> words) {
    StepValues values;
    for (const WordRule& rule : stepRules(family, step, restricted)) {
        const std::uint16_t word = rule.word < words.size() ? words[rule.word] : 0;
        values.add({rule.field, rule.take(word), rule.refreshesPanel});
    }
    return values;
}

}  // namespace korvan::family
