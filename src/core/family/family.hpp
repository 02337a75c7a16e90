#pragma once
// What a controller family is, in one place: its identity (model letter, name, front panel), the
// behaviours that differ by family without being a word position (its panel, its decimals and
// outputs, its parameter set and transfers, its line protocol and firmware), and its word layout:
// for each poll step that updates the station, which word of the step's read block (the
// catalogue's readBlock) feeds which station value, how the word becomes the value and whether a
// change asks the parameter panel to read again. The monitor, the panels, the parameter sets, the
// protocol change, the firmware update and the identification decoding read this table instead
// of asking which family a station is; a family is changed here.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "family/catalogue.hpp"

namespace korvan::family {

// The station values a word can feed. The first group names fields of the station record
// (monitor::StationState) one to one; the second group are words that decide a station or panel
// value through a rule of their own (decimals, key lock, lamps, panel texts).
enum class Field : std::uint8_t {
    ProcessValue,
    SetValue,
    PvErrorCode,
    Output1Percent,  // tenths of a percent
    Output2Percent,
    HeatCoolMode,
    Output1Function,
    Output2Function,
    ProgramActive,
    WorkingSetValue,
    AtState,
    RunState,
    CommWriteEnabled,
    FirmwareVersion,
    ColdJunctionTemp,
    ColdJunctionMillivolt,
    InputSignalRaw,
    Ct1Current,
    Ct2Current,
    Rx5AccessCode,
    Rx5PasswordFlags,
    OutputConfigWord,
    StatusBits,
    RemoteInput,
    EventBits,
    // Words with a rule of their own.
    LedBits,            // the raw lamp byte (remapped on the families that need it)
    InputType,          // decides the decimals where the input type does
    DecimalPoint,       // decides the decimals with the temperature unit
    TemperatureUnit,
    KeyLock,            // the key lock register: the panel's LockStatus item
    ExtraFunctionBits,  // the panel's extra function bits
    PeakHigh1,          // alarm peak values, shown on the panel
    PeakLow1,
    PeakHigh2,
    PeakLow2,
    PeakHigh3,
    PeakLow3,
};
inline constexpr std::size_t kFieldCount = static_cast<std::size_t>(Field::PeakLow3) + 1;
std::string_view fieldName(Field field);

// How a word becomes the value: (word >> shift) & mask, times factor. A mask of 0 clears the
// value whatever the word says (a family without the feature states it so).
struct Take {
    std::uint8_t shift = 0;
    std::uint16_t mask = 0xFFFF;
    std::uint8_t factor = 1;
    constexpr std::uint32_t operator()(std::uint16_t word) const {
        return static_cast<std::uint32_t>((word >> shift) & mask) * factor;
    }
    friend constexpr bool operator==(const Take&, const Take&) = default;
};
inline constexpr Take kWord{};
inline constexpr Take kLowByte{0, 0xFF, 1};
inline constexpr Take kTimes10{0, 0xFFFF, 10};  // whole percent into tenths
inline constexpr Take kCleared{0, 0, 1};
constexpr Take Bit(int n) { return Take{static_cast<std::uint8_t>(n), 1, 1}; }
constexpr Take Bits(int shift, int width) {
    return Take{static_cast<std::uint8_t>(shift), static_cast<std::uint16_t>((1u << width) - 1), 1};
}

// Word `word` of the step's read block feeds `field`.
struct WordRule {
    std::uint8_t word;
    Field field;
    Take take = kWord;
    bool refreshesPanel = false;  // a change of the selected station's value reads the panel again
};

struct StepLayout {
    int step;
    std::span<const WordRule> rules;
};

// The front panel drawn for the selected station: A (RX1: two alarms, one output) or B.
enum class FrontPanel : std::uint8_t { A, B };

// Where the decimals a station shows its numbers with come from.
enum class DecimalsRule : std::uint8_t {
    InputType,     // the input type (family::rx1Decimals)
    DecimalPoint,  // the decimal point setting with the temperature unit (family::pointerDecimals)
    Pc,            // the PC's display choice (the Pointer control), one decimal to start with
};

// What decides the output and alarm lamps a station shows and whether an output cools.
enum class OutputRule : std::uint8_t {
    OneOutput,            // output 1 only; bit 0 of the heat/cool mode: it cools
    HeatCoolMode,         // the heat/cool mode; without a second output alarm 3 takes its place
    OutputFunctions,      // each output's own function, heating, cooling or alarm (Out1Sel, Out2Sel)
    OutputConfiguration,  // the output configuration word with the heat/cool mode
};

// The registers a download reads from the station before its first write (0: none).
struct DownloadReads {
    std::uint16_t svControlMode = 0;    // a single download waits until the SV is fixed or a slope
    std::uint16_t hardwareOptions = 0;  // the option word: a remote input board changes what is written
};

struct FamilyEntry {
    family::Family id;
    std::uint8_t modelLetter;
    std::string_view name;
    FrontPanel frontPanel;
    std::string_view inputBox;        // the input type choice the panel shows
    int outputs;                      // control outputs
    bool hasMillivoltInput;           // the factory view's mV adjustment
    bool ledRemap;                    // the lamp byte comes in another bit order (RX1)
    bool hasAccessCode;               // RX5 protection: access code and passwords at 0x4751
    bool hasPrograms;                 // ramp/soak programs
    bool hasMenuLevels;               // the menu level and hiding settings
    bool errorCodeInProcessValue;     // the PV word carries the sensor error (0x80nn)
    DecimalsRule decimals;
    OutputRule outputRule;
    bool manualOutputsAreParameters;  // the manual outputs are read as parameters, not from the status
    bool extendedPanel;               // RX7: the X boxes, PID groups, SV modes and output configuration
    std::span<const StepLayout> steps;
    // The steps whose reduced read block (a protected station) has a layout of its own.
    std::span<const StepLayout> restrictedSteps;
    // The parameter set: the image's layout (byte slots read through the dump register, or words
    // read one by one), whether an upload writes the factory unlock before its first dump read
    // (RX1), and what a download reads first.
    family::ImageKind image;
    bool uploadUnlocksFirst;
    DownloadReads downloadReads;
    // Downloads, broadcasts and factory writes go in whatever the communication write setting
    // says (RX5); elsewhere they wait for it to be enabled.
    bool transfersWithoutCommWrite;
    bool changesLineProtocol;  // takes a new address, baud rate and framing from the PC (RX5)
    std::uint8_t firmwareModel;  // the model byte of the firmware files it takes (0: none)
};

// Every family the program knows, RX1 first.
std::span<const FamilyEntry> families();
// The family of a model letter; none for an unknown or unidentified station.
const FamilyEntry* find(std::uint8_t modelCode);
// The entry of a family; none for Family::Other.
const FamilyEntry* find(family::Family id);
// A flag of the model's family (flag(modelCode, &FamilyEntry::extendedPanel)); false for a
// station of no known family.
bool flag(std::uint8_t modelCode, bool FamilyEntry::*property);

// Whether a download, a broadcast, a factory command or the engineering view waits for the
// station's communication write to be enabled: unless its family takes them anyway, and always
// for a station of no known family.
bool transferNeedsCommWrite(std::uint8_t modelCode);
// Whether an upload from the station does: where it writes the factory unlock first.
bool uploadNeedsCommWrite(std::uint8_t modelCode);

// The rules of a step (empty where the step feeds no station value); `restricted` picks the
// protected layout where the family has one for the step.
std::span<const WordRule> stepRules(const FamilyEntry& family, int step, bool restricted);

// The values a reply of a step gives, in the order of the step's rules. Words missing from a
// short reply read 0.
struct StepValue {
    Field field;
    std::uint32_t value;
    bool refreshesPanel;
};
inline constexpr std::size_t kMaxStepValues = 12;
class StepValues {
public:
    void add(const StepValue& v);
    std::span<const StepValue> all() const { return {items_.data(), count_}; }
    std::optional<std::uint32_t> get(Field field) const;
    bool has(Field field) const { return get(field).has_value(); }

private:
    std::array<StepValue, kMaxStepValues> items_{};
    std::size_t count_ = 0;
};
StepValues decodeStep(const FamilyEntry& family, int step, bool restricted, std::span<const std::uint16_t> words);

}  // namespace korvan::family
