// The simulated controllers take any bytes from the PC: a bus with one controller of every family
// in both framings, fed in pieces with the clock moving, and the firmware loader fed directly.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_port.hpp"
#include "sim/bus.hpp"
#include "sim/loader.hpp"

using namespace korvan;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    const bool rtu = input.byte() & 1;
    const protocol::LineConfig line{{9600, rtu ? 8 : 7, rtu ? protocol::Parity::None : protocol::Parity::Even, 1},
                                  rtu ? protocol::Framing::Rtu : protocol::Framing::Ascii};
    sim::Bus bus(line);
    int address = 1;
    for (const auto family : {sim::Family::RX1, sim::Family::RX2, sim::Family::RX5, sim::Family::RX7})
        bus.add({family, address++, std::nullopt});
    std::int64_t now = 0;  // ms
    sim::Loader loader;
    loader.enter();
    while (!input.empty()) {
        const std::uint8_t how = input.byte();
        const auto piece = input.take(1 + how % 32);
        if (how & 0x80) {
            loader.receive(piece);
            if (how & 0x40) loader.lineIdle();
            continue;
        }
        now += how % 8;
        bus.receive(piece, line.line, now * 1000);
        now += (how >> 3) % 16;
        bus.advance(now * 1000);
    }
    if (const auto deadline = bus.nextDeadlineUs()) bus.advance(*deadline + 10'000'000);
    return 0;
}
