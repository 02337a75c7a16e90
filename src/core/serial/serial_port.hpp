#pragma once
// The serial component the windows drive: line parameters, open/close, timer triggers counted in
// ticks of about 55 ms, sending a block, and two events (data available with its byte count,
// a timer trigger fired with its handle). Both events are delivered through the Scheduler, one at
// a time, never from inside a call of the logic.
//
// The trigger bookkeeping lives here once; implementations only move bytes (virtual line,
// termios, QSerialPort).
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "protocol/line_settings.hpp"
#include "serial/scheduler.hpp"

namespace korvan::serial {

using TriggerHandle = int;  // 0 is never a valid handle

inline constexpr std::int64_t kTickMs = 55;  // 18.2 ticks per second

struct OpenResult {
    bool ok = false;
    std::string message;  // on failure: what went wrong, naming the device and the fix
};

class SerialPort {
public:
    struct Events {
        std::function<void(std::size_t count)> dataAvailable;
        std::function<void(TriggerHandle handle)> timerTriggered;
        // The device failed while open (adapter pulled, I/O error, a write that did not go out
        // whole); the message names the device. Delivered once per failure.
        std::function<void(const std::string& message)> deviceFailed;
    };

    explicit SerialPort(Scheduler& scheduler);
    virtual ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    void setEvents(Events events) { events_ = std::move(events); }

    void setComNumber(int comNumber) { comNumber_ = comNumber; }
    int comNumber() const { return comNumber_; }
    void setLineSettings(const protocol::LineSettings& line);
    const protocol::LineSettings& lineSettings() const { return line_; }
    // The device the COM number stands for, for messages ("COM3 (/dev/ttyUSB0)").
    virtual std::string deviceName() const = 0;

    OpenResult open();
    // Closing removes every timer trigger and drops unread bytes.
    void close();
    bool isOpen() const { return open_; }

    TriggerHandle addTimerTrigger();
    // Arms (activate) or disarms a trigger. Re-arming restarts its count. Unknown handles are ignored.
    void setTimerTrigger(TriggerHandle handle, int ticks, bool activate);

    void send(std::span<const std::uint8_t> bytes);
    void send(const std::string& text);

    // Drops every byte received and not read yet, the device's own buffer included (before a
    // request: nothing that came earlier can be its reply).
    void discardInput();
    // Both of discardInput() and setWakeThreshold(bytes), as a device can do them in one step.
    void discardInputAndWakeAt(std::size_t bytes);
    // A hint of how long the reply to come is: the device need not wake the logic before that
    // many bytes have arrived (1: at every byte). Whatever arrived when a time-out ends the wait is
    // fetched with collectNow().
    void setWakeThreshold(std::size_t bytes);
    // Moves what the device holds into the queue now, without waiting for an event.
    void collectNow();

    std::size_t bytesAvailable() const { return received_.size(); }
    // Returns -1 when nothing is waiting.
    int readByte();
    std::vector<std::uint8_t> readAll();
    // Replaces the contents of `out` with every waiting byte (no allocation once `out` has room).
    void readAllInto(std::vector<std::uint8_t>& out);

    // Set when the device failed while open (unplugged cable, I/O error); cleared on open.
    const std::string& lastError() const { return lastError_; }

protected:
    virtual OpenResult openDevice() = 0;
    virtual void closeDevice() = 0;
    virtual void writeDevice(std::span<const std::uint8_t> bytes) = 0;
    // Called when the line settings change while the device is open.
    virtual void applyLineSettings() {}
    // Devices that buffer input below the logic: drop it; wake at `bytes`; read what is there now.
    // The defaults suit a device that hands every byte in at once.
    virtual void discardDeviceInput() {}
    virtual void applyWakeThreshold(std::size_t /*bytes*/) {}
    virtual void discardDeviceInputAndWakeAt(std::size_t bytes) {
        discardDeviceInput();
        applyWakeThreshold(bytes);
    }
    virtual void readDeviceNow() {}

    // Implementations hand received bytes in here.
    void receive(std::span<const std::uint8_t> bytes);
    // Implementations report a device that failed while open. The logic hears of it through the
    // deviceFailed event; the port stays "open" for it until it closes the port.
    void reportDeviceError(std::string message);

    Scheduler& scheduler() { return scheduler_; }

private:
    void postDataEvent();

    Scheduler& scheduler_;
    Events events_;
    int comNumber_ = 1;
    protocol::LineSettings line_;
    bool open_ = false;
    std::deque<std::uint8_t> received_;
    TimerId dataEvent_ = 0;
    TimerId failureEvent_ = 0;
    TriggerHandle nextHandle_ = 1;
    std::map<TriggerHandle, TimerId> triggers_;  // handle -> armed timer (0 when disarmed)
    std::string lastError_;
};

}  // namespace korvan::serial
