#pragma once
// The serial component on a Windows COM port, driven by a Win32EventLoop.
//
// The port is the one the COM number stands for in a ComPortTable, or a name the caller fixes
// (--device COM5). It is opened for this program alone, with overlapped I/O: one read is always
// outstanding and completes as soon as bytes arrive, writes go out one block at a time, and the
// loop waits on both. Opening sets the line settings, switches off flow control and discards
// whatever the driver had queued before.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "serial/com_port_table.hpp"
#include "serial/serial_port.hpp"
#include "win32/event_loop.hpp"

namespace korvan::platform {

// The name CreateFile takes for a port: "\\.\COM10" (the prefix is what makes COM10 and above
// reachable). A name that already has the prefix is kept.
std::string Win32DevicePath(const std::string& portName);

class Win32SerialPort : public serial::SerialPort {
public:
    // The port of the current COM number in `table`.
    Win32SerialPort(Win32EventLoop& loop, serial::ComPortTable table);
    // Always this port ("COM5"), whatever the COM number.
    Win32SerialPort(Win32EventLoop& loop, std::string portName);
    ~Win32SerialPort() override;

    std::string deviceName() const override;
    // The port open() uses; none when the COM number has no port.
    std::optional<std::string> portName() const;
    // True while a handle is held (false after a device failure even if the port is "open").
    bool deviceHeld() const;

protected:
    serial::OpenResult openDevice() override;
    void closeDevice() override;
    void writeDevice(std::span<const std::uint8_t> bytes) override;
    void applyLineSettings() override;

private:
    struct Device;  // the handle and the state of the overlapped operations

    // Empty when the settings were applied, else the reason.
    std::string configure();
    void startRead();
    void onReadDone();
    void startWrite();
    void onWriteDone();
    // The device failed while open: report it and let go of the handle.
    void fail(const std::string& what);
    void releaseDevice();

    Win32EventLoop& loop_;
    serial::ComPortTable table_;
    std::optional<std::string> fixedName_;
    std::unique_ptr<Device> device_;
};

}  // namespace korvan::platform
