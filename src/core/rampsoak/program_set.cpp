/*
 * Describes the two program families and converts a ProgramSet to and from its file image and its
 * table cells. Shape gives a family's table sizes, and Layout gives the byte offset of each part
 * in its file. EncodeFile and DecodeFile walk the same layout: big-endian step words, one byte per
 * program for last step, cycles and link, then the start fields and a fixed signature. DecodeFile
 * rejects a wrong size, a wrong signature or a header that headerProblem finds out of range, while
 * clampHeader forces those same fields into range instead. CellAt maps grid positions to the field
 * they show, and CellText formats that field.
 */
#include "rampsoak/program_set.hpp"

#include <algorithm>
#include <cstdlib>

#include "protocol/messages.hpp"
#include "protocol/text_conv.hpp"

namespace korvan::rampsoak {
namespace {

constexpr FamilyShape kLarge{16, 16, 16, 17, true, 1078, 36, 34, 35};
constexpr FamilyShape kSmall{8, 8, 8, 8, false, 285, 20, 18, 19};
// Written into every file, and required by DecodeFile at the family's signature offset.
constexpr std::uint8_t kSignature[] = {0x55, 0xAA, 0x12, 0x34};

// Where a family's file keeps each part.
struct FileLayout {
    std::size_t steps, lastSteps, cycles, links, startProgram;
    // Only the large family keeps a start step in its file.
    std::optional<std::size_t> startStep;
    std::size_t signature;
};
// Byte offsets in the order of FileLayout's fields; the small file puts its step table after its
// per-program bytes.
constexpr FileLayout kLargeFile{0, 1024, 1040, 1056, 1072, 1073, 1074};
constexpr FileLayout kSmallFile{24, 0, 8, 16, 280, std::nullopt, 281};

const FileLayout& Layout(ProgramFamily family) { return family == ProgramFamily::Large ? kLargeFile : kSmallFile; }

std::uint16_t Word(std::span<const std::uint8_t> raw, std::size_t at) {
    // High byte first: the bytes 0x01 0x2C read as 300.
    return static_cast<std::uint16_t>(raw[at] << 8 | raw[at + 1]);
}

}  // namespace

const FamilyShape& Shape(ProgramFamily family) { return family == ProgramFamily::Large ? kLarge : kSmall; }

ProgramFamily FamilyOfModel(std::uint8_t modelCode) {
    // Any code other than 'G' is taken as the small family.
    return modelCode == 'G' ? ProgramFamily::Large : ProgramFamily::Small;
}

std::optional<std::string> ProgramSet::headerProblem() const {
    const FamilyShape& s = shape();
    // Returns the first out-of-range field as a short English description, or none when all are in
    // range; the start step is checked only where the family has one.
    if (startProgram() < 0 || startProgram() >= s.programs) return "start program " + std::to_string(startProgram());
    if (s.startStep && (startStep() < 0 || startStep() >= s.steps)) return "start step " + std::to_string(startStep());
    for (int p = 0; p < s.programs; ++p) {
        const std::string program = "program " + std::to_string(p);
        if (lastStep(p) < 0 || lastStep(p) >= s.steps) return program + " last step " + std::to_string(lastStep(p));
        if (cycles(p) < 0 || cycles(p) > kMaxCycles) return program + " cycles " + std::to_string(cycles(p));
        // A link may go past the program count up to maxLink, since the values beyond the last
        // program stand for end or stop.
        if (link(p) < 0 || link(p) > s.maxLink) return program + " link " + std::to_string(link(p));
        for (int step = 0; step < s.steps; ++step)
            if (stepTime(p, step) < 0 || stepTime(p, step) > kMaxStepMinutes)
                return program + " step " + std::to_string(step) + " time " + std::to_string(stepTime(p, step));
    }
    return std::nullopt;
}

void ProgramSet::clampHeader() {
    const FamilyShape& s = shape();
    header[kHeaderStartProgram] = std::clamp(startProgram(), 0, s.programs - 1);
    // A family without a start step always gets 0 there.
    header[kHeaderStartStep] = s.startStep ? std::clamp(startStep(), 0, s.steps - 1) : 0;
    for (int p = 0; p < s.programs; ++p) {
        lastStepRef(p) = std::clamp(lastStep(p), 0, s.steps - 1);
        cyclesRef(p) = std::clamp(cycles(p), 0, kMaxCycles);
        linkRef(p) = std::clamp(link(p), 0, s.maxLink);
    }
    for (int& minutes : time) minutes = std::clamp(minutes, 0, kMaxStepMinutes);
}

void DecodeSteps(std::span<const std::uint8_t> raw, ProgramSet& set) {
    const int steps = set.shape().programs * set.shape().steps;
    // Each step is four bytes, set point then time; a short buffer stops at the last whole step
    // and leaves the rest untouched.
    for (int k = 0; k < steps && static_cast<std::size_t>(4 * k + 3) < raw.size(); ++k) {
        const auto at = static_cast<std::size_t>(4 * k);
        // The set point is signed: 0xFFF6 becomes -10 tenths.
        set.setPoint[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(Word(raw, at));
        set.time[static_cast<std::size_t>(k)] = Word(raw, at + 2);
    }
}

std::vector<std::uint8_t> EncodeFile(const ProgramSet& set) {
    const FamilyShape& s = set.shape();
    const FileLayout& f = Layout(set.family);
    // Bytes the layout does not cover stay zero.
    std::vector<std::uint8_t> bytes(s.fileSize, 0);
    // Header fields take one byte each, so only their low byte is written.
    auto low = [](int v) { return static_cast<std::uint8_t>(v & 0xFF); };
    for (int k = 0; k < s.programs * s.steps; ++k) {
        const std::size_t at = f.steps + static_cast<std::size_t>(4 * k);
        const auto sp = static_cast<std::uint16_t>(set.setPoint[static_cast<std::size_t>(k)]);
        const auto t = static_cast<std::uint16_t>(set.time[static_cast<std::size_t>(k)]);
        bytes[at] = static_cast<std::uint8_t>(sp >> 8);
        bytes[at + 1] = low(sp);
        bytes[at + 2] = static_cast<std::uint8_t>(t >> 8);
        bytes[at + 3] = low(t);
    }
    for (int p = 0; p < s.programs; ++p) {
        const auto i = static_cast<std::size_t>(p);
        bytes[f.lastSteps + i] = low(set.lastStep(p));
        bytes[f.cycles + i] = low(set.cycles(p));
        bytes[f.links + i] = low(set.link(p));
    }
    bytes[f.startProgram] = low(set.startProgram());
    if (f.startStep) bytes[*f.startStep] = low(set.startStep());
    std::copy(std::begin(kSignature), std::end(kSignature), bytes.begin() + static_cast<std::ptrdiff_t>(f.signature));
    return bytes;
}

std::optional<ProgramSet> DecodeFile(std::span<const std::uint8_t> bytes, ProgramFamily family) {
    const FamilyShape& s = Shape(family);
    const FileLayout& f = Layout(family);
    // The size must match exactly, so a file from the other family is refused.
    if (bytes.size() != s.fileSize) return std::nullopt;
    if (!std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin() + static_cast<std::ptrdiff_t>(f.signature)))
        return std::nullopt;
    ProgramSet set;
    set.family = family;
    set.header[kHeaderStartProgram] = bytes[f.startProgram];
    if (f.startStep) set.header[kHeaderStartStep] = bytes[*f.startStep];
    for (int p = 0; p < s.programs; ++p) {
        const auto i = static_cast<std::size_t>(p);
        set.lastStepRef(p) = bytes[f.lastSteps + i];
        set.cyclesRef(p) = bytes[f.cycles + i];
        set.linkRef(p) = bytes[f.links + i];
    }
    // The step table is handed over as a subspan starting at its offset, so DecodeSteps reads it
    // from byte 0.
    DecodeSteps(bytes.subspan(f.steps, static_cast<std::size_t>(4 * s.programs * s.steps)), set);
    // The step times are decoded before this check, so headerProblem sees them too.
    if (set.headerProblem()) return std::nullopt;
    return set;
}

std::string SetPointText(int tenths) {
    const int magnitude = std::abs(tenths);
    // Sign and magnitude are formatted separately, so -5 tenths reads -0.5, not 0.-5.
    return (tenths < 0 ? "-" : "") + std::to_string(magnitude / 10) + "." + std::to_string(magnitude % 10);
}

std::string TimeText(int minutes) {
    // Hours and minutes, two digits each: 90 minutes reads 01:30.
    return protocol::FormatDecimalDigits(minutes / 60, 2) + ":" + protocol::FormatDecimalDigits(minutes % 60, 2);
}

std::string LinkText(ProgramFamily family, int link) {
    const FamilyShape& s = Shape(family);
    // Program numbers show with the program prefix, the family's end and stop values get their own
    // words, and any other value shows as a plain number.
    if (link >= 0 && link < s.programs) return msg::kProgramPrefix + std::to_string(link);
    if (link == s.endLink) return msg::kProgramEnd;
    if (link == s.maxLink) return msg::kProgramStop;
    return std::to_string(link);
}

Cell CellAt(ProgramFamily family, int column, int row) {
    const FamilyShape& s = Shape(family);
    // Column 0, row 0 and rows at or past tableRows are outside the editable table and give a
    // default Cell.
    if (column < 1 || column > s.programs || row < 1 || row >= s.tableRows) return {};
    const int p = column - 1;
    if (row == 1) return {CellKind::LastStep, p, 0};
    if (row == s.cyclesRow) return {CellKind::Cycles, p, 0};
    if (row == s.linkRow) return {CellKind::Link, p, 0};
    // From row 2 the rows alternate between set point and time for each step: row 2 is step 0's
    // set point, and row 5 is step 1's time.
    const int step = (row - 2) / 2;
    return {(row - 2) % 2 == 0 ? CellKind::SetPoint : CellKind::Time, p, step};
}

std::string CellText(const ProgramSet& set, int column, int row) {
    const FamilyShape& s = set.shape();
    // Row 0 and column 0 hold the program and field headings; only the inner cells come from
    // CellAt.
    if (row == 0) return column == 0 ? "" : msg::kProgramPrefix + std::to_string(column - 1);
    if (column == 0) {
        if (row == 1) return msg::kColumnValidSteps;
        if (row == s.cyclesRow) return msg::kColumnCycles;
        if (row == s.linkRow) return msg::kColumnLink;
        const int step = (row - 2) / 2;
        return ((row - 2) % 2 == 0 ? msg::kColumnTarget : msg::kColumnTime) + std::to_string(step);
    }
    const Cell cell = CellAt(set.family, column, row);
    switch (cell.kind) {
        case CellKind::LastStep: return std::to_string(set.lastStep(cell.program));
        case CellKind::Cycles: return std::to_string(set.cycles(cell.program));
        case CellKind::Link: return LinkText(set.family, set.link(cell.program));
        case CellKind::SetPoint: return SetPointText(set.stepSetPoint(cell.program, cell.step));
        case CellKind::Time: return TimeText(set.stepTime(cell.program, cell.step));
        // A None cell falls through to the empty text.
        case CellKind::None: break;
    }
    return "";
}

}  // namespace korvan::rampsoak
