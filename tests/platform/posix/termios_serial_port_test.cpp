#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "posix/event_loop.hpp"
#include "posix/pty.hpp"
#include "posix/termios_serial_port.hpp"
#include "protocol/request.hpp"
#include "serial/exchange.hpp"

namespace korvan::platform {
namespace {

constexpr std::int64_t kBoundMs = 2000;  // never reached when things work: pty bytes arrive at once

std::string text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The PC side is a TermiosSerialPort on the slave; the test plays the far end on the master.
class PtyPortTest : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        pty_ = PseudoTerminal::Create(error);
        ASSERT_TRUE(pty_) << error;
        port_ = std::make_unique<TermiosSerialPort>(loop_, pty_->slavePath());
        port_->setEvents({[this](std::size_t count) {
                              events_.push_back(count);
                              received_ += text(port_->readAll());
                          },
                          {}, {}});
    }

    void writeMaster(const std::string& bytes) {
        ASSERT_EQ(::write(pty_->masterFd(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    std::string readMaster(std::size_t count) {
        std::string got;
        const WatchId id = loop_.watchReadable(pty_->masterFd(), [&](short) {
            char buffer[256];
            const ssize_t n = ::read(pty_->masterFd(), buffer, sizeof buffer);
            if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
        });
        loop_.runUntil([&] { return got.size() >= count; }, kBoundMs);
        loop_.unwatch(id);
        return got;
    }

    PosixEventLoop loop_;
    std::unique_ptr<PseudoTerminal> pty_;
    std::unique_ptr<TermiosSerialPort> port_;
    std::vector<std::size_t> events_;
    std::string received_;
};

TEST_F(PtyPortTest, SendsAndReceivesThroughTheLoop) {
    ASSERT_TRUE(port_->open().ok);
    port_->send(std::string(":010347010001B4\r\n"));
    EXPECT_EQ(readMaster(17), ":010347010001B4\r\n");

    writeMaster(":0103020064");
    EXPECT_TRUE(loop_.runUntil([&] { return received_ == ":0103020064"; }, kBoundMs)) << received_;
    ASSERT_FALSE(events_.empty());
    EXPECT_EQ(events_.front(), 11u);  // the event carries the count of waiting bytes
    EXPECT_EQ(port_->lastError(), "");
}

TEST_F(PtyPortTest, BytesQueuedBeforeOpenAreNotTakenForAReply) {
    writeMaster("stale reply");
    ASSERT_TRUE(port_->open().ok);
    writeMaster("fresh");
    EXPECT_TRUE(loop_.runUntil([&] { return received_.size() >= 5; }, kBoundMs));
    EXPECT_EQ(received_, "fresh");
}

TEST_F(PtyPortTest, LineSettingsReachTheOtherSideAsFarAsAPtyCarriesThem) {
    // Even parity and 7 data bits are what a pty cannot carry; opening must work all the same.
    port_->setLineSettings({9600, 7, protocol::Parity::Even, 1});
    ASSERT_TRUE(port_->open().ok);
    EXPECT_EQ(pty_->pcLineSettings().baudRate, 9600);
    EXPECT_NE(pty_->pcLineSettings().parity, protocol::Parity::Odd);

    port_->setLineSettings({19200, 8, protocol::Parity::Odd, 1});  // applied while open
    EXPECT_EQ(pty_->pcLineSettings().baudRate, 19200);
    EXPECT_EQ(pty_->pcLineSettings().parity, protocol::Parity::Odd);
    EXPECT_TRUE(port_->lastError().empty());
}

// A refusal is taken at its last byte in either framing, on the real driver too: the port wakes at
// the shortest reply the request can get, not at the whole reply it asks for. The time-out (far
// off) never fires.
TEST_F(PtyPortTest, ARefusalIsTakenAtItsLastByteNotFetchedByTheTimeOut) {
    const protocol::LineSettings line{115200, 8, protocol::Parity::None, 1};
    port_->setLineSettings(line);
    ASSERT_TRUE(port_->open().ok);
    serial::Exchange exchange(loop_, *port_);
    bool timerFired = false;
    port_->setEvents({[&](std::size_t n) { exchange.onData(n); },
                      [&](serial::TriggerHandle h) { timerFired = exchange.onTimer(h) || timerFired; }, {}});
    exchange.setTrigger(port_->addTimerTrigger());
    const struct {
        protocol::Framing framing;
        std::string refusal;
    } cases[] = {
        {protocol::Framing::Rtu, std::string("\x01\x83\x02\xC0\xF1", 5)},
        {protocol::Framing::Ascii, ":0183027A\r\n"},
    };
    for (const auto& c : cases) {
        serial::ExchangeRequest r;
        r.request = protocol::Request::Read(1, 0x4700, 2);  // 9 bytes asked for (19 characters)
        r.framing = c.framing;
        r.completion = c.framing == protocol::Framing::Rtu ? serial::Completion::ReplyLength : serial::Completion::LineFeed;
        r.timeoutTicks = 1000;
        std::optional<serial::ExchangeResult> result;
        exchange.start(r, [&](const serial::ExchangeResult& done) { result = done; });
        const std::size_t sent = r.request.frame(c.framing).size();
        EXPECT_EQ(readMaster(sent).size(), sent);
        // The answer begins once the request has ended on the wire.
        loop_.schedule(serial::Exchange::WireMs(line, sent) + 1, [&] { writeMaster(c.refusal); });
        ASSERT_TRUE(loop_.runUntil([&] { return result.has_value(); }, 1000 * serial::kTickMs));
        EXPECT_EQ(result->outcome, serial::Outcome::Exception);
        EXPECT_EQ(result->exceptionCode, 2);
        EXPECT_FALSE(timerFired);
    }
}

// Bytes that come between two exchanges (a late answer to the first, noise) wait in the driver;
// the next request drops them as it sets its wake threshold, so they are never taken for its reply.
TEST_F(PtyPortTest, BytesBetweenTwoExchangesAreNotTakenForTheSecondReply) {
    const protocol::LineSettings line{115200, 8, protocol::Parity::None, 1};
    port_->setLineSettings(line);
    ASSERT_TRUE(port_->open().ok);
    serial::Exchange exchange(loop_, *port_);
    port_->setEvents({[&](std::size_t n) { exchange.onData(n); }, [&](serial::TriggerHandle h) { exchange.onTimer(h); }, {}});
    exchange.setTrigger(port_->addTimerTrigger());
    serial::ExchangeRequest r;
    r.request = protocol::Request::Read(1, 0x4700, 2);
    r.framing = protocol::Framing::Rtu;
    r.completion = serial::Completion::ReplyLength;
    r.timeoutTicks = 1000;
    const std::string refusal2("\x01\x83\x02\xC0\xF1", 5), refusal4("\x01\x83\x04\x40\xF3", 5);
    const std::size_t sent = r.request.frame(r.framing).size();
    for (int round = 0; round < 2; ++round) {
        std::optional<serial::ExchangeResult> result;
        exchange.start(r, [&](const serial::ExchangeResult& done) { result = done; });
        EXPECT_EQ(readMaster(sent).size(), sent);
        loop_.schedule(serial::Exchange::WireMs(line, sent) + 1, [&] { writeMaster(refusal2); });
        ASSERT_TRUE(loop_.runUntil([&] { return result.has_value(); }, 1000 * serial::kTickMs));
        EXPECT_EQ(result->outcome, serial::Outcome::Exception) << "round " << round;
        EXPECT_EQ(result->exceptionCode, 2) << "round " << round;
        // A whole, well-formed answer nobody asked for, in the driver before the next request (the
        // pty hands bytes on from a kernel worker: wait until they are there).
        writeMaster(refusal4);
        int waiting = 0;
        for (int ms = 0; ms < kBoundMs && waiting < 5; ++ms) {
            ASSERT_EQ(::ioctl(port_->nativeHandle(), FIONREAD, &waiting), 0);
            if (waiting < 5) ::usleep(1000);
        }
        ASSERT_EQ(waiting, 5);
    }
}

TEST_F(PtyPortTest, ASecondOpenOfTheSameDeviceIsRefused) {
    ASSERT_TRUE(port_->open().ok);
    TermiosSerialPort other(loop_, pty_->slavePath());
    const auto result = other.open();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, pty_->slavePath() + " 已被其它程序使用");

    // Once closed, the device is free again (the exclusive flag does not outlive us).
    port_->close();
    EXPECT_TRUE(other.open().ok);
}

TEST_F(PtyPortTest, HangUpWhileOpenIsReportedAndTheDescriptorReleased) {
    ASSERT_TRUE(port_->open().ok);
    pty_.reset();  // the far end goes away, like an unplugged adapter
    EXPECT_TRUE(loop_.runUntil([&] { return !port_->lastError().empty(); }, kBoundMs));
    EXPECT_NE(port_->lastError().find("hung up"), std::string::npos) << port_->lastError();
    EXPECT_FALSE(port_->deviceHeld());
    EXPECT_TRUE(port_->isOpen());  // the logic closes it; until then sends go nowhere
    port_->send(std::string("x"));
    port_->close();
    EXPECT_FALSE(port_->isOpen());
}

// An adapter named by its kernel name is followed by its stable name once opened: after a replug
// it is reached under whatever kernel name it got, and another adapter that took the old name is
// never opened in its place.
TEST(TermiosSerialPort, AReopenFollowsTheAdapterByItsStableName) {
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/korvan-byid-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    const fs::path byId = root / "by-id";
    const fs::path kernelName = root / "ttyUSB0";
    const fs::path stableName = byId / "usb-FTDI_FT232R_A9XK3Q1P-if00-port0";
    fs::create_directories(byId);
    std::string error;
    auto adapter = PseudoTerminal::Create(error);
    ASSERT_TRUE(adapter) << error;
    fs::create_symlink(adapter->slavePath(), kernelName);
    fs::create_symlink(adapter->slavePath(), stableName);

    PosixEventLoop loop;
    TermiosSerialPort port(loop, kernelName.string());
    port.followAdaptersIn(byId.string());
    ASSERT_TRUE(port.open().ok);
    EXPECT_EQ(port.devicePath(), stableName.string());
    port.close();

    // Replugged: the adapter is another device now, and a second adapter took ttyUSB0.
    auto replugged = PseudoTerminal::Create(error);
    auto intruder = PseudoTerminal::Create(error);
    ASSERT_TRUE(replugged && intruder) << error;
    fs::remove(stableName);
    fs::remove(kernelName);
    fs::create_symlink(replugged->slavePath(), stableName);
    fs::create_symlink(intruder->slavePath(), kernelName);

    ASSERT_TRUE(port.open().ok);
    port.send(std::string("x"));
    std::string got;
    const WatchId id = loop.watchReadable(replugged->masterFd(), [&](short) {
        char buffer[16];
        const ssize_t n = ::read(replugged->masterFd(), buffer, sizeof buffer);
        if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
    });
    EXPECT_TRUE(loop.runUntil([&] { return got == "x"; }, kBoundMs)) << got;
    loop.unwatch(id);
    EXPECT_EQ(port.deviceName(), kernelName.string());  // the user's name for it stays
    port.close();

    // Unplugged again: the old kernel name is there, but it is not this adapter.
    fs::remove(stableName);
    EXPECT_FALSE(port.devicePresent());
    EXPECT_FALSE(port.open().ok);
    fs::remove_all(root);
}

TEST(TermiosSerialPort, PortOfAComNumberComesFromTheTable) {
    PosixEventLoop loop;
    std::string error;
    auto pty = PseudoTerminal::Create(error);
    ASSERT_TRUE(pty) << error;
    TermiosSerialPort port(loop, serial::ComPortTable({}, {{3, pty->slavePath()}}));
    port.setComNumber(3);
    EXPECT_EQ(port.deviceName(), "COM3 (" + pty->slavePath() + ")");
    EXPECT_TRUE(port.open().ok);
    port.close();

    port.setComNumber(4);
    const auto result = port.open();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message.rfind("COM4 没有对应的串行设备, 请检查转接器是否已插上", 0), 0u) << result.message;
    EXPECT_NE(result.message.find("COM4=/dev/ttyUSB0"), std::string::npos) << result.message;
}

TEST(TermiosSerialPort, OpenFailuresNameTheDeviceAndTheFix) {
    PosixEventLoop loop;
    TermiosSerialPort missing(loop, serial::ComPortTable({}, {{2, "/dev/ttyUSB97"}}));
    missing.setComNumber(2);
    auto result = missing.open();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "COM2 (/dev/ttyUSB97) 不存在, 请检查转接器是否已插上");
    EXPECT_FALSE(missing.isOpen());

    char path[] = "/tmp/korvan-notatty-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    TermiosSerialPort plainFile(loop, std::string(path));
    result = plainFile.open();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, std::string(path) + " 不是串行端口");
    std::remove(path);
}

