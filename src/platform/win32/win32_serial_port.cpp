#include "win32/win32_serial_port.hpp"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "ports.hpp"
#include "win32/win32_error.hpp"

namespace korvan::platform {
namespace {

constexpr std::size_t kMaxPendingOut = 64 * 1024;
// A read waits for the first byte as long as it takes, then ends at a gap of this many ms between
// two bytes or when its buffer is full. A reply arrives with its bytes back to back, so it comes
// in one piece, a few ms after its last byte. (Reads that end at once with whatever is there,
// ReadIntervalTimeout MAXDWORD, would need a second wait for the first byte.)
constexpr DWORD kReadGapMs = 5;
// Small enough that a line that never pauses still delivers every quarter of a second at 9600 baud.
constexpr std::size_t kReadBufferBytes = 256;

std::string OpenErrorMessage(DWORD error, const std::string& deviceName) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return deviceName + " does not exist; is the adapter plugged in?";
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            return deviceName + " is in use by another program";
        default:
            return "cannot open " + deviceName + ": " + Win32ErrorText(error);
    }
}

BYTE ParityOf(protocol::Parity parity) {
    switch (parity) {
        case protocol::Parity::Even: return EVENPARITY;
        case protocol::Parity::Odd: return ODDPARITY;
        case protocol::Parity::None: break;
    }
    return NOPARITY;
}

}  // namespace

struct Win32SerialPort::Device {
    HANDLE handle = INVALID_HANDLE_VALUE;
    HANDLE readEvent = nullptr;   // manual reset; ReadFile and WriteFile reset their event
    HANDLE writeEvent = nullptr;  // when they start
    OVERLAPPED readOv{};
    OVERLAPPED writeOv{};
    bool reading = false;
    bool writing = false;
    WatchId readWatch = 0;
    WatchId writeWatch = 0;
    std::uint8_t readBuffer[kReadBufferBytes];
    std::vector<std::uint8_t> inFlight;    // the block the driver is sending; kept until it is done
    std::vector<std::uint8_t> pendingOut;  // what comes after it
};

std::string Win32DevicePath(const std::string& portName) {
    if (portName.starts_with("\\\\")) return portName;
    return "\\\\.\\" + portName;
}

Win32SerialPort::Win32SerialPort(Win32EventLoop& loop, serial::ComPortTable table)
    : SerialPort(loop), loop_(loop), table_(std::move(table)) {}

Win32SerialPort::Win32SerialPort(Win32EventLoop& loop, std::string portName)
    : SerialPort(loop), loop_(loop), fixedName_(std::move(portName)) {}

Win32SerialPort::~Win32SerialPort() { close(); }

std::string Win32SerialPort::deviceName() const {
    if (fixedName_) return *fixedName_;
    return DescribeComNumber(table_, comNumber());
}

std::optional<std::string> Win32SerialPort::portName() const {
    if (fixedName_) return fixedName_;
    return table_.device(comNumber());
}

bool Win32SerialPort::deviceHeld() const { return device_ != nullptr; }

