#pragma once
// A simulated serial line: serial ports of the program on one side, simulated controllers (a
// sim::Bus) on the other, all driven by a Scheduler. Tests run it on the virtual clock; the GUI's
// demo line runs it on Qt's event loop.
//
// With line timing on, every character takes its wire time at the sender's baud rate: each byte a
// port sends reaches the controllers when it has ended, so a request is complete when its last
// byte has ended; a reply reaches the ports in chunks, each when its last byte has ended. A port whose settings differ from the sender's
// receives garbage of the same length, as a UART would. The line keeps its times in µs and hands
// the bus the exact time each byte ended: at 38400 baud a character lasts a quarter of a ms.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>

#include "serial/scheduler.hpp"
#include "serial/serial_port.hpp"
#include "sim/bus.hpp"

namespace korvan::platform {

struct VirtualLineOptions {
    bool lineTiming = true;     // false: bytes arrive the moment they are sent
    std::size_t chunkBytes = 1; // reply bytes handed to a port together (1: each as it ends)
};

class VirtualSerialPort;

class VirtualLine {
public:
    VirtualLine(serial::Scheduler& scheduler, std::unique_ptr<sim::Bus> bus, VirtualLineOptions options = {});
    ~VirtualLine();
    VirtualLine(const VirtualLine&) = delete;
    VirtualLine& operator=(const VirtualLine&) = delete;

    sim::Bus& bus() { return *bus_; }
    serial::Scheduler& scheduler() { return scheduler_; }
    const VirtualLineOptions& options() const { return options_; }
    void setOptions(const VirtualLineOptions& options) { options_ = options; }

    // The COM numbers a port can open the line under; an empty set (the default) means all of them.
    void serveComNumbers(std::set<int> numbers) { served_ = std::move(numbers); }
    bool servesComNumber(int comNumber) const;
    // Shown beside the COM number in device names ("COM3 (demo line)").
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& name() const { return name_; }

    std::unique_ptr<VirtualSerialPort> makePort();

private:
    friend class VirtualSerialPort;
    std::uint64_t attach(VirtualSerialPort* port);
    void detach(std::uint64_t id);
    void transmit(VirtualSerialPort& from, std::span<const std::uint8_t> bytes);
    void deliver(const sim::Transmission& tx, std::int64_t nowUs);
    void wakeBus();
    void onBusWake(std::int64_t plannedAt);
    // The line's own event queue (µs), run by one scheduler timer at its earliest entry; each
    // action is given the time it was planned for.
    void at(std::int64_t whenUs, std::function<void(std::int64_t)> action);
    void armTimer();
    void runDue();

    serial::Scheduler& scheduler_;
    std::unique_ptr<sim::Bus> bus_;
    VirtualLineOptions options_;
    std::set<int> served_;
    std::string name_ = "virtual line";
    std::uint64_t nextPortId_ = 1;
    std::map<std::uint64_t, VirtualSerialPort*> ports_;
    std::multimap<std::int64_t, std::function<void(std::int64_t)>> events_;
    serial::TimerId timer_ = 0;
    std::int64_t timerAt_ = 0;
    std::optional<std::int64_t> busWakeAt_;
};

class VirtualSerialPort : public serial::SerialPort {
public:
    explicit VirtualSerialPort(VirtualLine& line);
    ~VirtualSerialPort() override;

    std::string deviceName() const override;

protected:
    serial::OpenResult openDevice() override;
    void closeDevice() override;
    void writeDevice(std::span<const std::uint8_t> bytes) override;

private:
    friend class VirtualLine;
    void fromLine(std::span<const std::uint8_t> bytes) { receive(bytes); }

    VirtualLine* line_;          // null once the line is gone
    std::uint64_t id_ = 0;
    double txFreeAtUs_ = -1e15;  // when the last byte this port sent has left it (long ago at first)
};

// The demo line: the demo controllers (sim/demo.hpp) with line timing on, under every COM number.
std::unique_ptr<VirtualLine> MakeDemoLine(serial::Scheduler& scheduler);

}  // namespace korvan::platform