TEST(OpenErrorMessage, ByErrno) {
    // Permission errors cannot be provoked when the tests run as root, so the texts are checked here.
    struct Case {
        int error;
        const char* expected;
    } cases[] = {
        {ENOENT, "COM1 (/dev/ttyUSB0) 不存在, 请检查转接器是否已插上"},
        {ENXIO, "COM1 (/dev/ttyUSB0) 不存在, 请检查转接器是否已插上"},
        {EACCES, "没有权限打开 /dev/ttyUSB0: 请将用户加入 dialout 组 (sudo usermod -aG dialout $USER) 后重新登录"},
        {EPERM, "没有权限打开 /dev/ttyUSB0: 请将用户加入 dialout 组 (sudo usermod -aG dialout $USER) 后重新登录"},
        {EBUSY, "COM1 (/dev/ttyUSB0) 已被其它程序使用"},
        {EIO, "无法打开 COM1 (/dev/ttyUSB0): Input/output error"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OpenErrorMessage(c.error, "COM1 (/dev/ttyUSB0)", "/dev/ttyUSB0"), c.expected) << c.error;
    }
}

TEST(PtyLineMatches, ComparesOnlyBaudAndOddParity) {
    using protocol::Parity;
    struct Case {
        protocol::LineSettings pc, controller;
        bool matches;
    } cases[] = {
        {{9600, 8, Parity::None, 1}, {9600, 7, Parity::Even, 1}, true},   // what a pty cannot tell
        {{9600, 8, Parity::None, 1}, {9600, 8, Parity::None, 2}, true},
        {{9600, 8, Parity::Odd, 1}, {9600, 7, Parity::Odd, 1}, true},
        {{19200, 8, Parity::None, 1}, {9600, 8, Parity::None, 1}, false},
        {{9600, 8, Parity::Odd, 1}, {9600, 8, Parity::Even, 1}, false},
        {{9600, 8, Parity::None, 1}, {9600, 8, Parity::Odd, 1}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(PtyLineMatches(c.pc, c.controller), c.matches);
}

}  // namespace
}  // namespace korvan::platform
