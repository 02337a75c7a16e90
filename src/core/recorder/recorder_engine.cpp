/*
 * Runs the recorder's request cycle and maps its outcomes to statuses and texts. start opens the
 * port and sends the first request at once; each finished exchange goes through StatusOf to
 * replied or failed. Those two advance current_ with nextUsed, and when no used position is left
 * they call completeSample, which hands the sample to the observer. timerTick reports slots
 * without a sample and starts the next cycle only when no exchange or paused send is pending.
 * Every way out of recording goes through stopRoutine, which closes the port, gives the line back
 * and tells the observer.
 */
#include "recorder/recorder_engine.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "protocol/frame.hpp"
#include "protocol/messages.hpp"
#include "traffic/traffic_log.hpp"

namespace korvan::recorder {

// Codes 1 to 4 and 11 to 14 are the controller's exception codes, and the named constants are the
// engine's own statuses. Any other number, such as 5 or 20, gets the unknown-exception text.
const char* StatusMessage(int status) {
    switch (status) {
    case 1: return msg::kExceptionIllegalFunction;
    case 2: return msg::kExceptionIllegalAddress;
    case 3: return msg::kExceptionIllegalValue;
    case 4: return msg::kExceptionIllegalCommand;
    case 11: return msg::kExceptionBadPacket;
    case 12: return msg::kExceptionTooLittleData;
    case 13: return msg::kExceptionTooMuchData;
    case 14: return msg::kExceptionBadAscii;
    case kStatusTimeout: return msg::kTimeout;
    case kStatusMalformed: return msg::kReplyIncorrect;
    case kStatusBadCheck: return msg::kBadCheck;
    case kStatusInputFault: return msg::kInputFault;
    default: return msg::kExceptionUnknown;
    }
}

// The position is zero-based and the text counts from 1. Position 2 gives the prefix, a space,
// "3", and then the status message with no separator before it.
std::string FailureText(int position, int status) {
    return std::string(msg::kStationPrefix) + " " + std::to_string(position + 1) + StatusMessage(status);
}

int StatusOf(const serial::ExchangeResult& result) {
    switch (result.outcome) {
    case serial::Outcome::Reply:
        // An empty reply counts as malformed, which lets replied read words[0] without a check.
        // Example: a first word of 0x8001 has high byte 0x80 and gives kStatusInputFault, while
        // 0x0123 gives kStatusOk.
        if (result.words.empty()) return kStatusMalformed;
        // The controller marks an input fault in the high byte of its process value.
        return (result.words[0] >> 8) == 0x80 ? kStatusInputFault : kStatusOk;
    // The controller's code passes through unchanged, and StatusMessage turns it into text.
    case serial::Outcome::Exception: return result.exceptionCode;
    case serial::Outcome::BadCheck: return kStatusBadCheck;
    case serial::Outcome::Timeout:
    case serial::Outcome::Broadcast: return kStatusTimeout;
    // A reply from another controller is no answer to the request, in either framing.
    case serial::Outcome::WrongAddress:
    // These outcomes and Suspect fall through together to kStatusMalformed.
    case serial::Outcome::OtherFunction:
    case serial::Outcome::EchoMismatch:
    case serial::Outcome::Malformed:
    // A reply with more on its heels may not be this request's.
    case serial::Outcome::Suspect: return kStatusMalformed;
    }
    // Reached only for an outcome value outside the listed enumerators, which is also treated as
    // malformed.
    return kStatusMalformed;
}

// Every exception code, whatever its number, becomes "exception". kStatusOk arrives here through
// sampleMissed's overrun case.
const char* StatusCode(int status) {
    switch (status) {
    case kStatusOk: return "overrun";
    case kStatusTimeout: return "timeout";
    case kStatusMalformed: return "format";
    case kStatusBadCheck: return "bad-check";
    case kStatusInputFault: return "input-fault";
    default: return "exception";
    }
}

// Example: 0 or a negative value gives 500 ms, and 5 gives 5000 ms. No upper bound is applied
// here; the window clamps the setting to 99.
std::int64_t SampleIntervalMs(int sampleTime) { return sampleTime <= 0 ? 500 : std::int64_t{sampleTime} * 1000; }

TimeOfDay LocalTimeOfDay(std::int64_t unixMs) {
    // The double remainder keeps the milliseconds in 0..999 for times before 1970 too. For -1 ms,
    // ms is 999 and the seconds are (-1 - 999) / 1000 = -1.
    const std::int64_t ms = ((unixMs % 1000) + 1000) % 1000;
    // Subtracting ms first makes the division exact, so the result does not depend on integer
    // division rounding negative values toward zero.
    const std::time_t t = static_cast<std::time_t>((unixMs - ms) / 1000);
    // std::localtime returns null when the time cannot be represented as calendar time. The
    // function then returns a value-initialised TimeOfDay.
    const std::tm* local = std::localtime(&t);  // one thread: the shared result is read at once
    if (!local) return {};
    return {local->tm_hour, local->tm_min, local->tm_sec, static_cast<int>(ms)};
}

std::string LocalDateText(std::int64_t unixMs) {
    const std::time_t t = static_cast<std::time_t>((unixMs - ((unixMs % 1000) + 1000) % 1000) / 1000);
    const std::tm* local = std::localtime(&t);  // one thread: the shared result is read at once
    if (!local) return "0000-00-00";
    char text[32];
    // The remainders keep each field within its printed width. A year of 12026, for example,
    // prints as 2026.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", (local->tm_year + 1900) % 10000, (local->tm_mon + 1) % 100,
                  local->tm_mday % 100);
    return text;
}

