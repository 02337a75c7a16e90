#pragma once
// The ramp/soak program set of one controller: its two shapes (RX7: 16 programs of 16 steps;
// RX1, RX2, RX5: 8 of 8), the raw bytes a read gives, the "*.r$s" file, and the texts of the
// program table.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korvan::rampsoak {

enum class ProgramFamily { Large, Small };  // Large: RX7

struct FamilyShape {
    int programs;
    int steps;
    int endLink;          // link value "end"; RX7 also has endLink + 1, "end and stop"
    int maxLink;
    bool startStep;       // RX7 only
    std::size_t fileSize; // "*.r$s"
    int tableRows;
    int cyclesRow;
    int linkRow;
};

const FamilyShape& Shape(ProgramFamily family);
// 'G' (RX7) is the large family, every other model the small one.
ProgramFamily FamilyOfModel(std::uint8_t modelCode);

inline constexpr int kMaxCycles = 99;
inline constexpr int kMaxStepMinutes = 900;   // 15:00
inline constexpr int kMinSetPoint = -10000;   // tenths: below this an entry is refused
inline constexpr int kMaxSetPoint = 32767;    // the largest the 16-bit register holds

// Header layout as the editor keeps it: [0] start program, [1] start step, [2 + p] last step,
// [18 + p] cycles, [34 + p] link.
inline constexpr int kHeaderStartProgram = 0;
inline constexpr int kHeaderStartStep = 1;
inline constexpr int kHeaderLastStep = 2;
inline constexpr int kHeaderCycles = 18;
inline constexpr int kHeaderLink = 34;

struct ProgramSet {
    ProgramFamily family = ProgramFamily::Large;
    std::array<int, 50> header{};
    std::array<int, 256> setPoint{};  // tenths, signed 16-bit
    std::array<int, 256> time{};      // minutes

    const FamilyShape& shape() const { return Shape(family); }
    int stepIndex(int program, int step) const { return program * shape().steps + step; }
    int startProgram() const { return header[kHeaderStartProgram]; }
    int startStep() const { return header[kHeaderStartStep]; }
    int lastStep(int p) const { return header[static_cast<std::size_t>(kHeaderLastStep + p)]; }
    int cycles(int p) const { return header[static_cast<std::size_t>(kHeaderCycles + p)]; }
    int link(int p) const { return header[static_cast<std::size_t>(kHeaderLink + p)]; }
    int& lastStepRef(int p) { return header[static_cast<std::size_t>(kHeaderLastStep + p)]; }
    int& cyclesRef(int p) { return header[static_cast<std::size_t>(kHeaderCycles + p)]; }
    int& linkRef(int p) { return header[static_cast<std::size_t>(kHeaderLink + p)]; }
    int stepSetPoint(int p, int s) const { return setPoint[static_cast<std::size_t>(stepIndex(p, s))]; }
    int stepTime(int p, int s) const { return time[static_cast<std::size_t>(stepIndex(p, s))]; }

    // The first header value or step time outside its range, described ("program 3 link 40");
    // none when all fit. Such a value is never used as a program or step number, nor written.
    std::optional<std::string> headerProblem() const;
    // Brings every header value and step time into its range (a controller read that gave nonsense).
    void clampHeader();

    friend bool operator==(const ProgramSet&, const ProgramSet&) = default;
};

// The steps from the raw bytes of a read or file: step k at 4k: set point high, low, time high, low.
void DecodeSteps(std::span<const std::uint8_t> raw, ProgramSet& set);

// "*.r$s": 1078 bytes (RX7) or 285 (others), ending in 55 AA 12 34. Header values are stored as
// their low byte.
std::vector<std::uint8_t> EncodeFile(const ProgramSet& set);
// None when the size or signature does not fit `family`, or a header value is out of range.
std::optional<ProgramSet> DecodeFile(std::span<const std::uint8_t> bytes, ProgramFamily family);

// Texts of the program table.
std::string SetPointText(int tenths);      // -5 -> "-0.5", 1234 -> "123.4"
std::string TimeText(int minutes);         // 90 -> "01:30"
std::string LinkText(ProgramFamily family, int link);  // "程序 3", "结束", "停止"
// Cell (column, row) of the table: row 0 and column 0 are headers, column p + 1 is program p.
std::string CellText(const ProgramSet& set, int column, int row);

// What a table cell holds.
enum class CellKind { None, LastStep, SetPoint, Time, Cycles, Link };
struct Cell {
    CellKind kind = CellKind::None;
    int program = 0;
    int step = 0;
};
Cell CellAt(ProgramFamily family, int column, int row);

}  // namespace korvan::rampsoak
