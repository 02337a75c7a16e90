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

#include "serial/line_settings.hpp"

namespace korvan::sim {

enum class Family { RX1, RX2, RX5, RX7 };
std::optional<Family> ParseFamily(std::string_view text);  // "rx1".."rx7", case-insensitive
const char* FamilyName(Family family);                      // "RX1".. "RX7"

// The silence that ends an RTU frame on `line`: 3.5 characters, never under 2 ms.
std::int64_t FrameSilenceMs(const serial::LineSettings& line);

struct ControllerEntry {
    Family family = Family::RX2;
    int address = 1;
    std::optional<serial::LineConfig> ownLine;  // none: the bus's default line
};
// "rx7@4" or "rx7@4:19200,8,N,1,RTU"
std::optional<ControllerEntry> ParseControllerEntry(std::string_view text);

// Bytes a controller puts on the line toward the PC.
struct Transmission {
    std::int64_t atMs = 0;          // when the first byte starts
    std::vector<std::uint8_t> bytes;
    serial::LineSettings line;      // the settings the controller sends with
};

class Controller;  // one simulated controller (register table, process model)

class Bus {
public:
    explicit Bus(serial::LineConfig defaultLine);
    ~Bus();
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

    Controller& add(const ControllerEntry& controller);
    std::vector<Controller*> controllers();
    Controller* find(int address);

    // Whether a controller set to `controller` decodes what the PC sends with `pc`. Default: equal
    // settings. A pseudo-terminal only carries the baud rate and the odd-parity flag, so
    // korvan-sim compares just those.
    void setLineComparison(std::function<bool(const serial::LineSettings& pc, const serial::LineSettings& controller)> cmp);

    // Bytes from the PC, sent with `pc`, the last of them arriving at nowMs.
    void receive(std::span<const std::uint8_t> bytes, const serial::LineSettings& pc, std::int64_t nowMs);
    // When the bus next has something to do (an RTU frame ended by silence, a reply due); none: idle.
    std::optional<std::int64_t> nextDeadline() const;
    // Does everything due by nowMs; returns what goes on the line toward the PC, in time order.
    std::vector<Transmission> advance(std::int64_t nowMs);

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
