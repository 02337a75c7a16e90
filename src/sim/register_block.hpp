#pragma once
// A group of registers with behaviour of its own (program memory, menu settings, dump registers,
// protection), plugged into a simulated controller beside its plain register table.
#include <cstdint>
#include <optional>

namespace korvan::sim {

class RegisterBlock {
public:
    virtual ~RegisterBlock() = default;
    virtual bool owns(std::uint16_t reg) const = 0;
    virtual std::uint16_t read(std::uint16_t reg) = 0;
    // nullopt: accepted (the controller echoes the write); otherwise the exception code to answer.
    virtual std::optional<int> write(std::uint16_t reg, std::uint16_t value) = 0;
};

}  // namespace korvan::sim
