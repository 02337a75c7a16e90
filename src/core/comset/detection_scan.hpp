#pragma once
// The detection scan on the line: one probe per address and combination, each through the
// exchange with the probe's short time-out, the port's line settings changed between
// combinations. The caller opens the port (and owns the line) before start() and closes it after
// the scan has finished or been aborted; the scan only reports.
#include <cstdint>
#include <functional>
#include <vector>

#include "comset/scan_plan.hpp"
#include "serial/exchange.hpp"
#include "serial/serial_port.hpp"

namespace korvan::comset {

struct ScanHit {
    int address = 0;
    int combination = 0;
};

class DetectionScan {
public:
    struct Hooks {
        // A new combination is about to be tried (its first probe follows).
        std::function<void(int combination)> combination;
        // A probe has ended: probes sent so far, and the total the scan sends.
        std::function<void(long sent, long total)> probed;
        std::function<void(const ScanHit&)> found;
        // The last probe has ended (not called after abort()).
        std::function<void()> finished;
    };

    DetectionScan(serial::Exchange& exchange, serial::SerialPort& port) : exchange_(exchange), port_(port) {}
    ~DetectionScan() { abort(); }
    DetectionScan(const DetectionScan&) = delete;
    DetectionScan& operator=(const DetectionScan&) = delete;

    // Starts the scan of `presets` with the port open. A scan that has nothing to try finishes at once.
    void start(const ScanPresets& presets, Hooks hooks) { start(presets, AddressRangeOf(presets.address), std::move(hooks)); }
    // The same over any range of addresses (1..247) instead of the preset's.
    void start(const ScanPresets& presets, AddressRange range, Hooks hooks);
    // Stops at once; the probe in flight is forgotten.
    void abort();
    bool running() const { return running_; }

    long total() const { return total_; }
    long sent() const { return sent_; }
    const std::vector<ScanHit>& hits() const { return hits_; }

private:
    void probe();
    void probeEnded(const serial::ExchangeResult& result);
    void finish();

    serial::Exchange& exchange_;
    serial::SerialPort& port_;
    Hooks hooks_;
    std::vector<int> combinations_;
    AddressRange range_;
    std::size_t next_ = 0;  // index into combinations_
    int address_ = 1;
    long total_ = 0;
    long sent_ = 0;
    bool running_ = false;
    std::uint64_t generation_ = 0;  // a result from before an abort is not this scan's
    std::vector<ScanHit> hits_;
};

}  // namespace korvan::comset
