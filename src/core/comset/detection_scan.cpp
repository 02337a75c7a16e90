/*
 * This runs the detection scan as a chain of asynchronous probes. start() resets the counters and
 * expands the presets into combinations; probe() sets the port and sends one frame. probeEnded()
 * records any hit, reports progress, and steps to the next address, and only after the last
 * address to the next combination, then probes again. Each exchange callback carries the
 * generation current at its send, so a result arriving after abort() or a restart is dropped.
 */
#include "comset/detection_scan.hpp"

namespace korvan::comset {

void DetectionScan::start(const ScanPresets& presets, AddressRange range, Hooks hooks) {
    // This cancels any scan in flight before its state is overwritten.
    abort();
    hooks_ = std::move(hooks);
    combinations_ = ScanCombinations(presets);
    range_ = range;
    // The total is combinations times addresses, for example 4 combinations over 1..247 make 988
    // probes.
    total_ = static_cast<long>(combinations_.size()) * range_.count();
    sent_ = 0;
    hits_.clear();
    next_ = 0;
    running_ = true;
    ++generation_;
    // With nothing to try, the finished hook fires at once.
    if (combinations_.empty()) {
        finish();
        return;
    }
    address_ = range_.first;
    if (hooks_.combination) hooks_.combination(combinations_[0]);
    probe();
}

void DetectionScan::abort() {
    if (!running_) return;
    running_ = false;
    ++generation_;
    exchange_.cancel();
}

void DetectionScan::probe() {
    const protocol::LineConfig line = CombinationLine(combinations_[next_]);
    port_.setLineSettings(line.line);
    serial::ExchangeRequest request;
    // The answer is judged by the probe's own rule, and a silent probe owes no quiet.
    request.request = protocol::Request::Raw(ProbeFrame(address_, line.framing));
    request.framing = line.framing;
    // ASCII replies end at a line feed; any other framing ends on silence.
    request.completion = line.framing == protocol::Framing::Ascii ? serial::Completion::LineFeed : serial::Completion::Silence;
    request.timeoutTicks = kProbeTimeoutTicks;
    request.maxReplyBytes = 64;
    const std::uint64_t generation = generation_;
    exchange_.start(std::move(request), [this, generation](const serial::ExchangeResult& result) {
        if (generation == generation_) probeEnded(result);
    });
}

void DetectionScan::probeEnded(const serial::ExchangeResult& result) {
    const int combination = combinations_[next_];
    if (ProbeAnswered(result.received, CombinationLine(combination).framing, address_)) {
        hits_.push_back({address_, combination});
        if (hooks_.found) hooks_.found(hits_.back());
    }
    ++sent_;
    if (hooks_.probed) hooks_.probed(sent_, total_);
    if (!running_) return;  // a hook aborted the scan
    if (address_ < range_.last) {
        ++address_;
    } else if (++next_ < combinations_.size()) {
        address_ = range_.first;
        if (hooks_.combination) hooks_.combination(combinations_[next_]);
        // The combination hook may also abort the scan, so this is checked again before probing.
        if (!running_) return;
    } else {
        finish();
        return;
    }
    probe();
}

void DetectionScan::finish() {
    running_ = false;
    if (hooks_.finished) hooks_.finished();
}

}  // namespace korvan::comset
