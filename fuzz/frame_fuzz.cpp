// Reply bytes as the frame layer sees them: decoding in both framings, the completion rules fed
// byte by byte, the exception helpers, and the display escaping of the same bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "text/display_text.hpp"
#include "protocol/frame.hpp"
#include "serial/exchange.hpp"

using namespace korvan;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    protocol::DecodeAsciiReply(bytes);
    protocol::DecodeRtuReply(bytes);
    protocol::IsExceptionReply(bytes);
    protocol::ExceptionCode(bytes);
    protocol::AsciiChunkCompletes(bytes);
    for (std::size_t n = 1; n <= size; ++n) {
        const int expected = protocol::RtuReplyLength(bytes.first(n));
        if (expected != protocol::kUnknownReplyLength && (expected < 5 || expected > 255 + 5)) __builtin_trap();
    }
    if (size >= 6) {
        for (const auto framing : {protocol::Framing::Ascii, protocol::Framing::Rtu})
            serial::Exchange::Judge(protocol::Request::OfCode(bytes[0], bytes[1], static_cast<std::uint16_t>(bytes[2] << 8 | bytes[3]),
                                                              static_cast<std::uint16_t>(bytes[4] << 8 | bytes[5])),
                                    framing, bytes.subspan(6), size % 2 == 0);
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const std::string& shown : {text::EscapeLineBytes(text), text::EscapeText(text)}) {
        for (const char c : shown) {
            const auto b = static_cast<unsigned char>(c);
            if (b < 0x20 || b == 0x7f) __builtin_trap();  // a control byte got through
        }
    }
    return 0;
}