TimeOfDay SystemTimeOfDay() {
    return LocalTimeOfDay(std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count());
}

// exchange_ and timer1_ are declared after the references they are built from, so those references
// are already set when they are constructed. timer1_ has no interval until start sets one.
RecorderEngine::RecorderEngine(shell::AppState& app, serial::Scheduler& scheduler, serial::SerialPort& port,
                               shell::MessageHost& host, TimeOfDayClock clock)
    : app_(app),
      scheduler_(scheduler),
      port_(port),
      host_(host),
      clock_(std::move(clock)),
      exchange_(scheduler, port),
      timer1_(scheduler, [this] { timerTick(); }) {
    // The exchange's traffic is copied to the application's traffic log.
    exchange_.setTap(app.traffic);
    // -1 means "not dropped". A 0 here would read as "dropped at sample 0".
    failurePosition_.fill(-1);
}

// A pending paused send captures this, so it is cancelled before the engine is destroyed.
RecorderEngine::~RecorderEngine() { scheduler_.cancel(pausedSend_); }

void RecorderEngine::takePortEvents() {
    // The port gets three callbacks, in the order data, timer trigger, failure, and each captures
    // this. The engine must outlive the port's use of them.
    port_.setEvents({[this](std::size_t count) { port1Data(count); },
                     [this](serial::TriggerHandle handle) { port1Timer(handle); },
                     [this](const std::string& message) { port1Failed(message); }});
}

std::optional<int> RecorderEngine::nextUsed(int from) const {
    // Returns the first position at or after `from` whose address is non-zero. A `from` of
    // kPositions gives none, which is how the last position ends a sample.
    for (int p = from; p < kPositions; ++p)
        if (addresses_[p] != 0) return p;
    return std::nullopt;
}

