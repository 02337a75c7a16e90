#include "posix/termios_serial_port.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "posix/port_enumeration.hpp"
#include "posix/termios_util.hpp"
#include "protocol/port_messages.hpp"

namespace korvan::platform {
namespace {

constexpr std::size_t kMaxPendingOut = 64 * 1024;

}  // namespace

std::string OpenErrorMessage(int error, const std::string& deviceName, const std::string& path) {
    switch (error) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return msg::PortDeviceMissing(deviceName);
        case EACCES:
        case EPERM:
            return msg::PortPermissionDenied(path);
        case EBUSY:
        case EWOULDBLOCK:
            return msg::PortInUse(deviceName);
        default:
            return msg::PortOpenFailed(deviceName, std::strerror(error));
    }
}

TermiosSerialPort::TermiosSerialPort(PosixEventLoop& loop, serial::ComPortTable table)
    : SerialPort(loop), loop_(loop), table_(std::move(table)), follower_(&StableLinkOf) {}

TermiosSerialPort::TermiosSerialPort(PosixEventLoop& loop, std::string devicePath)
    : SerialPort(loop), loop_(loop), fixedPath_(std::move(devicePath)), follower_(&StableLinkOf) {}

TermiosSerialPort::~TermiosSerialPort() { close(); }

std::string TermiosSerialPort::deviceName() const {
    if (fixedPath_) return *fixedPath_;
    return table_.describe(comNumber());
}

bool TermiosSerialPort::devicePresent() const {
    const auto path = devicePath();
    return path && ::access(path->c_str(), F_OK) == 0;
}

std::optional<std::string> TermiosSerialPort::namedPath() const {
    return fixedPath_ ? fixedPath_ : table_.device(comNumber());
}

std::optional<std::string> TermiosSerialPort::devicePath() const {
    const auto named = namedPath();
    if (!named) return std::nullopt;
    return follower_.pathToOpen(*named);
}

void TermiosSerialPort::followAdaptersIn(const std::string& byIdDir) {
    follower_ = AdapterFollower([byIdDir](const std::string& device) { return StableLinkIn(device, byIdDir); });
}

serial::OpenResult TermiosSerialPort::openDevice() {
    const auto path = devicePath();
    if (!path) {
        return {false, msg::PortHasNoDevice("COM" + std::to_string(comNumber()))};
    }
    const int fd = ::open(path->c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {false, OpenErrorMessage(errno, deviceName(), *path)};

    termios t{};
    if (::tcgetattr(fd, &t) != 0) {
        ::close(fd);
        return {false, msg::PortNotSerial(deviceName())};
    }
    // TIOCEXCL keeps other programs out (root excepted); the flock also stops a second instance
    // of our own tools, whoever runs them.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        return {false, OpenErrorMessage(error == EWOULDBLOCK ? EBUSY : error, deviceName(), *path)};
    }
    ::ioctl(fd, TIOCEXCL);

    fd_ = fd;
    pty_ = IsPseudoTerminal(fd);
    if (std::string problem = configure(); !problem.empty()) {
        releaseDescriptor();
        return {false, problem};
    }
    ::tcflush(fd_, TCIOFLUSH);
    follower_.opened(*namedPath());
    readWatch_ = loop_.watchReadable(fd_, [this](short revents) { onReadable(revents); });
    return {true, {}};
}

std::string TermiosSerialPort::configure() {
    termios t{};
    if (::tcgetattr(fd_, &t) != 0) return msg::PortNotSerial(deviceName());
    if (!MakeRawTermios(t, lineSettings())) return msg::PortBaudRateUnsupported(deviceName(), lineSettings().baudRate);
    if (::tcsetattr(fd_, TCSANOW, &t) != 0) {
        // A pseudo-terminal carries no parity and only 8 data bits; some kernels refuse the
        // request instead of ignoring those bits. The bytes pass all the same.
        if (!(errno == EINVAL && pty_)) {
            return msg::PortLineSettingsRefused(deviceName(), std::strerror(errno));
        }
    }
    // What the driver actually took is the base for later changes of the wake threshold.
    appliedKnown_ = ::tcgetattr(fd_, &applied_) == 0;
    wakeThreshold_ = 1;
    return {};
}

void TermiosSerialPort::discardDeviceInput() {
    if (fd_ >= 0) ::tcflush(fd_, TCIFLUSH);
}

// VMIN with VTIME 0: the driver reports the descriptor readable only once that many bytes are
// there, so a reply wakes the loop once instead of once per byte. Changed only when it differs
// from the one in force, from the attributes kept since the line settings were set.
void TermiosSerialPort::applyWakeThreshold(std::size_t bytes) { changeWakeThreshold(bytes, false); }

// Before each request: the flush and a new threshold in one call to the driver where both are due.
void TermiosSerialPort::discardDeviceInputAndWakeAt(std::size_t bytes) {
    if (!changeWakeThreshold(bytes, true)) discardDeviceInput();
}

