#pragma once
// What the program knows about the controllers: the families and how a station's family is
// recognised, the block each poll step reads, the register and write scale of every parameter,
// the item texts of the enumerated parameters, the bulk parameter image layouts and the small
// decoding rules (decimals, key lock, RX5 heat/cool and protection). Data and pure functions
// only: the monitor sends, the panels decode and show, the editor writes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "family/number_text.hpp"
#include "protocol/request.hpp"

namespace korvan::family {

// ---- families ----------------------------------------------------------------------------------

// A station's family letter is 'A' plus the controller's model number.
inline constexpr std::uint8_t kModelRx1 = 'A';
inline constexpr std::uint8_t kModelRx2 = 'B';
inline constexpr std::uint8_t kModelRx5 = 'C';
inline constexpr std::uint8_t kModelRx7 = 'G';
inline constexpr std::uint8_t kModelUnknown = 0xFF;

// Other: 0xFF, 0 (not identified yet) or a letter from a model number we do not know; such a
// station matches no family branch, shows nothing and has no register for any parameter.
enum class Family { Rx1, Rx2, Rx5, Rx7, Other };
Family familyOf(std::uint8_t modelCode);
// "RX1", "RX2", "RX5", "RX7", or "unknown" for any other model letter.
const char* familyName(std::uint8_t modelCode);

// ---- identification (poll step 0) ---------------------------------------------------------------

inline constexpr std::uint8_t kIdentifyFunction = protocol::Code(protocol::Function::ControllerRead);
inline constexpr std::uint16_t kIdentifyRegister = 0x0012;
inline constexpr std::uint16_t kIdentifyCount = 3;

// 'A' when the reply's function code is 0x77 or 0xE7 (an RX1 answers the identification that
// way); else 'A' + low byte of W1 when W0 is 2 (byte arithmetic); else 0xFF. Fewer than two
// words cannot tell a family: 0xFF.
std::uint8_t identifyModel(int functionCode, std::span<const std::uint16_t> words);

// ---- read blocks of the poll steps -------------------------------------------------------------

struct ReadBlock {
    std::uint8_t function = 3;  // 0x67 for the identification, 3 for every other step
    std::uint16_t first = 0;
    std::uint16_t count = 0;
    friend bool operator==(const ReadBlock&, const ReadBlock&) = default;
};

// RX5 protection state, both from register 0x4751.
std::uint8_t rx5AccessCodeOf(std::uint16_t word);     // bits 3..6
std::uint8_t rx5PasswordFlagsOf(std::uint16_t word);  // bits 0..2
// An RX5 whose access code is below 4 only lets the PC read a few registers.
bool isRestricted(std::uint8_t modelCode, std::uint32_t rx5AccessCode);

// The block that poll step `step` (0..32) reads from a station of the family; `restricted`
// selects the reduced blocks of a protected RX5 and is ignored for the other families. None for
// the steps that read nothing for the family (11..14 for all, 20..32 partly). A station of an
// unknown family has no request at steps 1 to 7 and 24 to 32; at 8 to 23 it gets the blocks of
// the families other than RX1 and RX7.
std::optional<ReadBlock> readBlock(std::uint8_t modelCode, int step, bool restricted);

// ---- special registers --------------------------------------------------------------------------

// Where the factory unlock word is written: 0x471B on RX1, 0x472A on the others.
std::optional<std::uint16_t> unlockRegister(std::uint8_t modelCode);
// One dump word (slot index high, parameter byte low) per read: 0x472F RX1, 0x474C RX2 and RX5.
std::optional<std::uint16_t> dumpRegister(std::uint8_t modelCode);
// Factory commands: restore factory settings (0x4724 RX1, 0x474E others) and clear the input
// adjustments (0x4725 RX1, 0x474F others).
std::optional<std::uint16_t> factoryResetRegister(std::uint8_t modelCode);
std::optional<std::uint16_t> clearAdjustRegister(std::uint8_t modelCode);

// ---- parameter register map ---------------------------------------------------------------------

// One id per parameter; the names are the first control that shows it.
enum class Param : std::uint8_t {
    // numbers
    SV, RangeHi, RangeLo, UpLimit1, DnLimit1, UpLimit2, DnLimit2, UpLimit3, DnLimit3,
    Pb, Ti, Td, IOffset, PDOffset, Coeff, DeadBand, Hyst1, Hyst2, CurrHi, CurrLo, OUTQ1, OUTQ2,
    HCPeriod1, HCPeriod2, PVTune, RTDOfs, RTDGain, TCOfs, TCGain, ColdJ, mVOfs, mVGain,
    PVGainX, PVFilterRange, PVFilter, SVSlope, DLSetX1, DLSetX2, DLSetX3,
    Out1LimitH, Out1LimitL, Out2LimitH, Out2LimitL, WaitTemper, WaitTime, ProgStartSlope,
    CurrX1Hi, CurrX1Lo, CurrX2Hi, CurrX2Lo, CurrX3Hi, CurrX3Lo, RemoteOfs, RemoteGain,
    FuzzyGain, FuzzyDeadband, RemoteTop, RemoteBottom, PidSV,
    PeakHX1, PeakLX1, PeakHX2, PeakLX2, PeakHX3, PeakLX3,
    // enumerated: the value is the item index (key lock: see keyLockWriteValue)
    InputType, Unit, Pointer, CtrlSet, RunStop, HeatCool, Out2Sel, ComWrite, LockStatus, AT,
    ALM1Mode, ALM2Mode, ALM3Mode, OutputType1, OutputType2, ProgDisp, CtrlSVSetX, SlopeUnit,
    RemoteTypeX, TuneModeX, Evt1MX, Evt2MX, Evt3MX, CT1MX, CT2MX, PIDitemX, StartStepX, StartPatternX,
};

// How the value is shown: with the station's decimals code, or a fixed code (0 integer,
// 1 one decimal, 2, 3, 255 tenths rounded to an integer); Item: an enumerated parameter.
enum class ShownAs { StationDecimals, Integer, OneDecimal, TwoDecimals, ThreeDecimals, RoundedInteger, Item };

// Families as bits, for the map's columns.
inline constexpr std::uint8_t kFamilyRx1 = 1;
inline constexpr std::uint8_t kFamilyRx2 = 2;
inline constexpr std::uint8_t kFamilyRx5 = 4;
inline constexpr std::uint8_t kFamilyRx7 = 8;
inline constexpr std::uint8_t kFamiliesRx257 = kFamilyRx2 | kFamilyRx5 | kFamilyRx7;
// The family's bit; 0 for Other.
std::uint8_t familyBit(Family family);

// One row of the map. `reg` is the register of the families in `families` (RX2, RX5, RX7 by
// default), `rx7Reg` overrides it on RX7 where the two differ; `rx1Reg` is RX1's (0: the
// parameter does not exist on RX1) and `rx1Write` its write register where it differs from the
// read one. `readOnly` names the families that show the register but never write it. How a
// number is shown is also how it is typed back (see numberFormat): `shown` with the RX1 and RX7
// overrides, and `rx1WholeUnits` where an RX1 holds whole units of a value the panel shows in
// tenths. `outputPercent`: a manual output, 0 to 100.0 %.
struct ParameterEntry {
    Param id;
    std::array<std::string_view, 3> controls{};  // every control that shows it (unused: empty)
    std::uint16_t reg = 0;
    std::uint16_t rx1Reg = 0;
    ShownAs shown = ShownAs::StationDecimals;
    bool unlock = false;
    bool outputPercent = false;
    std::uint8_t families = kFamiliesRx257;
    std::uint8_t readOnly = 0;
    std::uint16_t rx1Write = 0;
    bool rx1WholeUnits = false;
    std::optional<ShownAs> rx1Shown{};
    std::uint16_t rx7Reg = 0;
    std::optional<ShownAs> rx7Shown{};
};

// The whole map, one row per parameter, in the order of Param.
std::span<const ParameterEntry> parameterMap();
const ParameterEntry& parameterEntry(Param id);
// The parameter a control shows ("UpLimitX2" -> UpLimit2, "Out1Sel" -> HeatCool).
std::optional<Param> findParameter(std::string_view control);

// The register an edit of the parameter is written to on the family; none when the family has
// no such parameter or never writes it (so the edit is refused).
std::optional<std::uint16_t> parameterRegister(std::uint8_t modelCode, Param id);
std::optional<std::uint16_t> parameterRegister(std::uint8_t modelCode, std::string_view control);
// The register the parameter is read from (differs only for RX1's manual output 1).
std::optional<std::uint16_t> parameterReadRegister(std::uint8_t modelCode, Param id);
// The factory unlock write goes before the write of these parameters.
bool needsUnlock(Param id);
bool needsUnlock(std::string_view control);
// The decimals code the value is shown with, given the station's own decimals code (0 for an
// enumerated parameter, which shows an item).
int shownDecimals(std::uint8_t modelCode, Param id, int stationDecimals);

// ---- numbers as the panel shows them and takes them back ---------------------------------------

// How a number parameter reads on a family. One definition serves both ways, so that any text the
// panel shows, typed back, writes the word it came from (a rounded text: a word that shows it).
struct NumberFormat {
    int decimals = 0;                    // 0..3, or kDecimalsRoundedTenths (typed with one decimal)
    int unitsPerWord = 1;                // the shown value is the signed word times this
    std::int32_t lowestWord = -32768;    // the words an entry may give: the signed 16-bit range,
    std::int32_t highestWord = 32767;    // or the parameter's own limits
};
// None for an enumerated parameter.
std::optional<NumberFormat> numberFormat(std::uint8_t modelCode, Param id, int stationDecimals);
// 10 where the family's register holds whole units of a value shown in tenths, else 1.
int unitsPerWord(std::uint8_t modelCode, Param id);
// The text the panel shows for a register word.
std::string numberText(const NumberFormat& format, std::uint16_t word);
// The text the panel shows for a value already in shown units (a register word times unitsPerWord).
std::string shownValueText(const NumberFormat& format, std::int64_t shownValue);

enum class EntryOutcome { Word, Malformed, OutOfRange };
struct Entry {
    EntryOutcome outcome = EntryOutcome::Malformed;
    std::uint16_t word = 0;
};
// The register word a typed text gives: read with the decimals the number is shown with (the
// panel's own "- 12.5" included), in whole units where the register holds them (truncated toward
// zero), refused outside the format's words. A text without a digit is malformed.
Entry readEntry(const NumberFormat& format, std::string_view text);
// The entries the format takes, as the panel shows its ends ("- 3276.8 ~ 3276.7").
std::string entryRangeText(const NumberFormat& format);

// ---- value tables -------------------------------------------------------------------------------

// Item texts of an enumerated control, index 0 first ("HeatCoolX" has its own two items,
// "InputG" twenty). Empty for a name that is not an enumerated control.
std::span<const std::string_view> valueItems(std::string_view control);

// ---- bit-field parameters of RX7 ----------------------------------------------------------------

inline constexpr std::uint16_t kOutputInversionRegister = 0x1103;  // bit 0 output 1, bit 1 output 2
inline constexpr std::uint16_t kExtraFunctionRegister = 0x4717;    // bits 8..12
inline constexpr std::uint16_t kOutputConfigRegister = 0x471F;     // read only
// Option bits of alarm n (1..3): 0x1108..0x110A.
std::optional<std::uint16_t> alarmOptionRegister(int alarm);
// Texts of the option bits: alarm bits 0..3, output inversion bits 0..1, extra function bits 8..12.
inline constexpr std::array<std::string_view, 4> kAlarmOptionTexts{"待机", "反向", "Hold", "峰值"};
inline constexpr std::array<std::string_view, 2> kOutputInversionTexts{"输出一反向", "输出二反向"};
inline constexpr std::array<std::string_view, 5> kExtraFunctionTexts{"Retr.反向", "Prog.单位", "Remo.反向",
                                                                     "固定冷椄点", "Prog.断电保持"};
inline constexpr int kFirstExtraFunctionBit = 8;
inline constexpr int kSlopeUnitBit = 9;  // extra function bit 9 is also the SlopeUnit index

// ---- decoding rules -----------------------------------------------------------------------------

// RX1: one decimal for the input types K2, J2, T2, JPt100-1, JPt100-2, Pt100-2, Pt100-3, else
// tenths shown rounded.
int rx1Decimals(std::uint32_t inputType);
// RX2 and RX7: the decimal point setting; 0 with a temperature unit (below 2) shows tenths rounded.
int pointerDecimals(std::uint32_t pointer, std::uint32_t unit);
// RX5 starts with one decimal; its decimal point is the PC's display choice (Pointer's index).
inline constexpr int kRx5Decimals = 1;
// RX7: the entry length of SV, PidSV, RangeHi, RangeLo, RemoteTop and RemoteBottom.
int rx7SetValueMaxLength(std::uint32_t pointer);

// RX5 heat/cool mode: output 1's function when it heats or cools, plus twice output 2's.
int rx5HeatCoolMode(std::uint32_t output1Function, std::uint32_t output2Function);
// RX1 step 1 W0: bit 2 set means cooling.
int rx1HeatCoolMode(std::uint32_t word);

// Key lock item index (LockStatus items) from the lock register (RX1, RX2, RX7) or, for RX5,
// from rx5AccessCode. None when the word names no item: the control then selects nothing.
std::optional<int> keyLockIndex(std::uint8_t modelCode, std::uint32_t value);
// The word written for a key lock item: the index, "SV可设" (2) as 11 except on RX7.
int keyLockWriteValue(std::uint8_t modelCode, int index);

// A run state of 4 selects the first RunStop item ("停止").
inline constexpr std::uint32_t kRunStateShownAsStop = 4;

// RX5 protection level 0..3 (0 = "无防护等级") from the access code.
int rx5ProtectionLevel(std::uint32_t rx5AccessCode);

// Whether the status bits of the selected station ask for the parameters to be read again:
// RX1 and RX2 when bit 0 is clear, RX7 when bit 7 is clear, never on RX5.
bool statusBitsRequestRefresh(std::uint8_t modelCode, std::uint32_t statusBits);

// ---- bulk parameter image -----------------------------------------------------------------------

inline constexpr std::size_t kImageSize = 1040;
using ParameterImage = std::array<std::uint8_t, kImageSize>;

enum class ImageKind { ByteSlots, WordPairs };
struct ImageLayout {
    ImageKind kind;
    std::size_t entries;         // 256 slots or 108 words
    std::size_t entrySize;       // 4 (slot, low byte used) or 2 (word, low byte first)
    std::size_t modelOffset;     // trailer: model letter,
    std::size_t versionHighOffset;  // firmware version high byte,
    std::size_t versionLowOffset;   // low byte,
    std::size_t sumOffset;          // and the sum of the three
    std::size_t trailerFieldSize;   // 4 (32-bit little-endian) or 1
};
// The layout of each kind of image.
ImageLayout imageLayout(ImageKind kind);
// The layout of the family's image (family::FamilyEntry::image); none for an unknown family.
std::optional<ImageLayout> imageLayout(std::uint8_t modelCode);
inline constexpr std::size_t kImageWords = 108;
// The register word k (0..107) of an RX7 image holds: 0x1001 + k below 60, then 0x1100 on.
std::optional<std::uint16_t> imageWordRegister(std::size_t k);

// Slot k (0..255) of a byte-slot image; word k (0..107) of a word-pair image. Out of range
// indexes read 0 and write nothing.
std::uint8_t imageSlot(const ParameterImage& image, std::size_t k);
void setImageSlot(ParameterImage& image, std::size_t k, std::uint8_t value);
std::uint16_t imageWord(const ParameterImage& image, std::size_t k);
void setImageWord(ParameterImage& image, std::size_t k, std::uint16_t value);

struct ImageTrailer {
    std::uint32_t model = 0;
    std::uint32_t versionHigh = 0;
    std::uint32_t versionLow = 0;
    std::uint32_t sum = 0;
    friend bool operator==(const ImageTrailer&, const ImageTrailer&) = default;
};
// The trailer for a station: its letter and firmware version; the sum is 32-bit in byte-slot
// images and 8-bit in word-pair images.
ImageTrailer makeTrailer(ImageKind kind, std::uint8_t modelCode, std::uint16_t firmwareVersion);
void writeTrailer(ParameterImage& image, const ImageLayout& layout, const ImageTrailer& trailer);
ImageTrailer readTrailer(const ParameterImage& image, const ImageLayout& layout);
// The 8-bit sum of model letter and version bytes matches the stored sum (modulo 256).
bool trailerSumMatches(const ImageTrailer& trailer);

}  // namespace korvan::family
