/*
 * Parses command-line fault options into Fault records and applies them to one reply at a time.
 * ParseFaultOption splits the option text and hands each field to the small parsers here. Per
 * request, RollFaults draws which configured faults strike, and FaultDelayMs and FrameReply turn
 * those hits into an extra delay and a damaged frame. Every random choice comes from the Random
 * passed in, so the number and order of draws decide what a seeded session replays.
 */
#include "sim/faults.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>

#include "protocol/frame.hpp"

namespace korvan::sim {
namespace {

struct KindName {
    FaultKind kind;
    const char* name;
};
// One row per kind, used for both parsing and naming so the two directions agree; the aliases lrc
// and crc are handled in ParseFaultKind instead, so FaultKindName gives the hyphenated name.
constexpr KindName kNames[] = {
    {FaultKind::Silence, "silence"},     {FaultKind::BadCheck, "bad-check"},
    {FaultKind::Exception, "exception"}, {FaultKind::Garbage, "garbage"},
    {FaultKind::WrongAddress, "wrong-address"}, {FaultKind::Truncated, "truncated"},
    {FaultKind::Slow, "slow"},          {FaultKind::Late, "late"},
    {FaultKind::Duplicate, "duplicate"},
};

std::string Lower(std::string_view text) {
    std::string out;
    // The cast to unsigned char keeps std::tolower defined for bytes above 0x7F.
    for (char c : text) out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return out;
}

std::optional<double> ParseRate(std::string_view text) {
    // std::from_chars for double is not everywhere yet; strtod on a bounded copy does the same.
    const std::string copy(text);
    if (copy.empty()) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    // The whole text must be consumed and the value must lie in 0..1; the negated range test also
    // rejects NaN, so "0.25x" and "1.5" both fail.
    if (end != copy.c_str() + copy.size() || !(value >= 0.0 && value <= 1.0)) return std::nullopt;
    return value;
}

// "@SECONDS": when the fault begins, 0 to a year, in ms.
std::optional<std::int64_t> ParseStart(std::string_view text) {
    const std::string copy(text);
    if (copy.empty()) return std::nullopt;
    char* end = nullptr;
    const double seconds = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || !(seconds >= 0.0 && seconds <= 366.0 * 86400.0)) return std::nullopt;
    // Rounds to the nearest millisecond: "30" gives 30000, and "0.0004" gives 0.
    return static_cast<std::int64_t>(seconds * 1000.0 + 0.5);
}

std::optional<int> ParseDelay(std::string_view text) {
    int ms = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), ms);
    // Only a whole decimal integer passes: a minus sign gets through from_chars but fails the
    // range test, and trailing text such as "300:5" fails the end check.
    if (ec != std::errc() || ptr != text.data() + text.size() || ms < 0 || ms > 60000) return std::nullopt;
    return ms;
}

}  // namespace

int FaultDelayMs(const Fault& fault, Random& random) {
    switch (fault.kind) {
    case FaultKind::Slow: return fault.delayMs.value_or(kSlowDelayMs);
    case FaultKind::Late: return fault.delayMs.value_or(kLateDelayMs);
    case FaultKind::Duplicate:
        if (fault.delayMs) return *fault.delayMs;
        // Only a Duplicate without its own delay consumes a draw, one per reply; every other kind
        // leaves the generator untouched.
        return kDuplicateDelaysMs[random.next() % std::size(kDuplicateDelaysMs)];
    default: return 0;
    }
}

std::optional<FaultKind> ParseFaultKind(std::string_view text) {
    const std::string lower = Lower(text);
    if (lower == "lrc" || lower == "crc") return FaultKind::BadCheck;
    for (const auto& n : kNames)
        if (lower == n.name) return n.kind;
    return std::nullopt;
}

const char* FaultKindName(FaultKind kind) {
    for (const auto& n : kNames)
        if (n.kind == kind) return n.name;
    return "?";
}

