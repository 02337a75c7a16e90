#pragma once
// The recorder's sampling cycle: the process value of up to ten controllers, asked one after the
// other through the exchange on ApdComPort1, at a fixed sample time (0.5 to 99 s).
//
// A sample starts at each tick of the sample clock with the first used position; every good reply
// sends the request of the next used position at once (after a pause of more than 20 ms in RTU,
// scheduled, never waited), and the last one completes the sample. A failing request is asked
// again at the next tick; an address that failed three times since the start is dropped and
// carries the failure marker from then on. Recording ends by the stop command, when every
// address has been dropped, or when the device fails.
//
// The engine is a client of ApdComPort1 (the main window routes the port's events to it); on its
// own (command line, tests) it takes the port's events itself.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "recorder/record_file.hpp"
#include "serial/exchange.hpp"
#include "serial/scheduler.hpp"
#include "serial/serial_port.hpp"
#include "shell/app_state.hpp"
#include "shell/main_window.hpp"

namespace korvan::recorder {

// The status of one request: 0 success, 1..4 and 11..14 the controller's exception code, 15
// time-out, 30 malformed reply (or another address), 32 check error, 33 input fault.
enum ReplyStatus : int { kStatusOk = 0, kStatusTimeout = 15, kStatusMalformed = 30, kStatusBadCheck = 32, kStatusInputFault = 33 };
// The status line's message for a status.
const char* StatusMessage(int status);
// "监控机台  3接收资料愈时": the failure text of position 2.
std::string FailureText(int position, int status);
// The status of a finished exchange.
int StatusOf(const serial::ExchangeResult& result);
// A status as a word that stays the same in every language, for scripts: "timeout", "bad-check",
// "format", "input-fault", "exception"; "overrun" for kStatusOk, a slot that passed while its
// cycle was still asking.
const char* StatusCode(int status);

// The sample time setting: 1..99 seconds, 0 for half a second.
std::int64_t SampleIntervalMs(int sampleTime);

using TimeOfDayClock = std::function<TimeOfDay()>;
// The machine's local time of day.
TimeOfDay SystemTimeOfDay();
// The local time of day at `unixMs` (milliseconds since 1970, UTC).
TimeOfDay LocalTimeOfDay(std::int64_t unixMs);
// The local date at `unixMs`: "2026-12-17".
std::string LocalDateText(std::int64_t unixMs);

// What the window (or the command line) hears of the cycle, as it happens.
class RecorderObserver {
public:
    virtual ~RecorderObserver() = default;
    // A good value of `position` in the sample under way (number `sample`).
    virtual void valueReceived(int /*position*/, std::uint64_t /*sample*/, std::int16_t /*value*/) {}
    // A request failed; `text` is the status line's.
    virtual void requestFailed(int /*position*/, int /*status*/, const std::string& /*text*/) {}
    virtual void addressDropped(int /*position*/, std::uint64_t /*sample*/) {}
    // Sample `number` is complete (dropped positions carry the marker, free ones 0).
    virtual void sampleCompleted(std::uint64_t /*number*/, const Sample& /*sample*/) {}
    // A tick of the sample clock found no sample completed since the one before: that slot has
    // no sample. `status` is the last failure in the slot, or kStatusOk when the cycle was still
    // asking (a cycle longer than the sample time).
    virtual void sampleMissed(int /*status*/) {}
    // Recording has ended (stop command, every address dropped, device failure, port not opened).
    virtual void recordingStopped() {}
};

class RecorderEngine : public shell::Port1Client {
public:
    static constexpr int kAsciiTimeoutTicks = 15;
    static constexpr int kDropAfterFailures = 3;
    static constexpr std::size_t kReplyBufferBytes = 100;

    RecorderEngine(shell::AppState& app, serial::Scheduler& scheduler, serial::SerialPort& port,
                   shell::MessageHost& host, TimeOfDayClock clock = SystemTimeOfDay);
    ~RecorderEngine() override;
    RecorderEngine(const RecorderEngine&) = delete;
    RecorderEngine& operator=(const RecorderEngine&) = delete;

    void setObserver(RecorderObserver* observer) { observer_ = observer; }
    // Without the main window: the port's events come straight here.
    void takePortEvents();

    // Starts recording the addresses (0: free position) at `sampleTime`. False, with nothing sent,
    // when no address is used, another function owns the line, or the port cannot be opened
    // (the user was told why).
    bool start(const Addresses& addresses, int sampleTime);
    // The stop command: counts and drops forgotten, the port closed and given back.
    void stop();
    bool recording() const { return recording_; }

    const Addresses& addresses() const { return addresses_; }
    // The sample number at which `position` was dropped, or -1.
    std::int64_t failurePosition(int position) const { return failurePosition_[position]; }
    int failureCount(int position) const { return failureCount_[position]; }
    std::optional<int> currentPosition() const { return current_; }
    std::uint64_t sampleCounter() const { return sampleCounter_; }
    const std::string& statusText() const { return statusText_; }
    serial::IntervalTimer& timer1() { return timer1_; }

    // ---- ApdComPort1 ----
    bool awaitingReply() const override { return exchange_.busy(); }
    void port1Data(std::size_t count) override { exchange_.onData(count); }
    bool ownsTrigger(serial::TriggerHandle handle) const override { return handle != 0 && handle == exchange_.trigger(); }
    void port1Timer(serial::TriggerHandle handle) override { exchange_.onTimer(handle); }
    void port1Failed(const std::string& message) override;

private:
    bool rtu() const { return app_.comm.rtuMode; }
    std::optional<int> nextUsed(int from) const;
    bool openPort();
    void stopRoutine();
    void timerTick();
    void sendRequest();
    void replied(const serial::ExchangeResult& result);
    void failed(int status);
    void completeSample();

    shell::AppState& app_;
    serial::Scheduler& scheduler_;
    serial::SerialPort& port_;
    shell::MessageHost& host_;
    TimeOfDayClock clock_;
    serial::Exchange exchange_;
    serial::IntervalTimer timer1_;
    RecorderObserver* observer_ = nullptr;
    serial::TimerId pausedSend_ = 0;

    Addresses addresses_{};
    std::array<int, kPositions> failureCount_{};
    std::array<std::int64_t, kPositions> failurePosition_{};
    std::optional<int> current_;
    std::uint64_t sampleCounter_ = 0;
    Sample buffer_;
    bool recording_ = false;
    std::string statusText_;
    // Since the last tick of the sample clock: whether a sample completed, the last failure.
    bool sampleInSlot_ = false;
    int slotFailure_ = kStatusOk;
};

}  // namespace korvan::recorder
