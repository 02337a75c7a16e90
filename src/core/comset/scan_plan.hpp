#pragma once
// What a detection scan tries, in which order, and how it reads the answers: pure functions over
// the detection panel's preset boxes.
//
// A combination of line settings has an index i = b + 5p + 15l + 30s + 60f, with
//   b: 9600, 19200, 38400, 4800, 2400 baud;  p: odd, even, none;  l: 7, 8 data bits;
//   s: 1, 2 stop bits;                       f: ASCII, RTU.
// A preset box holds 0 (search every value) or the slot + 1. The scan tries the combinations in
// increasing index, every address of the range within each; RTU needs 8 data bits, so RTU with 7 is
// never tried (and with 7 data bits fixed, no RTU at all).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "protocol/line_settings.hpp"

namespace korvan::comset {

inline constexpr int kCombinations = 120;
// The remaining-time estimate counts this long per probe.
inline constexpr int kEstimateMsPerProbe = 183;
// A probe waits this long for the first byte, and this long after each chunk (RTU).
inline constexpr int kProbeTimeoutTicks = 2;
// The register a probe reads (one word).
inline constexpr std::uint16_t kProbeRegister = 0x4701;

// Item indices of the preset boxes AddrPreSet, BaudPreSet, ParityPreSet, LengthPreSet, StopPreSet
// and ProtocolPreSet.
struct ScanPresets {
    int address = 0;
    int baud = 0;
    int parity = 0;
    int length = 0;
    int stop = 0;
    int framing = 0;
};

struct AddressRange {
    int first = 1;
    int last = 247;
    int count() const { return last - first + 1; }
};

// AddrPreSet item 0: 1..247; item k: 16k-15..16k, the last (16) ending at 247.
AddressRange AddressRangeOf(int addressPreset);

// The combinations to try, in order.
std::vector<int> ScanCombinations(const ScanPresets& presets);
// Probes the scan sends: combinations times addresses (the bar's full length).
long ScanProbeCount(const ScanPresets& presets);

protocol::LineConfig CombinationLine(int combination);
// The index of a line's combination; -1 for a line no combination holds.
int CombinationOf(const protocol::LineConfig& line);
// The presets that fix every field of a combination (the address box untouched).
ScanPresets PresetsOf(int combination, int addressPreset = 0);

// "COM01, 9600,7,O,1,ASCII": the port and the combination being tried (23 characters; RTU is
// written "  RTU").
std::string TrialText(int comNumber, int combination);
// The trial text without its port part: " 9600,7,O,1,ASCII".
std::string CombinationText(int combination);
// "预估完成剩余时间:" + minutes ("N 分,") when there are any + seconds + " 秒", counting
// kEstimateMsPerProbe per probe left.
std::string RemainingTimeText(long probesLeft);

// The probe: a read of one word of kProbeRegister at `address`, framed.
std::vector<std::uint8_t> ProbeFrame(int address, protocol::Framing framing);
// Whether `received` answers a probe at `address`: the address, function 03 and byte count 02 in
// their places. The frame check is not asked: a controller that answers this much is there.
bool ProbeAnswered(std::span<const std::uint8_t> received, protocol::Framing framing, int address);

}  // namespace korvan::comset
