#pragma once
// How the rest of the program plugs into the monitor engine: the kinds of pending work that
// pre-empt the status poll, the decoders of the parameter steps, the observer of decoded values
// and errors, and what the engine asks of its window.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "monitor/error_rules.hpp"

namespace korvan::monitor {

// Pending work in the order the engine serves it on each turn. The engine's own factory unlock
// write and single pending write come between TransferItems and ParameterUpload.
enum class WorkKind { TransferItems, ParameterUpload, ProgramUpload, MenuTransfer };
inline constexpr int kWorkKindCount = 4;

// One request of a piece of work, always to the selected station (or broadcast).
struct WorkRequest {
    std::uint8_t function = 3;   // 3 read, 6 write
    std::uint16_t reg = 0;
    std::uint16_t value = 0;     // register count of a read, value of a write
    bool broadcast = false;      // address 0: no reply, its time-out paces the next write
    bool longTimeout = false;    // in RTU, wait the long time-out for this one (the controller stores first)
    friend bool operator==(const WorkRequest&, const WorkRequest&) = default;
};

// The controller a piece of work was started on: the selected station's place in the table, its
// address, model letter and firmware version at that moment.
struct WorkTarget {
    int station = 0;
    int address = 0;
    std::uint8_t model = 0;
    std::uint32_t version = 0;
    // `now` is still this controller: the same place, address and model, and the same version
    // unless none was known yet (the poll reads it a moment after identification).
    bool sameAs(const WorkTarget& now) const {
        return station == now.station && address == now.address && model == now.model && (version == 0 || version == now.version);
    }
};

// A bulk transfer, a program or menu transfer. Each keeps its own request: an edit of a parameter
// in the meantime never changes what the work reads or writes. The engine asks next() on each
// turn and tells the work how its request went.
class PendingWork {
public:
    virtual ~PendingWork() = default;
    // The request to send now, or none when the work has nothing to send.
    virtual std::optional<WorkRequest> next() = 0;
    // The request from next() succeeded: the words of a read, nothing for a confirmed write echo or
    // a broadcast whose pacing time has passed.
    virtual void done(std::span<const std::uint16_t> words) = 0;
    // The request from next() failed (time-out, check, format, exception, another address, an echo
    // that differs): the engine showed the error, `reason` is its text.
    virtual void failed(const std::string& /*reason*/) {}
    // Stop now, for `why`: four exception replies in a row, the station it works on was
    // deselected, dropped or disconnected, or the window was reset.
    virtual void abandon(const std::string& why) = 0;
    // The station the work must go to; the engine abandons the work rather than send its request
    // to a selected station that differs from it (another station, address, model or version).
    virtual std::optional<WorkTarget> target() const { return std::nullopt; }
};

// Decoders and views of other parts of the monitor window. Every call has a default that does
// nothing, so the engine runs before those parts exist.
class MonitorHooks {
public:
    virtual ~MonitorHooks() = default;
    // A good reply of a parameter step (12..32, the factory steps 25 and 26 included) of the
    // selected station. The decoder may change the poll step (the RX1 factory decoding does).
    virtual void parameterStep(int /*step*/, int /*station*/, std::span<const std::uint16_t> /*words*/) {}
    // A restricted RX5 is selected: its limited panels are filled at every end of the status loop.
    virtual void limitedPanels(int /*station*/) {}
    // The RX5 protection state of a station was read (identification or status loop).
    virtual void securityChanged(int /*station*/) {}
    // The trend of a station starts again (connection, address change); Timer1's sample tick.
    virtual void trendReset(int /*station*/) {}
    virtual void trendTick() {}
};

// What the command-line monitor and logs want to know, as it happens.
struct Reading {
    int station = 0;             // 0..3
    int address = 0;
    std::uint8_t modelCode = 0;
    std::string pv;              // the texts as shown
    std::string sv;
    std::uint8_t lamps = 0;      // LED bits as shown
    std::optional<int> out1;     // tenths of a percent, none when the station has no such output
    std::optional<int> out2;
    std::optional<std::string> error;  // the station's last error since its previous reading
    std::optional<std::string> errorCode;  // that error's code (ErrorCode)
};
enum class EventKind {
    Error,         // an error report of a station
    Dropped,       // a station dropped after four time-outs in a row
    PortFailed,    // the port could not be opened, or the device failed while open
    UnknownModel,  // identification found a controller of no known family
};
struct Event {
    EventKind kind = EventKind::Error;
    int station = 0;             // the station concerned (kNoStation when none)
    std::string text;
    std::string code;            // of an error report: its ErrorCode
};
class MonitorObserver {
public:
    virtual ~MonitorObserver() = default;
    // After every decoded PV/SV reply.
    virtual void reading(const Reading& /*reading*/) {}
    // After every error report, dropped station and port that could not be opened.
    virtual void event(const Event& /*event*/) {}
};

// A subscription of an observer; the observer is called until the subscription is destroyed
// (or the engine is gone).
class Subscription {
public:
    Subscription() = default;
    Subscription(std::weak_ptr<std::vector<MonitorObserver*>> list, MonitorObserver* observer)
        : list_(std::move(list)), observer_(observer) {}
    Subscription(Subscription&& other) noexcept { *this = std::move(other); }
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            reset();
            list_ = std::move(other.list_);
            observer_ = std::exchange(other.observer_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }
    void reset() {
        if (auto list = list_.lock()) std::erase(*list, observer_);
        list_.reset();
        observer_ = nullptr;
    }

private:
    std::weak_ptr<std::vector<MonitorObserver*>> list_;
    MonitorObserver* observer_ = nullptr;
};

// The window around the engine.
class MonitorHost {
public:
    virtual ~MonitorHost() = default;
    virtual void showMessage(const std::string& text) = 0;
    // The monitor window closes (after Close2Click, at once or when the request in flight ended).
    virtual void closeWindow() = 0;
};

struct MonitorState;

// What other windows (parameter panels, transfers, editors, the command line) may do with a
// running monitor: read its state, queue a write, and follow what it reads.
class MonitorAccess {
public:
    virtual ~MonitorAccess() = default;
    virtual const MonitorState& state() const = 0;
    // What became of a queued write, once it went out: no error for its echo, else the error.
    using WriteDone = std::function<void(const ReplyError& error)>;
    // Puts a single register write in the pending slot (the last edit wins); with `unlockFirst`
    // the factory unlock write goes before it unless the controller is unlocked already. `done`
    // hears of the first outcome of the write (a refused write is tried again all the same).
    virtual void queueWrite(std::uint16_t reg, std::uint16_t value, bool unlockFirst = false, WriteDone done = {}) = 0;
    // An RX5 protection write: its reply restarts the cycle at the selected station, uncompared.
    virtual void queueSecurityWrite(std::uint16_t reg, std::uint16_t value) = 0;
    // The next RTU request gets the long time-out once (after writes that keep a controller busy).
    virtual void requestLongTimeoutOnce() = 0;
    // Readings and events go to `observer` for as long as the subscription lives.
    [[nodiscard]] virtual Subscription subscribe(MonitorObserver& observer) = 0;
};

}  // namespace korvan::monitor
