/*
 * Plans a detection scan and reads its answers. SlotsOf splits a combination index into its five
 * slots, and each function below reads the baud, parity and letter tables through those slots, so
 * the tables must keep the slot order. ScanCombinations filters the indices by the preset boxes,
 * ScanProbeCount turns them into a probe count, and CombinationLine, CombinationText and PresetsOf
 * turn one index into a line, a text or a set of presets. ProbeFrame builds the request, and
 * ProbeAnswered checks a reply against it.
 */
#include "comset/scan_plan.hpp"

#include <array>

#include "protocol/frame.hpp"
#include "protocol/request.hpp"
#include "protocol/messages.hpp"
#include "protocol/text_conv.hpp"

namespace korvan::comset {
namespace {

constexpr std::array<int, 5> kBauds = {9600, 19200, 38400, 4800, 2400};
constexpr std::array<const char*, 5> kBaudParts = {", 9600,", ",19200,", ",38400,", ", 4800,", ", 2400,"};
constexpr std::array<protocol::Parity, 3> kParities = {protocol::Parity::Odd, protocol::Parity::Even, protocol::Parity::None};
constexpr std::array<char, 3> kParityLetters = {'O', 'E', 'N'};

struct Slots {
    int b, p, l, s, f;
};
// Example: index 47 gives b = 47 % 5 = 2, p = (47 / 5) % 3 = 9 % 3 = 0, l = (47 / 15) % 2 = 1, s =
// (47 / 30) % 2 = 1 and f = 0, which is 38400 baud, odd parity, 8 data bits, 2 stop bits, ASCII.
Slots SlotsOf(int i) { return {i % 5, (i / 5) % 3, (i / 15) % 2, (i / 30) % 2, (i / 60) % 2}; }

// Preset 0 fits every slot. Any other preset fits only the slot one below it, so a preset past the
// table's end fits nothing.
bool Fits(int preset, int slot) { return preset == 0 || preset == slot + 1; }

}  // namespace

AddressRange AddressRangeOf(int addressPreset) {
    // Presets outside 1..16, including 0, fall back to the whole range. Example: preset 3 gives
    // 33..48, and preset 16 gives 241..247 instead of 241..256.
    if (addressPreset < 1 || addressPreset > 16) return {1, 247};
    return {16 * addressPreset - 15, addressPreset == 16 ? 247 : 16 * addressPreset};
}

std::vector<int> ScanCombinations(const ScanPresets& presets) {
    std::vector<int> combinations;
    for (int i = 0; i < kCombinations; ++i) {
        const Slots s = SlotsOf(i);
        if (s.l == 0 && s.f == 1) continue;  // RTU frames need 8 data bits
        if (Fits(presets.baud, s.b) && Fits(presets.parity, s.p) && Fits(presets.length, s.l) &&
            Fits(presets.stop, s.s) && Fits(presets.framing, s.f))
            combinations.push_back(i);
    }
    return combinations;
}

long ScanProbeCount(const ScanPresets& presets) {
    // Example: with every preset 0 there are 120 indices less the 30 RTU-with-7-bits ones (5
    // bauds, 3 parities, 2 stop values), so 90 combinations, times 247 addresses gives 22230
    // probes.
    return static_cast<long>(ScanCombinations(presets).size()) * AddressRangeOf(presets.address).count();
}

protocol::LineConfig CombinationLine(int combination) {
    const Slots s = SlotsOf(combination);
    protocol::LineConfig config;
    config.line.baudRate = kBauds[static_cast<std::size_t>(s.b)];
    config.line.parity = kParities[static_cast<std::size_t>(s.p)];
    config.line.dataBits = 7 + s.l;
    config.line.stopBits = 1 + s.s;
    config.framing = s.f ? protocol::Framing::Rtu : protocol::Framing::Ascii;
    return config;
}

// Linear search comparing whole line configurations. The first matching index wins.
int CombinationOf(const protocol::LineConfig& line) {
    for (int i = 0; i < kCombinations; ++i)
        if (CombinationLine(i) == line) return i;
    return -1;
}

ScanPresets PresetsOf(int combination, int addressPreset) {
    const Slots s = SlotsOf(combination);
    // Adding 1 back to each slot gives presets that Fits only for that slot.
    return {addressPreset, s.b + 1, s.p + 1, s.l + 1, s.s + 1, s.f + 1};
}

std::string CombinationText(int combination) {
    const Slots s = SlotsOf(combination);
    // Each baud part carries a leading comma and pads the rate to five characters, so ", 9600,"
    // becomes " 9600," here. The texts keep one width for every baud.
    std::string text = kBaudParts[static_cast<std::size_t>(s.b)];
    text.erase(0, 1);  // the comma after the port
    text += std::to_string(7 + s.l) + ",";
    text += kParityLetters[static_cast<std::size_t>(s.p)];
    text += ",";
    text += std::to_string(1 + s.s) + ",";
    text += s.f ? "  RTU" : "ASCII";
    return text;
}

std::string TrialText(int comNumber, int combination) {
    // Numbers outside 0..99 are written as 00, so the port part always has two digits.
    const int com = comNumber >= 0 && comNumber < 100 ? comNumber : 0;
    return "COM" + protocol::FormatDecimalDigits(com, 2) + "," + CombinationText(combination);
}

std::string RemainingTimeText(long probesLeft) {
    // Example: 22230 probes times 183 ms is 4068090 ms, or 4068 s. That gives 67 minutes and 48
    // seconds. A count of zero or less shows 0 seconds with no minutes part.
    const long seconds = probesLeft > 0 ? probesLeft * kEstimateMsPerProbe / 1000 : 0;
    std::string text = msg::kRemainingTime;
    if (seconds / 60 > 0) text += std::to_string(seconds / 60) + " " + msg::kMinutes + ",";
    return text + std::to_string(seconds % 60) + msg::kSeconds;
}

std::vector<std::uint8_t> ProbeFrame(int address, protocol::Framing framing) {
    return protocol::Request::Read(static_cast<std::uint8_t>(address), kProbeRegister, 1).frame(framing);
}

bool ProbeAnswered(std::span<const std::uint8_t> received, protocol::Framing framing, int address) {
    // The reply as text with the address pair at 1-2, the function at 3-4 and the byte count at
    // 5-6: an ASCII reply as it came (its ':' at 0, CR and LF left out), an RTU reply in hex after
    // one place holder.
    std::string text = framing == protocol::Framing::Rtu ? " " : "";
    for (std::uint8_t byte : received) {
        // Only the first seven characters are needed: the placeholder or ':', the address pair,
        // the function pair and the byte-count pair.
        if (text.size() >= 7) break;
        // Each RTU byte becomes two hex characters. The leading space stands where an ASCII reply
        // has its ':', so both framings put the address at 1-2.
        if (framing == protocol::Framing::Rtu) text += protocol::ByteToHex(byte);
        else if (byte != '\r' && byte != '\n') text += static_cast<char>(byte);
    }
    if (text.size() < 7) return false;
    auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
    if (!hex(text[1]) || !hex(text[2])) return false;
    // The address pair must equal the probed address, and characters 3..6 must read function 03
    // followed by byte count 02.
    return protocol::HexPairValue(text[1], text[2]) == address && text.compare(3, 4, "0302") == 0;
}

}  // namespace korvan::comset
