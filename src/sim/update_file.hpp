#pragma once
// Firmware update files (*.ku) as Korvan ships them, for the simulated controllers' loader: valid
// ones, plain or scrambled with a key, and, for the readers' tests, ones with other values in the
// header than the right ones. korvan-sim --write-update writes a small one to try an update with.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/bus.hpp"

namespace korvan::sim {

struct UpdateRecord {
    std::uint16_t address = 0;
    std::vector<std::uint8_t> data;
};

// `bytes` bytes of a firmware image from `base` on, `perRecord` (at most 31) to a record.
std::vector<UpdateRecord> ImageRecords(std::size_t bytes, std::size_t perRecord, std::uint16_t base = 0x0000);

// The version the file names in its header: major.minorHigh minorLow.
struct UpdateVersion {
    std::uint8_t major = 1, minorHigh = 2, minorLow = 3;
};

// A file of `records` for `model` (11 RX2, 12 RX5); scrambled with `key` when given; `checksum` and
// `count` put other values in the header than the right ones.
std::vector<std::uint8_t> MakeUpdateFile(int model, const std::vector<UpdateRecord>& records,
                                         std::optional<int> key = {}, std::optional<std::uint16_t> checksum = {},
                                         std::optional<std::uint16_t> count = {}, UpdateVersion version = {});

// The version a controller runs after the sample update: 3.45.
inline constexpr std::uint16_t kSampleUpdateVersion = 0x0345;
// A plain 4 KiB update for an RX2 or RX5 that leaves the controller at kSampleUpdateVersion; none
// for a family that takes no update file.
std::optional<std::vector<std::uint8_t>> SampleUpdateFile(Family family);

}  // namespace korvan::sim
