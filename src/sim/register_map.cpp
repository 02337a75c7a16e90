#include "sim/register_map.hpp"

#include <algorithm>
#include <bit>

namespace korvan::sim {
namespace {

using namespace regflag;

// --- building blocks of the tables ----------------------------------------------------------------

constexpr RegisterDef W(std::uint16_t reg, int initial, std::uint16_t flags = 0) {
    RegisterDef d;
    d.reg = reg;
    d.initial = initial;
    d.flags = flags;
    return d;
}
constexpr RegisterDef B(std::uint16_t reg, std::uint8_t slot, int initial, std::uint16_t flags = 0) {
    RegisterDef d = W(reg, initial, flags);
    d.store = Store::Byte;
    d.slot = slot;
    return d;
}
constexpr RegisterDef P(std::uint16_t reg, std::uint8_t high, std::uint8_t low, int initial, std::uint16_t flags = 0) {
    RegisterDef d = W(reg, initial, flags);
    d.store = Store::Pair;
    d.slot = high;
    d.slot2 = low;
    return d;
}
constexpr RegisterDef F(std::uint16_t reg, std::uint8_t slot, std::uint8_t mask, int initial, std::uint16_t flags = 0) {
    RegisterDef d = W(reg, initial, flags);
    d.store = Store::Field;
    d.slot = slot;
    d.mask = mask;
    return d;
}
constexpr RegisterDef A(std::uint16_t reg, std::uint16_t target, std::uint16_t mask = 0xFFFF, std::uint16_t flags = 0) {
    RegisterDef d = W(reg, 0, flags);
    d.store = Store::Alias;
    d.target = target;
    d.mask = mask;
    return d;
}
constexpr RegisterDef L(std::uint16_t reg, Live live) {
    RegisterDef d = W(reg, 0, kReadOnly);
    d.store = Store::None;
    d.live = live;
    return d;
}
constexpr RegisterDef C(std::uint16_t reg, Action action, std::uint16_t flags = 0) {
    RegisterDef d = W(reg, 0, flags);
    d.store = Store::None;
    d.action = action;
    return d;
}
constexpr RegisterDef RO(std::uint16_t reg, int initial) { return W(reg, initial, kReadOnly); }
// An enumerated parameter with `items` values.
constexpr RegisterDef E(RegisterDef d, int items) {
    d.limit = static_cast<std::uint16_t>(items - 1);
    return d;
}
constexpr RegisterDef Max(RegisterDef d, int limit) {
    d.limit = static_cast<std::uint16_t>(limit);
    return d;
}
constexpr RegisterDef Shows(RegisterDef d, Live live) {
    d.live = live;
    return d;
}
constexpr RegisterDef Does(RegisterDef d, Action action) {
    d.action = action;
    return d;
}
constexpr RegisterDef Writes(RegisterDef d, std::uint16_t writeMask) {
    d.writeMask = writeMask;
    return d;
}

void Range(std::vector<RegisterDef>& defs, std::uint16_t first, std::uint16_t last, int initial,
           std::uint16_t flags = 0) {
    for (int r = first; r <= last; ++r) defs.push_back(W(static_cast<std::uint16_t>(r), initial, flags));
}

std::vector<RegisterDef> Sorted(std::vector<RegisterDef> defs) {
    std::stable_sort(defs.begin(), defs.end(), [](const RegisterDef& a, const RegisterDef& b) { return a.reg < b.reg; });
    return defs;
}

// --- alarm modes ------------------------------------------------------------------------------------

using K = AlarmKind;
// ALM1Mode..ALM3Mode: deviation, inverse, absolute, standby and hysteresis alarms; the CT and
// program-stage alarms watch things this process does not have and stay off.
constexpr AlarmKind kStandardAlarms[] = {
    K::Off,          K::DeviationBand, K::DeviationHigh, K::DeviationLow, K::InsideBand,
    K::AbsoluteBand, K::AbsoluteHigh,  K::AbsoluteLow,   K::StandbyBand,  K::StandbyHigh,
    K::StandbyLow,   K::AbsoluteHigh,  K::AbsoluteLow,   K::Off,          K::Off,
    K::Off,          K::Off,           K::Off,           K::Off,
};
// ALMX1Mode..ALMX3Mode of RX7.
constexpr AlarmKind kRx7Alarms[] = {
    K::Off,         K::DeviationBand, K::DeviationHigh, K::DeviationLow, K::AbsoluteBand,
    K::AbsoluteHigh, K::AbsoluteLow,  K::AbsoluteHigh,  K::AbsoluteLow,  K::Off,
    K::Off,         K::Off,           K::Off,           K::Off,          K::Off,
    K::Off,         K::Off,           K::Off,           K::Off,          K::Off,
};
constexpr int kStandardAlarmItems = 19;
constexpr int kRx7AlarmItems = 20;
static_assert(std::size(kStandardAlarms) == kStandardAlarmItems);
static_assert(std::size(kRx7Alarms) == kRx7AlarmItems);

// --- the families -----------------------------------------------------------------------------------

constexpr std::uint16_t kRx1Version = 0x0321;
constexpr std::uint16_t kRx2Version = 0x0105;
constexpr std::uint16_t kRx5Version = 0x0203;
constexpr std::uint16_t kRx7Version = 0x0110;
constexpr int kAmbient = static_cast<int>(ProcessModel::kAmbient);

// RX1: parameter bytes as the bulk download writes them back (0..1 SV, 2..9 alarm limits,
// 10 flags: bit 0 communication writing, bit 2 cooling; 11 key lock, 12 input, 13 control mode,
// 14, 15 alarm modes, 16..27 range, PID, hysteresis, 28 control period, 29 integral default,
// 30 PD offset).
std::vector<RegisterDef> Rx1() {
    std::vector<RegisterDef> d = {
        RO(0x0012, 1), RO(0x0013, 0), RO(0x0014, kRx1Version),
        L(0x4700, Live::ProcessValue),
        P(0x4701, 0, 1, 1000),
        P(0x4702, 2, 3, 100), P(0x4703, 4, 5, 100), P(0x4704, 6, 7, 100), P(0x4705, 8, 9, 100),
        P(0x4706, 16, 17, 4000), P(0x4707, 18, 19, 0),
        P(0x4708, 20, 21, 200), P(0x4709, 22, 23, 240), P(0x470A, 24, 25, 60), P(0x470B, 26, 27, 10),
        Max(W(0x470C, 100), 100), Max(W(0x470D, 0), 100),
        B(0x470E, 29, 0),
        F(0x470F, 10, 0x0F, 1, kCommWrite),
        E(B(0x4710, 12, 1), 19), E(B(0x4711, 13, 0), 4), B(0x4712, 28, 20), B(0x4713, 30, 0, kSignedByte),
        W(0x4714, 0, kUnlock | kAdjustment),
        E(B(0x4715, 14, 1), kStandardAlarmItems), E(B(0x4716, 15, 2), kStandardAlarmItems),
        E(W(0x4717, 1), 3),
        F(0x4718, 10, 0x04, 0),
        E(W(0x4719, 1), 4),
        F(0x471A, 10, 0x01, 1, kCommWrite),
        Does(W(0x471B, kRx1Version, kAlwaysWritable), Action::Unlock),
        L(0x471C, Live::LedBits), RO(0x471D, 0x01), L(0x471E, Live::Output1Whole), L(0x471F, Live::ColdJunction),
        E(W(0x4720, 0, kUnlock), 6),
        W(0x4721, 0, kUnlock | kAdjustment), W(0x4722, 0, kUnlock | kAdjustment), W(0x4723, 0, kUnlock | kAdjustment),
        C(0x4724, Action::FactoryReset, kUnlock), C(0x4725, Action::ClearAdjustments, kUnlock),
        W(0x4726, 0, kUnlock | kAdjustment), W(0x4727, 0, kUnlock | kAdjustment),
        L(0x4728, Live::InputRaw), Does(E(W(0x4729, 0), 2), Action::AutoTune),
        Max(W(0x472A, 0), 100),  // output 1 in manual control, whole percent
        L(0x472B, Live::PvErrorCode),
        C(0x472F, Action::Dump, kUnlock),
        B(0x4731, 11, 0), RO(0x4733, 0),
        E(W(0x4762, 0), 3),
    };
    Range(d, 0x4763, 0x4766, 0, kReadOnly);
    d.push_back(W(0x4767, 0));
    return Sorted(std::move(d));
}

// What RX2, RX5 and RX7 share from the run state on (0x4723..0x4738, commands, program display).
void CommonTail(std::vector<RegisterDef>& d, std::uint16_t version) {
    const std::vector<RegisterDef> tail = {
        E(W(0x4723, 1), 4), E(W(0x4724, 1), 3),
        Does(E(W(0x4727, 0), 2), Action::AutoTune),
        L(0x4728, Live::LedBits), RO(0x4729, 0x81),
        Does(W(0x472A, version, kAlwaysWritable), Action::Unlock),
        L(0x472B, Live::ProgramActive), L(0x472C, Live::WorkingSetValue), RO(0x472D, 0),
        L(0x472E, Live::ColdJunction), L(0x472F, Live::InputRaw),
        E(W(0x4730, 0, kUnlock), 6), E(W(0x4731, 0, kUnlock), 3),
        W(0x4732, 0, kUnlock | kAdjustment), W(0x4733, 0, kUnlock | kAdjustment), W(0x4734, 0, kUnlock | kAdjustment),
        W(0x4735, 0, kUnlock | kAdjustment), W(0x4736, 0, kUnlock | kAdjustment), W(0x4737, 0, kUnlock | kAdjustment),
        W(0x4738, 0, kUnlock | kAdjustment),
        C(0x474E, Action::FactoryReset, kUnlock), C(0x474F, Action::ClearAdjustments, kUnlock),
        E(W(0x4762, 0), 3),
    };
    d.insert(d.end(), tail.begin(), tail.end());
    // Where a running program is: the SV display shows it when 0x4762 asks for it.
    for (const RegisterDef& live : {L(0x4763, Live::ProgramSeconds), L(0x4764, Live::ProgramMinutes),
                                    L(0x4765, Live::ProgramStep), L(0x4766, Live::ProgramPattern)})
        d.push_back(live);
    d.push_back(W(0x4767, 0));
}

// RX2: parameter bytes as the bulk download writes them back (0..11 alarm limits, 12 flags: bit 0
// communication writing, bit 4 one decimal for temperature inputs; 13 key lock, 14 input, 15 control
// mode, 16..18 alarm modes, 19 heat/cool, 20..43 range, SV, PID and the rest, 48..51 control periods,
// input offset, system fault alarm, 52 decimal point of linear inputs, 100..113 and 179..180 the
// words of 0x1018..0x101E, 124..143 and 180..219 written through the dump register only).
std::vector<RegisterDef> Rx2() {
    std::vector<RegisterDef> d = {
        RO(0x0012, 2), RO(0x0013, 1), RO(0x0014, kRx2Version),
        L(0x4700, Live::ProcessValue),
        P(0x4701, 24, 25, 1000),
        Max(Shows(W(0x4702, 0), Live::Output1), 1000), Max(Shows(W(0x4703, 0), Live::Output2), 1000),
        // With one decimal for temperature inputs the range stays within -99.9 .. 999.9.
        P(0x4704, 20, 21, 4000), P(0x4705, 22, 23, -999),
        P(0x4706, 0, 1, 100), P(0x4707, 2, 3, 100), P(0x4708, 4, 5, 100), P(0x4709, 6, 7, 100),
        P(0x470A, 8, 9, 100), P(0x470B, 10, 11, 100),
        P(0x470C, 26, 27, 200), P(0x470D, 28, 29, 240), P(0x470E, 30, 31, 60), P(0x470F, 32, 33, 0),
        P(0x4710, 34, 35, 0), P(0x4711, 40, 41, 100), P(0x4712, 42, 43, 0), P(0x4713, 36, 37, 10),
        P(0x4714, 38, 39, 10),
        Max(W(0x4715, 100), 100), Max(W(0x4716, 0), 100),
        Writes(Shows(B(0x4717, 12, 0x11, kCommWrite), Live::ProgramBit), 0x5F),
        E(B(0x4718, 14, 0), 18), E(B(0x4719, 15, 0), 4), E(B(0x471A, 19, 0), 4),
        B(0x471B, 48, 20), B(0x471C, 49, 20),
        // The bulk download writes the input offset with no unlock before it: RX2 takes it so.
        B(0x471D, 50, 0, kSignedByte | kAdjustment),
        B(0x471E, 13, 0), E(B(0x471F, 51, 0), 4),
        E(B(0x4720, 16, 1), kStandardAlarmItems), E(B(0x4721, 17, 2), kStandardAlarmItems),
        E(B(0x4722, 18, 0), kStandardAlarmItems),
        E(C(0x4725, Action::DecimalPoint), 4),
        F(0x4726, 12, 0x01, 1, kCommWrite),
        C(0x474C, Action::Dump, kUnlock),
        RO(0x4751, 0),
        E(C(0x1017, Action::DecimalPoint), 4),
        P(0x1018, 100, 101, 0), P(0x1019, 104, 105, 0), P(0x101A, 106, 107, 0), P(0x101B, 108, 109, 0),
        P(0x101C, 179, 180, 0), P(0x101D, 110, 111, 0), P(0x101E, 112, 113, 0),
    };
    CommonTail(d, kRx2Version);
    return Sorted(std::move(d));
}

// RX5: parameter bytes as the bulk download writes them back (0..7 alarm limits, 12 flags, 14
// input, 15 control mode, 16, 17 alarm modes, 20..43 range, SV, PID and the rest, 48, 49 control
// periods, 54, 55 output functions, 100..103 the outputs in manual control). It has no alarm 3:
// 0x470B holds its address and line settings and 0x4722 the synchronisation switch.
std::vector<RegisterDef> Rx5() {
    std::vector<RegisterDef> d = {
        RO(0x0012, 2), RO(0x0013, 2), RO(0x0014, kRx5Version),
        L(0x4700, Live::ProcessValue),
        P(0x4701, 24, 25, 1000),
        Max(Shows(P(0x4702, 100, 101, 0), Live::Output1), 1000), Max(Shows(P(0x4703, 102, 103, 0), Live::Output2), 1000),
        P(0x4704, 20, 21, 4000), P(0x4705, 22, 23, -2000),
        P(0x4706, 0, 1, 100), P(0x4707, 2, 3, 100), P(0x4708, 4, 5, 100), P(0x4709, 6, 7, 100),
        W(0x470A, 0),
        C(0x470B, Action::CommSettings),
        P(0x470C, 26, 27, 200), P(0x470D, 28, 29, 240), P(0x470E, 30, 31, 60), P(0x470F, 32, 33, 0),
        P(0x4710, 34, 35, 0), P(0x4711, 40, 41, 100), P(0x4712, 42, 43, 0), P(0x4713, 36, 37, 10),
        P(0x4714, 38, 39, 10),
        Max(W(0x4715, 100), 100), Max(W(0x4716, 0), 100),
        Writes(Shows(B(0x4717, 12, 0x11, kCommWrite), Live::ProgramBit), 0x5F),
        E(B(0x4718, 14, 0), 18), E(B(0x4719, 15, 0), 4), E(B(0x471A, 54, 0), 4),
        B(0x471B, 48, 20), B(0x471C, 49, 20),
        W(0x471D, 0, kUnlock | kAdjustment),
        W(0x471E, 0), E(B(0x471F, 55, 2), 3),
        E(B(0x4720, 16, 1), kStandardAlarmItems), E(B(0x4721, 17, 2), kStandardAlarmItems),
        C(0x4722, Action::Synchronisation),
        E(W(0x4725, 1), 4),  // the PC keeps the RX5 decimal point itself
        F(0x4726, 12, 0x01, 1, kCommWrite),
        C(0x474C, Action::Dump, kUnlock),
        L(0x4751, Live::Protection),
        C(0x106B, Action::Password, kAlwaysWritable), C(0x106C, Action::Password, kAlwaysWritable),
        C(0x106D, Action::Password, kAlwaysWritable),
        C(0x106E, Action::PasswordSwitch, kAlwaysWritable), C(0x106F, Action::PasswordSwitch, kAlwaysWritable),
        C(0x1070, Action::PasswordSwitch, kAlwaysWritable),
    };
    CommonTail(d, kRx5Version);
    return Sorted(std::move(d));
}

// RX7: plain words. 0x1001..0x103C and 0x1100..0x112F are what the bulk transfer reads and writes;
// the first words of the block are the set value, the input range and the input type of the
// 0x47xx map under their block numbers.
std::vector<RegisterDef> Rx7() {
    std::vector<RegisterDef> d = {
        RO(0x0012, 2), RO(0x0013, 6), RO(0x0014, kRx7Version),
        L(0x4700, Live::ProcessValue),
        W(0x4701, 1000),
        L(0x4702, Live::Output1), L(0x4703, Live::Output2),
        W(0x4704, 4000), W(0x4705, -2000),
        W(0x4706, 100), W(0x4707, 100), W(0x4708, 100), W(0x4709, 100), W(0x470A, 100), W(0x470B, 100),
        W(0x470C, 200), W(0x470D, 240), W(0x470E, 60), W(0x470F, 0), W(0x4710, 0), W(0x4711, 100),
        W(0x4712, 0), W(0x4713, 10), W(0x4714, 10),
        Max(W(0x4715, 0), 1000), Max(W(0x4716, 0), 1000),  // outputs in manual control
        Writes(Shows(W(0x4717, 0x0001, kCommWrite), Live::ProgramBit), 0xFFDF),
        E(W(0x4718, 0), 20), E(W(0x4719, 0), 4), W(0x471A, 0),
        W(0x471B, 200), W(0x471C, 200),
        W(0x471D, 0, kUnlock | kAdjustment),
        E(W(0x471E, 0), 3),
        RO(0x471F, 0x0104),  // output configuration: output 1 shown, control period 1 shown
        E(W(0x4720, 1), kRx7AlarmItems), E(W(0x4721, 2), kRx7AlarmItems), E(W(0x4722, 0), kRx7AlarmItems),
        E(W(0x4725, 1), 4),
        A(0x4726, 0x4717, 0x0001, kCommWrite),
        RO(0x4751, 0), E(W(0x4756, 0), 7), W(0x475F, 1000),
        W(0x4760, 0), W(0x4761, 0),
        A(0x1001, 0x4701), A(0x1002, 0x4704), A(0x1003, 0x4705), A(0x1004, 0x4718),
        RO(0x1005, 0),
        W(0x1100, 1000), W(0x1101, 100), W(0x1102, 0), Max(W(0x1103, 0), 3), W(0x1104, 0),
        E(W(0x1105, 1), 5), E(W(0x1106, 0), 2),
        W(0x110E, 1000), W(0x110F, 0), W(0x1110, 1000), W(0x1111, 0),
        W(0x1116, 100), W(0x1117, 0), W(0x1118, 100), W(0x1119, 0), W(0x111A, 100), W(0x111B, 0),
        E(W(0x111C, 0), 5), E(W(0x111D, 0), 5), E(W(0x111E, 0), 5),
        E(W(0x1120, 0), 4),
        // The bulk download writes the remote adjustments with no unlock before them: RX7 takes them so.
        W(0x1121, 0, kAdjustment), W(0x1122, 0, kAdjustment),
        E(W(0x1124, 0), 2),
        W(0x112E, 4000), W(0x112F, 0),
        RO(0x1180, 0x003F),  // CT1, remote input, event 1, CT2, retransmission, event 2
        RO(0x1181, 0), L(0x1182, Live::HeaterCurrent1), L(0x1183, Live::HeaterCurrent2),
        L(0x118B, Live::RemoteInput),
        L(0x11B0, Live::PeakHigh), L(0x11B1, Live::PeakLow), L(0x11B2, Live::PeakHigh), L(0x11B3, Live::PeakLow),
        L(0x11B4, Live::PeakHigh), L(0x11B5, Live::PeakLow), L(0x11B6, Live::ColdJunctionMillivolt),
    };
    Range(d, 0x1006, 0x103C, 0);
    Range(d, 0x1107, 0x110D, 0);
    Range(d, 0x1112, 0x1115, 0);
    Range(d, 0x111F, 0x111F, 0);
    Range(d, 0x1123, 0x1123, 0);
    Range(d, 0x1125, 0x112D, 0);
    Range(d, 0x1184, 0x118A, 0, kReadOnly);  // 0x1189: event inputs
    CommonTail(d, kRx7Version);
    return Sorted(std::move(d));
}

constexpr LedLayout kRx1Leds{{5, 4, -1}, 3, 2, 6, -1, 7};
constexpr LedLayout kLeds{{4, 1, 0}, 2, 3, 6, 5, 7};

const FamilyTraits kRx1Traits{
    0, kRx1Version,
    0x4701, 0x4719, 0x4711, 0x4718, 0x4717, 0x4729,
    0x471A, 0x471B, 0x472F,
    {0x472A, 0}, true, {0, 0},
    {0x4715, 0x4716, 0}, {0x4702, 0x4704, 0}, {0x4703, 0x4705, 0},
    0x470B, {0x4708, 0x4709, 0x470A},
    0, 0, 0, 0, 0,
    kRx1Leds, kStandardAlarms,
};
const FamilyTraits kRx2Traits{
    1, kRx2Version,
    0x4701, 0x4723, 0x4719, 0x471A, 0x4724, 0x4727,
    0x4726, 0x472A, 0x474C,
    {0x4702, 0x4703}, false, {0, 0},
    {0x4720, 0x4721, 0x4722}, {0x4706, 0x4708, 0x470A}, {0x4707, 0x4709, 0x470B},
    0x4713, {0x470C, 0x470D, 0x470E},
    0, 0, 0, 0, 0,
    kLeds, kStandardAlarms,
};
const FamilyTraits kRx5Traits{
    2, kRx5Version,
    0x4701, 0x4723, 0x4719, 0, 0x4724, 0x4727,
    0x4726, 0x472A, 0x474C,
    {0x4702, 0x4703}, false, {0x471A, 0x471F},
    {0x4720, 0x4721, 0}, {0x4706, 0x4708, 0}, {0x4707, 0x4709, 0},
    0x4713, {0x470C, 0x470D, 0x470E},
    0, 0, 0, 0, 0,
    kLeds, kStandardAlarms,
};
const FamilyTraits kRx7Traits{
    6, kRx7Version,
    0x4701, 0x4723, 0x4719, 0x471A, 0x4724, 0x4727,
    0x4726, 0x472A, 0,
    {0x4715, 0x4716}, false, {0, 0},
    {0x4720, 0x4721, 0x4722}, {0x4706, 0x4708, 0x470A}, {0x4707, 0x4709, 0x470B},
    0x4713, {0x470C, 0x470D, 0x470E},
    0x1120, 0x1105, 0x112E, 0x112F, 0x1180,
    kLeds, kRx7Alarms,
};

// What a protected RX5 answers: PV and SV, its lamps, its protection word and the program display.
constexpr std::uint16_t kRestrictedReadable[] = {0x0012, 0x0013, 0x0014, 0x4700, 0x4701, 0x4728,
                                                 0x4751, 0x4762, 0x4763, 0x4764, 0x4765, 0x4766, 0x4767};
constexpr std::uint16_t kLevel1Writable[] = {0x4701, 0x4727};  // "可读,SV,AT可写"
constexpr std::uint16_t kLevel2Writable[] = {0x4701};          // "PV,SV可擦写"
constexpr ProtectionRule kLevel1{4, {}, kLevel1Writable};
constexpr ProtectionRule kLevel2{2, kRestrictedReadable, kLevel2Writable};
constexpr ProtectionRule kLevel3{1, kRestrictedReadable, {}};  // "PV,SV可读"

}  // namespace

const FamilyTraits& Traits(Family family) {
    switch (family) {
        case Family::RX1: return kRx1Traits;
        case Family::RX2: return kRx2Traits;
        case Family::RX5: return kRx5Traits;
        case Family::RX7: return kRx7Traits;
    }
    return kRx2Traits;
}

const std::vector<RegisterDef>& RegisterMap(Family family) {
    static const std::vector<RegisterDef> rx1 = Rx1();
    static const std::vector<RegisterDef> rx2 = Rx2();
    static const std::vector<RegisterDef> rx5 = Rx5();
    static const std::vector<RegisterDef> rx7 = Rx7();
    switch (family) {
        case Family::RX1: return rx1;
        case Family::RX2: return rx2;
        case Family::RX5: return rx5;
        case Family::RX7: return rx7;
    }
    return rx2;
}

std::array<std::uint8_t, 256> InitialParameterBytes(Family family) {
    std::array<std::uint8_t, 256> bytes{};
    for (const RegisterDef& d : RegisterMap(family)) {
        const auto v = static_cast<std::uint16_t>(d.initial);
        switch (d.store) {
            case Store::Byte: bytes[d.slot] = static_cast<std::uint8_t>(v); break;
            case Store::Pair:
                bytes[d.slot] = static_cast<std::uint8_t>(v >> 8);
                bytes[d.slot2] = static_cast<std::uint8_t>(v);
                break;
            case Store::Field: {
                const int shift = std::countr_zero(static_cast<unsigned>(d.mask));
                bytes[d.slot] = static_cast<std::uint8_t>((bytes[d.slot] & ~d.mask) | ((v << shift) & d.mask));
                break;
            }
            default: break;
        }
    }
    return bytes;
}

const ProtectionRule* Rx5Protection(int accessCode) {
    // The lowest bit set names the level, as the PC reads it: bit 0 level 3 .. bit 2 level 1.
    if (accessCode & 1) return &kLevel3;
    if (accessCode & 2) return &kLevel2;
    if (accessCode & 4) return &kLevel1;
    return nullptr;
}

}  // namespace korvan::sim