bool RecorderEngine::start(const Addresses& addresses, int sampleTime) {
    // A start while already recording is refused and changes nothing.
    if (recording_) return false;
    statusText_.clear();
    addresses_ = addresses;
    current_ = nextUsed(0);
    if (!current_) {
        // stopRoutine still runs so that a port left open is closed and given back.
        stopRoutine();
        return false;
    }
    // This check comes before any reset, so a refusal leaves the earlier counts and drops as they
    // were.
    if (!shell::LineFreeFor(app_.portOwner, shell::kOwnerRecorder)) {
        host_.showMessage(shell::PortInUseText(app_.portOwner));
        return false;
    }
    failureCount_.fill(0);
    failurePosition_.fill(-1);
    buffer_ = {};
    // stopRoutine is not called on this path, so the observer is told here.
    if (!openPort()) {
        if (observer_) observer_->recordingStopped();
        return false;
    }
    // recording_ is set before the first request so that replied accepts its answer. The first
    // sample starts at once, not at the first tick.
    recording_ = true;
    sampleCounter_ = 0;
    // If the first sample has not completed by the first tick, that tick reports a missed slot.
    sampleInSlot_ = false;
    slotFailure_ = kStatusOk;
    sendRequest();
    timer1_.setInterval(SampleIntervalMs(sampleTime));
    timer1_.setEnabled(true);
    return true;
}

bool RecorderEngine::openPort() {
    // A port that is already open is kept with the settings and triggers it has, and portOwner is
    // left as it is.
    if (port_.isOpen()) return true;
    shell::ApplyPcSettings(port_, app_.comm);
    // The owner is set before opening and set back to nobody if opening fails.
    app_.portOwner = shell::kOwnerRecorder;
    const serial::OpenResult result = port_.open();
    if (!result.ok) {
        app_.portOwner = shell::kOwnerNobody;
        host_.showMessage(result.message.empty() ? std::string(msg::kNoSerialPort) : result.message);
        return false;
    }
    // Closing drops every trigger: each opening makes the recorder's first, then the firmware
    // update's (unused here; that window makes its own when it opens the port).
    exchange_.reset();
    // The exchange keeps the first trigger's handle. ownsTrigger matches only that handle, so
    // events for the second trigger are not claimed by this engine.
    exchange_.setTrigger(port_.addTimerTrigger());
    port_.addTimerTrigger();
    return true;
}

void RecorderEngine::stop() {
    // Only the stop command clears the failure counts and drop samples. The failure paths leave
    // them readable through failureCount and failurePosition.
    failureCount_.fill(0);
    failurePosition_.fill(-1);
    recording_ = false;
    stopRoutine();
}

void RecorderEngine::stopRoutine() {
    // Captured before recording_ is cleared, so the observer hears of the stop if either recording
    // was on or the port was still open.
    const bool wasRecording = recording_ || port_.isOpen();
    recording_ = false;
    timer1_.setEnabled(false);
    scheduler_.cancel(pausedSend_);
    pausedSend_ = 0;
    exchange_.reset();
    if (port_.isOpen()) {
        port_.close();
        // The close dropped the trigger. With 0 stored, ownsTrigger returns false for every
        // handle.
        exchange_.setTrigger(0);
        app_.portOwner = shell::kOwnerNobody;
    }
    if (wasRecording && observer_) observer_->recordingStopped();
}

void RecorderEngine::port1Failed(const std::string& message) {
    // Port failures while not recording are not shown.
    if (!recording_) return;
    host_.showMessage(message);
    // Cleared before stopRoutine runs. stopRoutine still sees the open port and so tells the
    // observer.
    recording_ = false;
    stopRoutine();
}

void RecorderEngine::timerTick() {
    if (!recording_) return;
    // Example: with a 1 s sample time and a cycle slowed by time-outs, a tick can arrive before
    // completeSample has run. The slot is then reported with the last failure status, or with
    // kStatusOk when the cycle was still asking.
    if (!sampleInSlot_ && observer_) observer_->sampleMissed(slotFailure_);
    sampleInSlot_ = false;
    slotFailure_ = kStatusOk;
    // A cycle longer than the sample time delays the next one.
    if (exchange_.busy() || pausedSend_ != 0) return;
    sendRequest();
}

