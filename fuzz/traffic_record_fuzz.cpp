// Any request and any bytes from the line, described for the traffic log: the description must
// stay within the bytes whatever they hold, and every record must format.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "protocol/frame.hpp"
#include "traffic/traffic_record.hpp"

using namespace korvan;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // data[0] carries the framing (bit 0), the raw choice (bit 1) and the outcome (bits 4 to 7,
    // modulo 10); data[1] is both the raw body's length modulo 24 and the exception code.
    if (size < 8) return 0;
    serial::ExchangeRequest request;
    request.framing = data[0] & 1 ? protocol::Framing::Rtu : protocol::Framing::Ascii;
    const bool raw = (data[0] & 2) != 0;
    // A raw request with data[1] = 50 takes a 2-byte body; a coded one always takes 6 bytes.
    const std::size_t bodySize = raw ? data[1] % 24 : 6;
    if (size < 2 + bodySize) return 0;
    const std::uint8_t* b = data + 2;
    // b[2], b[3] and b[4], b[5] are read as big-endian 16-bit values: 0x12 and 0x34 give 0x1234.
    request.request = raw ? protocol::Request::Raw({b, b + bodySize})
                          : protocol::Request::OfCode(b[0], b[1], static_cast<std::uint16_t>(b[2] << 8 | b[3]),
                                                      static_cast<std::uint16_t>(b[4] << 8 | b[5]));
    const std::vector<std::uint8_t> sent = request.request.frame(request.framing);
    serial::ExchangeResult result;
    result.outcome = static_cast<serial::Outcome>((data[0] >> 4) % 10);
    result.exceptionCode = data[1];
    // Everything after the body is what was received, possibly nothing.
    result.received.assign(data + 2 + bodySize, data + size);
    const auto records =
        traffic::DescribeExchange(request, sent, result, 0, 40, traffic::DefaultSecretRules(0x5AA5));
    for (const traffic::TrafficRecord& r : records) {
        const std::string line = traffic::FormatLine(r) + traffic::FormatCsv(r);
        // Each record's line and CSV together must not be empty.
        if (line.empty()) __builtin_trap();
    }
    return 0;
}
