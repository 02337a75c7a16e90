#pragma once
// The values of the firmware update: the two Modbus writes that start an RX5's loader, and the
// option bytes its loader reports. The defaults here are the simulated controllers' values; the
// program takes the values from the settings file (firmware_start_value, firmware_confirm_value,
// loader_option_bytes), the registers stay as they are. Kept out of logs.
#include <array>
#include <cstdint>

namespace korvan::shell {

struct LoaderSettings {
    std::array<std::uint8_t, 2> optionBytes = {0x7F, 0xC3};
    // The start value must differ from the factory unlock word, which goes to the same register:
    // an unlock followed by a factory clear must not start an update.
    std::uint16_t startRegister = 0x472A;
    std::uint16_t startValue = 0x5A5A;
    std::uint16_t confirmRegister = 0x474F;
    std::uint16_t confirmValue = 0xA5A5;
};

// Where a firmware image keeps its version (major, then minor as two digits in one byte): the
// controller shows it once the new program runs.
inline constexpr std::uint16_t kVersionImageAddress = 0xFFF0;

}  // namespace korvan::shell
