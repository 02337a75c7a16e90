/*
 * Turns a program set into single-register requests for the monitor engine's transfer runner, and
 * rebuilds a set from the answers. startRead and startWrite build the item list and hand it to
 * run. The runner then calls store once per answer and completed when the items are done. For a
 * read, finishRead assembles the header and steps from raw_ (step bytes, plus the RX7 header's low
 * bytes) and dump_ (the small family's parameter bytes, keyed by slot).
 */
#include "rampsoak/program_transfer.hpp"

namespace korvan::rampsoak {
namespace {

using monitor::WorkRequest;

// RX7 step words sit at 0x1200..0x13FF, with step k's set point at 2k and its time at 2k + 1. The
// 48 header words follow at 0x1400..0x142F.
constexpr std::uint16_t kRx7Steps = 0x1200;
constexpr std::uint16_t kRx7Header = 0x1400;
constexpr std::uint16_t kRx7Store = 0x1129;
constexpr std::uint16_t kStartProgram = 0x4767;
constexpr std::uint16_t kStartStep = 0x4760;
constexpr std::uint16_t kParameterDump = 0x474C;
constexpr std::uint16_t kProgramDump = 0x474D;
constexpr int kRx7RawReads = 560;  // 512 step words, 48 header words
// Offset in the parameter dump of the start program; the last steps, cycles and links follow it, 8
// bytes each, filling bytes 232..255.
constexpr int kSmallHeaderByte = 231;

WorkRequest Read(std::uint16_t reg) { return WorkRequest{3, reg, 1, false}; }
// The value is cast to 16 bits, so a negative set point goes out in two's complement (-5 becomes
// 0xFFFB).
WorkRequest Write(std::uint16_t reg, int value) { return WorkRequest{6, reg, static_cast<std::uint16_t>(value), false}; }

}  // namespace

// Progress and stops reach the listener through the runner's events; the end of a read or a write
// is reported by completed instead.
ProgramTransfer::ProgramTransfer(Listener listener) : listener_(std::move(listener)) {
    events.progress = listener_.progress;
    events.stopped = listener_.stopped;
}

void ProgramTransfer::startRead(const monitor::WorkTarget& target, ProgramFamily family, int retries) {
    mode_ = Mode::Read;
    set_ = ProgramSet{};
    set_.family = family;
    // Every buffer is reset, so no answer of an earlier read survives. RX7 has 1072 raw bytes
    // (1024 step bytes and 48 header low bytes); the others have 256 (64 steps of 4 bytes).
    raw_.assign(family == ProgramFamily::Large ? 1072 : 256, 0);
    dump_ = {};
    std::vector<monitor::TransferItem> items;
    if (family == ProgramFamily::Large) {
        for (int n = 0; n < ReadCount(family); ++n) {
            // Items 0..559 read 0x1200 + n, item 560 reads the start program and item 561 the
            // start step.
            const auto reg = n < kRx7RawReads ? static_cast<std::uint16_t>(kRx7Steps + n)
                                              : n == kRx7RawReads ? kStartProgram : kStartStep;
            items.push_back({{Read(reg)}});
        }
    } else {
        // The dumps answer slot (high byte) and value (low byte), each slot once a round.
        items.push_back({{Read(kParameterDump)}, 256});
        items.push_back({{Read(kProgramDump)}, 256});
    }
    run(target, std::move(items), retries, false);
}

bool ProgramTransfer::startWrite(const monitor::WorkTarget& target, const ProgramSet& set, int retries) {
    if (busy()) return false;
    mode_ = Mode::Write;
    set_ = set;
    std::vector<monitor::TransferItem> items;
    for (int w = 0; w < WriteCount(set.family); ++w) items.push_back({{WriteItem(set, w)}});
    run(target, std::move(items), retries, true);
    return true;
}

WorkRequest ProgramTransfer::WriteItem(const ProgramSet& set, int w) {
    if (set.family == ProgramFamily::Large) {
        if (w == 0) return Write(kStartProgram, set.startProgram());
        if (w == 1) return Write(kStartStep, set.startStep());
        // Items 2..49 send header[2..49] to 0x1400..0x142F; for example, item 2 (program 0's last
        // step) goes to 0x1400.
        if (w < 50) return Write(static_cast<std::uint16_t>(0x13FE + w), set.header[static_cast<std::size_t>(w)]);
        if (w < 562) {
            // Items 50..561 go to 0x1200..0x13FF in pairs: item 50 sends step 0's set point to
            // 0x1200 and item 51 its time to 0x1201.
            const auto k = static_cast<std::size_t>((w - 50) / 2);
            return Write(static_cast<std::uint16_t>(0x11CE + w), (w % 2 == 0 ? set.setPoint : set.time)[k]);
        }
        WorkRequest store = Write(kRx7Store, 1);
        store.longTimeout = true;  // the controller stores the whole set before it answers
        return store;
    }
    // The small family uses 0x4767 + w for every item. Items 1..8 send header[2..9] (last steps),
    // 9..16 send header[18..25] (cycles) and 17..24 send header[34..41] (links).
    const auto reg = static_cast<std::uint16_t>(kStartProgram + w);
    if (w == 0) return Write(reg, set.startProgram());
    if (w <= 8) return Write(reg, set.header[static_cast<std::size_t>(w + 1)]);
    if (w <= 16) return Write(reg, set.header[static_cast<std::size_t>(w + 9)]);
    if (w <= 24) return Write(reg, set.header[static_cast<std::size_t>(w + 17)]);
    // Items 25..152 send the 64 steps in pairs, odd items the set point: item 25 is setPoint[0],
    // item 26 is time[0] and item 152 is time[63] at 0x47FF.
    const auto k = static_cast<std::size_t>((w - 25) / 2);
    return Write(reg, (w % 2 == 1 ? set.setPoint : set.time)[k]);
}

bool ProgramTransfer::store(int n, int /*request*/, std::span<const std::uint16_t> words) {
    // A write's answers carry nothing to keep.
    if (mode_ != Mode::Read) return true;
    const std::uint16_t word = words[0];
    const auto hi = static_cast<std::uint8_t>(word >> 8);
    const auto lo = static_cast<std::uint8_t>(word & 0xFF);
    if (set_.family == ProgramFamily::Large) {
        // Step word n fills raw bytes 2n (high) and 2n + 1 (low).
        if (n < 512) {
            raw_[static_cast<std::size_t>(2 * n)] = hi;
            raw_[static_cast<std::size_t>(2 * n + 1)] = lo;
        } else if (n < kRx7RawReads) {
            // Header words keep only their low byte: n = 512 lands at byte 1024 and n = 559 at
            // byte 1071.
            raw_[static_cast<std::size_t>(512 + n)] = lo;
        } else {
            // The start values are taken as signed 16-bit, so 0xFFFF becomes -1, which stays out
            // of range for headerProblem to report.
            set_.header[n == kRx7RawReads ? kHeaderStartProgram : kHeaderStartStep] = static_cast<std::int16_t>(word);
        }
        return true;
    }
    // Item 0 is the parameter dump, item 1 the program dump.
    if (n == 0) dump_[hi] = lo;
    else raw_[hi] = lo;
    return true;
}

void ProgramTransfer::completed() {
    // Progress is set to the full 1000 per mille before the listener learns the result.
    if (listener_.progress) listener_.progress(1000);
    if (mode_ == Mode::Read) return finishRead();
    if (listener_.writeComplete) listener_.writeComplete();
}

void ProgramTransfer::finishRead() {
    const FamilyShape& s = set_.shape();
    if (set_.family == ProgramFamily::Large) {
        for (int p = 0; p < s.programs; ++p) {
            // Bytes 1024, 1040 and 1056 start the rows of last steps, cycles and links, 16
            // programs each.
            set_.lastStepRef(p) = raw_[static_cast<std::size_t>(1024 + p)];
            set_.cyclesRef(p) = raw_[static_cast<std::size_t>(1040 + p)];
            set_.linkRef(p) = raw_[static_cast<std::size_t>(1056 + p)];
        }
    } else {
        set_.header[kHeaderStartProgram] = dump_[kSmallHeaderByte];
        for (int p = 0; p < s.programs; ++p) {
            const auto i = static_cast<std::size_t>(p);
            set_.lastStepRef(p) = dump_[kSmallHeaderByte + 1 + i];
            set_.cyclesRef(p) = dump_[kSmallHeaderByte + 9 + i];
            set_.linkRef(p) = dump_[kSmallHeaderByte + 17 + i];
        }
    }
    DecodeSteps(raw_, set_);
    // Out-of-range values are clamped so that nothing later indexes with them, while the listener
    // is still told which value it was.
    std::optional<std::string> problem = set_.headerProblem();
    if (problem) set_.clampHeader();
    if (listener_.readComplete) listener_.readComplete(set_, problem);
}

}  // namespace korvan::rampsoak
