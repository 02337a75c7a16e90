// The decoders of the parameter steps and the panel's visibility and enable rules. Each step has
// one table of the words it stores into the station's parameter record and one table of the
// controls it then shows from the record; what a step changes beyond that (station state, boxes
// in front, colours) follows its tables in a few lines.
#include "parameters/parameter_panels.hpp"

#include <algorithm>
#include <string_view>

#include "family/family.hpp"
#include "monitor/display_rules.hpp"
#include "monitor/hardware_options.hpp"
#include "monitor/panel_controls.hpp"
#include "parameters/panel_rows.hpp"
#include "protocol/messages.hpp"
#include "protocol/frame.hpp"

namespace korvan::parameters {

namespace {

using monitor::StationState;
// Each of these constants is a single family bit. Table rows name the families they apply to as a
// mask of these bits, and a row applies to a station when the mask ANDed with the station's family
// bit is non-zero.
constexpr std::uint8_t R1 = family::kFamilyRx1, R2 = family::kFamilyRx2, R5 = family::kFamilyRx5, R7 = family::kFamilyRx7;
// These are combined masks. A row marked R257 applies to RX2, RX5 and RX7, and a row marked All
// applies to all four families.
constexpr std::uint8_t R257 = R2 | R5 | R7, R125 = R1 | R2 | R5, R25 = R2 | R5, R27 = R2 | R7, All = R1 | R257;

// Maps the model code to its family and then to that family's bit, so a table row can be tested
// against it with a single AND.
std::uint8_t FamilyBitOf(std::uint8_t modelCode) { return family::familyBit(family::familyOf(modelCode)); }

// A word the reply did not carry reads as 0 instead of reading past the span. With a 4-word reply,
// W(w, 7) gives 0, so a short reply stores zeros into the parameters of its missing words.
std::uint16_t W(std::span<const std::uint16_t> w, std::size_t i) { return i < w.size() ? w[i] : 0; }
// Reads the register word as two's complement, so negative offsets and limits keep their sign:
// 0xFFFF gives -1 and 0x8000 gives -32768.
std::int32_t Signed(std::uint16_t word) { return static_cast<std::int16_t>(word); }

// Word `word` of the reply into the record, in the units the panel shows (family::unitsPerWord).
struct Store {
    // Mask of the family bits the row applies to.
    std::uint8_t families;
    // Index of the word in the step's reply. It is read through W, so an index past the reply's
    // end stores 0.
    int word;
    // The record's parameter that receives the word.
    family::Param param;
};
// The control shows the record's value of `param`.
struct Show {
    // Mask of the family bits whose panel has this control.
    std::uint8_t families;
    // Name of the control in the view model.
    const char* control;
    // The record's parameter the control shows. The value comes from the record, not from the
    // reply, so it may have been stored at an earlier step.
    family::Param param;
};
// Pairs a poll step with its store and show tables. TableOf finds the pair by step number.
struct StepTable {
    int step;
    std::span<const Store> store;
    std::span<const Show> show;
};

using P = family::Param;

// No family stores word 3 at this step. RX1 has no rows here, so an RX1 reply to step 15 stores
// nothing through the table.
constexpr Store kStore15[] = {
    {R257, 0, P::ALM1Mode}, {R257, 1, P::ALM2Mode}, {R27, 2, P::ALM3Mode}, {R257, 4, P::Unit}, {R27, 5, P::Pointer},
};
// One parameter can reach differently named controls: ALM3Mode goes to ALM3Mode on RX2 and to
// ALMX3Mode on RX7. The family bit decides which control receives it.
constexpr Show kShow15[] = {
    {R2, "ALM3Mode", P::ALM3Mode}, {R7, "ALMX3Mode", P::ALM3Mode}, {R27, "Pointer", P::Pointer},
};

// RX1 lays its words out differently, so one index stores different parameters by family. Word 0
// is InputType on RX1 but PDOffset on RX2, RX5 and RX7. Word 5 is OUTQ1 on RX7 but CurrHi on RX2
// and RX5.
constexpr Store kStore16[] = {
    {R1, 0, P::InputType},   {R1, 1, P::CtrlSet},    {R1, 2, P::HCPeriod1},   {R1, 3, P::PDOffset},
    {R1, 4, P::PVTune},      {R1, 5, P::ALM1Mode},   {R1, 6, P::ALM2Mode},    {R1, 7, P::Unit},
    {R257, 0, P::PDOffset},  {R257, 1, P::Coeff},    {R257, 2, P::DeadBand},  {R257, 3, P::Hyst1},
    {R257, 4, P::Hyst2},     {R7, 5, P::OUTQ1},      {R7, 6, P::OUTQ2},       {R25, 5, P::CurrHi},
    {R25, 6, P::CurrLo},
};
// ALM1Mode and ALM2Mode are shown here for every family. RX1 stores them at this step, and the
// other families already stored them at step 15. One DeadBand value fills both DeadBand1 and
// DeadBand2. SlopeUnit has no store row; its record value comes from showExtraFunctions.
constexpr Show kShow16[] = {
    {R1, "InputA", P::InputType},      {All, "PDOffset", P::PDOffset},    {R7, "ALMX1Mode", P::ALM1Mode},
    {R7, "ALMX2Mode", P::ALM2Mode},    {R125, "ALM1Mode", P::ALM1Mode},   {R125, "ALM2Mode", P::ALM2Mode},
    {All, "Unit", P::Unit},            {R257, "Coeff", P::Coeff},         {R257, "DeadBand1", P::DeadBand},
    {R257, "DeadBand2", P::DeadBand},  {R257, "Hyst2", P::Hyst2},         {R7, "OUTQ1", P::OUTQ1},
    {R7, "OUTQ2", P::OUTQ2},           {R7, "SlopeUnit", P::SlopeUnit},
};

// Words 2 and 6 are stored by no family at this step. Out2Sel comes from word 7 on RX2 and RX5
// only.
constexpr Store kStore17[] = {
    {R257, 0, P::InputType}, {R257, 1, P::CtrlSet}, {R257, 3, P::HCPeriod1}, {R257, 4, P::HCPeriod2},
    {R257, 5, P::PVTune},    {R25, 7, P::Out2Sel},
};
// HeatCool, LockStatus, RunStop and ComWrite have no store rows. stationWords sets them in its
// step-17 case, which runs before this table is shown. The same Out2Sel value appears as SALMode
// on RX2 and as Out2Sel on RX5.
constexpr Show kShow17[] = {
    {R7, "InputG", P::InputType},        {R25, "InputB", P::InputType},       {R257, "HCPeriod2", P::HCPeriod2},
    {R257, "HCPeriodPID2", P::HCPeriod2}, {R2, "SALMode", P::Out2Sel},       {R5, "Out2Sel", P::Out2Sel},
    {R5, "Out1Sel", P::HeatCool},        {R7, "PVTuneX", P::PVTune},          {R7, "HeatCoolX", P::HeatCool},
    {R7, "LockStatusX", P::LockStatus},  {R7, "RunStopX", P::RunStop},        {R7, "ComWriteX", P::ComWrite},
    {R125, "PVTune", P::PVTune},         {R1 | R2, "HeatCool", P::HeatCool},  {R125, "LockStatus", P::LockStatus},
    {R125, "RunStop", P::RunStop},       {R125, "ComWrite", P::ComWrite},     {All, "HCPeriod1", P::HCPeriod1},
    {All, "HCPeriodPID1", P::HCPeriod1},
};

// RX1 keeps its PID terms in words 0 to 2. RX2, RX5 and RX7 keep them in words 4 to 6, after the
// limit pairs in words 0 to 3.
constexpr Store kStore18[] = {
    {R1, 0, P::Pb},          {R1, 1, P::Ti},          {R1, 2, P::Td},          {R1, 3, P::Hyst1},
    {R1, 4, P::CurrHi},      {R1, 5, P::CurrLo},      {R1, 6, P::IOffset}, {R257, 0, P::UpLimit2},
    {R257, 1, P::DnLimit2},  {R257, 2, P::UpLimit3},  {R257, 3, P::DnLimit3},  {R257, 4, P::Pb},
    {R257, 5, P::Ti},        {R257, 6, P::Td},        {R257, 7, P::IOffset},
};
// UpLimit3 and DnLimit3 go to the X-named controls on RX7 and to the plain ones on RX2 and RX5.
// RX1 stores no alarm-3 limits.
constexpr Show kShow18[] = {
    {R7, "UpLimitX3", P::UpLimit3}, {R7, "DnLimitX3", P::DnLimit3}, {R25, "UpLimit3", P::UpLimit3},
    {R25, "DnLimit3", P::DnLimit3}, {All, "Pb", P::Pb},              {All, "Ti", P::Ti},
    {All, "Td", P::Td},             {All, "IOffset", P::IOffset},    {All, "Hyst1", P::Hyst1},
    {All, "CurrHi", P::CurrHi},     {All, "CurrLo", P::CurrLo},
};

// SV is word 0 for every family. The remaining words carry limits and range in family-specific
// order.
constexpr Store kStore19[] = {
    {All, 0, P::SV},          {R1, 1, P::UpLimit1},     {R1, 2, P::DnLimit1},    {R1, 3, P::UpLimit2},
    {R1, 4, P::DnLimit2},     {R1, 5, P::RangeHi},      {R1, 6, P::RangeLo},     {R257, 3, P::RangeHi},
    {R257, 4, P::RangeLo},    {R257, 5, P::UpLimit1},   {R257, 6, P::DnLimit1},
};
// The limit-2 controls are shown here for every family, although RX2, RX5 and RX7 stored those
// values at step 18.
constexpr Show kShow19[] = {
    {All, "RangeHi", P::RangeHi},     {All, "RangeLo", P::RangeLo},     {R7, "UpLimitX1", P::UpLimit1},
    {R7, "DnLimitX1", P::DnLimit1},   {R7, "UpLimitX2", P::UpLimit2},   {R7, "DnLimitX2", P::DnLimit2},
    {R125, "UpLimit1", P::UpLimit1},  {R125, "DnLimit1", P::DnLimit1},  {R125, "UpLimit2", P::UpLimit2},
    {R125, "DnLimit2", P::DnLimit2},  {All, "SV", P::SV},
};

// RX7 only from here.
constexpr Store kStore20[] = {{R7, 3, P::DLSetX1}, {R7, 4, P::DLSetX2}, {R7, 5, P::DLSetX3}};
// Words 0 to 2 of step 20 are not stored through the table. showRx7Step reads them as the three
// alarms' option bits.
constexpr Show kShow20[] = {{R7, "DLSetX1", P::DLSetX1}, {R7, "DLSetX2", P::DLSetX2}, {R7, "DLSetX3", P::DLSetX3}};
// The current limits come in high/low pairs for three channels, in words 0 to 5.
constexpr Store kStore21[] = {{R7, 0, P::CurrX1Hi}, {R7, 1, P::CurrX1Lo}, {R7, 2, P::CurrX2Hi},
                              {R7, 3, P::CurrX2Lo}, {R7, 4, P::CurrX3Hi}, {R7, 5, P::CurrX3Lo}};
// Whether the channel-1 and channel-2 controls are visible is decided separately by
// showOutputConfiguration.
constexpr Show kShow21[] = {{R7, "CurrX1Hi", P::CurrX1Hi}, {R7, "CurrX1Lo", P::CurrX1Lo}, {R7, "CurrX2Hi", P::CurrX2Hi},
                            {R7, "CurrX2Lo", P::CurrX2Lo}, {R7, "CurrX3Hi", P::CurrX3Hi}, {R7, "CurrX3Lo", P::CurrX3Lo}};
// Words 3 to 6 of step 22 are stored by no row. After this step, showRx7Step reads CtrlSVSetX to
// pick which SV-mode group is visible.
constexpr Store kStore22[] = {{R7, 0, P::CtrlSVSetX}, {R7, 1, P::RemoteOfs}, {R7, 2, P::RemoteGain}, {R7, 7, P::FuzzyGain}};
constexpr Show kShow22[] = {{R7, "CtrlSVSetX", P::CtrlSVSetX}, {R7, "FuzzyGain", P::FuzzyGain},
                            {R7, "RemoteOfs", P::RemoteOfs},   {R7, "RemoteGain", P::RemoteGain}};
// Word 3 is not stored through the table. showRx7Step keeps it as the output inversion bits.
constexpr Store kStore23[] = {{R7, 0, P::PVGainX}, {R7, 1, P::PVFilterRange}, {R7, 2, P::PVFilter},
                              {R7, 4, P::SVSlope}, {R7, 5, P::RemoteTypeX},   {R7, 6, P::TuneModeX}};
constexpr Show kShow23[] = {{R7, "SVSlope", P::SVSlope},         {R7, "PVGainX", P::PVGainX},
                            {R7, "PVFilter", P::PVFilter},       {R7, "PVFilterRange", P::PVFilterRange},
                            {R7, "TuneModeX", P::TuneModeX},     {R7, "RemoteTypeX", P::RemoteTypeX}};
constexpr Store kStore24[] = {{R7, 0, P::PIDitemX}};
constexpr Show kShow24[] = {{R7, "PIDitemX", P::PIDitemX}};
// CT1MX and CT2MX appear only in the show table. stationWords sets them at step 27 to 0 or 1, from
// whether words 4 and 5 are non-zero.
constexpr Store kStore27[] = {{R7, 0, P::FuzzyDeadband}, {R7, 6, P::RemoteTop}, {R7, 7, P::RemoteBottom}};
constexpr Show kShow27[] = {{R7, "FuzzyDeadband", P::FuzzyDeadband}, {R7, "CT1MX", P::CT1MX}, {R7, "CT2MX", P::CT2MX},
                            {R7, "RemoteTop", P::RemoteTop},         {R7, "RemoteBottom", P::RemoteBottom}};
constexpr Store kStore28[] = {{R7, 0, P::StartStepX}, {R7, 7, P::StartPatternX}};
constexpr Show kShow28[] = {{R7, "StartStepX", P::StartStepX}, {R7, "StartPatternX", P::StartPatternX}};
// The event settings are in words 0 to 2.
constexpr Store kStore30[] = {{R7, 0, P::Evt1MX}, {R7, 1, P::Evt2MX}, {R7, 2, P::Evt3MX}};
constexpr Show kShow30[] = {{R7, "Evt1MX", P::Evt1MX}, {R7, "Evt2MX", P::Evt2MX}, {R7, "Evt3MX", P::Evt3MX}};
// Words 0 to 3 are the output limits, and words 4 to 6 are the program's wait and start-slope
// settings.
constexpr Store kStore31[] = {{R7, 0, P::Out1LimitH}, {R7, 1, P::Out1LimitL}, {R7, 2, P::Out2LimitH}, {R7, 3, P::Out2LimitL},
                              {R7, 4, P::WaitTemper}, {R7, 5, P::WaitTime},   {R7, 6, P::ProgStartSlope}};
constexpr Show kShow31[] = {{R7, "Out1LimitH", P::Out1LimitH}, {R7, "Out1LimitL", P::Out1LimitL},
                            {R7, "Out2LimitH", P::Out2LimitH}, {R7, "Out2LimitL", P::Out2LimitL},
                            {R7, "WaitTemper", P::WaitTemper}, {R7, "WaitTime", P::WaitTime},
                            {R7, "ProgStartSlope", P::ProgStartSlope}};

// Factory steps.
constexpr Store kStore25[] = {
    {R1, 0, P::OutputType1}, {R1, 1, P::RTDOfs},      {R1, 2, P::RTDGain},     {R1, 3, P::ColdJ},
    {R1, 6, P::TCGain},      {R1, 7, P::TCOfs},       {R257, 0, P::OutputType1}, {R257, 1, P::OutputType2},
    {R257, 2, P::RTDOfs},    {R257, 3, P::RTDGain},   {R257, 4, P::TCOfs},     {R257, 5, P::TCGain},
    {R257, 6, P::ColdJ},
};
// OutputType2 has no control on RX1, which stores only one output type.
constexpr Show kShow25[] = {
    {All, "OutputType1", P::OutputType1}, {R257, "OutputType2", P::OutputType2}, {All, "RTDOfs", P::RTDOfs},
    {All, "RTDGain", P::RTDGain},         {All, "TCOfs", P::TCOfs},              {All, "TCGain", P::TCGain},
    {All, "ColdJ", P::ColdJ},
};
// Only families with a millivolt input read step 26. decodeFactoryStep makes the others skip it
// after step 25.
constexpr Store kStore26[] = {{R257, 0, P::mVOfs}, {R257, 1, P::mVGain}};
constexpr Show kShow26[] = {{R257, "mVOfs", P::mVOfs}, {R257, "mVGain", P::mVGain}};

// Steps 29 and 32 have empty tables, so all they change is done in showRx7Step. Steps without an
// entry here make TableOf return null, and decodeParameterStep then returns without touching
// anything.
constexpr StepTable kStepTables[] = {
    {15, kStore15, kShow15}, {16, kStore16, kShow16}, {17, kStore17, kShow17}, {18, kStore18, kShow18},
    {19, kStore19, kShow19}, {20, kStore20, kShow20}, {21, kStore21, kShow21}, {22, kStore22, kShow22},
    {23, kStore23, kShow23}, {24, kStore24, kShow24}, {25, kStore25, kShow25}, {26, kStore26, kShow26},
    {27, kStore27, kShow27}, {28, kStore28, kShow28}, {29, {}, {}},            {30, kStore30, kShow30},
    {31, kStore31, kShow31}, {32, {}, {}},
};

// Linear search, returning the first entry for the step, or null when no entry has that step.
const StepTable* TableOf(int step) {
    for (const StepTable& t : kStepTables)
        if (t.step == step) return &t;
    return nullptr;
}

// ---- visibility ------------------------------------------------------------------------------------

using Rule = bool (*)(const StationState&);
// Rule for families that always show the row's controls.
constexpr Rule kShown = [](const StationState&) { return true; };
// Rule for families that never show the row's controls.
constexpr Rule kHidden = [](const StationState&) { return false; };

// Alarm 3 is available on RX7 when the heat/cool mode is above 3 or bit 0x08 of the output
// configuration word is clear. The visibility table and the step-20 alarm options both use this,
// so the two always agree.
bool Rx7Alarm3(const StationState& x) { return x.heatCoolMode > 3 || (x.outputConfigWord & 0x08) == 0; }

// The rule of the families in `families`.
struct FamilyRule {
    // Mask of the family bits this rule covers.
    std::uint8_t families;
    // Predicate on the station's state that gives the visibility.
    Rule rule;
};
// One row: the controls that share a visibility, and per family the rule that decides it.
struct VisibilityRow {
    std::initializer_list<const char*> controls;
    std::initializer_list<FamilyRule> rules;  // every family in one of them
};

// Each row names both the plain and the X-named controls, so one rule serves both panels. For
// example, an RX5 whose output1Function is 2 shows the alarm-1 controls, and any other value hides
// them.
const VisibilityRow kVisibility[] = {
    {{"ALM1MLb", "ALM1Mode", "UPDN1LLb", "UpLimit1", "DnLimit1", "ALMX1MLb", "ALMX1Mode", "UPX1LLb", "DNX1LLb",
      "DLX1LLb", "UpLimitX1", "DnLimitX1", "DLSetX1"},
     {{R1 | R27, kShown}, {R5, [](const StationState& x) { return x.output1Function == 2; }}}},
    {{"ALM2MLb", "ALM2Mode", "UPDN2LLb", "UpLimit2", "DnLimit2", "ALMX2MLb", "ALMX2Mode", "UPX2LLb", "DNX2LLb",
      "DLX2LLb", "UpLimitX2", "DnLimitX2", "DLSetX2"},
     {{R1 | R27, kShown}, {R5, [](const StationState& x) { return x.output2Function == 2; }}}},
    {{"ALM3MLb", "ALM3Mode", "UPDN3LLb", "UpLimit3", "DnLimit3", "ALMX3MLb", "ALMX3Mode", "UPX3LLb", "DNX3LLb",
      "DLX3LLb", "UpLimitX3", "DnLimitX3", "DLSetX3"},
     {{R1 | R5, kHidden}, {R2, [](const StationState& x) { return x.heatCoolMode < 2; }}, {R7, Rx7Alarm3}}},
    {{"SAlmLb", "SALMode"}, {{R2, kShown}, {R1 | R5 | R7, kHidden}}},
    {{"PointerLb", "Pointer"}, {{R1, kHidden}, {R257, kShown}}},
    {{"CPeriod1Lb", "HCPeriod1", "HCPeriodPID1", "PERIOD1Lb", "OUTQ1", "OUTQ1Lb", "Hyst1", "Hyst1Lb"},
     {{R1 | R2, kShown},
      {R5, [](const StationState& x) { return x.output1Function < 2; }},
      {R7, [](const StationState& x) { return (x.outputConfigWord & 0x100) != 0; }}}},
    {{"CPeriod2Lb", "HCPeriod2", "HCPeriodPID2", "PERIOD2Lb", "OUTQ2", "OUTQ2Lb", "Hyst2", "Hyst2Lb"},
     {{R1, kHidden},
      {R2, [](const StationState& x) { return x.heatCoolMode > 1; }},
      {R5, [](const StationState& x) { return x.output2Function < 2; }},
      {R7, [](const StationState& x) { return (x.outputConfigWord & 0x200) != 0; }}}},
    {{"DeadBand1", "DeadLb1", "DeadBand2", "DeadLb2", "Coeff", "CoeffLb"},
     {{R1, kHidden},
      {R2, [](const StationState& x) { return x.heatCoolMode > 1; }},
      {R5,
       [](const StationState& x) {
           // RX5 shows the dead band and coefficient only when both outputs have functions below 2
           // and the two functions differ. Functions 0 and 1 show them; 1 and 1 hide them.
           return x.output1Function < 2 && x.output2Function < 2 && x.output1Function != x.output2Function;
       }},
      {R7, [](const StationState& x) { return (x.outputConfigWord & 0x10) != 0; }}}},
};

// The first rule whose mask includes the family decides, so rule order would matter if masks
// overlapped. A family that no rule covers has the row hidden.
bool ShownFor(const VisibilityRow& row, std::uint8_t family, const StationState& x) {
    for (const FamilyRule& r : row.rules)
        if (r.families & family) return r.rule(x);
    return false;
}

// RX7 controls of the temperature box, grouped by the SV mode that shows them.
constexpr const char* kSlopeGroup[] = {"SVSlopeLb", "SVSlope", "SlopeUnit"};
// Shown only when CtrlSVSetX is 2.
constexpr const char* kProgramGroup[] = {"StartPatternStepXLb", "StartPatternX", "StartStepX", "WaitTemperTimeLb",
                                         "WaitTemper", "WaitTime", "ProgStartSlopeLb", "ProgStartSlope",
                                         "Exec9PL", "Exec12PL"};
// Shown only when CtrlSVSetX is 3. With mode 0, or any value other than 1 to 3, all three groups
// are hidden.
constexpr const char* kRemoteGroup[] = {"Exec10PL", "RemoteTuneLb", "RemoteOfs", "RemoteGain", "RemoteTypeXLb",
                                        "RemoteTypeX", "RemoteTopLb", "RemoteBottomLb", "RemoteTop", "RemoteBottom"};

// RX7 control mode: what each mode shows beside the box in front.
struct Rx7Mode {
    // The box brought to the front in this mode.
    const char* box;
    // Visibility of the AT, tune-mode, PID-group and fuzzy controls, and of the manual-limits
    // panel.
    bool at, tuneMode, pidGroup, fuzzy, manualLimits;
};
// Indexed by CtrlSet 0 to 3. Mode 0 is the PID box with AT and tune mode. Mode 1 is the on-off box
// with none of the extras. Mode 2 is the manual box with its limits panel. Mode 3 is the PID box
// with AT, the PID group and the fuzzy controls.
constexpr Rx7Mode kRx7Modes[] = {
    {"PIDBox", true, true, true, false, false},   {"OnOffBox", false, false, false, false, false},
    {"ManuBox", false, false, false, false, true}, {"PIDBox", true, false, true, true, false},
};
// Any CtrlSet outside 0 to 3 falls back to the PID box with only AT shown.
constexpr Rx7Mode kRx7OtherMode{"PIDBox", true, false, false, false, false};

// Number controls that a restricted RX5 shows as inaccessible, and the choices it empties.
constexpr const char* kRestrictedNumbers[] = {
    "PVTune", "ALM1Mode", "ALM2Mode", "ALM3Mode", "UpLimit1", "UpLimit2", "UpLimit3", "DnLimit1", "DnLimit2",
    "DnLimit3", "SALMode", "OUTQ1", "OUTQ2", "CurrHi", "CurrLo", "Hyst1", "Hyst2", "HCPeriod1", "HCPeriod2",
    "DeadBand2", "Pb", "Ti", "Td", "HCPeriodPID1", "IOffset", "HCPeriodPID2", "Coeff", "DeadBand1"};
// On a restricted station these choices lose their selection: their index is set to -1.
constexpr const char* kRestrictedChoices[] = {"InputA", "InputB", "InputG", "Unit", "Pointer", "CtrlSet",
                                              "CtrlPVSetX", "RunStop", "RunStopX", "HeatCool", "HeatCoolX",
                                              "Out1Sel", "Out2Sel", "AT", "ATX"};
// Text written into restricted number controls that have no item list.
constexpr const char* kInaccessible = "无法存取";
// Boxes whose enabled state follows the write permission computed in applyEnableState.
constexpr const char* kWriteFollowers[] = {"AlmBox", "ManuBox", "OnOffBox", "PIDBox", "TempBox"};
// Extended-panel controls that are enabled only on an extended family whose communication write is
// enabled.
constexpr const char* kRx7WriteFollowers[] = {"ATX", "AlmXBox", "AddFuncPL", "CtrlPVSetX", "RunStopX", "HeatCoolX",
                                              "LockStatusX", "CtrlSVSetX", "TuneModeX", "StartPatternX", "StartStepX"};

// Label text for the FWVersion control: a fixed prefix followed by FirmwareVersionNumber's text.
std::string VersionText(std::uint32_t version) { return "软件版本 " + FirmwareVersionNumber(version); }

// Applies one visibility to every name in the list.
void SetVisible(ui::ViewModel& v, std::span<const char* const> names, bool visible) {
    for (const char* name : names) v.setVisible(name, visible);
}

}  // namespace

// Bits 8 to 15 give the part before the dot in decimal, and the low byte follows as hex text
// through ByteToHex. For 0x0312 that is "3." followed by ByteToHex(0x12). Bits above 15 are
// ignored.
std::string FirmwareVersionNumber(std::uint32_t version) {
    return std::to_string((version >> 8) & 0xFF) + "." + protocol::ByteToHex(static_cast<std::uint8_t>(version & 0xFF));
}

// Searches every step's show table in step order, and the first row for this family with this
// parameter wins. ALM1Mode therefore gives "ALMX1Mode" on RX7 and "ALM1Mode" on RX2, and Out2Sel
// gives "SALMode" on RX2.
std::string PanelControl(std::uint8_t modelCode, family::Param id) {
    const std::uint8_t family = FamilyBitOf(modelCode);
    for (const StepTable& t : kStepTables)
        for (const Show& row : t.show)
            if ((row.families & family) != 0 && row.param == id) return row.control;
    // Shown outside the tables: the RX7 panel's controls are the ones named with an X.
    const auto& controls = family::parameterEntry(id).controls;
    // For a parameter that no table shows, an extended-panel family takes the first of the
    // parameter's controls whose name contains 'X'. Any other family, or an extended one with no
    // such name, takes the first control listed.
    if (family::flag(modelCode, &family::FamilyEntry::extendedPanel))
        for (std::string_view c : controls)
            if (c.find('X') != std::string_view::npos) return std::string(c);
    return std::string(controls[0]);
}

// StackOf gives the controls that share one place on the panel. The named one is put in front and
// made visible, and every other member is sent back and hidden.
void BringToFront(ui::ViewModel& view, std::string_view name) {
    for (std::string_view member : monitor::StackOf(name)) {
        const bool front = member == name;
        view.setFront(std::string(member), front);
        view.setVisible(std::string(member), front);
    }
}

// The engine gets the factory unlock word from the default settings as soon as the panels exist.
ParameterPanels::ParameterPanels(monitor::MonitorEngine& engine) : engine_(engine), protection_(engine, settings_) {
    engine_.setFactoryUnlockWord(settings_.factoryWord);
}

// Replacing the settings also pushes the new factory word to the engine, so the engine and the
// settings never hold different words.
void ParameterPanels::setSettings(const shell::PanelSettings& settings) {
    settings_ = settings;
    engine_.setFactoryUnlockWord(settings_.factoryWord);
}

void ParameterPanels::securityChanged(int s) {
    // Step 7 checks the level the user picked; step 1 (identification) only shows the state.
    protection_.securityChanged(s, state().pollStep == 7);
}

// An out-of-range station index is ignored. So is a station of family Other, so the tables are
// never searched with a family bit no row matches. Steps 25 and 26 go through decodeFactoryStep,
// which runs the ordinary decode first.
void ParameterPanels::parameterStep(int step, int s, std::span<const std::uint16_t> w) {
    if (s < 0 || s >= monitor::kStationCount) return;
    if (family::familyOf(station(s).modelCode) == family::Family::Other) return;  // no family branch matches
    if (step == 25 || step == 26) decodeFactoryStep(step, s, w);
    else decodeParameterStep(step, s, w);
}

// A parameter the record has no value for leaves the control unchanged.
void ParameterPanels::showControl(int s, const char* control, family::Param p) {
    const auto value = rec(s).get(p);
    if (!value) return;
    ui::ViewModel& v = view();
    // An item-shown value selects that item only when it lies inside the control's list. A value
    // of 5 with three items, or any negative value, clears the selection with -1.
    if (family::parameterEntry(p).shown == family::ShownAs::Item) {
        const auto items = v[control].items.size();
        v.setIndex(control, *value >= 0 && static_cast<std::size_t>(*value) < items ? *value : -1);
        return;
    }
    // A number is formatted with the station's decimals. When the family gives no format, the
    // control's text is left as it was.
    const auto format = family::numberFormat(station(s).modelCode, p, station(s).decimals);
    if (format) v.setText(control, family::shownValueText(*format, *value));
}

// Order matters. The stores run first, then stationWords, then the show rows, because some shown
// parameters (HeatCool, LockStatus, CT1MX) are only set inside stationWords. The stored value is
// the signed word times unitsPerWord: word 0xFFF6 with a factor of 10 stores -100.
void ParameterPanels::decodeParameterStep(int step, int s, std::span<const std::uint16_t> w) {
    const StepTable* table = TableOf(step);
    if (!table) return;
    const std::uint8_t family = FamilyBitOf(station(s).modelCode);
    for (const Store& row : table->store)
        if (row.families & family)
            rec(s).set(row.param, Signed(W(w, static_cast<std::size_t>(row.word))) * family::unitsPerWord(station(s).modelCode, row.param));
    // Also hands the decoded values to the engine, which updates the station state that later
    // steps read.
    stationWords(step, s, w);
    for (const Show& row : table->show)
        if (row.families & family) showControl(s, row.control, row.param);
    // Acts only on extended-panel families.
    showRx7Step(step, s, w);
    // Last, so the end-of-step rules see this step's record and station values.
    endOfStep(step, s);
}

// What a step changes beyond its tables: the station's values by the family's word layout, and the
// record's values that follow from them.
void ParameterPanels::stationWords(int step, int s, std::span<const std::uint16_t> w) {
    using family::Field;
    const StationState& x = station(s);
    ParameterRecord& r = rec(s);
    // A model with no family entry gets nothing beyond the tables.
    const family::FamilyEntry* fam = family::find(x.modelCode);
    if (!fam) return;
    // The engine stores the decoded values first. The cases below read the station through x after
    // this call.
    const family::StepValues values = family::decodeStep(*fam, step, false, w);
    engine_.storeParameterValues(s, values);
    // The key lock value maps to a LockStatus index. A value with no index stores -1, which clears
    // the control's selection when it is shown.
    if (const auto lock = values.get(Field::KeyLock)) r.set(P::LockStatus, family::keyLockIndex(x.modelCode, *lock).value_or(-1));
    // On extended panels the set-value fields' maximum text length follows the decimal point
    // field, and every listed field gets the same length.
    if (const auto pointer = values.get(Field::DecimalPoint); pointer && fam->extendedPanel)
        for (const char* name : {"SV", "PidSV", "RangeHi", "RangeLo", "RemoteTop", "RemoteBottom"})
            view().setMaxLength(name, family::rx7SetValueMaxLength(*pointer));
    // A step that carries the extra function bits recolours their execution panels and sets
    // SlopeUnit.
    if (values.has(Field::ExtraFunctionBits)) showExtraFunctions(s, *values.get(Field::ExtraFunctionBits));
    // A step that carries the output configuration word re-applies the current-limit visibility
    // and the station display.
    if (values.has(Field::OutputConfigWord)) showOutputConfiguration(s);
    switch (step) {
        case 15:
            // The Pointer control's current index becomes the station's decimals, only for
            // families whose decimals rule is Pc. An index of -1 leaves the decimals unchanged.
            if (fam->decimals == family::DecimalsRule::Pc && view()["Pointer"].index >= 0)
                engine_.setStationDecimals(s, view()["Pointer"].index);
            break;
        case 17:
            // Where the family states its outputs' functions, the HeatCool control shows output 1's.
            r.set(P::HeatCool, static_cast<std::int32_t>(values.has(Field::Output1Function) ? x.output1Function
                                                                                            : x.heatCoolMode));
            // Access-code families show their access code as the lock status. This overrides the
            // key-lock value set above when both are present.
            if (fam->hasAccessCode) r.set(P::LockStatus, family::keyLockIndex(x.modelCode, x.rx5AccessCode).value_or(-1));
            // A run state equal to kRunStateShownAsStop is recorded as 0. Any other state is
            // recorded as it is.
            r.set(P::RunStop, x.runState == family::kRunStateShownAsStop ? 0 : static_cast<std::int32_t>(x.runState));
            r.set(P::ComWrite, static_cast<std::int32_t>(x.commWriteEnabled));
            break;
        case 19:
            // In manual control the manual outputs show the outputs' present values, where the family
            // does not read them as parameters of their own.
            if (r.get(P::CtrlSet) == 2 && !fam->manualOutputsAreParameters) {
                r.set(P::OUTQ1, static_cast<std::int32_t>(x.output1Percent));
                showControl(s, "OUTQ1", P::OUTQ1);
                if (fam->outputs > 1) {
                    r.set(P::OUTQ2, static_cast<std::int32_t>(x.output2Percent));
                    showControl(s, "OUTQ2", P::OUTQ2);
                }
            }
            break;
        case 27:
            // Any non-zero word counts as 1, so these two parameters only ever hold 0 or 1.
            r.set(P::CT1MX, W(w, 4) != 0 ? 1 : 0);
            r.set(P::CT2MX, W(w, 5) != 0 ? 1 : 0);
            break;
        default: break;
    }
}

// The bits are kept in the record. SlopeUnit takes the single bit at kSlopeUnitBit, and five
// consecutive bits from kFirstExtraFunctionBit colour one execution panel each, set or clear.
void ParameterPanels::showExtraFunctions(int s, std::uint32_t bits) {
    ParameterRecord& r = rec(s);
    r.extraFunctionBits = bits;
    r.set(P::SlopeUnit, (r.extraFunctionBits >> family::kSlopeUnitBit) & 1);
    for (int bit = family::kFirstExtraFunctionBit; bit < family::kFirstExtraFunctionBit + 5; ++bit)
        view().setColor(monitor::ExecPanel(bit), (r.extraFunctionBits >> bit & 1) ? monitor::kOptionSet : monitor::kOptionClear);
}

// The output configuration word decides which current limits are shown and, on the station
// display, output 1: shown again when the word changed.
void ParameterPanels::showOutputConfiguration(int s) {
    const StationState& x = station(s);
    // Channel-1 current limits are shown only while bit 0x01 of the configuration word is clear.
    const bool limits1 = (x.outputConfigWord & 0x01) == 0;
    // Channel-2 limits need both bit 0x002 and bit 0x400 clear. Word 0x0400 hides the channel-2
    // limits but still shows channel 1's.
    const bool limits2 = (x.outputConfigWord & 0x402) == 0;
    for (const char* name : {"CurrX1Hi", "CurrX1Lo", "CurrX1Lb"}) view().setVisible(name, limits1);
    for (const char* name : {"CurrX2Hi", "CurrX2Lo", "CurrX2Lb"}) view().setVisible(name, limits2);
    // Runs after the limit controls are updated, so the station display follows the same word.
    engine_.applyOutputConfig(s);
}

void ParameterPanels::endOfStep(int step, int s) {
    const StationState& x = station(s);
    ParameterRecord& r = rec(s);
    // The extended panel shows the X controls and reads its own steps on to 32.
    const bool extended = family::flag(x.modelCode, &family::FamilyEntry::extendedPanel);
    ui::ViewModel& v = view();
    switch (step) {
        case 15: {
            // An atState of 0 or 1 selects that item of AT or ATX, and 2 or more clears the
            // selection.
            const auto at = static_cast<int>(x.atState);
            v.setIndex(extended ? "ATX" : "AT", at < 2 ? at : -1);
            v.setText("FWVersion", VersionText(x.firmwareVersion));
            break;
        }
        case 17: showControlMode(s); break;
        case 18: {
            // A missing Ti counts as 0. A non-zero Ti puts the integral offset and its label in
            // front; zero puts the PD offset and its label in front.
            const bool integral = r.get(P::Ti).value_or(0) != 0;
            BringToFront(v, integral ? "IOffset" : "PDOffset");
            BringToFront(v, integral ? "IOffsetLb" : "PDOffsetLb");
            break;
        }
        // For the other families step 19 ends a parameter read, so the visibility and enable rules
        // run and the read is counted. Extended families count theirs at step 32 instead.
        case 19:
            applyAlarmAndOutputVisibility();
            applyEnableState();
            engine_.showParameterPanel();
            if (!extended) ++completedReads_;
            break;
        default: break;
    }
    if (extended && step == 32) ++completedReads_;
}

// Control mode: which of the PID, on-off and manual boxes is in front, and what goes with it.
void ParameterPanels::showControlMode(int s) {
    ui::ViewModel& v = view();
    // A missing CtrlSet counts as 0.
    const std::int32_t mode = rec(s).get(P::CtrlSet).value_or(0);
    if (family::flag(station(s).modelCode, &family::FamilyEntry::extendedPanel)) {
        showControl(s, "CtrlPVSetX", P::CtrlSet);
        // Any mode outside 0 to 3 uses the fallback entry instead of indexing past the table.
        const Rx7Mode& m = mode >= 0 && mode < 4 ? kRx7Modes[mode] : kRx7OtherMode;
        BringToFront(v, m.box);
        for (const char* name : {"ATXLb", "ATX"}) v.setVisible(name, m.at);
        for (const char* name : {"TuneModeXLb", "TuneModeX"}) v.setVisible(name, m.tuneMode);
        for (const char* name : {"PIDitemLb", "PIDitemX", "PidSVLb", "PidSV"}) v.setVisible(name, m.pidGroup);
        for (const char* name : {"FuzzyGainLb", "FuzzyGain", "FuzzyDeadbandLb", "FuzzyDeadband"}) v.setVisible(name, m.fuzzy);
        // The manual-limits panel is both visible and in front only in mode 2.
        v.setVisible("RXNTunePL", m.manualLimits);
        v.setFront("RXNTunePL", m.manualLimits);
        return;
    }
    showControl(s, "CtrlSet", P::CtrlSet);
    switch (mode) {
        // The non-extended panel has no fuzzy or tune-mode controls. Only the box and the AT pair
        // change here.
        case 0: BringToFront(v, "PIDBox"); for (const char* n : {"ATLb", "AT"}) v.setVisible(n, true); break;
        case 1: BringToFront(v, "OnOffBox"); for (const char* n : {"ATLb", "AT"}) v.setVisible(n, false); break;
        case 2:
            BringToFront(v, "ManuBox");
            v.setVisible("RXNTunePL", false);
            v.setFront("RXNTunePL", false);
            for (const char* n : {"ATLb", "AT"}) v.setVisible(n, false);
            break;
        // Mode 3 leaves the AT controls as they were. A mode outside 0 to 3 changes nothing.
        case 3: BringToFront(v, "PIDBox"); break;
        default: break;
    }
}

void ParameterPanels::showRx7Step(int step, int s, std::span<const std::uint16_t> w) {
    const StationState& x = station(s);
    ParameterRecord& r = rec(s);
    ui::ViewModel& v = view();
    if (!family::flag(x.modelCode, &family::FamilyEntry::extendedPanel)) return;
    switch (step) {
        case 20:
            for (int n = 1; n <= 3; ++n) {
                // The low byte of words 0 to 2 becomes the option bits of alarms 1 to 3.
                r.alarmOptionBits[static_cast<std::size_t>(n - 1)] = W(w, static_cast<std::size_t>(n - 1)) & 0xFF;
                const std::uint16_t bits = r.alarmOptionBits[static_cast<std::size_t>(n - 1)];
                const family::Param mode = n == 1 ? P::ALM1Mode : n == 2 ? P::ALM2Mode : P::ALM3Mode;
                // Alarms 1 and 2 are always available on RX7. Alarm 3 follows the same rule as the
                // visibility table.
                const bool available = n < 3 || Rx7Alarm3(x);
                // The four option panels are visible only when the alarm is available and its mode
                // is non-zero. They are recoloured from the bits either way.
                const bool options = available && r.get(mode).value_or(0) != 0;
                for (int bit = 0; bit < 4; ++bit) {
                    const std::string panel = monitor::AlarmOptionPanel(n, bit);
                    v.setColor(panel, (bits >> bit & 1) ? monitor::kOptionSet : monitor::kOptionClear);
                    v.setVisible(panel, options);
                }
                // The peak controls follow bit 0x08 of the alarm's option bits and availability,
                // independently of the alarm's mode.
                const bool peak = available && (bits & 0x08) != 0;
                v.setVisible("PeakHX" + std::to_string(n), peak);
                v.setVisible("PeakLX" + std::to_string(n), peak);
            }
            break;
        case 22: {
            // A missing CtrlSVSetX counts as 0, which hides all three groups.
            const std::int32_t mode = r.get(P::CtrlSVSetX).value_or(0);
            SetVisible(v, kSlopeGroup, mode == 1);
            SetVisible(v, kProgramGroup, mode == 2);
            SetVisible(v, kRemoteGroup, mode == 3);
            break;
        }
        case 23:
            // Word 3 holds the output inversion bits, and bits 0 and 1 colour the two inversion
            // panels.
            r.outputInversionBits = W(w, 3);
            // The AT label's text depends on whether TuneModeX is non-zero.
            v.setText("ATXLb", r.get(P::TuneModeX).value_or(0) != 0 ? "自我调谐" : "自动调谐");
            for (int bit = 0; bit < 2; ++bit)
                v.setColor(monitor::OutputInversionPanel(bit), (r.outputInversionBits >> bit & 1) ? monitor::kOptionSet : monitor::kOptionClear);
            break;
        case 29:
            // The engine stores the hardware option word first, and both displays then read it
            // back from the station.
            engine_.setHardwareOptions(s, W(w, 0));
            monitor::ShowPanelOptions(v, x.hardwareOptions, x.heatCoolMode);
            monitor::ShowStationOptions(v, s, x.hardwareOptions, x.heatCoolMode);
            break;
        case 32: {
            // PIDitemX is clamped to 0 to 6 so it always indexes pidSetValues inside its range. A
            // value of 9 writes group 6, which is labelled as the automatic one.
            const std::int32_t group = std::clamp(r.get(P::PIDitemX).value_or(0), 0, 6);
            r.pidSetValues[static_cast<std::size_t>(group)] = Signed(W(w, 0));
            r.set(P::PidSV, Signed(W(w, 0)));
            v.setText("PidSVLb", group == 6 ? "PID SV(auto)" : "PID SV" + std::to_string(group));
            showControl(s, "PidSV", P::PidSV);
            break;
        }
        default: break;
    }
}

// The ordinary decode runs first, so the factory controls are filled from the tables before the
// factory-only rules below.
void ParameterPanels::decodeFactoryStep(int step, int s, std::span<const std::uint16_t> w) {
    decodeParameterStep(step, s, w);
    const StationState& x = station(s);
    // Step 26 reads the millivolt adjustment: a family without the millivolt input ends at 25.
    const bool millivolt = family::flag(x.modelCode, &family::FamilyEntry::hasMillivoltInput);
    // Without a millivolt input, polling moves past step 26 and the sequence ends at 25.
    if (step == 25 && !millivolt) engine_.skipToPollStep(26);
    if (step == 25 && family::flag(x.modelCode, &family::FamilyEntry::extendedPanel)) {
        const bool alarm2 = W(w, 0) != 2;  // a current output 1 takes alarm 2's place
        for (const char* name : {"ALMX2MLb", "ALMX2Mode", "UPX2LLb", "DNX2LLb", "DLX2LLb", "UpLimitX2", "DnLimitX2", "DLSetX2"})
            view().setVisible(name, alarm2);
    }
    // An RX7 reads its factory steps on every refresh; the controls appear only in the engineering view.
    const bool last = step == 26 || !millivolt;
    if (last && state().factoryView && !state().factoryPanelShown) engine_.showFactoryControls(true);
}

// The argument is ignored; the rules always work on the selected station.
void ParameterPanels::limitedPanels(int) {
    applyAlarmAndOutputVisibility();
    applyEnableState();
}

// Without a selection nothing changes. Without a family entry the panel falls back to the InputB
// box and the non-extended controls.
void ParameterPanels::applyFamilyControls() {
    if (!state().hasSelection()) return;
    const StationState& x = station(state().selectedStation);
    ui::ViewModel& v = view();
    const family::FamilyEntry* fam = family::find(x.modelCode);
    const bool security = fam && fam->hasAccessCode, extended = fam && fam->extendedPanel;
    // Outputs chosen one by one take the places of the heat/cool mode and the communication write.
    const bool outputChoices = fam && fam->outputRule == family::OutputRule::OutputFunctions;
    BringToFront(v, fam ? fam->inputBox : "InputB");
    BringToFront(v, extended ? "CtrlXBox" : "CtrlBox");
    BringToFront(v, extended ? "AlmXBox" : "AlmBox");
    for (const char* name : {"PVTuneLb", "PVTune"}) v.setVisible(name, !extended);
    for (const char* name : {"PVTuneXLb", "PVTuneX", "PVGainX"}) v.setVisible(name, extended);
    // The engineering view keeps the lower part of the adjustment box for the factory controls.
    const bool engineering = protection_.engineeringCodeEntered();
    // The protection panel shows only on access-code families, and it is hidden once the
    // engineering code is entered.
    v.setVisible("SecurityPL", security && !engineering);
    v.setVisible("AddFuncPL", extended && !engineering);
    // The same two labels name either the heat/cool and communication write choices or the two
    // output choices. Exactly one of each pair of controls is visible.
    v.setText("HeatCoolLb", outputChoices ? msg::kOutput1 : msg::kHeatCool);
    v.setText("ComWLb", outputChoices ? msg::kOutput2 : msg::kCommWrite);
    v.setVisible("HeatCool", !outputChoices);
    v.setVisible("ComWrite", !outputChoices);
    v.setVisible("Out1Sel", outputChoices);
    v.setVisible("Out2Sel", outputChoices);
    // The protection display is refreshed only for families that have it.
    if (security) protection_.refreshDisplay();
    if (extended) {
        v.setText("HeatCoolXLb", "加热/冷却");
        v.setText("ComWXLb", "通讯写入");
    } else {
        // The RX7's SV modes have no counterpart on the other families.
        SetVisible(v, kSlopeGroup, false);
        SetVisible(v, kProgramGroup, false);
        SetVisible(v, kRemoteGroup, false);
    }
}

// The visibility rows run first, then the program and upload enables. applyFamilyControls runs
// last.
void ParameterPanels::applyAlarmAndOutputVisibility() {
    if (!state().hasSelection()) return;
    const StationState& x = station(state().selectedStation);
    const family::FamilyEntry* fam = family::find(x.modelCode);
    if (!fam) return;
    ui::ViewModel& v = view();
    const std::uint8_t bit = FamilyBitOf(x.modelCode);
    for (const VisibilityRow& row : kVisibility) {
        const bool shown = ShownFor(row, bit, x);
        for (const char* name : row.controls) v.setVisible(name, shown);
    }
    // Protection levels 2 and 3 close the programs and the upload.
    const bool closed = fam->hasAccessCode && (x.rx5AccessCode & 0x03) != 0;
    v.setEnabled("RampSoakprogram1", fam->hasPrograms && !closed);
    v.setEnabled("UPLOAD1", !closed);
    applyFamilyControls();
}

void ParameterPanels::applyEnableState() {
    if (!state().hasSelection()) return;
    const int s = state().selectedStation;
    const StationState& x = station(s);
    const family::FamilyEntry* fam = family::find(x.modelCode);
    if (!fam) return;
    ui::ViewModel& v = view();
    // Outside the access-code branch, the boxes are writable only when the communication write is
    // exactly 1.
    bool boxes = x.commWriteEnabled == 1;
    // Where the family has an access code, the protection level decides what may be written.
    if (fam->hasAccessCode) {
        v.setEnabled("CtrlBox", true);
        // An access code of 4 or more makes AT and SV writable. Pointer shows the station's
        // decimals when they are 0 to 3 and no selection otherwise.
        if (x.rx5AccessCode >= 4) {
            v.setEnabled("AT", true);
            v.setEnabled("SV", true);
            v.setIndex("Pointer", x.decimals >= 0 && x.decimals <= 3 ? x.decimals : -1);
        } else {
            v.setEnabled("AT", false);
            // Code 2 keeps SV writable and shows lock status item 2. Any other code below 4 shows
            // item 1.
            const bool svSettable = x.rx5AccessCode == 2;
            v.setEnabled("SV", svSettable);
            v.setIndex("LockStatus", svSettable ? 2 : 1);
            for (const char* name : kRestrictedNumbers) {
                // Number controls without an item list show the inaccessible text; those with
                // items lose their selection.
                if (v[name].items.empty()) v.setText(name, kInaccessible);
                else v.setIndex(name, -1);
            }
            for (const char* name : kRestrictedChoices) v.setIndex(name, -1);
            v.setText("RangeHi", "");
            v.setText("RangeLo", "");
        }
        // For access-code families the boxes are writable only at code 8, whatever the
        // communication write is.
        boxes = x.rx5AccessCode == 8;
    } else {
        const bool extended = fam->extendedPanel;
        // The extended panel's write controls follow the communication write. On other families
        // they stay disabled.
        for (const char* name : kRx7WriteFollowers) v.setEnabled(name, extended && boxes);
        v.setEnabled("AT", !extended && boxes);
        v.setEnabled("CtrlBox", !extended);
        v.setEnabled("CtrlXBox", extended);
        v.setEnabled("SV", boxes);
    }
    for (const char* name : kWriteFollowers) v.setEnabled(name, boxes);
    // The adjust box follows through its own controls: the RX5 protection panel over it must stay
    // usable on a protected controller, or the level could never be lowered from here.
    v.setEnabled("AdjustBox", true);
    // Each of the adjust box's own controls follows the write permission individually, while the
    // box itself stays enabled.
    for (const std::string& name : monitor::AdjustBoxOwnControls()) v.setEnabled(name, boxes);
}

}  // namespace korvan::parameters
