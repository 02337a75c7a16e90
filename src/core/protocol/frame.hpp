#pragma once
// Modbus ASCII and RTU frames as pure functions: hexadecimal text, LRC, CRC-16, request building,
// reply checks and the rules that tell when a reply is complete.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvan::protocol {

using Bytes = std::vector<std::uint8_t>;

// Low 8 bits of value as two uppercase hex characters ("00" for 256).
std::string ByteToHex(int value);
// Each character counts as (c - 0x37) above '9', else (c - 0x30); result high * 16 + low.
// Only '0'-'9' and 'A'-'F' give meaningful values.
int HexPairValue(char high, char low);
// Two's complement of the byte sum of the hex pairs after the leading ':' of `text`;
// (length - 1) / 2 pairs are counted, a trailing odd character is not. Never reads past text.
std::uint8_t LrcOfHexText(std::string_view text, std::size_t length);
// CRC-16/MODBUS: start 0xFFFF, polynomial 0xA001 reflected. Sent low byte first.
std::uint16_t Crc16(std::span<const std::uint8_t> bytes);
// In place: buffer[i] = HexPairValue(buffer[2i+1], buffer[2i+2]) for i < count; position 0 is
// skipped. Pairs beyond the buffer are not read: count is clamped to (size - 1) / 2.
// Returns the number of bytes converted.
std::size_t HexTextToBytes(std::span<std::uint8_t> buffer, std::size_t count);

// ':' + hex of body + LRC + CR LF.
std::string BuildAsciiRequest(std::span<const std::uint8_t> body);
// body + CRC low + CRC high.
Bytes BuildRtuRequest(std::span<const std::uint8_t> body);
// The six-byte body most requests have: address, function, register, value/quantity.
Bytes RequestBody(std::uint8_t address, std::uint8_t function, std::uint16_t reg, std::uint16_t value);

// Reply checks. An ASCII reply is the received characters (':' ... CR LF); it is turned into
// bytes with HexTextToBytes and is intact when the 8-bit sum of all bytes, LRC included, is 0.
enum class FrameCheck { Intact, Malformed, BadCheck };
struct DecodedReply {
    FrameCheck check = FrameCheck::Malformed;
    Bytes bytes;  // reply bytes without the LRC / CRC (ASCII: decoded from the text)
};
DecodedReply DecodeAsciiReply(std::span<const std::uint8_t> received);
DecodedReply DecodeRtuReply(std::span<const std::uint8_t> received);

bool IsExceptionReply(std::span<const std::uint8_t> reply);  // function byte has bit 7 set
int ExceptionCode(std::span<const std::uint8_t> reply);      // third byte; -1 when too short

// Completion: ASCII - the last byte of a data chunk is LF.
bool AsciiChunkCompletes(std::span<const std::uint8_t> chunk);

// Completion by length (RTU): the length of the reply whose first bytes are `received`, as its
// function and byte count announce it: 5 for any exception; byte count + 5 for the functions that
// answer with a byte count (reads, the controllers' own read and the RX1's answer to it, 0x77);
// 8 for the writes, whose reply repeats the request. kUnknownReplyLength until the bytes tell, and
// for a function nobody asked (the time-out ends such a frame).
int RtuReplyLength(std::span<const std::uint8_t> received);
// The same for an ASCII reply whose first characters are `received` (':' and the hex pairs of
// address, function and byte count): ':', two characters for each byte of the RTU frame with the
// LRC in place of the CRC, CR LF. kUnknownReplyLength until the characters tell.
int AsciiReplyLength(std::span<const std::uint8_t> received);
// The RX1 answers the controllers' own read (0x67) with this function; in ASCII its check does not hold.
inline constexpr std::uint8_t kRx1IdentificationReply = 0x77;
inline constexpr int kUnknownReplyLength = 250;

}  // namespace korvan::protocol
