#pragma once
// The monitor window's logic: four stations on the monitor's own serial port, polled one request
// at a time through the exchange. On each turn the engine serves pending work (transfer items,
// the factory unlock, the single pending write, uploads, program and menu transfers) before the
// status poll of the next connected station; it dispatches every reply by the request that was
// sent, reports errors on the status line and drops a station after four time-outs in a row.
//
// The poll cycle (poll_cycle.hpp) and the error rules (error_rules.hpp) are pure functions; the
// reply dispatch lives in monitor_replies.cpp. Everything is driven by events: the window's
// handlers below, the port's data, timer and failure events, and scheduled callbacks (the pause
// between RTU requests is a scheduled send, never a wait).
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "family/family.hpp"
#include "monitor/live_display.hpp"
#include "monitor/monitor_hooks.hpp"
#include "monitor/monitor_state.hpp"
#include "serial/exchange.hpp"
#include "serial/scheduler.hpp"
#include "serial/serial_port.hpp"
#include "shell/app_state.hpp"
#include "ui/view_model.hpp"

namespace korvan::monitor {

// The word written to the unlock register before factory values are read or written. One
// constant for every family; the window may replace it from the program's settings.
inline constexpr std::uint16_t kDefaultFactoryUnlockWord = 0x5AA5;

class MonitorEngine : public MonitorAccess {
public:
    // The receive buffer: no reply the monitor asks for comes near it, so anything longer is
    // garbage and reported as a format error.
    static constexpr std::size_t kReceiveBufferSize = 100;
    static constexpr int kAsciiTimeoutTicks = 18;
    static constexpr int kAsciiWriteTimeoutTicks = 50;
    static constexpr int kBroadcastTimeoutTicks = 5;
    static constexpr int kLongTimeoutTicks = 10;
    static constexpr std::int64_t kTimer1IntervalMs = 1000;

    MonitorEngine(shell::AppState& app, serial::Scheduler& scheduler, serial::SerialPort& port, MonitorHost& host);
    ~MonitorEngine() override;
    MonitorEngine(const MonitorEngine&) = delete;
    MonitorEngine& operator=(const MonitorEngine&) = delete;

    ui::ViewModel& view() { return view_; }
    const ui::ViewModel& view() const { return view_; }
    serial::IntervalTimer& timer1() { return timer1_; }
    std::int64_t nowMs() const { return scheduler_.nowMs(); }
    bool portOpen() const { return port_.isOpen(); }

    void setHooks(MonitorHooks* hooks) { hooks_ = hooks; }
    void setWork(WorkKind kind, PendingWork* work) { work_[static_cast<std::size_t>(kind)] = work; }
    void setFactoryUnlockWord(std::uint16_t word) { factoryUnlockWord_ = word; }
    std::uint16_t factoryUnlockWord() const { return factoryUnlockWord_; }

    // ---- what the parameter panel, the protection part and the trend change ----
    // The selected station's parameters are read again at the end of the status loop.
    void requestPanelRefresh();
    // The values a parameter step of station s gave, stored into its record (the parameter
    // decoding; a changed value does not ask for another read).
    void storeParameterValues(int s, const family::StepValues& values);
    // The decimals station s's values are shown with (the PC keeps the RX5's decimal point).
    void setStationDecimals(int s, int decimals);
    // The RX7 option boards of station s, as its parameter step 29 read them.
    void setHardwareOptions(int s, std::uint32_t options);
    // The output configuration of station s was read: its outputs are shown again when the word
    // differs from the one applied last.
    void applyOutputConfig(int s);
    // The parameter decoding moves the cycle on to `step` (an RX1 has no factory step 26).
    void skipToPollStep(int step);
    // The engineering view: entering it has the panel read again, with the factory steps;
    // leaving it hides the factory controls.
    void showFactoryView(bool on);
    // The factory controls of the engineering view (the family decides which of them exist).
    void showFactoryControls(bool visible);
    // After the first full read the parameter panel appears, unless the trend graph has its place.
    void showParameterPanel();
    // The trend graph in the place of the parameter panel, or the panel again.
    void setGraphView(bool on);

    // ---- MonitorAccess ----
    const MonitorState& state() const override { return state_; }
    void queueWrite(std::uint16_t reg, std::uint16_t value, bool unlockFirst = false, WriteDone done = {}) override;
    // Takes back the write waiting in the slot, as a caller that reports the first outcome and
    // stops does from its `done`: a refused write is otherwise sent again at the next turn.
    void withdrawWrite();
    void queueSecurityWrite(std::uint16_t reg, std::uint16_t value) override;
    void requestLongTimeoutOnce() override { state_.longTimeoutOnce = true; }
    [[nodiscard]] Subscription subscribe(MonitorObserver& observer) override;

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

