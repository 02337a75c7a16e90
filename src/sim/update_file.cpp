/*
 * Builds firmware update files as byte vectors, in the *.ku layout the simulated loader reads.
 * ImageRecords cuts a patterned image into address-tagged records, and MakeUpdateFile puts a
 * ten-byte header in front of them and encodes each record with its own checksum byte, shifting
 * every byte after the length byte when a key is given. The header checksum is the 16-bit sum of
 * the data bytes only. SampleUpdateFile joins the two for RX2 and RX5, adding a record that
 * carries the new version word.
 */
#include "sim/update_file.hpp"

#include "shell/loader_settings.hpp"

namespace korvan::sim {

namespace {

constexpr int kRx2Model = 11;
constexpr int kRx5Model = 12;

std::uint8_t High(std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); }
std::uint8_t Low(std::uint16_t v) { return static_cast<std::uint8_t>(v & 0xFF); }

}  // namespace

// The filler byte depends on the absolute offset i, not the position within the record. Offset 37
// gives 37 * 7 + 3 = 262, stored as 6. When `bytes` is not a multiple of `perRecord`, the last
// record is shorter. The address is truncated to 16 bits, so base + at wraps past 0xFFFF.
std::vector<UpdateRecord> ImageRecords(std::size_t bytes, std::size_t perRecord, std::uint16_t base) {
    std::vector<UpdateRecord> records;
    for (std::size_t at = 0; at < bytes; at += perRecord) {
        UpdateRecord r;
        r.address = static_cast<std::uint16_t>(base + at);
        for (std::size_t i = at; i < bytes && i < at + perRecord; ++i) r.data.push_back(static_cast<std::uint8_t>(i * 7 + 3));
        records.push_back(std::move(r));
    }
    return records;
}

std::vector<std::uint8_t> MakeUpdateFile(int model, const std::vector<UpdateRecord>& records, std::optional<int> key,
                                         std::optional<std::uint16_t> checksum, std::optional<std::uint16_t> count,
                                         UpdateVersion version) {
    // Only data bytes count, modulo 65536; lengths, addresses and record checksums stay out of the
    // header sum.
    std::uint16_t sum = 0;
    for (const UpdateRecord& r : records)
        for (std::uint8_t b : r.data) sum = static_cast<std::uint16_t>(sum + b);
    const std::uint16_t headerSum = checksum.value_or(sum);
    const std::uint16_t headerCount = count.value_or(static_cast<std::uint16_t>(records.size()));
    // Layout: record count and sum, each high byte first, then the model, the three version bytes,
    // 1 or 0 for whether a key was used (the key itself is not stored), and a closing zero.
    std::vector<std::uint8_t> file = {High(headerCount),     Low(headerCount),   High(headerSum),
                                      Low(headerSum),        static_cast<std::uint8_t>(model),
                                      version.major,         version.minorHigh,  version.minorLow,
                                      static_cast<std::uint8_t>(key ? 1 : 0), 0};
    const int n = static_cast<int>(records.size());
    for (int k = 0; k < n; ++k) {
        const UpdateRecord& r = records[static_cast<std::size_t>(k)];
        std::vector<std::uint8_t> record = {static_cast<std::uint8_t>(r.data.size()), High(r.address), Low(r.address)};
        record.insert(record.end(), r.data.begin(), r.data.end());
        std::uint8_t s = 0;
        for (std::uint8_t b : record) s = static_cast<std::uint8_t>(s + b);
        // This byte makes the record's bytes sum to 0 modulo 256: for a sum of 0x2F it is 0xD1. A
        // sum of 0 gives 0x100, which truncates to 0.
        record.push_back(static_cast<std::uint8_t>(0x100 - s));
        // A scrambled file shifts every byte after the length: by the key's first two digits in
        // its first half of records, by its last two in the second.
        const int shift = !key ? 0 : k < n / 2 ? *key / 100 : *key % 100;
        // The loop starts at 1 so the length byte stays readable in a scrambled file; the addition
        // wraps modulo 256.
        for (std::size_t i = 1; i < record.size(); ++i) record[i] = static_cast<std::uint8_t>(record[i] + shift);
        file.insert(file.end(), record.begin(), record.end());
    }
    return file;
}

std::optional<std::vector<std::uint8_t>> SampleUpdateFile(Family family) {
    if (family != Family::RX2 && family != Family::RX5) return std::nullopt;
    // 4096 bytes at 16 to a record make 256 records from address 0. The version record below makes
    // 257.
    std::vector<UpdateRecord> records = ImageRecords(4 * 1024, 16);
    // The version word goes in high byte first: 0x03, then 0x45.
    records.push_back({shell::kVersionImageAddress, {High(kSampleUpdateVersion), Low(kSampleUpdateVersion)}});
    // No key, and the header carries the real checksum and count, so this is a valid plain file
    // naming version 3.4 5 in its header.
    return MakeUpdateFile(family == Family::RX2 ? kRx2Model : kRx5Model, records, std::nullopt, std::nullopt,
                          std::nullopt, {3, 4, 5});
}

}  // namespace korvan::sim
