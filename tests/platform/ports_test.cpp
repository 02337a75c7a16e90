/*
 * Checks how Windows COM port names become numbers: which names count, how a table places the
 * present ports and the "COMn=name" overrides, and how a number is described together with the
 * device behind it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ports.hpp"

namespace korvan::platform {
namespace {

// A name is accepted only as "COM" followed by a number from 1 to 12, with no sign, lowercase
// letters, prefix or trailing text.
TEST(WindowsPortNames, OnlyComAndOneOrTwoDigitsUpToTwelveHaveANumber) {
    const struct {
        const char* name;
        std::optional<int> number;
    } cases[] = {
        {"COM1", 1},       {"COM9", 9},           {"COM10", 10},        {"COM12", 12},
        {"COM13", {}},     {"COM15", {}},         {"COM0", {}},         {"COM", {}},
        {"COM100", {}},    {"COMX", {}},          {"COM1A", {}},        {"com3", {}},
        {"LPT1", {}},      {"\\\\.\\COM3", {}},   {"COM-1", {}},        {"COM+2", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ComNumberOfPortName(c.name), c.number) << c.name;
}

TEST(WindowsPortNames, EachPortStandsAtItsOwnNumber) {
    std::vector<std::string> rejected;
    // The unordered names come out sorted, each port at its own number. COMX is dropped without
    // being reported as rejected.
    const serial::ComPortTable table =
        ComPortTableOfPortNames({"COM11", "COM3", "COM15", "COMX", "COM1"}, "", &rejected);
    EXPECT_EQ(table.portNames(), (std::vector<std::string>{"COM1", "COM3", "COM11"}));
    EXPECT_EQ(table.device(3), "COM3");
    EXPECT_EQ(table.device(11), "COM11");
    EXPECT_EQ(table.device(2), std::nullopt);  // no filling of gaps, unlike device files
    EXPECT_TRUE(rejected.empty());
}

TEST(WindowsPortNames, OverridesComeLastAndReachPortsAboveTwelve) {
    std::vector<std::string> rejected;
    // Entries are split at semicolons and trimmed. COM1=COM3 moves COM3 to number 1 and leaves 3
    // empty, and the entry that does not parse comes back in rejected.
    const serial::ComPortTable table =
        ComPortTableOfPortNames({"COM1", "COM3"}, "COM2=COM15; COM1=COM3 ;nonsense", &rejected);
    EXPECT_EQ(table.device(2), "COM15");
    EXPECT_EQ(table.device(1), "COM3");
    EXPECT_EQ(table.device(3), std::nullopt);  // a port has one number: COM3 moved to 1
    EXPECT_EQ(rejected, (std::vector<std::string>{"nonsense"}));
}

// The device is added in parentheses only when it differs from the COM name; a number with no
// device shows the bare name.
TEST(WindowsPortNames, APortNamedAsItsNumberIsNotNamedTwice) {
    const serial::ComPortTable windows = ComPortTableOfPortNames({"COM3"}, "COM4=COM17", nullptr);
    EXPECT_EQ(DescribeComNumber(windows, 3), "COM3");
    EXPECT_EQ(DescribeComNumber(windows, 4), "COM4 (COM17)");
    EXPECT_EQ(DescribeComNumber(windows, 5), "COM5");
    const serial::ComPortTable devices({"/dev/ttyUSB0"}, {});
    EXPECT_EQ(DescribeComNumber(devices, 1), "COM1 (/dev/ttyUSB0)");
}

// A device with a second, stable name shows both; one without shows its own.
TEST(PortDescriptions, ShowTheStableNameBesideTheDevice) {
    const serial::ComPortTable devices({"/dev/ttyUSB0", "/dev/ttyUSB1"}, {});
    // other returns an empty string for a device with no second name, and then only the device is
    // shown.
    auto other = [](const std::string& device) {
        return device == "/dev/ttyUSB1" ? std::string("/dev/serial/by-id/usb-FTDI_X-if00-port0") : std::string();
    };
    EXPECT_EQ(DescribeComNumber(devices, 1, other), "COM1 (/dev/ttyUSB0)");
    EXPECT_EQ(DescribeComNumber(devices, 2, other), "COM2 (/dev/ttyUSB1, /dev/serial/by-id/usb-FTDI_X-if00-port0)");
    EXPECT_EQ(DescribeComNumber(devices, 3, other), "COM3");
}

}  // namespace
}  // namespace korvan::platform
