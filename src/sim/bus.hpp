#pragma once
// Simulated controllers sharing one serial line, as the PC sees them: each has a family, an
// address and its own line settings; a controller understands only frames sent with its own
// settings and answers in its own framing. The bus is pure logic on a clock that the caller
// supplies, so it runs on the virtual line in tests and in the demo, and behind a
// pseudo-terminal in korvan-sim.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/line_settings.hpp"

namespace korvan::sim {

enum class Family { RX1, RX2, RX5, RX7 };
std::optional<Family> ParseFamily(std::string_view text);  // "rx1".."rx7", case-insensitive
const char* FamilyName(Family family);                      // "RX1".. "RX7"

// The silence that ends an RTU frame on `line`, in µs: 3.5 characters, and never under two steps
// of the clock that stamps the bytes (the gap between two stamps is known only to within a step
// either way, and a frame running on across a step boundary must not look like two).
std::int64_t FrameSilenceUs(const protocol::LineSettings& line, std::int64_t stampStepUs);

struct ControllerEntry {
    Family family = Family::RX2;
    int address = 1;
    std::optional<protocol::LineConfig> ownLine;  // none: the bus's default line
};
// "rx7@4" or "rx7@4:19200,8,N,1,RTU"
std::optional<ControllerEntry> ParseControllerEntry(std::string_view text);

// Bytes a controller puts on the line toward the PC.
struct Transmission {
    std::int64_t atUs = 0;          // when the first byte starts (µs on the bus clock)
    std::vector<std::uint8_t> bytes;
    protocol::LineSettings line;      // the settings the controller sends with
};

class Controller;  // one simulated controller (register table, process model)

class Bus {
public:
    explicit Bus(protocol::LineConfig defaultLine);
    ~Bus();
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

    Controller& add(const ControllerEntry& controller);
    std::vector<Controller*> controllers();
    Controller* find(int address);

    // Whether a controller set to `controller` decodes what the PC sends with `pc`. Default: equal
    // settings. A pseudo-terminal only carries the baud rate and the odd-parity flag, so
    // korvan-sim compares just those.
    void setLineComparison(std::function<bool(const protocol::LineSettings& pc, const protocol::LineSettings& controller)> cmp);

    // The bus clock counts µs. The step of the clock that stamps the bytes: 1000 (the default)
    // when they come stamped by the whole ms (korvan-sim's event loop), 1 when every byte is
    // stamped exactly when it ended (the virtual line).
    void setStampStepUs(std::int64_t stepUs);

    // Bytes from the PC, sent with `pc`, the last of them arriving at nowUs.
    void receive(std::span<const std::uint8_t> bytes, const protocol::LineSettings& pc, std::int64_t nowUs);
    // When the bus next has something to do (an RTU frame ended by silence, a reply due); none: idle.
    std::optional<std::int64_t> nextDeadlineUs() const;
    // Does everything due by nowUs; returns what goes on the line toward the PC, in time order.
    std::vector<Transmission> advance(std::int64_t nowUs);

    // Reply latency after a complete request (default 5 ms).
    void setReplyLatencyMs(int ms);
    // How much faster than the bus clock the controllers' processes run (default 1), for them all,
    // including those added later.
    void setProcessSpeed(double factor);
    // Seeds every controller's process noise and fault draws from one number (each controller
    // still gets its own sequence); without it each controller has a fixed seed of its own.
    void setSeed(std::uint64_t seed);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace korvan::sim
