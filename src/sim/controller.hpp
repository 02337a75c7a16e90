#pragma once
// One simulated controller: a family, an address, its own line settings, the family's register
// map (sim/register_map.hpp) over its parameter bytes and words, register blocks with behaviour of
// their own, a process, protection and faults. It answers request bodies (address, function, data;
// the frame check already stripped); framing, timing and line matching are the bus's business.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "protocol/line_settings.hpp"
#include "sim/bus.hpp"
#include "sim/faults.hpp"
#include "sim/loader.hpp"
#include "sim/process.hpp"
#include "sim/program_memory.hpp"
#include "sim/program_run.hpp"
#include "sim/random.hpp"
#include "sim/register_block.hpp"
#include "sim/register_map.hpp"

namespace korvan::sim {

// Registers the simulator itself needs to know by number.
inline constexpr std::uint16_t kRegIdentification = 0x0012;  // 3 words: 2, model number, version
inline constexpr std::uint16_t kRegProcessValue = 0x4700;
inline constexpr std::uint16_t kRegSetValue = 0x4701;

// Modbus exception codes the controllers give.
inline constexpr std::uint8_t kExceptionIllegalFunction = 1;
inline constexpr std::uint8_t kExceptionIllegalAddress = 2;  // no such register, or one that is only read
inline constexpr std::uint8_t kExceptionIllegalValue = 3;    // a value the register cannot hold
inline constexpr std::uint8_t kExceptionRefused = 4;         // not now: writing off, no unlock, protection

// Model number in the identification reply (low byte of its word 1).
int ModelNumber(Family family);

// Factory passwords of the RX5 protection levels 1..3 (four hexadecimal digits each).
inline constexpr std::array<std::uint16_t, 3> kRx5FactoryPasswords = {0x1111, 0x2222, 0x3333};

class Controller {
public:
    Controller(Family family, int address, const protocol::LineConfig& line);
    ~Controller();
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    Family family() const { return family_; }
    int address() const { return address_; }
    void setAddress(int address) { address_ = address; }
    const protocol::LineConfig& line() const { return line_; }
    void setLine(const protocol::LineConfig& line) { line_ = line; }

    bool hasReg(std::uint16_t r) const;
    // The word a read would give, without the read's side effects (the dump does not move on);
    // 0 for a register the controller does not have or that a block answers for (a block's read
    // may have side effects: ask it with a request).
    std::uint16_t reg(std::uint16_t r) const;
    // Sets a register directly, past every check (tests, the demo); a register the controller does
    // not have is added as a plain word. Setting the PV moves the process there.
    void setReg(std::uint16_t r, std::uint16_t value);
    // Every register of the map with the word reg() gives.
    const std::map<std::uint16_t, std::uint16_t>& registers() const;

    // The 256 parameter bytes of RX1, RX2 and RX5 (the dump walks through them; RX7 has none in use).
    const std::array<std::uint8_t, 256>& parameterBytes() const { return bytes_; }
    std::uint8_t parameterByte(int index) const;  // 0 outside 0..255
    void setParameterByte(int index, std::uint8_t value);

    // A block is asked before the register map, for reads and writes alike; the first that owns a
    // register answers for it. Writes to it are subject to communication writing and protection.
    // Every controller comes with its family's blocks: program memory (all families) and, on an
    // RX7, the menu settings.
    void addBlock(std::unique_ptr<RegisterBlock> block);

    // The firmware loader of RX2 and RX5 (none on the others). An RX2 listens to it from power-up
    // at kLoaderLine, beside its Modbus line; an RX5 switches to it after the two start writes and
    // answers no Modbus until a verified update brings its program back.
    const Loader* loader() const { return loader_.get(); }
    bool loaderListening() const { return loader_ && loader_->active(); }
    bool modbusListening() const;
    // An RX2 powered up without its update mode: its loader does not listen (the loader protocol
    // has no address, so on a line of several only the controller being updated may answer it).
    void stopLoader() {
        if (loader_) loader_->leave();
    }
    // Loader bytes from the PC; returns the loader's replies.
    std::vector<std::uint8_t> loaderReceive(std::span<const std::uint8_t> bytes);
    // The loader's line went quiet.
    void loaderIdle();

    // How an RX1 answers the identification read: it has no such function and either answers with
    // its own function byte 0x77 or refuses with an exception (function byte 0xE7).
    enum class Rx1Identification { Function77, ExceptionE7 };
    void setRx1Identification(Rx1Identification mode) { rx1Identification_ = mode; }

    bool commWriteEnabled() const;

    // RX5 protection (register 0x4751).
    int accessCode() const { return accessCode_; }
    int passwordFlags() const { return passwordFlags_; }
    void setProtection(int accessCode, int passwordFlags);
    void setPassword(int level, std::uint16_t password);  // level 1..3
    // RX5 0x4722: the automatic synchronisation function.
    bool synchronisation() const { return synchronisation_; }

    // Handles a request addressed to this controller or broadcast (address 0), received at nowMs.
    // Returns the reply body without its check bytes; none when the controller stays silent
    // (broadcasts, frames it cannot make sense of).
    std::optional<std::vector<std::uint8_t>> handle(std::span<const std::uint8_t> body, std::int64_t nowMs);
    // A write of 0x470B changes address and line settings once its echo has left, under the old ones.
    bool settingsChangePending() const { return pendingSettings_.has_value(); }
    void applyPendingSettings();

