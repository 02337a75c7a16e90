#pragma once
// Firmware update files (*.ku) for tests: valid ones, plain or scrambled with a key, for the
// simulated controllers' loader, and the ingredients of damaged ones.
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace korvan::testing {

struct KuRecord {
    std::uint16_t address = 0;
    std::vector<std::uint8_t> data;
};

// `bytes` bytes of a firmware image from `base` on, `perRecord` (at most 31) to a record.
inline std::vector<KuRecord> ImageRecords(std::size_t bytes, std::size_t perRecord, std::uint16_t base = 0x0000) {
    std::vector<KuRecord> records;
    for (std::size_t at = 0; at < bytes; at += perRecord) {
        KuRecord r;
        r.address = static_cast<std::uint16_t>(base + at);
        for (std::size_t i = at; i < bytes && i < at + perRecord; ++i) r.data.push_back(static_cast<std::uint8_t>(i * 7 + 3));
        records.push_back(std::move(r));
    }
    return records;
}

// A file of `records` for `model` (11 RX2, 12 RX5), version major.minorHigh minorLow; scrambled with
// `key` when given; `checksum` and `count` put other values in the header than the right ones.
struct KuVersion {
    std::uint8_t major = 1, minorHigh = 2, minorLow = 3;
};
inline std::vector<std::uint8_t> MakeKu(int model, const std::vector<KuRecord>& records, std::optional<int> key = {},
                                        std::optional<std::uint16_t> checksum = {}, std::optional<std::uint16_t> count = {},
                                        KuVersion version = {}) {
    struct {
        int model;
        std::uint8_t major, minorHigh, minorLow;
        const std::vector<KuRecord>& records;
        std::optional<int> key;
        std::optional<std::uint16_t> checksum, count;
    } layout{model, version.major, version.minorHigh, version.minorLow, records, key, checksum, count};
    std::uint16_t sum = 0;
    for (const KuRecord& r : layout.records)
        for (std::uint8_t b : r.data) sum = static_cast<std::uint16_t>(sum + b);
    const std::uint16_t headerSum = layout.checksum.value_or(sum);
    const std::uint16_t headerCount = layout.count.value_or(static_cast<std::uint16_t>(layout.records.size()));
    std::vector<std::uint8_t> file = {static_cast<std::uint8_t>(headerCount >> 8), static_cast<std::uint8_t>(headerCount),
                                      static_cast<std::uint8_t>(headerSum >> 8), static_cast<std::uint8_t>(headerSum),
                                      static_cast<std::uint8_t>(layout.model), layout.major, layout.minorHigh, layout.minorLow,
                                      static_cast<std::uint8_t>(layout.key ? 1 : 0), 0};
    const int n = static_cast<int>(layout.records.size());
    for (int k = 0; k < n; ++k) {
        const KuRecord& r = layout.records[static_cast<std::size_t>(k)];
        std::vector<std::uint8_t> record = {static_cast<std::uint8_t>(r.data.size()), static_cast<std::uint8_t>(r.address >> 8),
                                            static_cast<std::uint8_t>(r.address)};
        record.insert(record.end(), r.data.begin(), r.data.end());
        std::uint8_t s = 0;
        for (std::uint8_t b : record) s = static_cast<std::uint8_t>(s + b);
        record.push_back(static_cast<std::uint8_t>(0x100 - s));
        const int shift = !layout.key ? 0 : k < n / 2 ? *layout.key / 100 : *layout.key % 100;
        for (std::size_t i = 1; i < record.size(); ++i) record[i] = static_cast<std::uint8_t>(record[i] + shift);
        file.insert(file.end(), record.begin(), record.end());
    }
    return file;
}

inline void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace korvan::testing
