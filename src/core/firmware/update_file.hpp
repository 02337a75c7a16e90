#pragma once
// The firmware update file (*.ku) of RX2 and RX5 controllers: its header, its records, the key
// that unscrambles a protected file, and every check. Nothing from a file that failed a check may
// be sent: only a FirmwareImage with verdict Valid has records.
//
// Layout (big-endian): record count N (2), program checksum (2, the 16-bit sum of every data byte),
// model code (1: 11 RX2, 12 RX5), major version (1), minor version high and low digit (1 each),
// protection flag (1), unused (1), then N records. A record is L (1, never scrambled), load address
// (2), L data bytes and a check byte that makes the 8-bit sum of the record's L + 4 bytes 0. With
// the protection flag set, every record byte after L is raised by key / 100 in the first N / 2
// records and by key % 100 in the others.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace korvan::firmware {

inline constexpr std::size_t kHeaderSize = 10;
inline constexpr int kMaxRecords = 5119;
inline constexpr int kMaxRecordData = 31;  // a record of at most 35 bytes
// No valid file is longer: the header and the most records of the longest kind.
inline constexpr std::size_t kMaxFileSize = kHeaderSize + static_cast<std::size_t>(kMaxRecords) * (kMaxRecordData + 4);
inline constexpr int kModelRx2 = 11;
inline constexpr int kModelRx5 = 12;

enum class Model { RX2, RX5, Unknown };

struct FirmwareRecord {
    std::uint16_t address = 0;
    std::vector<std::uint8_t> data;
};

enum class Verdict {
    Valid,
    ChecksumWrong,        // "程序检查码错误 !"
    ContentOrLengthWrong  // "资料内容或档案长度错误 !"
};

struct FirmwareImage {
    Verdict verdict = Verdict::ContentOrLengthWrong;
    Model model = Model::Unknown;
    std::uint8_t modelByte = 0;  // as the header gives it (family::FamilyEntry::firmwareModel)
    int recordCount = 0;
    std::uint16_t checksum = 0;
    std::string modelText;     // "RX2", "RX5" or "未知"
    std::string versionText;   // "V1.23"
    std::string checksumText;  // "12 34"
    std::vector<FirmwareRecord> records;  // empty unless verdict is Valid

    bool valid() const { return verdict == Verdict::Valid; }
    // The text the window shows in place of the file name when the file is refused ("" when valid).
    const char* verdictText() const;
};

// Whether the file asks for a key (its protection flag is set).
bool NeedsKey(std::span<const std::uint8_t> file);
// The key from the password dialog's text: its digits in order (at most four), 0 when there are none.
int KeyFromText(const std::string& text);
// Reads and checks a whole file's bytes with `key` (0: none).
FirmwareImage ParseFirmware(std::span<const std::uint8_t> file, int key);

struct FileBytes {
    bool ok = false;
    std::vector<std::uint8_t> bytes;
    std::string error;  // names the file
};
// Reads a regular file of at most maxBytes; a FIFO, device or directory is refused unread, and a
// longer file is refused (a valid one is never that long).
FileBytes ReadBoundedFile(const std::string& path, std::size_t maxBytes);

}  // namespace korvan::firmware