std::optional<FaultOption> ParseFaultOption(std::string_view text) {
    std::int64_t fromMs = 0;
    // The start suffix is cut off first so the colon-separated fields below never see it:
    // "3:silence@30" leaves "3:silence" with fromMs 30000.
    if (const auto at = text.find('@'); at != std::string_view::npos) {
        const auto start = ParseStart(text.substr(at + 1));
        if (!start) return std::nullopt;
        fromMs = *start;
        text = text.substr(0, at);
    }
    const auto first = text.find(':');
    if (first == std::string_view::npos) return std::nullopt;
    FaultOption option;
    const std::string_view addressText = text.substr(0, first);
    auto [ptr, ec] = std::from_chars(addressText.data(), addressText.data() + addressText.size(), option.address);
    if (ec != std::errc() || ptr != addressText.data() + addressText.size()) return std::nullopt;
    // Modbus unicast addresses run from 1 to 247; 0 and anything higher are refused.
    if (option.address < 1 || option.address > 247) return std::nullopt;

    const std::string_view rest = text.substr(first + 1);
    const auto second = rest.find(':');
    // With no second colon, substr takes the rest, so "3:silence" keeps the defaults of rate 1.0
    // and no delay.
    const auto kind = ParseFaultKind(rest.substr(0, second));
    if (!kind) return std::nullopt;
    option.fault.kind = *kind;
    if (second != std::string_view::npos) {
        const std::string_view rateAndDelay = rest.substr(second + 1);
        const auto third = rateAndDelay.find(':');
        const auto rate = ParseRate(rateAndDelay.substr(0, third));
        if (!rate) return std::nullopt;
        option.fault.rate = *rate;
        if (third != std::string_view::npos) {
            // For "1:late:0.3:300" this gives address 1, kind late, rate 0.3 and a delay of 300
            // ms.
            option.fault.delayMs = ParseDelay(rateAndDelay.substr(third + 1));
            if (!option.fault.delayMs) return std::nullopt;
        }
    }
    option.fault.fromMs = fromMs;
    return option;
}

FaultHits RollFaults(const std::vector<Fault>& faults, Random& random, std::int64_t nowMs) {
    FaultHits hits;
    for (const Fault& f : faults)
        if (nowMs >= f.fromMs && random.uniform() < f.rate) hits.add(f.kind);
    return hits;
}

std::vector<std::uint8_t> FrameReply(const std::vector<std::uint8_t>& body, protocol::Framing framing, FaultHits hits,
                                     Random& random) {
    std::vector<std::uint8_t> frame;
    if (framing == protocol::Framing::Ascii) {
        std::string text = protocol::BuildAsciiRequest(body);
        if (hits.has(FaultKind::BadCheck) && text.size() >= 5) {
            // The LRC pair sits before CR LF; one more than the right value never checks out.
            const std::size_t at = text.size() - 4;
            const int lrc = protocol::HexPairValue(text[at], text[at + 1]);
            const std::string wrong = protocol::ByteToHex(lrc + 1);
            text[at] = wrong[0];
            text[at + 1] = wrong[1];
        }
        frame.assign(text.begin(), text.end());
    } else {
        frame = protocol::BuildRtuRequest(body);
        // XOR with a nonzero mask always changes the final CRC byte.
        if (hits.has(FaultKind::BadCheck) && !frame.empty()) frame.back() ^= 0x5A;
    }
    // Halves the frame but keeps at least one byte: 8 bytes become 4, and 1 byte stays 1. This
    // runs before the noise is added, so only the real frame is cut.
    if (hits.has(FaultKind::Truncated)) frame.resize(std::max<std::size_t>(1, frame.size() / 2));
    if (hits.has(FaultKind::Garbage)) {
        // Noise that can never start or end an ASCII frame; in RTU any byte will do.
        static constexpr char kNoise[] = "#?~!%&*+";
        std::vector<std::uint8_t> noise(3);
        for (auto& b : noise) {
            const auto r = random.next();
            b = framing == protocol::Framing::Ascii ? static_cast<std::uint8_t>(kNoise[r % 8])
                                                  : static_cast<std::uint8_t>(r & 0xFF);
        }
        frame.insert(frame.begin(), noise.begin(), noise.end());
    }
    return frame;
}

}  // namespace korvan::sim
