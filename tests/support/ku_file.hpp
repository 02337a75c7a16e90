/*
 * Gives the simulator's update record and version types the tests' names, and adds two helpers:
 * one builds a file's bytes, the other puts bytes on disk.
 */
#pragma once
// Firmware update files (*.ku) for tests: the simulator's writer of them under the tests' names.
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "sim/update_file.hpp"

namespace korvan::testing {

using KuRecord = sim::UpdateRecord;
using KuVersion = sim::UpdateVersion;
using sim::ImageRecords;
// Forwards every argument unchanged to the simulator's writer: none for each of key, checksum and
// count that a test leaves out, and a default version.
inline std::vector<std::uint8_t> MakeKu(int model, const std::vector<KuRecord>& records, std::optional<int> key = {},
                                        std::optional<std::uint16_t> checksum = {}, std::optional<std::uint16_t> count = {},
                                        KuVersion version = {}) {
    return sim::MakeUpdateFile(model, records, key, checksum, count, version);
}

inline void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // Binary mode, so no byte is translated. The stream is a temporary, so the file is closed by
    // the end of this statement. A path that cannot be opened writes nothing and reports no error.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace korvan::testing
