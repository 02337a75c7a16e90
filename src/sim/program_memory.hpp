#pragma once
// The ramp/soak program set a simulated controller keeps, and the registers through which the PC
// reads and writes it. Two layouts:
//  - RX7: 16 programs of 16 steps, every value in a register of its own (0x1200..0x142F), start
//    program and start step at 0x4767 and 0x4760, and 0x1129, written with 1 after a program write.
//  - RX1, RX2, RX5: 8 programs of 8 steps; the header (start program, last steps, cycles, links) lives
//    in parameter bytes 231..255 of the controller, the steps here. Writes go to 0x4767..0x47FF;
//    reads go through the dump registers: 0x474C (the controller's parameter dump) for the header
//    and 0x474D for the step bytes, one index/value word per read.
// Values outside their range are refused with an exception reply, never stored: the controller
// would use them as program and step numbers.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "sim/register_block.hpp"

namespace korvan::sim {

inline constexpr int kMaxStepTime = 900;  // minutes: 15 hours
inline constexpr int kMaxCycles = 99;

class ProgramMemory : public RegisterBlock {
public:
    int programCount() const { return programs_; }
    int stepsPerProgram() const { return steps_; }

    // The program set as the controller runs it. A program or step number outside the set reads as 0.
    std::int16_t setPoint(int program, int step) const;  // tenths
    int stepTime(int program, int step) const;           // minutes
    virtual int startProgram() const = 0;
    virtual int startStep() const = 0;
    virtual int lastStep(int program) const = 0;
    virtual int cycles(int program) const = 0;
    virtual int link(int program) const = 0;
    // Highest link value: RX7 16 ends, 17 ends and stops; the small family 8 ends.
    virtual int maxLink() const = 0;

protected:
    ProgramMemory(int programs, int steps);
    bool validProgram(int program) const { return program >= 0 && program < programs_; }
    // Step k = program * steps + step; word 0 the set point, word 1 the time.
    std::uint16_t stepWord(int k, int word) const;
    std::optional<int> writeStepWord(int k, int word, std::uint16_t value);

private:
    int programs_;
    int steps_;
    std::vector<std::uint16_t> setPoints_;
    std::vector<std::uint16_t> times_;
};

class Rx7ProgramMemory final : public ProgramMemory {
public:
    static constexpr std::uint16_t kStepBase = 0x1200;      // 0x1200 + 2k set point, 0x1201 + 2k time
    static constexpr std::uint16_t kLastStepBase = 0x1400;  // + program
    static constexpr std::uint16_t kCyclesBase = 0x1410;
    static constexpr std::uint16_t kLinkBase = 0x1420;
    static constexpr std::uint16_t kStartProgram = 0x4767;
    static constexpr std::uint16_t kStartStep = 0x4760;
    static constexpr std::uint16_t kStore = 0x1129;

    Rx7ProgramMemory();

    bool owns(std::uint16_t reg) const override;
    std::uint16_t read(std::uint16_t reg) override;
    std::optional<int> write(std::uint16_t reg, std::uint16_t value) override;

    int startProgram() const override { return startProgram_; }
    int startStep() const override { return startStep_; }
    int lastStep(int program) const override;
    int cycles(int program) const override;
    int link(int program) const override;
    int maxLink() const override { return 17; }

    // Writes of 1 to 0x1129 (the last item of every program write). Other values written there are
    // acknowledged and change nothing: the parameter download writes back the word it read.
    int storeCount() const { return storeCount_; }

private:
    int startProgram_ = 0;
    int startStep_ = 0;
    std::vector<int> lastStep_;
    std::vector<int> cycles_;
    std::vector<int> link_;
    int storeCount_ = 0;
};

// The controller's parameter bytes, of which 231..255 hold the small family's program header.
struct ParameterBytes {
    std::function<std::uint8_t(int index)> get;
    std::function<void(int index, std::uint8_t value)> set;
};

class SmallProgramMemory final : public ProgramMemory {
public:
    static constexpr std::uint16_t kFirst = 0x4767;      // start program; 0x4767 + w is parameter byte 231 + w
    static constexpr std::uint16_t kStepBase = 0x4780;   // 0x4780 + 2k set point, 0x4781 + 2k time
    static constexpr std::uint16_t kLast = 0x47FF;
    static constexpr std::uint16_t kStepDump = 0x474D;   // reads: index << 8 | step byte
    static constexpr int kHeaderByte = 231;              // start program; 232 + p last step, 240 + p cycles, 248 + p link
    static constexpr int kStepBytes = 256;               // 64 steps of set point high, low, time high, low

    explicit SmallProgramMemory(ParameterBytes parameters);

    bool owns(std::uint16_t reg) const override;
    std::uint16_t read(std::uint16_t reg) override;
    std::optional<int> write(std::uint16_t reg, std::uint16_t value) override;

    int startProgram() const override;
    int startStep() const override { return 0; }
    int lastStep(int program) const override;
    int cycles(int program) const override;
    int link(int program) const override;
    int maxLink() const override { return 8; }

    // Byte i (0..255) of the step bytes the dump reads; 0 outside.
    std::uint8_t stepByte(int i) const;

private:
    int header(int offset) const;
    ParameterBytes parameters_;
    int dumpIndex_ = 0;  // the index the next dump read answers; any 256 reads in a row cover all bytes
};

}  // namespace korvan::sim
