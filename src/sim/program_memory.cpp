/*
 * Keeps the ramp/soak step table and maps bus registers onto it for the two layouts. Set points
 * and times sit in two flat vectors indexed by k = program * steps + step, and both subclasses
 * reach them through stepWord and writeStepWord. The RX7 keeps its header (start program and step,
 * last steps, cycles, links) in vectors of its own. The small family reads and writes its header
 * through the ParameterBytes callbacks, so it lives in the controller's parameter bytes. A write
 * returns nullopt when it is accepted, or a Modbus exception code when it is not.
 */
#include "sim/program_memory.hpp"

#include <utility>

namespace korvan::sim {
namespace {

// Modbus exception codes: 2 is illegal data address, 3 is illegal data value.
constexpr int kIllegalAddress = 2;
constexpr int kIllegalValue = 3;

// The value is unsigned, so a word such as 0xFFFF is 65535 and fails any limit of the tables.
bool InRange(std::uint16_t value, int max) { return value <= max; }

}  // namespace

// --- common step storage -------------------------------------------------------------------------

ProgramMemory::ProgramMemory(int programs, int steps)
    : programs_(programs),
      steps_(steps),
      setPoints_(static_cast<std::size_t>(programs * steps), 0),
      times_(static_cast<std::size_t>(programs * steps), 0) {}

// Stored words are read as signed, so 0xFC18 gives -1000.
std::int16_t ProgramMemory::setPoint(int program, int step) const {
    if (!validProgram(program) || step < 0 || step >= steps_) return 0;
    return static_cast<std::int16_t>(stepWord(program * steps_ + step, 0));
}

int ProgramMemory::stepTime(int program, int step) const {
    if (!validProgram(program) || step < 0 || step >= steps_) return 0;
    return stepWord(program * steps_ + step, 1);
}

std::uint16_t ProgramMemory::stepWord(int k, int word) const {
    // A step index outside the table reads as 0 instead of indexing past the vectors.
    if (k < 0 || k >= programs_ * steps_) return 0;
    const auto i = static_cast<std::size_t>(k);
    return word == 0 ? setPoints_[i] : times_[i];
}

std::optional<int> ProgramMemory::writeStepWord(int k, int word, std::uint16_t value) {
    // Only step indexes beyond the table come here; the register checks of the callers keep k from
    // being negative.
    if (k < 0 || k >= programs_ * steps_) return kIllegalAddress;
    const auto i = static_cast<std::size_t>(k);
    if (word == 0) {
        // Set points are stored unchecked: every 16-bit word is a valid signed value.
        setPoints_[i] = value;  // any signed 16-bit set point
    } else {
        // Times above 900 minutes are refused and leave the stored time unchanged.
        if (!InRange(value, kMaxStepTime)) return kIllegalValue;
        times_[i] = value;
    }
    return std::nullopt;
}

// --- RX7 -----------------------------------------------------------------------------------------

Rx7ProgramMemory::Rx7ProgramMemory() : ProgramMemory(16, 16), lastStep_(16, 0), cycles_(16, 0), link_(16, 0) {}

bool Rx7ProgramMemory::owns(std::uint16_t reg) const {
    // Covers 0x1200..0x142F (steps, last steps, cycles, links) plus the three single registers
    // outside that range.
    return (reg >= kStepBase && reg < kLinkBase + 16) || reg == kStartProgram || reg == kStartStep || reg == kStore;
}

std::uint16_t Rx7ProgramMemory::read(std::uint16_t reg) {
    if (reg == kStartProgram) return static_cast<std::uint16_t>(startProgram_);
    if (reg == kStartStep) return static_cast<std::uint16_t>(startStep_);
    // The store register reads 0; only its writes matter.
    if (reg == kStore) return 0;
    if (reg >= kLinkBase && reg < kLinkBase + 16) return static_cast<std::uint16_t>(link_[reg - kLinkBase]);
    if (reg >= kCyclesBase && reg < kCyclesBase + 16) return static_cast<std::uint16_t>(cycles_[reg - kCyclesBase]);
    if (reg >= kLastStepBase && reg < kLastStepBase + 16) return static_cast<std::uint16_t>(lastStep_[reg - kLastStepBase]);
    // 0x1200..0x13FF holds 256 words, two for each of the 16 * 16 steps. For example, 0x1213 gives
    // offset 19, k = 9 (program 0, step 9) and word 1, the time.
    if (reg >= kStepBase && reg < kLastStepBase) return stepWord((reg - kStepBase) / 2, (reg - kStepBase) % 2);
    return 0;
}

std::optional<int> Rx7ProgramMemory::write(std::uint16_t reg, std::uint16_t value) {
    const int lastProgram = programCount() - 1;
    const int lastStepNumber = stepsPerProgram() - 1;
    // The check comes first, so a refused value leaves the field as it was.
    auto store = [value](int& field, int max) -> std::optional<int> {
        if (!InRange(value, max)) return kIllegalValue;
        field = value;
        return std::nullopt;
    };
    if (reg == kStartProgram) return store(startProgram_, lastProgram);
    if (reg == kStartStep) return store(startStep_, lastStepNumber);
    if (reg == kStore) {
        if (value == 1) ++storeCount_;
        return std::nullopt;
    }
    // Links may go up to 17, one more than the last program number.
    if (reg >= kLinkBase && reg < kLinkBase + 16) return store(link_[reg - kLinkBase], maxLink());
    if (reg >= kCyclesBase && reg < kCyclesBase + 16) return store(cycles_[reg - kCyclesBase], kMaxCycles);
    if (reg >= kLastStepBase && reg < kLastStepBase + 16) return store(lastStep_[reg - kLastStepBase], lastStepNumber);
    if (reg >= kStepBase && reg < kLastStepBase) return writeStepWord((reg - kStepBase) / 2, (reg - kStepBase) % 2, value);
    // Registers this block does not own are refused with an illegal address.
    return kIllegalAddress;
}

// A program number outside 0..15 reads as 0.
int Rx7ProgramMemory::lastStep(int program) const { return validProgram(program) ? lastStep_[program] : 0; }
int Rx7ProgramMemory::cycles(int program) const { return validProgram(program) ? cycles_[program] : 0; }
int Rx7ProgramMemory::link(int program) const { return validProgram(program) ? link_[program] : 0; }

// --- RX1, RX2, RX5 -------------------------------------------------------------------------------

namespace {
// Offsets of the header words from 0x4767 (and of their bytes from parameter byte 231).
constexpr int kLastStepOffset = 1;
constexpr int kCyclesOffset = 9;
constexpr int kLinkOffset = 17;
// Twenty-five words: the start program, then eight last steps, eight cycle counts and eight links.
constexpr int kHeaderWords = 25;
}  // namespace

SmallProgramMemory::SmallProgramMemory(ParameterBytes parameters)
    : ProgramMemory(8, 8), parameters_(std::move(parameters)) {}

// The parameter dump at 0x474C is not part of this block; only the step dump is.
bool SmallProgramMemory::owns(std::uint16_t reg) const { return (reg >= kFirst && reg <= kLast) || reg == kStepDump; }

int SmallProgramMemory::header(int offset) const {
    // Without a get callback, every header word reads 0.
    if (offset < 0 || offset >= kHeaderWords || !parameters_.get) return 0;
    return parameters_.get(kHeaderByte + offset);
}

std::uint16_t SmallProgramMemory::read(std::uint16_t reg) {
    // Each read answers the byte at the cursor and moves it on. After index 255, the next read
    // answers index 0.
    if (reg == kStepDump) {
        const int index = dumpIndex_;
        dumpIndex_ = (dumpIndex_ + 1) % kStepBytes;
        // The index goes in the high byte so that the reader can place each byte, whatever read it
        // starts on.
        return static_cast<std::uint16_t>(index << 8 | stepByte(index));
    }
    if (reg >= kFirst && reg < kStepBase) return static_cast<std::uint16_t>(header(reg - kFirst));
    // 0x4780..0x47FF holds 128 words, that is, 64 steps of two words.
    if (reg >= kStepBase && reg <= kLast) return stepWord((reg - kStepBase) / 2, (reg - kStepBase) % 2);
    return 0;
}

std::optional<int> SmallProgramMemory::write(std::uint16_t reg, std::uint16_t value) {
    if (reg >= kStepBase && reg <= kLast) return writeStepWord((reg - kStepBase) / 2, (reg - kStepBase) % 2, value);
    // This also refuses the read-only step dump and any register below 0x4767.
    if (reg < kFirst || reg >= kStepBase) return kIllegalAddress;  // the step dump is read-only

    const int offset = reg - kFirst;
    // The limits by offset: 0 (start program) up to 7, 1..8 (last steps) up to 7, 9..16 (cycles)
    // up to 99 and 17..24 (links) up to 8. Writing 9 to 0x4778 (link of program 0) is refused with
    // code 3.
    int max = kMaxCycles;
    if (offset == 0) max = programCount() - 1;
    else if (offset < kCyclesOffset) max = stepsPerProgram() - 1;
    else if (offset >= kLinkOffset) max = maxLink();
    if (!InRange(value, max)) return kIllegalValue;
    // Without a set callback the write is still acknowledged, but nothing is stored.
    if (parameters_.set) parameters_.set(kHeaderByte + offset, static_cast<std::uint8_t>(value));
    return std::nullopt;
}

int SmallProgramMemory::startProgram() const { return header(0); }
// The last step of program 3 is header word 4, parameter byte 235.
int SmallProgramMemory::lastStep(int program) const { return validProgram(program) ? header(kLastStepOffset + program) : 0; }
int SmallProgramMemory::cycles(int program) const { return validProgram(program) ? header(kCyclesOffset + program) : 0; }
int SmallProgramMemory::link(int program) const { return validProgram(program) ? header(kLinkOffset + program) : 0; }

std::uint8_t SmallProgramMemory::stepByte(int i) const {
    if (i < 0 || i >= kStepBytes) return 0;
    // Four bytes per step: set point high, set point low, time high, time low. For example, byte 5
    // is step 1, word (5 / 2) % 2 = 0, the set point, and as an odd byte it is the low byte.
    const std::uint16_t word = stepWord(i / 4, (i / 2) % 2);
    return static_cast<std::uint8_t>(i % 2 == 0 ? word >> 8 : word & 0xFF);
}

}  // namespace korvan::sim
