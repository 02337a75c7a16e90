#pragma once
// The monitor window's logic: four stations on the monitor's own serial port, polled one request
// at a time. On each turn the engine serves pending work (transfer items, the factory unlock, the
// single pending write, uploads, program and menu transfers) before the status poll of the next
// connected station; it checks every reply, dispatches it by the request that was sent, reports
// errors on the status line and drops a station after four time-outs in a row.
//
// Everything is driven by events: the window's handlers below, the port's data and timer events,
// and scheduled callbacks (the short pause between RTU requests is a scheduled send, never a wait).
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "monitor/live_display.hpp"
#include "monitor/monitor_hooks.hpp"
#include "monitor/monitor_state.hpp"
#include "serial/scheduler.hpp"
#include "serial/serial_port.hpp"
#include "shell/app_state.hpp"
#include "ui/view_model.hpp"

namespace korvan::monitor {

// The word written to the unlock register before factory values are read or written. One
// constant for every family; the window may replace it from the program's settings.
inline constexpr std::uint16_t kDefaultFactoryUnlockWord = 0x5AA5;

class MonitorEngine {
public:
    // The receive buffer: no reply the monitor asks for comes near it, so anything longer is
    // garbage and reported as a format error.
    static constexpr std::size_t kReceiveBufferSize = 100;
    static constexpr int kAsciiTimeoutTicks = 18;
    static constexpr int kAsciiWriteTimeoutTicks = 50;
    static constexpr int kBroadcastTimeoutTicks = 5;
    static constexpr int kLongTimeoutTicks = 10;
    // RTU requests to several stations are sent more than 20 ms after the previous reply.
    static constexpr std::int64_t kRtuPauseMs = 21;
    static constexpr std::int64_t kTimer1IntervalMs = 1000;

    MonitorEngine(shell::AppState& app, serial::Scheduler& scheduler, serial::SerialPort& port, MonitorHost& host);
    ~MonitorEngine();
    MonitorEngine(const MonitorEngine&) = delete;
    MonitorEngine& operator=(const MonitorEngine&) = delete;

    ui::ViewModel& view() { return view_; }
    const ui::ViewModel& view() const { return view_; }
    MonitorState& state() { return state_; }
    const MonitorState& state() const { return state_; }
    LiveDisplay& display() { return display_; }
    serial::IntervalTimer& timer1() { return timer1_; }
    bool portOpen() const { return port_.isOpen(); }

    void setObserver(MonitorObserver* observer) { observer_ = observer; }
    void setHooks(MonitorHooks* hooks) { hooks_ = hooks; }
    void setWork(WorkKind kind, PendingWork* work) { work_[static_cast<std::size_t>(kind)] = work; }
    void setFactoryUnlockWord(std::uint16_t word) { factoryUnlockWord_ = word; }

    // ---- window handlers ----
    void FormShow();
    // Connect or disconnect station `tag` (RunBt0..RunBt3, Device01..Device31 with Ctrl+F1..F4).
    void RunBt0Click(int tag);
    // The address spin edit of station `tag` changed (clamped to 1..247).
    void ComAddr0Change(int tag, int value);
    // Click on the address label: select station `tag`.
    void Adr0LbClick(int tag);
    // "关闭监控程序": closes now, or when the request in flight has ended.
    void Close2Click();
    void FormClose();
    void ClrBt0MouseDown(int tag);
    // The debug line and the status line (the protection part opens it with the debug code).
    void setDebugView(bool visible) { display_.setDebugView(visible); }

    // ---- services for the panels and transfers ----
    // Puts a single register write in the pending slot (the last edit wins); with `unlockFirst`
    // the factory unlock write goes before it unless the controller is unlocked already.
    void queueWrite(std::uint16_t reg, std::uint16_t value, bool unlockFirst = false);
    // The next RTU request gets the long time-out once (after writes that keep a controller busy).
    void requestLongTimeoutOnce() { state_.longTimeoutOnce = true; }
    // Stops every pending work (selection change, drop, reset).
    void abandonWork();

    // The text the status line shows for the last error (errorState, function and code).
    std::string errorText() const;

private:
    struct Sent {
        SentKind kind = SentKind::None;
        WorkKind work = WorkKind::TransferItems;
        std::array<std::uint8_t, 6> body{};
        bool broadcast = false;
        int station = 0;      // the station the request counts for
        int step = 0;         // poll step of a status request
        std::uint64_t cycle = 0;
    };

    bool rtu() const { return app_.comm.rtuMode; }
    StationState& station(int i) { return state_.stations[static_cast<std::size_t>(i)]; }
    PendingWork* work(WorkKind kind) const { return work_[static_cast<std::size_t>(kind)]; }
    MonitorHooks& hooks() { return hooks_ ? *hooks_ : noHooks_; }

    void stationChanged(int i);
    void rereadAddresses();
    void clearEngineeringFlags();
    void select(int i);
    bool openPort();
    void closePort();
    void closeWindowNow();

    void sendNextRequest();
    void chooseAndSend();
    bool sendWork(WorkKind kind);
    void sendPoll();
    void buildAndSend(std::uint8_t function, std::uint16_t reg, std::uint16_t value, bool broadcast);
    int rtuTimeoutTicks() const;

    void onData(std::size_t count);
    void onTimer(serial::TriggerHandle handle);
    void finish();  // the request in flight ended: reply complete or time-out
    void handleReply();
    void readReply(std::uint8_t function, std::span<const std::uint8_t> payload);
    void writeReply(std::span<const std::uint8_t> payload);
    void identification(std::uint8_t function, std::span<const std::uint16_t> words);
    void step1Decoding(std::span<const std::uint16_t> words);
    void advanceStep();
    void errorReport();
    void dropStation(int s);
    void notifyReading(int s);
    void notifyEvent(EventKind kind, int s, const std::string& text);

    shell::AppState& app_;
    serial::Scheduler& scheduler_;
    serial::SerialPort& port_;
    MonitorHost& host_;
    ui::ViewModel view_;
    MonitorState state_;
    LiveDisplay display_;
    serial::IntervalTimer timer1_;
    MonitorObserver* observer_ = nullptr;
    MonitorHooks* hooks_ = nullptr;
    MonitorHooks noHooks_;
    std::array<PendingWork*, kWorkKindCount> work_{};
    std::uint16_t factoryUnlockWord_ = kDefaultFactoryUnlockWord;

    std::array<int, kStationCount> spinValue_{1, 1, 1, 1};
    serial::TriggerHandle trigger_ = 0;
    serial::TimerId scheduledSend_ = 0;
    Sent sent_;
    // Counts restarts of the poll cycle by a first connection, so that the reply to a request
    // sent before the restart is not taken for the new cycle's.
    std::uint64_t cycle_ = 0;
    std::array<std::uint8_t, kReceiveBufferSize> rx_{};
    std::size_t rxLength_ = 0;
    bool rxOverflow_ = false;
    int expectedReplyLength_ = 0;
    int minReplyLength_ = 0;
    bool errorShown_ = false;  // the status line shows an error (red)
};

}  // namespace korvan::monitor
