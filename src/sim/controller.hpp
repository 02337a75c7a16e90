#pragma once
// One simulated controller: a family, an address, its own line settings, a register table and a
// small process. It answers request bodies (address, function, data; the frame check already
// stripped); framing, timing and line matching are the bus's business.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "serial/line_settings.hpp"
#include "sim/bus.hpp"

namespace korvan::sim {

// Registers the simulator itself needs to know by number.
inline constexpr std::uint16_t kRegIdentification = 0x0012;  // 3 words: 2, model number, version
inline constexpr std::uint16_t kRegProcessValue = 0x4700;
inline constexpr std::uint16_t kRegSetValue = 0x4701;

// Modbus exception codes the controllers give.
inline constexpr std::uint8_t kExceptionIllegalFunction = 1;
inline constexpr std::uint8_t kExceptionIllegalAddress = 2;
inline constexpr std::uint8_t kExceptionIllegalValue = 3;

// Model number in the identification reply (low byte of its word 1).
int ModelNumber(Family family);

class Controller {
public:
    Controller(Family family, int address, const serial::LineConfig& line);

    Family family() const { return family_; }
    int address() const { return address_; }
    void setAddress(int address) { address_ = address; }
    const serial::LineConfig& line() const { return line_; }
    void setLine(const serial::LineConfig& line) { line_ = line; }

    bool hasReg(std::uint16_t r) const { return regs_.count(r) != 0; }
    // The stored word; 0 for a register the controller does not have.
    std::uint16_t reg(std::uint16_t r) const;
    // Sets a register, adding it when the controller did not have it.
    void setReg(std::uint16_t r, std::uint16_t value);
    const std::map<std::uint16_t, std::uint16_t>& registers() const { return regs_; }

    // How an RX1 answers the identification read: it has no such function and either answers with
    // its own function byte 0x77 or refuses with an exception (function byte 0xE7).
    enum class Rx1Identification { Function77, ExceptionE7 };
    void setRx1Identification(Rx1Identification mode) { rx1Identification_ = mode; }

    // Handles a request addressed to this controller or broadcast (address 0), received at nowMs.
    // Returns the reply body without its check bytes; none when the controller stays silent
    // (broadcasts, frames it cannot make sense of).
    std::optional<std::vector<std::uint8_t>> handle(std::span<const std::uint8_t> body, std::int64_t nowMs);

    // Brings the process up to nowMs: PV follows SV (ambient when stopped) with a first-order lag.
    void updateProcess(std::int64_t nowMs);
    static constexpr double kTimeConstantMs = 20000.0;
    static constexpr int kAmbientTenths = 250;

private:
    std::optional<std::vector<std::uint8_t>> read(std::span<const std::uint8_t> body, bool broadcast);
    std::optional<std::vector<std::uint8_t>> write(std::span<const std::uint8_t> body, bool broadcast);
    std::vector<std::uint8_t> exception(std::uint8_t function, std::uint8_t code) const;
    std::uint16_t runStateRegister() const;
    void seed();

    Family family_;
    int address_;
    serial::LineConfig line_;
    std::map<std::uint16_t, std::uint16_t> regs_;
    // Writes to these are acknowledged but do not change the stored word: they are commands (the
    // factory unlock goes to the register that also reports the firmware version).
    std::set<std::uint16_t> commandRegisters_;
    Rx1Identification rx1Identification_ = Rx1Identification::Function77;
    std::optional<std::int64_t> processTime_;
    double pv_ = kAmbientTenths;  // unrounded PV, so that slow approaches do not stall on rounding
};

}  // namespace korvan::sim
