#pragma once
// How the rest of the program plugs into the monitor engine: the kinds of pending work that
// pre-empt the status poll, the decoders of the parameter steps, the observer of decoded values
// and errors, and what the engine asks of its window.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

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
    friend bool operator==(const WorkRequest&, const WorkRequest&) = default;
};

// A bulk transfer, a program or menu transfer. Each keeps its own request: an edit of a parameter
// in the meantime never changes what the work reads or writes. The engine asks next() on each
// turn; a request that failed (check, format, time-out) is simply asked for again.
class PendingWork {
public:
    virtual ~PendingWork() = default;
    // The request to send now, or none when the work has nothing to send.
    virtual std::optional<WorkRequest> next() = 0;
    // The request from next() succeeded: the words of a read, nothing for a confirmed write echo or
    // a broadcast whose pacing time has passed.
    virtual void done(std::span<const std::uint16_t> words) = 0;
    // A write whose echo differed: the engine showed the error; the work decides whether to go on.
    virtual void rejected() {}
    // Stop now: four exception replies in a row, the station it works on was deselected, dropped
    // or disconnected, or the window was reset.
    virtual void abandon() = 0;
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
    std::optional<std::string> error;  // the status line while it shows an error
};
enum class EventKind { Error, Dropped, PortFailed };
struct Event {
    EventKind kind = EventKind::Error;
    int station = 0;             // the station concerned (kNoStation when none)
    std::string text;
};
class MonitorObserver {
public:
    virtual ~MonitorObserver() = default;
    // After every decoded PV/SV reply.
    virtual void reading(const Reading& /*reading*/) {}
    // After every error report, dropped station and port that could not be opened.
    virtual void event(const Event& /*event*/) {}
};

// The window around the engine.
class MonitorHost {
public:
    virtual ~MonitorHost() = default;
    virtual void showMessage(const std::string& text) = 0;
    // The monitor window closes (after Close2Click, at once or when the request in flight ended).
    virtual void closeWindow() = 0;
};

}  // namespace korvan::monitor
