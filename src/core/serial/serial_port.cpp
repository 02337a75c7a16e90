/*
 * Base of every serial device: holds the open flag, the input queue and the timer triggers, and
 * turns device input and failures into events run later by the scheduler. Implementations hand
 * bytes to receive(); one pending zero-delay callback then reports dataAvailable with the whole
 * queued count, and the logic reads the queue out. Triggers map a handle to an armed scheduler id
 * and fire after whole ticks of kTickMs. Closing cancels every pending callback and forgets all
 * triggers, so handles must be added again after each open.
 */
#include "serial/serial_port.hpp"

namespace korvan::serial {

SerialPort::SerialPort(Scheduler& scheduler) : scheduler_(scheduler) {}

SerialPort::~SerialPort() {
    // Implementations close their device in their own destructor; here only our timers go.
    for (auto& [handle, timer] : triggers_) scheduler_.cancel(timer);
    scheduler_.cancel(dataEvent_);
    scheduler_.cancel(failureEvent_);
}

void SerialPort::setLineSettings(const protocol::LineSettings& line) {
    line_ = line;
    if (open_) applyLineSettings();
}

OpenResult SerialPort::open() {
    if (open_) return {true, {}};
    // Cleared here because reportDeviceError reports only while lastError_ is empty, once per
    // failure.
    lastError_.clear();
    OpenResult result = openDevice();
    open_ = result.ok;
    return result;
}

void SerialPort::close() {
    if (!open_) return;
    for (auto& [handle, timer] : triggers_) scheduler_.cancel(timer);
    // Old handles are gone and setTimerTrigger ignores them, so the owner must add triggers anew.
    triggers_.clear();
    scheduler_.cancel(dataEvent_);
    dataEvent_ = 0;
    scheduler_.cancel(failureEvent_);
    failureEvent_ = 0;
    received_.clear();
    // Marked closed before the device closes, so bytes or errors it reports meanwhile are dropped
    // by receive() and reportDeviceError().
    open_ = false;
    closeDevice();
}

TriggerHandle SerialPort::addTimerTrigger() {
    const TriggerHandle handle = nextHandle_++;
    triggers_[handle] = 0;
    return handle;
}

void SerialPort::setTimerTrigger(TriggerHandle handle, int ticks, bool activate) {
    auto it = triggers_.find(handle);
    if (it == triggers_.end()) return;
    scheduler_.cancel(it->second);
    it->second = 0;
    if (!activate) return;
    // A trigger waits at least one tick: 18 ticks give 990 ms, and 0 or negative ticks give 55 ms.
    const std::int64_t delay = static_cast<std::int64_t>(ticks < 1 ? 1 : ticks) * kTickMs;
    it->second = scheduler_.schedule(delay, [this, handle] {
        auto fired = triggers_.find(handle);
        if (fired == triggers_.end()) return;
        // Disarmed before the event runs, so a handler that re-arms this trigger keeps its new id.
        fired->second = 0;
        if (events_.timerTriggered) events_.timerTriggered(handle);
    });
}

void SerialPort::send(std::span<const std::uint8_t> bytes) {
    if (!open_ || bytes.empty()) return;
    writeDevice(bytes);
}

void SerialPort::send(const std::string& text) {
    send(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void SerialPort::discardInput() {
    if (!open_) return;
    discardDeviceInput();
    received_.clear();
}

void SerialPort::discardInputAndWakeAt(std::size_t bytes) {
    if (!open_) return;
    discardDeviceInputAndWakeAt(bytes < 1 ? 1 : bytes);
    received_.clear();
}

void SerialPort::setWakeThreshold(std::size_t bytes) {
    if (open_) applyWakeThreshold(bytes < 1 ? 1 : bytes);
}

void SerialPort::collectNow() {
    if (open_) readDeviceNow();
}

int SerialPort::readByte() {
    if (received_.empty()) return -1;
    const int value = received_.front();
    received_.pop_front();
    return value;
}

void SerialPort::readAllInto(std::vector<std::uint8_t>& out) {
    out.assign(received_.begin(), received_.end());
    received_.clear();
}

std::vector<std::uint8_t> SerialPort::readAll() {
    std::vector<std::uint8_t> bytes(received_.begin(), received_.end());
    received_.clear();
    return bytes;
}

void SerialPort::receive(std::span<const std::uint8_t> bytes) {
    if (!open_ || bytes.empty()) return;
    // A bounded input queue: a babbling line cannot eat the memory.
    constexpr std::size_t kMaxQueued = 64 * 1024;
    for (std::uint8_t b : bytes) {
        // At 65536 queued bytes each new byte pushes out the oldest, so the newest stay.
        if (received_.size() >= kMaxQueued) received_.pop_front();
        received_.push_back(b);
    }
    postDataEvent();
}

void SerialPort::reportDeviceError(std::string message) {
    if (!open_ || !lastError_.empty()) return;  // one report per failure, until the port is opened again
    lastError_ = std::move(message);
    failureEvent_ = scheduler_.schedule(0, [this] {
        failureEvent_ = 0;
        if (open_ && events_.deviceFailed) events_.deviceFailed(lastError_);
    });
}

void SerialPort::postDataEvent() {
    if (dataEvent_ != 0) return;  // one pending event reports everything that is waiting
    dataEvent_ = scheduler_.schedule(0, [this] {
        dataEvent_ = 0;
        // The queue may have been read out since the event was posted; then nothing is reported.
        if (!open_ || received_.empty()) return;
        if (events_.dataAvailable) events_.dataAvailable(received_.size());
    });
}

}  // namespace korvan::serial
