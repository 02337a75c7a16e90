/*
 * Builds Modbus requests from their fields and judges replies against them. Every factory goes
 * through OfCode, which stores the address, function, register and quantity and keeps the body
 * made by RequestBody; WriteMany then appends its byte count and values to that body. frame adds
 * the check for the chosen framing, replyLength tells a reader how many RTU bytes to wait for, and
 * matches classifies a received reply against the stored fields and body. Raw requests are sent
 * exactly as given and have no known reply length.
 */
#include "protocol/request.hpp"

#include <algorithm>

namespace korvan::protocol {
namespace {

// The controllers refuse a request with its own function or with that of its family's twin
// (0x03/0x67, 0x06/0x68).
bool SameFamily(std::uint8_t asked, std::uint8_t answered) {
    // Identical codes match first; otherwise a refusal may carry the twin code, e.g. a 0x67 read
    // refused as 0x83 still counts as a refusal of this read.
    if (asked == answered) return true;
    return (ReadsRegisters(asked) && ReadsRegisters(answered)) || (WritesOneRegister(asked) && WritesOneRegister(answered));
}

void PutWord(Bytes& out, std::uint16_t word) {
    // High byte first, as Modbus words go: 0x1234 is sent as 0x12 then 0x34.
    out.push_back(static_cast<std::uint8_t>(word >> 8));
    out.push_back(static_cast<std::uint8_t>(word & 0xFF));
}

}  // namespace

bool ReadsRegisters(std::uint8_t function) {
    return function == Code(Function::ReadRegisters) || function == Code(Function::ControllerRead);
}

bool WritesOneRegister(std::uint8_t function) {
    return function == Code(Function::WriteRegister) || function == Code(Function::ControllerWrite);
}

Request::Request(std::uint8_t address, std::uint8_t function, std::uint16_t reg, std::uint16_t quantity, Bytes body)
    : address_(address), function_(function), reg_(reg), quantity_(quantity), body_(std::move(body)) {}

Request Request::OfCode(std::uint8_t address, std::uint8_t function, std::uint16_t reg, std::uint16_t value) {
    // The same fourth value goes into quantity_ and into the body, so quantity() reads back the
    // count of a read or the value of a write.
    return Request(address, function, reg, value, RequestBody(address, function, reg, value));
}

Request Request::Read(std::uint8_t address, std::uint16_t reg, std::uint16_t count, Function function) {
    return OfCode(address, Code(function), reg, count);
}

Request Request::Write(std::uint8_t address, std::uint16_t reg, std::uint16_t value, Function function) {
    return OfCode(address, Code(function), reg, value);
}

Request Request::WriteMany(std::uint8_t address, std::uint16_t reg, std::span<const std::uint16_t> values) {
    // At most 123 registers are written and extra values are dropped, so the header count and the
    // byte count agree. E.g. 200 values give a count of 123 and a byte count of 246, which still
    // fits its single byte.
    const auto count = static_cast<std::uint16_t>(std::min<std::size_t>(values.size(), 123));
    Request r = OfCode(address, Code(Function::WriteRegisters), reg, count);
    r.body_.push_back(static_cast<std::uint8_t>(2 * count));
    for (std::size_t i = 0; i < count; ++i) PutWord(r.body_, values[i]);
    return r;
}

Request Request::Raw(Bytes bytes) {
    Request r;
    r.raw_ = true;
    r.body_ = std::move(bytes);
    return r;
}

Bytes Request::frame(protocol::Framing framing) const {
    // Raw bytes go out untouched, with neither CRC nor ASCII wrapping.
    if (raw_) return body_;
    if (framing == protocol::Framing::Rtu) return BuildRtuRequest(body_);
    // ASCII framing yields text, which is copied byte for byte into the output.
    const std::string text = BuildAsciiRequest(body_);
    return Bytes(text.begin(), text.end());
}

std::size_t Request::replyLength() const {
    // A default-constructed request has an empty body and, like a raw one, no expected length.
    if (raw_ || body_.empty()) return 0;
    // Address, function, byte count, the data and two CRC bytes: reading 4 registers expects 5 + 8
    // = 13 bytes.
    if (ReadsRegisters(function_)) return 5 + 2 * std::size_t{quantity_};
    // A write reply is six bytes plus the two CRC bytes.
    if (WritesOneRegister(function_) || function_ == Code(Function::WriteRegisters)) return 8;
    return 0;
}

Match Request::matches(std::span<const std::uint8_t> reply) const {
    // The address is checked before the function, so a reply from another controller is reported
    // as such even when it is a refusal.
    if (reply.size() < 2 || body_.size() < 2) return Match::Malformed;
    if (reply[0] != address_) return Match::WrongAddress;
    const std::uint8_t function = reply[1];
    if ((function & kExceptionFlag) != 0)
        return SameFamily(function_, static_cast<std::uint8_t>(function & ~kExceptionFlag)) ? Match::Exception : Match::OtherFunction;
    if (function != function_) return Match::OtherFunction;
    if (ReadsRegisters(function_)) {
        // The byte count must be the one asked for, and the frame must hold exactly that many.
        const std::size_t count = reply.size() > 2 ? reply[2] : 0;
        // E.g. a read of 2 registers needs a byte count of 4 and a reply of exactly 3 + 4 = 7
        // bytes.
        if (reply.size() < 3 || count != 2u * quantity_ || reply.size() != 3 + count) return Match::Malformed;
    } else if (WritesOneRegister(function_) || function_ == Code(Function::WriteRegisters)) {
        // A single write is repeated whole; a multiple write by its register and count.
        const bool echo = reply.size() == 6 && std::equal(reply.begin(), reply.end(), body_.begin());
        // The reply must be six bytes equal to the start of the body, so for a multiple write the
        // appended byte count and values are not compared.
        if (!echo) return Match::EchoMismatch;
    }
    // Functions that are neither reads nor writes (0x02, 0x05) pass on address and function alone.
    return Match::Answer;
}

}  // namespace korvan::protocol