    // Stops every pending work (selection change, drop, reset) for `why`.
    void abandonWork(const std::string& why);
    // How often a transfer sends an item again before it gives up.
    int transferRetries() const { return app_.comm.transferRetries; }

    // Where write transfers record themselves (none: nowhere), and the name of the line's port there.
    journal::Journal* journal() const { return app_.journal; }
    std::string portName() const { return app_.journalPortName(); }

    // The text the status line shows for the last error.
    std::string errorText() const { return ErrorText(state_.lastError); }

private:
    // The request in flight, so that its reply is applied to what was actually sent.
    struct Sent {
        SentKind kind = SentKind::None;
        WorkKind work = WorkKind::TransferItems;
        protocol::Request request;
        int station = 0;  // the station the request counts for
        int step = 0;     // poll step of a status request
        std::uint64_t cycle = 0;
        bool security = false;  // the RX5 protection write itself
        bool write() const { return protocol::WritesOneRegister(request.function()); }
    };

    bool rtu() const { return app_.comm.rtuMode; }
    StationState& station(int i) { return state_.stations[static_cast<std::size_t>(i)]; }
    PendingWork* work(WorkKind kind) const { return work_[static_cast<std::size_t>(kind)]; }
    MonitorHooks& hooks() { return hooks_ ? *hooks_ : noHooks_; }

    void stationChanged(int i);
    void startPolling(int i);
    void stopPolling();
    void rereadAddresses();
    void clearEngineeringFlags();
    bool openPort();
    void closePort();
    void closeWindowNow();
    void deviceFailed(const std::string& message);

    // Sending (monitor_engine.cpp).
    void sendNextRequest();
    void chooseAndSend();
    bool sendWork(WorkKind kind);
    void sendPoll();
    void buildAndSend(std::uint8_t function, std::uint16_t reg, std::uint16_t value, bool broadcast);
    int timeoutTicksFor(std::uint8_t function, bool broadcast);
    int rtuTimeoutTicks() const;

    // The one place the panel refresh request is taken back: the status loop ended with it.
    void clearPanelRefresh();

    // Replies (monitor_replies.cpp).
    void exchanged(const serial::ExchangeResult& result);
    void dispatch(const serial::ExchangeResult& result);
    void readReply(std::span<const std::uint16_t> words, std::uint8_t function);
    void writeReply(bool echoed);
    bool rx1Identification(const serial::ExchangeResult& result);
    void identification(std::uint8_t function, std::span<const std::uint16_t> words);
    void step1Decoding(std::span<const std::uint16_t> words);
    void advanceStep();
    void errorReport();
    void dropStation(int s, const std::string& why);
    void notifyReading(int s);
    void notifyEvent(EventKind kind, int s, const std::string& text, const std::string& code = {});

    shell::AppState& app_;
    serial::Scheduler& scheduler_;
    serial::SerialPort& port_;
    MonitorHost& host_;
    ui::ViewModel view_;
    MonitorState state_;
    LiveDisplay display_;
    serial::IntervalTimer timer1_;
    serial::Exchange exchange_;
    std::shared_ptr<std::vector<MonitorObserver*>> observers_ = std::make_shared<std::vector<MonitorObserver*>>();
    MonitorHooks* hooks_ = nullptr;
    MonitorHooks noHooks_;
    std::array<PendingWork*, kWorkKindCount> work_{};
    std::uint16_t factoryUnlockWord_ = kDefaultFactoryUnlockWord;
    WriteDone writeDone_;  // of the write in the pending slot

    std::array<int, kStationCount> spinValue_{1, 1, 1, 1};
    serial::TimerId scheduledSend_ = 0;
    Sent sent_;
    // Counts restarts of the poll cycle by a first connection, so that the reply to a request
    // sent before the restart is not taken for the new cycle's.
    std::uint64_t cycle_ = 0;
    bool errorShown_ = false;  // the status line shows an error (red)
    // Each station's last error since its previous reading (for observers).
    std::array<std::optional<std::string>, kStationCount> errorSinceReading_{};
    std::array<std::optional<std::string>, kStationCount> errorCodeSinceReading_{};

    // Tests set up the station table by hand through this (tests/support).
    friend struct MonitorStateFixture;
};

}  // namespace korvan::monitor