bool TermiosSerialPort::changeWakeThreshold(std::size_t bytes, bool flushInput) {
    bytes = std::min<std::size_t>(bytes, 255);
    if (fd_ < 0 || !appliedKnown_ || bytes == wakeThreshold_) return false;
    termios t = applied_;
    t.c_cc[VMIN] = static_cast<cc_t>(bytes);
    t.c_cc[VTIME] = 0;
    if (!setAttributes(t, flushInput)) return false;
    applied_ = t;
    wakeThreshold_ = bytes;
    return true;
}

bool TermiosSerialPort::setAttributes(const termios& t, bool flushInput) {
#if defined(__linux__) && defined(TCSETS) && \
    (defined(__x86_64__) || defined(__i386__) || defined(__aarch64__) || defined(__arm__) || defined(__riscv))
    // glibc's tcsetattr asks the driver for the attributes before it sets them. Here the C
    // library's termios begins with the kernel's own (flags, line discipline, control characters
    // at the same places), so the attributes go to the driver in one call. TCSETSF lets the
    // output drain (a request is written only after the last reply: there is none left) and
    // drops the input first.
    return ::ioctl(fd_, flushInput ? TCSETSF : TCSETS, &t) == 0;
#else
    return ::tcsetattr(fd_, flushInput ? TCSAFLUSH : TCSANOW, &t) == 0;
#endif
}

void TermiosSerialPort::readDeviceNow() {
    if (fd_ >= 0) readAvailable();
}

void TermiosSerialPort::applyLineSettings() {
    if (fd_ < 0) return;
    if (std::string problem = configure(); !problem.empty()) reportDeviceError(problem);
}

void TermiosSerialPort::closeDevice() {
    releaseDescriptor();
    pendingOut_.clear();
}

void TermiosSerialPort::releaseDescriptor() {
    if (readWatch_) loop_.unwatch(readWatch_);
    if (writeWatch_) loop_.unwatch(writeWatch_);
    readWatch_ = writeWatch_ = 0;
    if (fd_ < 0) return;
    // The exclusive flag stays on the tty while any other descriptor holds it (korvan-sim keeps
    // its pseudo-terminal's slave open), so it has to be cleared by hand.
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);  // also drops the flock
    fd_ = -1;
}

void TermiosSerialPort::fail(const std::string& what) {
    reportDeviceError(what);
    releaseDescriptor();
    pendingOut_.clear();
}

bool TermiosSerialPort::readAvailable() {
    std::uint8_t buffer[4096];
    // A bounded number of reads per event, so a babbling line cannot hold the loop.
    for (int round = 0; round < 16; ++round) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n > 0) {
            receive(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(n)));
            if (fd_ < 0) return false;
            // A short read took everything there was: no second call only to hear EAGAIN.
            if (static_cast<std::size_t>(n) < sizeof buffer) break;
            continue;
        }
        // 0 is end of file with VMIN 1, but a driver left at VMIN 0 answers "nothing waiting"
        // with 0 as well: a reply that arrives in pieces must not be taken for a hang-up. A real
        // one shows in revents.
        if (n == 0) break;
        if (errno == EINTR) continue;
        if (errno == EAGAIN) break;
        fail(deviceName() + ": read failed: " + std::strerror(errno) + "; was the adapter unplugged?");
        return false;
    }
    return true;
}

void TermiosSerialPort::onReadable(short revents) {
    if (!readAvailable()) return;
    if (revents & (POLLHUP | POLLERR | POLLNVAL)) {
        fail(deviceName() + " hung up; was the adapter unplugged?");
    }
}

void TermiosSerialPort::writeDevice(std::span<const std::uint8_t> bytes) {
    if (fd_ < 0) return;  // failed while open: the logic sees time-outs until it closes
    const std::size_t room = kMaxPendingOut - std::min(kMaxPendingOut, pendingOut_.size());
    pendingOut_.insert(pendingOut_.end(), bytes.begin(), bytes.begin() + std::min(room, bytes.size()));
    if (!writeWatch_) flushPending();
}

void TermiosSerialPort::flushPending() {
    std::size_t done = 0;
    while (done < pendingOut_.size()) {
        const ssize_t n = ::write(fd_, pendingOut_.data() + done, pendingOut_.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) break;
        fail(deviceName() + ": write failed: " + std::strerror(errno) + "; was the adapter unplugged?");
        return;
    }
    pendingOut_.erase(pendingOut_.begin(), pendingOut_.begin() + static_cast<std::ptrdiff_t>(done));
    if (pendingOut_.empty()) {
        if (writeWatch_) loop_.unwatch(writeWatch_);
        writeWatch_ = 0;
    } else if (!writeWatch_) {
        writeWatch_ = loop_.watch(fd_, POLLOUT, [this](short revents) { onWritable(revents); });
    }
}

void TermiosSerialPort::onWritable(short revents) {
    if (revents & (POLLERR | POLLNVAL)) {
        fail(deviceName() + " failed while writing; was the adapter unplugged?");
        return;
    }
    flushPending();
}

}  // namespace korvan::platform
