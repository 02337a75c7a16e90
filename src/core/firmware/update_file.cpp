/*
 * Turns an update file into a FirmwareImage. The file holds a header with the record count, data
 * checksum, model code, version and a scramble flag, then records made of a length byte, a 16-bit
 * address, the data and a closing byte. Each record is unscrambled with a key-derived shift and
 * must sum to zero, and the data of all records must add up to the header checksum. Any failure
 * returns the image with its header texts but no records.
 */
#include "firmware/update_file.hpp"

#include "files/outside_file.hpp"
#include "protocol/frame.hpp"
#include "protocol/messages.hpp"

namespace korvan::firmware {
namespace {

std::uint16_t Word(std::span<const std::uint8_t> b, std::size_t at) {
    // Big-endian: bytes 0x01 0x2C give 300.
    return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}

FirmwareImage Refused(FirmwareImage image, Verdict verdict) {
    image.verdict = verdict;
    // The records are dropped, but the model, version and checksum texts read so far stay for
    // display.
    image.records.clear();
    return image;
}

}  // namespace

const char* FirmwareImage::verdictText() const {
    switch (verdict) {
    case Verdict::Valid: return "";
    case Verdict::ChecksumWrong: return msg::kProgramChecksumWrong;
    case Verdict::ContentOrLengthWrong: return msg::kFileContentOrLengthWrong;
    }
    return msg::kFileContentOrLengthWrong;
}

// Byte 8 of the header is the scramble flag; a file too short for a header needs no key.
bool NeedsKey(std::span<const std::uint8_t> file) { return file.size() >= kHeaderSize && file[8] != 0; }

int KeyFromText(const std::string& text) {
    int key = 0, digits = 0;
    for (char c : text) {
        // Non-digits are skipped and only the first four digits count: "a12-345" gives 1234.
        if (c < '0' || c > '9' || digits == 4) continue;
        key = key * 10 + (c - '0');
        ++digits;
    }
    return key;
}

FirmwareImage ParseFirmware(std::span<const std::uint8_t> file, int key) {
    FirmwareImage image;
    image.modelText = msg::kUnknownModel;
    // A file shorter than its header holds nothing to check.
    if (file.size() < kHeaderSize) return Refused(image, Verdict::ContentOrLengthWrong);
    image.recordCount = Word(file, 0);
    image.checksum = Word(file, 2);
    const int modelCode = file[4];
    image.modelByte = file[4];
    image.model = modelCode == kModelRx2 ? Model::RX2 : modelCode == kModelRx5 ? Model::RX5 : Model::Unknown;
    if (image.model != Model::Unknown) image.modelText = image.model == Model::RX2 ? "RX2" : "RX5";
    // The minor version joins the low nibbles of bytes 6 and 7 into one byte shown in hex: 0x01
    // and 0x03 give the byte 0x13.
    image.versionText = "V" + std::to_string(file[5]) + "." + protocol::ByteToHex((file[6] & 0x0F) << 4 | (file[7] & 0x0F));
    image.checksumText = protocol::ByteToHex(image.checksum >> 8) + " " + protocol::ByteToHex(image.checksum & 0xFF);
    if (image.model == Model::Unknown || image.recordCount == 0 || image.recordCount > kMaxRecords)
        return Refused(image, Verdict::ContentOrLengthWrong);

    const int n = image.recordCount;
    const bool scrambled = file[8] != 0;
    // Key 1234 shifts the first n/2 records by 12 and the rest by 34: with n = 5, records 0 and 1
    // use 12 and records 2 to 4 use 34.
    const auto firstHalfShift = static_cast<std::uint8_t>(scrambled ? key / 100 : 0);
    const auto secondHalfShift = static_cast<std::uint8_t>(scrambled ? key % 100 : 0);
    std::uint16_t dataSum = 0;
    std::size_t at = kHeaderSize;
    image.records.reserve(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        if (at >= file.size()) return Refused(image, Verdict::ContentOrLengthWrong);
        const std::size_t length = file[at];
        // A record takes length + 4 bytes: the length, two address bytes, the data and one closing
        // byte; the subtraction cannot wrap because at is below the file size here.
        if (length > kMaxRecordData || file.size() - at < length + 4) return Refused(image, Verdict::ContentOrLengthWrong);
        const std::uint8_t shift = k < n / 2 ? firstHalfShift : secondHalfShift;
        std::vector<std::uint8_t> record(file.begin() + static_cast<std::ptrdiff_t>(at),
                                         file.begin() + static_cast<std::ptrdiff_t>(at + length + 4));
        std::uint8_t sum = record[0];
        for (std::size_t i = 1; i < record.size(); ++i) {
            // The length byte is not shifted but every other byte is, and the unscrambled record
            // must sum to zero modulo 256.
            record[i] = static_cast<std::uint8_t>(record[i] - shift);
            sum = static_cast<std::uint8_t>(sum + record[i]);
        }
        if (sum != 0) return Refused(image, Verdict::ContentOrLengthWrong);
        FirmwareRecord r;
        r.address = static_cast<std::uint16_t>(record[1] << 8 | record[2]);
        r.data.assign(record.begin() + 3, record.begin() + 3 + static_cast<std::ptrdiff_t>(length));
        // The image checksum is a 16-bit sum of the data bytes only, across all records.
        for (std::uint8_t b : r.data) dataSum = static_cast<std::uint16_t>(dataSum + b);
        image.records.push_back(std::move(r));
        at += length + 4;
    }
    if (dataSum != image.checksum) return Refused(image, Verdict::ChecksumWrong);
    image.verdict = Verdict::Valid;
    return image;
}

FileBytes ReadBoundedFile(const std::string& path, std::size_t maxBytes) {
    const files::OutsideFile file = files::ReadOutsideFile(path, maxBytes);
    FileBytes result;
    result.ok = file.status == files::ReadStatus::Ok;
    // The string's bytes are copied into the byte vector; on failure the reader's message, which
    // names the file, is passed on.
    if (result.ok) result.bytes.assign(file.bytes.begin(), file.bytes.end());
    else result.error = file.message;
    return result;
}

}  // namespace korvan::firmware
