#pragma once
// A Modbus request by what it asks (address, function, register, count or values), and everything
// that follows from it: its frame in either framing, how long its reply is, and whether a reply
// answers it. The exchange keeps the request itself, so nobody reads the sent bytes back to learn
// what was asked.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "protocol/frame.hpp"
#include "protocol/line_settings.hpp"

namespace korvan::protocol {

// Every function code the program sends or understands.
enum class Function : std::uint8_t {
    ReadBits = 0x02,          // the tester only
    ReadRegisters = 0x03,
    WriteBit = 0x05,          // the tester only
    WriteRegister = 0x06,
    WriteRegisters = 0x10,    // the tester only
    ControllerRead = 0x67,    // the controllers' own read (identification), answered like 0x03
    ControllerWrite = 0x68,   // the controllers' own write, answered like 0x06
};
// Set in the function byte of a refusal.
inline constexpr std::uint8_t kExceptionFlag = 0x80;

constexpr std::uint8_t Code(Function f) { return static_cast<std::uint8_t>(f); }
// Functions whose reply is a byte count and that many data bytes (0x03, 0x67).
bool ReadsRegisters(std::uint8_t function);
// Functions whose reply repeats the request (0x06, 0x68).
bool WritesOneRegister(std::uint8_t function);

// How a reply (its bytes without the check) stands to a request.
enum class Match {
    Answer,         // from the address asked, with the function asked, of the form it asks for
    Exception,      // a refusal: the function asked (or its family's twin) with bit 7 set
    WrongAddress,   // from another controller
    OtherFunction,  // right address, a function that was not asked
    EchoMismatch,   // a write's reply that does not repeat it
    Malformed,      // too short, or a byte count that does not fit
};

class Request {
public:
    // A request as it stood before this type: a body and nothing known of it. An empty request
    // sends nothing.
    Request() = default;

    static Request Read(std::uint8_t address, std::uint16_t reg, std::uint16_t count,
                        Function function = Function::ReadRegisters);
    static Request Write(std::uint8_t address, std::uint16_t reg, std::uint16_t value,
                         Function function = Function::WriteRegister);
    static Request WriteMany(std::uint8_t address, std::uint16_t reg, std::span<const std::uint16_t> values);
    // A six-byte request named by its function byte, as the monitor's work items carry it.
    static Request OfCode(std::uint8_t address, std::uint8_t function, std::uint16_t reg, std::uint16_t value);
    // Bytes that go out as they are; their reply is not judged (the tester, the loader, the scan).
    static Request Raw(Bytes bytes);

    bool raw() const { return raw_; }
    bool broadcast() const { return !raw_ && address_ == 0 && !body_.empty(); }
    std::uint8_t address() const { return address_; }
    std::uint8_t function() const { return function_; }
    std::uint16_t reg() const { return reg_; }
    // Registers a read asks for; the value of a single write; the count of a multiple write.
    std::uint16_t quantity() const { return quantity_; }

    // The bytes before the check (raw: the bytes as they are).
    const Bytes& body() const { return body_; }
    // What goes on the line: ':' hex LRC CR LF, or the body and its CRC (raw: the bytes as they are).
    Bytes frame(protocol::Framing framing) const;

    // RTU length of the normal reply: 5 + 2n for a read, 8 for a write; 0 when unknown.
    std::size_t replyLength() const;
    // RTU length of the shortest reply it can get: a refusal (address, function, code, CRC).
    static constexpr std::size_t kShortestReplyLength = 5;

    // Whether `reply` (address first, no check) answers this request: address, function or its
    // refusal, byte count of a read, echo of a write.
    Match matches(std::span<const std::uint8_t> reply) const;

private:
    Request(std::uint8_t address, std::uint8_t function, std::uint16_t reg, std::uint16_t quantity, Bytes body);

    bool raw_ = false;
    std::uint8_t address_ = 0;
    std::uint8_t function_ = 0;
    std::uint16_t reg_ = 0;
    std::uint16_t quantity_ = 0;
    Bytes body_;
};

}  // namespace korvan::protocol
