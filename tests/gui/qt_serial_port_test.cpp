// A port the GUI cannot open is reported in the interface's language, with the device and what to do.
#include <gtest/gtest.h>

#include <string>

#include "qt/qt_scheduler.hpp"
#include "qt/qt_serial_port.hpp"
#include "support/qt_app.hpp"

namespace korvan::testing {
namespace {

TEST(QtSerialPortOpen, FailuresNameTheDeviceAndTheFixInChinese) {
    App();
    platform::QtScheduler scheduler;
    platform::QtSerialPort port(scheduler, [](int n) { return n == 2 ? std::string("/dev/ttyUSB97") : std::string(); });
    port.setComNumber(2);
    serial::OpenResult result = port.open();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "COM2 (/dev/ttyUSB97) 不存在, 请检查转接器是否已插上");

    port.setComNumber(5);
    result = port.open();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message.rfind("COM5 没有对应的串行设备, 请检查转接器是否已插上", 0), 0u) << result.message;
    EXPECT_NE(result.message.find("COM5=/dev/ttyUSB0"), std::string::npos) << result.message;
    EXPECT_FALSE(port.isOpen());
}

}  // namespace
}  // namespace korvan::testing
