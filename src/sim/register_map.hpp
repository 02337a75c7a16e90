#pragma once
// The register maps of the four controller families as data: for every register, where its word
// is kept, what reading and writing it does, and when a write is refused. RX1, RX2 and RX5 keep
// their parameters in 256 parameter bytes (what the dump register walks through and the bulk
// download writes back), so a register of theirs may be one byte, a pair of bytes or a bit field
// of a byte; RX7 keeps plain words.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "sim/bus.hpp"
#include "sim/process.hpp"

namespace korvan::sim {

enum class Store : std::uint8_t {
    None,   // nothing stored: the register is a command or its value is computed
    Word,   // a word of its own
    Byte,   // parameter byte `slot`
    Pair,   // parameter bytes `slot` (high) and `slot2` (low)
    Field,  // the bits `mask` of parameter byte `slot`, shifted down
    Alias,  // the bits `mask` of register `target`, shifted down
};

// Values that come from the process or the controller's state instead of the store.
enum class Live : std::uint8_t {
    None,
    ProcessValue,
    Output1,          // tenths of a percent
    Output2,
    Output1Whole,     // whole percent
    LedBits,
    ProgramActive,
    ProgramBit,       // the stored word with bit 5 telling whether a program runs
    WorkingSetValue,
    ColdJunction,
    ColdJunctionMillivolt,
    InputRaw,
    PvErrorCode,
    HeaterCurrent1,
    HeaterCurrent2,
    RemoteInput,
    PeakHigh,
    PeakLow,
    Protection,       // RX5 access code (bits 3..6) and password flags (bits 0..2)
    ProgramSeconds,   // a running program: seconds left in its step
    ProgramMinutes,   //   the same in whole minutes
    ProgramStep,      //   its step
    ProgramPattern,   //   its program
};

enum class Action : std::uint8_t {
    None,
    Unlock,           // the next write may change a parameter marked kUnlock
    FactoryReset,
    ClearAdjustments,
    Dump,             // reads walk round the parameter bytes; writes are index * 256 + value
    DecimalPoint,     // RX2: byte 52 for linear inputs, bit 4 of byte 12 for temperature inputs
    CommSettings,     // RX5: address and line settings, in effect after the echo
    Synchronisation,  // RX5
    Password,         // RX5: 0x106B + n, the password of level n + 1 sets protection level n
    PasswordSwitch,   // RX5: 0x106E + n, the password of level n + 1 switches that password on or off
    AutoTune,
};

namespace regflag {
inline constexpr std::uint16_t kReadOnly = 1 << 0;
inline constexpr std::uint16_t kUnlock = 1 << 1;          // written only right after the unlock write
inline constexpr std::uint16_t kCommWrite = 1 << 2;       // the communication-write switch: always writable
inline constexpr std::uint16_t kAlwaysWritable = 1 << 3;  // not subject to communication writing
inline constexpr std::uint16_t kAdjustment = 1 << 4;      // an input adjustment: cleared by its own command
inline constexpr std::uint16_t kSignedByte = 1 << 5;      // a Byte that holds a signed value
}  // namespace regflag

struct RegisterDef {
    std::uint16_t reg = 0;
    Store store = Store::Word;
    std::uint8_t slot = 0;
    std::uint8_t slot2 = 0;
    std::uint16_t mask = 0xFFFF;
    std::uint16_t target = 0;
    std::uint16_t writeMask = 0xFFFF;  // bits a write changes (Word, Byte); the others keep their value
    std::int32_t initial = 0;          // factory value
    Live live = Live::None;
    Action action = Action::None;
    std::uint16_t flags = 0;
    std::uint16_t limit = 0xFFFF;      // highest value accepted (enumerations)
};

// Bit numbers of the front panel lamps in the LED byte; -1: the family has no such lamp.
struct LedLayout {
    std::array<std::int8_t, 3> alarm;
    std::int8_t degC, degF, out1, out2, tuning;
};

// The registers the process and the commands work with, per family (0: the family has none).
struct FamilyTraits {
    int modelNumber;
    std::uint16_t version;
    std::uint16_t setValue, runState, controlMode, heatCool, unit, autoTune;
    std::uint16_t commWrite, unlock, dump;
    std::array<std::uint16_t, 2> manualOutput;
    bool manualInWholePercent;
    std::array<std::uint16_t, 2> outputFunction;  // RX5: the outputs' functions instead of heatCool
    std::array<std::uint16_t, 3> alarmMode, alarmHigh, alarmLow;
    std::uint16_t hysteresis;
    std::array<std::uint16_t, 3> pid;             // proportional band, integral, derivative
    std::uint16_t svMode, remoteType, remoteTop, remoteBottom, hardwareOptions;
    LedLayout led;
    std::span<const AlarmKind> alarmKinds;        // by alarm mode index
};

const FamilyTraits& Traits(Family family);
const std::vector<RegisterDef>& RegisterMap(Family family);

// The factory value of every parameter byte (bytes no register names start at 0).
std::array<std::uint8_t, 256> InitialParameterBytes(Family family);

// RX5 protection: access code 8 no protection, 4 level 1, 2 level 2, 1 level 3.
inline constexpr int kRx5NoProtection = 8;
// What a protected RX5 still lets the PC do; empty `readable`: everything can be read.
struct ProtectionRule {
    int accessCode;
    std::span<const std::uint16_t> readable;
    std::span<const std::uint16_t> writable;
};
const ProtectionRule* Rx5Protection(int accessCode);  // null: no restriction

}  // namespace korvan::sim