    // The process: brought up to nowMs before every request is answered.
    void updateProcess(std::int64_t nowMs);
    ProcessModel& process() { return process_; }
    const ProcessModel& process() const { return process_; }
    void setSpeed(double factor) { process_.setSpeed(factor); }
    // Seeds the process noise and the fault draws.
    void setSeed(std::uint64_t seed);
    // Forces the program-active flag on (tests of the PC side); a program the controller runs
    // itself sets it too.
    void setProgramActive(bool active) { programActive_ = active; }
    bool programActive() const { return programActive_ || run_.running(); }
    // The ramp/soak program the controller runs: in program control (RX7: SV mode 2, RX2 and RX5:
    // control mode 3) with its run state on "run" it follows its stored program; "program pause"
    // holds it where it is; any other state or mode ends it.
    const ProgramRun& programRun() const { return run_; }
    const ProgramMemory* programMemory() const { return programs_; }
    ProgramMemory* programMemory() { return programs_; }
    // A sensor error (low nibble: 3 sensor not connected, 5 out of range, ...); 0 clears it.
    void setPvError(int code) { pvError_ = code & 0xFF; }
    // RX7 remote input in thousandths of a mA (or V).
    void setRemoteInput(int thousandths) { remoteInput_ = thousandths; }

    void setFaults(std::vector<Fault> faults) { faults_ = std::move(faults); }
    void addFault(const Fault& fault) { faults_.push_back(fault); }
    const std::vector<Fault>& faults() const { return faults_; }
    // The faults that strike a request ending at nowMs (one draw per fault begun by then).
    FaultHits rollFaults(std::int64_t nowMs) {
        const FaultHits hits = RollFaults(faults_, faultRandom_, nowMs);
        if (hits.bits != 0) ++faultsShown_[hits.bits];
        return hits;
    }
    // How many requests each combination of faults struck (keyed by FaultHits::bits), so that a
    // test can hold what the PC reported against what was done to it.
    const std::map<std::uint32_t, std::uint64_t>& faultsShown() const { return faultsShown_; }
    Random& faultRandom() { return faultRandom_; }
    std::vector<std::uint8_t> exception(std::uint8_t function, std::uint8_t code) const;

    static constexpr double kTimeConstantMs = ProcessModel::kTimeConstantMs;
    static constexpr int kAmbientTenths = static_cast<int>(ProcessModel::kAmbient);

private:
    std::optional<std::vector<std::uint8_t>> read(std::span<const std::uint8_t> body, bool broadcast);
    std::optional<std::vector<std::uint8_t>> write(std::span<const std::uint8_t> body, bool broadcast);
    // nullopt: written; otherwise the exception code.
    std::optional<std::uint8_t> writeRegister(std::uint16_t r, std::uint16_t value);

    const RegisterDef* def(std::uint16_t r) const;
    RegisterBlock* block(std::uint16_t r) const;
    std::uint16_t readDef(const RegisterDef& d, bool sideEffects);
    std::uint16_t peekDef(const RegisterDef& d) const;
    std::uint16_t storeValue(const RegisterDef& d) const;
    void storeWrite(const RegisterDef& d, std::uint16_t value);
    bool fits(const RegisterDef& d, std::uint16_t value) const;
    std::optional<std::uint8_t> act(const RegisterDef& d, std::uint16_t value);
    std::uint16_t live(const RegisterDef& d) const;
    // The stored word of the register `r` of this family (0 when `r` is 0 or missing).
    std::int16_t stored(std::uint16_t r) const;

    ProcessInputs processInputs() const;
    bool inProgramControl() const;
    // Brings the program on by `processMs` of process time and follows the run state.
    void runProgram(double processMs);
    double effectiveSetValue() const;
    void factoryReset();
    void clearAdjustments();

    Family family_;
    int address_;
    protocol::LineConfig line_;
    const FamilyTraits& traits_;
    std::vector<RegisterDef> map_;  // sorted by register
    std::array<std::uint8_t, 256> bytes_{};
    std::map<std::uint16_t, std::uint16_t> words_;
    std::vector<std::unique_ptr<RegisterBlock>> blocks_;
    ProgramMemory* programs_ = nullptr;  // one of blocks_
    std::unique_ptr<Loader> loader_;  // RX2 and RX5 only: its image is 64 KiB
    mutable std::map<std::uint16_t, std::uint16_t> snapshot_;

    Rx1Identification rx1Identification_ = Rx1Identification::Function77;
    bool unlocked_ = false;
    int dumpIndex_ = 0;
    int accessCode_ = kRx5NoProtection;
    int passwordFlags_ = 0;
    std::array<std::uint16_t, 3> passwords_ = kRx5FactoryPasswords;
    bool synchronisation_ = false;
    struct Settings {
        int address;
        protocol::LineConfig line;
    };
    std::optional<Settings> pendingSettings_;

    ProcessModel process_;
    bool programActive_ = false;
    ProgramRun run_;
    int pvError_ = 0;
    int remoteInput_ = 12000;
    std::vector<Fault> faults_;
    std::map<std::uint32_t, std::uint64_t> faultsShown_;
    Random faultRandom_;
};

// RX5 settings byte of register 0x470B (low byte; the high byte is the address).
std::uint8_t EncodeLineSettings(const protocol::LineConfig& line);
std::optional<protocol::LineConfig> DecodeLineSettings(std::uint8_t settings);

}  // namespace korvan::sim
