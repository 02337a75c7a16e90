#pragma once
#include <termios.h>
// The serial component on a termios device, driven by a PosixEventLoop.
//
// The device is the one the COM number stands for in a ComPortTable, or a path the caller fixes
// (--device). Opening takes the port for this program alone (TIOCEXCL and an flock), sets raw
// mode and the line settings, and discards whatever was queued before: bytes a pseudo-terminal
// kept while nobody read are not a reply to anything we sent.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "adapter_follower.hpp"
#include "posix/event_loop.hpp"
#include "serial/com_port_table.hpp"
#include "serial/serial_port.hpp"

namespace korvan::platform {

// What the user reads when open() fails with errno `error` on `path`; `deviceName` is how the
// port is called ("COM3 (/dev/ttyUSB0)" or the path).
std::string OpenErrorMessage(int error, const std::string& deviceName, const std::string& path);

class TermiosSerialPort : public serial::SerialPort {
public:
    // The device of the current COM number in `table`.
    TermiosSerialPort(PosixEventLoop& loop, serial::ComPortTable table);
    // Always this device, whatever the COM number.
    TermiosSerialPort(PosixEventLoop& loop, std::string devicePath);
    ~TermiosSerialPort() override;

    std::string deviceName() const override;
    // The device node, or the link to it (socat's, /dev/serial/by-id), points to something: after
    // a failure, the device is back.
    bool devicePresent() const;
    // The path open() uses; none when the COM number has no device. Once the device was opened,
    // its stable name where it has one (see AdapterFollower).
    std::optional<std::string> devicePath() const;
    // Stable names are looked up in `byIdDir` instead of /dev/serial/by-id (for tests).
    void followAdaptersIn(const std::string& byIdDir);
    // True while a descriptor is held (false after a device failure even if the port is "open").
    bool deviceHeld() const { return fd_ >= 0; }
    // The descriptor, -1 when none; for reading the line back in tests and tools.
    int nativeHandle() const { return fd_; }

protected:
    serial::OpenResult openDevice() override;
    void closeDevice() override;
    void writeDevice(std::span<const std::uint8_t> bytes) override;
    void applyLineSettings() override;
    void discardDeviceInput() override;
    void applyWakeThreshold(std::size_t bytes) override;
    void discardDeviceInputAndWakeAt(std::size_t bytes) override;
    void readDeviceNow() override;

private:
    // The device the user named: the fixed path, or the one of the COM number.
    std::optional<std::string> namedPath() const;
    // Empty when the settings were applied, else the reason.
    std::string configure();
    // Sets `t` as the line's attributes now; true when the driver took them.
    // Sets VMIN to `bytes` where it differs from the one in force (dropping the input in the same
    // call with `flushInput`); false when nothing was set.
    bool changeWakeThreshold(std::size_t bytes, bool flushInput);
    // `flushInput`: the driver drops the input it holds as it takes the attributes, in the same call.
    bool setAttributes(const termios& t, bool flushInput = false);
    void onReadable(short revents);
    // Reads what the driver holds; false when the device failed.
    bool readAvailable();
    void onWritable(short revents);
    void flushPending();
    // The device failed while open: report it and let go of the descriptor.
    void fail(const std::string& what);
    void releaseDescriptor();

    PosixEventLoop& loop_;
    serial::ComPortTable table_;
    std::optional<std::string> fixedPath_;
    AdapterFollower follower_;
    int fd_ = -1;
    bool pty_ = false;
    // The line's attributes as the driver took them, and the wake threshold (VMIN) in force: read
    // once per change of the line settings, so that a new threshold costs one call to the driver.
    termios applied_{};
    bool appliedKnown_ = false;
    std::size_t wakeThreshold_ = 1;
    WatchId readWatch_ = 0;
    WatchId writeWatch_ = 0;
    std::vector<std::uint8_t> pendingOut_;  // what the driver did not take yet
};

}  // namespace korvan::platform