void RecorderEngine::sendRequest() {
    if (!current_) return;
    serial::ExchangeRequest request;
    request.request = protocol::Request::Read(addresses_[*current_], 0x4700, 2);
    request.framing = rtu() ? protocol::Framing::Rtu : protocol::Framing::Ascii;
    request.completion = rtu() ? serial::Completion::ReplyLength : serial::Completion::LineFeed;
    // Every ASCII request has the recorder's own time-out, whatever framing the last start used.
    request.timeoutTicks = rtu() ? (port_.lineSettings().baudRate < 9600 ? 3 : 2) : kAsciiTimeoutTicks;
    request.maxReplyBytes = kReplyBufferBytes;
    exchange_.start(std::move(request), [this](const serial::ExchangeResult& result) { replied(result); });
}

void RecorderEngine::replied(const serial::ExchangeResult& result) {
    // A reply arriving after a stop, or with no current position, is ignored.
    if (!recording_ || !current_) return;
    const int status = StatusOf(result);
    if (status != kStatusOk) {
        failed(status);
        return;
    }
    const int position = *current_;
    buffer_.words[position] = result.words[0];
    // The word is taken as signed 16-bit, so 0xFFFF arrives as -1.
    if (observer_) observer_->valueReceived(position, sampleCounter_, static_cast<std::int16_t>(result.words[0]));
    current_ = nextUsed(position + 1);
    if (!current_) {
        completeSample();
        return;
    }
    // In ASCII mode, or in RTU with no pause set, the next request goes out at once, inside this
    // callback.
    if (!rtu() || app_.rtuPauseMs <= 0) {
        sendRequest();
        return;
    }
    // The controllers need more than 20 ms between frames to different addresses, counted from
    // the end of the reply.
    const std::int64_t delayUs =
        std::max<std::int64_t>(0, exchange_.lastByteUs() + app_.rtuPauseMs * 1000 - scheduler_.nowUs());
    // Example: the reply's last byte came at 1 000 000 µs, the pause is 25 ms and it is now 1 010
    // 000 µs, which gives a 15 000 µs delay. A pause that has already passed gives 0.
    pausedSend_ = scheduler_.scheduleUs(delayUs, [this] {
        // Cleared first, so that timerTick no longer sees a pending send once this runs.
        pausedSend_ = 0;
        if (recording_) sendRequest();
    });
}

void RecorderEngine::failed(int status) {
    // failed is reached only from replied, after replied has checked current_.
    const int position = *current_;
    statusText_ = FailureText(position, status);
    slotFailure_ = status;
    if (observer_) observer_->requestFailed(position, status, statusText_);
    // The first and second failures return here with current_ unchanged. The next tick then asks
    // the same position again and the cycle carries on from it.
    if (++failureCount_[position] < kDropAfterFailures) return;  // asked again at the next tick

    failureCount_[position] = 0;
    // A zero address makes nextUsed skip this position in every later cycle.
    addresses_[position] = 0;
    failurePosition_[position] = static_cast<std::int64_t>(sampleCounter_);
    buffer_.words[position] = kFailureMarker;
    if (observer_) observer_->addressDropped(position, sampleCounter_);
    current_ = nextUsed(position + 1);
    // If this was the last used position, the sample completes with the values gathered so far.
    if (!current_) completeSample();
    // Recording ends once no used address remains.
    if (!nextUsed(0) && recording_) {
        recording_ = false;
        stopRoutine();
    }
}

void RecorderEngine::completeSample() {
    // The time comes from the injected clock, so a test can fix it.
    buffer_.time = clock_();
    // Example: a millisecond of 999 is stored as 231.
    buffer_.time.millisecond %= 256;
    // Every dropped position carries the marker in every later sample, not only in the sample
    // where it was dropped.
    for (int p = 0; p < kPositions; ++p)
        if (failurePosition_[p] != -1) buffer_.words[p] = kFailureMarker;
    // The sample is copied before buffer_ is cleared. number is the counter before the increment,
    // so the first sample is number 0.
    const Sample sample = buffer_;
    const std::uint64_t number = sampleCounter_;
    buffer_ = {};
    current_ = nextUsed(0);
    ++sampleCounter_;
    // Marks the slot as served for timerTick's missed-sample check.
    sampleInSlot_ = true;
    if (observer_) observer_->sampleCompleted(number, sample);
}

}  // namespace korvan::recorder
