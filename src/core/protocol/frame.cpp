/*
 * Builds and checks Modbus frames as stateless functions over byte spans and strings. A body from
 * RequestBody goes to BuildAsciiRequest, which adds an LRC from LrcOfHexText, or to
 * BuildRtuRequest, which appends Crc16 low byte first. Received bytes go to DecodeAsciiReply,
 * which converts the text in place with HexTextToBytes, or to DecodeRtuReply. While a reply
 * arrives, AsciiReplyLength decodes the first hex pairs and asks RtuReplyLength, so both framings
 * share one length table.
 */
#include "protocol/frame.hpp"

#include <algorithm>

namespace korvan::protocol {

std::string ByteToHex(int value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Only the low byte is shown: 256 gives "00", -1 gives "FF".
    const int b = value & 0xFF;
    return {kDigits[b >> 4], kDigits[b & 0x0F]};
}

int HexPairValue(char high, char low) {
    auto nibble = [](char c) {
        const int v = static_cast<unsigned char>(c);
        // No validation: 'A' (0x41) minus 0x37 is 10, so "1F" is 31; other characters give
        // out-of-range nibbles.
        return v > '9' ? v - 0x37 : v - 0x30;
    };
    return nibble(high) * 16 + nibble(low);
}

std::uint8_t LrcOfHexText(std::string_view text, std::size_t length) {
    length = std::min(length, text.size());
    // Position 0 is the ':' and is skipped; ":0103" counts two pairs with sum 4, so the LRC is
    // (0x10000 - 4) & 0xFF = 0xFC.
    const std::size_t pairs = length == 0 ? 0 : (length - 1) / 2;
    int sum = 0;
    for (std::size_t i = 0; i < pairs; ++i) sum += HexPairValue(text[1 + 2 * i], text[2 + 2 * i]);
    return static_cast<std::uint8_t>((0x10000 - sum) & 0xFF);
}

std::uint16_t Crc16(std::span<const std::uint8_t> bytes) {
    std::uint16_t crc = 0xFFFF;
    for (std::uint8_t b : bytes) {
        crc ^= b;
        for (int i = 0; i < 8; ++i) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    return crc;
}

std::size_t HexTextToBytes(std::span<std::uint8_t> buffer, std::size_t count) {
    // Writing buffer[i] from positions 2i+1 and 2i+2, both past i, lets the conversion run forward
    // in place without reading a byte already replaced.
    const std::size_t fit = buffer.empty() ? 0 : (buffer.size() - 1) / 2;
    count = std::min(count, fit);
    for (std::size_t i = 0; i < count; ++i)
        buffer[i] = static_cast<std::uint8_t>(
            HexPairValue(static_cast<char>(buffer[2 * i + 1]), static_cast<char>(buffer[2 * i + 2])));
    return count;
}

std::string BuildAsciiRequest(std::span<const std::uint8_t> body) {
    std::string text = ":";
    for (std::uint8_t b : body) text += ByteToHex(b);
    // Computed before CR LF is added; for body 01 03 00 00 00 01 the sum is 5 and the frame ends
    // in "FB\r\n".
    text += ByteToHex(LrcOfHexText(text, text.size()));
    text += "\r\n";
    return text;
}

Bytes BuildRtuRequest(std::span<const std::uint8_t> body) {
    Bytes frame(body.begin(), body.end());
    const std::uint16_t crc = Crc16(body);
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    return frame;
}

Bytes RequestBody(std::uint8_t address, std::uint8_t function, std::uint16_t reg, std::uint16_t value) {
    // Register and value go high byte first, unlike the CRC.
    return {address, function, static_cast<std::uint8_t>(reg >> 8), static_cast<std::uint8_t>(reg & 0xFF),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value & 0xFF)};
}

DecodedReply DecodeAsciiReply(std::span<const std::uint8_t> received) {
    DecodedReply out;
    if (received.empty() || received[0] != ':') return out;
    // Strip the trailing CR LF (whatever of it is there); the characters between are hex pairs.
    std::size_t end = received.size();
    while (end > 1 && (received[end - 1] == '\n' || received[end - 1] == '\r')) --end;
    std::vector<std::uint8_t> buffer(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(end));
    // An odd last character is left out of the pair count.
    const std::size_t count = HexTextToBytes(buffer, (end - 1) / 2);
    if (count < 2) return out;  // not even an address and a check byte
    buffer.resize(count);
    std::uint8_t sum = 0;
    for (std::uint8_t b : buffer) sum = static_cast<std::uint8_t>(sum + b);
    buffer.pop_back();  // the LRC
    out.bytes = std::move(buffer);
    // The LRC makes the byte sum wrap to zero: 01 03 FC sums to 0x100, which is 0 in a byte.
    out.check = sum == 0 ? FrameCheck::Intact : FrameCheck::BadCheck;
    return out;
}

DecodedReply DecodeRtuReply(std::span<const std::uint8_t> received) {
    DecodedReply out;
    if (received.size() < 3) return out;
    const std::size_t n = received.size() - 2;
    const std::uint16_t crc = Crc16(received.first(n));
    const std::uint16_t sent = static_cast<std::uint16_t>(received[n] | (received[n + 1] << 8));
    // The bytes are returned whether or not the CRC matches.
    out.bytes.assign(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(n));
    out.check = crc == sent ? FrameCheck::Intact : FrameCheck::BadCheck;
    return out;
}

bool IsExceptionReply(std::span<const std::uint8_t> reply) { return reply.size() >= 2 && (reply[1] & 0x80) != 0; }

int ExceptionCode(std::span<const std::uint8_t> reply) { return reply.size() >= 3 ? reply[2] : -1; }

bool AsciiChunkCompletes(std::span<const std::uint8_t> chunk) { return !chunk.empty() && chunk.back() == 0x0A; }

int RtuReplyLength(std::span<const std::uint8_t> received) {
    if (received.size() < 2) return kUnknownReplyLength;
    const std::uint8_t function = received[1];
    if ((function & 0x80) != 0) return 5;  // address, function, code, CRC
    switch (function) {
        case 0x01: case 0x02: case 0x03: case 0x04: case 0x67:
        case kRx1IdentificationReply:
            // Address, function, count, data and two CRC bytes: a read reply with count 4 is 9
            // bytes; until the count byte arrives the length stays unknown.
            return received.size() >= 3 ? received[2] + 5 : kUnknownReplyLength;
        case 0x05: case 0x06: case 0x0F: case 0x10: case 0x68: return 8;
        default: return kUnknownReplyLength;
    }
}

int AsciiReplyLength(std::span<const std::uint8_t> received) {
    if (received.empty() || received[0] != ':') return kUnknownReplyLength;
    std::uint8_t head[3] = {};
    std::size_t known = 0;
    // A header byte is decoded only once both of its characters have arrived.
    for (; known < 3 && 2 * known + 2 < received.size(); ++known)
        head[known] = static_cast<std::uint8_t>(
            HexPairValue(static_cast<char>(received[2 * known + 1]), static_cast<char>(received[2 * known + 2])));
    const int rtu = RtuReplyLength(std::span<const std::uint8_t>(head, known));
    // RTU length n includes two CRC bytes; ASCII has ':', 2(n - 1) characters for the bytes with
    // the LRC, and CR LF, so 2n + 1: 9 becomes 19.
    return rtu == kUnknownReplyLength ? kUnknownReplyLength : 2 * rtu + 1;
}

}  // namespace korvan::protocol
