// Any bytes as the answer to a detection probe, in either framing and for any address: the match
// rule reads only what arrived.
#include <cstddef>
#include <cstdint>
#include <span>

#include "comset/scan_plan.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::span<const std::uint8_t> reply(data + 1, size - 1);
    const int address = data[0];
    (void)korvan::comset::ProbeAnswered(reply, korvan::protocol::Framing::Ascii, address);
    (void)korvan::comset::ProbeAnswered(reply, korvan::protocol::Framing::Rtu, address);
    return 0;
}