serial::OpenResult Win32SerialPort::openDevice() {
    const auto name = portName();
    if (!name) {
        const std::string com = "COM" + std::to_string(comNumber());
        return {false, com + " has no serial port; is the adapter plugged in? (a port above COM12 can be given a "
                             "number in $KORVAN_PORTS, e.g. " +
                             com + "=COM15)"};
    }
    const HANDLE handle = ::CreateFileA(Win32DevicePath(*name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {false, OpenErrorMessage(::GetLastError(), deviceName())};

    device_ = std::make_unique<Device>();
    device_->handle = handle;
    device_->readEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    device_->writeEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (device_->readEvent == nullptr || device_->writeEvent == nullptr) {
        const std::string problem = deviceName() + ": " + Win32ErrorText(::GetLastError());
        releaseDevice();
        return {false, problem};
    }
    if (std::string problem = configure(); !problem.empty()) {
        releaseDevice();
        return {false, problem};
    }
    // Bytes the driver kept from before are not a reply to anything we sent.
    ::PurgeComm(handle, PURGE_RXCLEAR | PURGE_TXCLEAR);
    device_->readWatch = loop_.watch(device_->readEvent, [this] { onReadDone(); });
    device_->writeWatch = loop_.watch(device_->writeEvent, [this] { onWriteDone(); });
    startRead();
    if (!device_) return {false, lastError()};
    return {true, {}};
}

std::string Win32SerialPort::configure() {
    const protocol::LineSettings& line = lineSettings();
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(device_->handle, &dcb)) return deviceName() + " is not a serial port";
    dcb.BaudRate = static_cast<DWORD>(line.baudRate);
    dcb.ByteSize = static_cast<BYTE>(line.dataBits);
    dcb.Parity = ParityOf(line.parity);
    dcb.StopBits = line.stopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = line.parity != protocol::Parity::None;
    // No flow control of any kind: an RS-485 adapter has no handshake lines to honour.
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fTXContinueOnXoff = TRUE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    // A parity or framing error must not stop every later read until it is cleared: the logic
    // sees a bad check or a time-out and goes on.
    dcb.fAbortOnError = FALSE;
    if (!::SetCommState(device_->handle, &dcb)) {
        return deviceName() + ": cannot set the line settings: " + Win32ErrorText(::GetLastError());
    }
    COMMTIMEOUTS timeouts{};  // the total time-outs stay 0: no limit, for reads and writes
    timeouts.ReadIntervalTimeout = kReadGapMs;
    if (!::SetCommTimeouts(device_->handle, &timeouts)) {
        return deviceName() + ": cannot set the time-outs: " + Win32ErrorText(::GetLastError());
    }
    return {};
}

void Win32SerialPort::applyLineSettings() {
    if (!device_) return;
    if (std::string problem = configure(); !problem.empty()) reportDeviceError(problem);
}

void Win32SerialPort::closeDevice() { releaseDevice(); }

void Win32SerialPort::releaseDevice() {
    if (!device_) return;
    Device& d = *device_;
    if (d.readWatch) loop_.unwatch(d.readWatch);
    if (d.writeWatch) loop_.unwatch(d.writeWatch);
    if (d.handle != INVALID_HANDLE_VALUE) {
        // The buffers of an outstanding operation stay in use until it has ended.
        ::CancelIoEx(d.handle, nullptr);
        DWORD n = 0;
        if (d.reading) ::GetOverlappedResult(d.handle, &d.readOv, &n, TRUE);
        if (d.writing) ::GetOverlappedResult(d.handle, &d.writeOv, &n, TRUE);
        ::CloseHandle(d.handle);
    }
    if (d.readEvent) ::CloseHandle(d.readEvent);
    if (d.writeEvent) ::CloseHandle(d.writeEvent);
    device_.reset();
}

void Win32SerialPort::fail(const std::string& what) {
    reportDeviceError(what);
    releaseDevice();
}

void Win32SerialPort::startRead() {
    Device& d = *device_;
    d.readOv = OVERLAPPED{};
    d.readOv.hEvent = d.readEvent;
    // Done at once or pending, the event is set when the read has ended.
    if (::ReadFile(d.handle, d.readBuffer, sizeof d.readBuffer, nullptr, &d.readOv) ||
        ::GetLastError() == ERROR_IO_PENDING) {
        d.reading = true;
        return;
    }
    fail(deviceName() + ": read failed: " + Win32ErrorText(::GetLastError()) + "; was the adapter unplugged?");
}

void Win32SerialPort::onReadDone() {
    Device& d = *device_;
    DWORD n = 0;
    if (!::GetOverlappedResult(d.handle, &d.readOv, &n, FALSE)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_IO_INCOMPLETE) return;
        d.reading = false;
        fail(deviceName() + ": read failed: " + Win32ErrorText(error) + "; was the adapter unplugged?");
        return;
    }
    d.reading = false;
    if (n > 0) receive(std::span<const std::uint8_t>(d.readBuffer, n));
    startRead();
}

void Win32SerialPort::writeDevice(std::span<const std::uint8_t> bytes) {
    if (!device_) return;  // failed while open: the logic sees time-outs until it closes
    std::vector<std::uint8_t>& pending = device_->pendingOut;
    const std::size_t room = kMaxPendingOut - std::min(kMaxPendingOut, pending.size());
    pending.insert(pending.end(), bytes.begin(), bytes.begin() + std::min(room, bytes.size()));
    if (!device_->writing) startWrite();
}

void Win32SerialPort::startWrite() {
    Device& d = *device_;
    if (d.pendingOut.empty()) return;
    d.inFlight.swap(d.pendingOut);
    d.pendingOut.clear();
    d.writeOv = OVERLAPPED{};
    d.writeOv.hEvent = d.writeEvent;
    if (::WriteFile(d.handle, d.inFlight.data(), static_cast<DWORD>(d.inFlight.size()), nullptr, &d.writeOv) ||
        ::GetLastError() == ERROR_IO_PENDING) {
        d.writing = true;
        return;
    }
    fail(deviceName() + ": write failed: " + Win32ErrorText(::GetLastError()) + "; was the adapter unplugged?");
}

void Win32SerialPort::onWriteDone() {
    Device& d = *device_;
    DWORD n = 0;
    if (!::GetOverlappedResult(d.handle, &d.writeOv, &n, FALSE)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_IO_INCOMPLETE) return;
        d.writing = false;
        fail(deviceName() + ": write failed: " + Win32ErrorText(error) + "; was the adapter unplugged?");
        return;
    }
    d.writing = false;
    // The event stays set until the next write starts; with nothing to write it must not wake
    // the loop again.
    ::ResetEvent(d.writeEvent);
    // Whatever the driver did not take goes first next time.
    if (n < d.inFlight.size()) {
        d.pendingOut.insert(d.pendingOut.begin(), d.inFlight.begin() + n, d.inFlight.end());
    }
    d.inFlight.clear();
    startWrite();
}

}  // namespace korvan::platform
