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
    if (size < 8) return 0;
    serial::ExchangeRequest request;
    request.framing = data[0] & 1 ? serial::Framing::Rtu : serial::Framing::Ascii;
    request.raw = (data[0] & 2) != 0;
    const std::size_t bodySize = request.raw ? data[1] % 24 : 6;
    if (size < 2 + bodySize) return 0;
    request.body.assign(data + 2, data + 2 + bodySize);
    std::vector<std::uint8_t> sent;
    if (request.raw) {
        sent = request.body;
    } else if (request.framing == serial::Framing::Rtu) {
        sent = protocol::BuildRtuRequest(request.body);
    } else {
        const std::string text = protocol::BuildAsciiRequest(request.body);
        sent.assign(text.begin(), text.end());
    }
    serial::ExchangeResult result;
    result.outcome = static_cast<serial::Outcome>(data[0] >> 4 & 7);
    result.exceptionCode = data[1];
    result.received.assign(data + 2 + bodySize, data + size);
    const auto records =
        traffic::DescribeExchange(request, sent, result, 0, 40, traffic::DefaultSecretRules(0x5AA5));
    for (const traffic::TrafficRecord& r : records) {
        const std::string line = traffic::FormatLine(r) + traffic::FormatCsv(r);
        if (line.empty()) __builtin_trap();
    }
    return 0;
}
