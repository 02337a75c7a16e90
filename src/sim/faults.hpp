#pragma once
// Faults a simulated controller can be told to show, so that the PC's error handling can be tried
// without broken hardware: no answer, a damaged check, a refusal, noise before the reply, a reply
// under another address, a reply cut short, a reply that comes too late, a reply sent twice. Each fault strikes a
// request with a rate (1: every one); the draws come from the controller's seeded generator, so a
// session with faults replays exactly.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/line_settings.hpp"
#include "sim/random.hpp"

namespace korvan::sim {

enum class FaultKind : std::uint8_t { Silence, BadCheck, Exception, Garbage, WrongAddress, Truncated, Slow, Late, Duplicate };

struct Fault {
    FaultKind kind = FaultKind::Silence;
    double rate = 1.0;            // share of the requests it strikes, 0..1
    int exceptionCode = 4;        // Exception: the code of the refusal
    // Slow: added to the reply latency (longer than any time-out of the PC). Late: the same, by
    // kLateDelayMs unless given. Duplicate: the pause between the reply and its copy; none: drawn
    // from kDuplicateDelaysMs for each reply.
    std::optional<int> delayMs = std::nullopt;
    // The fault strikes only requests that end from this time on (ms of the bus clock), so a
    // controller can fall silent for good halfway through a session.
    std::int64_t fromMs = 0;
};

inline constexpr int kSlowDelayMs = 3000;
inline constexpr int kLateDelayMs = 300;
inline constexpr int kDuplicateDelaysMs[] = {0, 5, 20, 50};
// The delay a fault adds before a reply (Slow, Late) or before its copy (Duplicate); 0 for the rest.
int FaultDelayMs(const Fault& fault, Random& random);

// "silence", "bad-check", "exception", "garbage", "wrong-address", "truncated", "slow", "late",
// "duplicate" (case-insensitive; "lrc" and "crc" also name bad-check).
std::optional<FaultKind> ParseFaultKind(std::string_view text);
const char* FaultKindName(FaultKind kind);

// A fault on the command line: "ADDR:KIND[:RATE[:MS]][@SECONDS]", e.g. "3:silence",
// "2:bad-check:0.25", "3:silence@30" (from 30 s on; fromMs holds the 30000, counted from the
// start of the session) or "1:late:0.3:300" (the delay of slow, late and duplicate, 0..60000 ms).
struct FaultOption {
    int address = 0;
    Fault fault;
};
std::optional<FaultOption> ParseFaultOption(std::string_view text);

// The faults that strike one request, as a bit set of FaultKind.
struct FaultHits {
    std::uint32_t bits = 0;
    bool has(FaultKind kind) const { return (bits >> static_cast<int>(kind)) & 1u; }
    void add(FaultKind kind) { bits |= 1u << static_cast<int>(kind); }
};
// Draws once per configured fault that has begun by nowMs, in order.
FaultHits RollFaults(const std::vector<Fault>& faults, Random& random, std::int64_t nowMs);

// The reply as it goes on the line: `body` framed for `framing`, damaged by `hits`
// (bad check, truncation, garbage in front). The body itself (wrong address, exception) is the
// caller's to change before.
std::vector<std::uint8_t> FrameReply(const std::vector<std::uint8_t>& body, protocol::Framing framing, FaultHits hits,
                                     Random& random);

}  // namespace korvan::sim
