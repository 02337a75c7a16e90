/*
 * Checks how ComPortTable numbers POSIX serial devices from COM1 to COM12. Overrides parsed from
 * text claim their numbers, and the present devices fill the remaining numbers in a fixed order. A
 * table-driven suite covers that order; the other tests cover independence from input order, names
 * and descriptions, and the parsing of overrides.
 */
#include <gtest/gtest.h>

#include <map>

#include "serial/com_port_table.hpp"

namespace korvan::serial {
namespace {

// Probes one number past each end of the valid range, so a table that filled 0 or 13 would show up
// in the map.
std::map<int, std::string> mapping(const ComPortTable& table) {
    std::map<int, std::string> out;
    for (int n = 0; n <= kMaxComNumber + 1; ++n) {
        if (auto d = table.device(n)) out[n] = *d;
    }
    return out;
}

struct TableCase {
    const char* name;
    std::vector<std::string> present;
    const char* overrides;
    std::map<int, std::string> expected;
};

class ComPortTableOrder : public testing::TestWithParam<TableCase> {};

// Each case first requires that all of its overrides parse, then compares the complete
// number-to-device map.
TEST_P(ComPortTableOrder, FillsNumbersInTheDocumentedOrder) {
    const auto& c = GetParam();
    const auto parsed = ParsePortOverrides(c.overrides);
    EXPECT_TRUE(parsed.rejected.empty());
    EXPECT_EQ(mapping(ComPortTable(c.present, parsed.overrides)), c.expected);
}

// USB devices go by numeric suffix (ttyUSB2 before ttyUSB10), then ACM, then S devices. Overrides
// keep their numbers, and the other devices fill the free numbers from 1 up. A device named by an
// override is not placed again, and a later override wins both the number and the device. Names
// are case-insensitive and trimmed, with '#' comment lines allowed, and devices past 12 are left
// out. The lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComPortTableOrder,
    testing::Values(
        TableCase{"Empty", {}, "", {}},
        TableCase{"UsbByNumberNotByName",
                  {"/dev/ttyUSB10", "/dev/ttyUSB2", "/dev/ttyUSB0"},
                  "",
                  {{1, "/dev/ttyUSB0"}, {2, "/dev/ttyUSB2"}, {3, "/dev/ttyUSB10"}}},
        TableCase{"UsbThenAcmThenS",
                  {"/dev/ttyS0", "/dev/ttyACM0", "/dev/ttyS1", "/dev/ttyUSB1"},
                  "",
                  {{1, "/dev/ttyUSB1"}, {2, "/dev/ttyACM0"}, {3, "/dev/ttyS0"}, {4, "/dev/ttyS1"}}},
        TableCase{"OverrideKeepsItsNumberOthersFillAroundIt",
                  {"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyS0"},
                  "COM2=/dev/pts/7",
                  {{1, "/dev/ttyUSB0"}, {2, "/dev/pts/7"}, {3, "/dev/ttyUSB1"}, {4, "/dev/ttyS0"}}},
        TableCase{"OverriddenDeviceIsNotPlacedTwice",
                  {"/dev/ttyUSB0", "/dev/ttyUSB1"},
                  "COM3=/dev/ttyUSB1",
                  {{1, "/dev/ttyUSB0"}, {3, "/dev/ttyUSB1"}}},
        TableCase{"LaterOverrideWinsTheNumber",
                  {},
                  "COM1=/dev/ttyUSB5\nCOM1=/dev/ttyUSB6",
                  {{1, "/dev/ttyUSB6"}}},
        TableCase{"LaterOverrideMovesTheDevice",
                  {},
                  "COM1=/dev/ttyUSB5;COM4=/dev/ttyUSB5",
                  {{4, "/dev/ttyUSB5"}}},
        TableCase{"OverridesAtTwelveAndFirst",
                  {"/dev/ttyACM0"},
                  " com12 = /dev/ttyUSB9 ;\n# a comment\nCOM1=/dev/ttyS4\n",
                  {{1, "/dev/ttyS4"}, {2, "/dev/ttyACM0"}, {12, "/dev/ttyUSB9"}}},
        TableCase{"DevicesBeyondTwelveAreLeftOut",
                  {"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB2", "/dev/ttyUSB3", "/dev/ttyUSB4",
                   "/dev/ttyUSB5", "/dev/ttyUSB6", "/dev/ttyUSB7", "/dev/ttyUSB8", "/dev/ttyUSB9",
                   "/dev/ttyUSB10", "/dev/ttyUSB11", "/dev/ttyUSB12", "/dev/ttyUSB13"},
                  "COM1=/dev/ttyACM0",
                  {{1, "/dev/ttyACM0"}, {2, "/dev/ttyUSB0"}, {3, "/dev/ttyUSB1"}, {4, "/dev/ttyUSB2"},
                   {5, "/dev/ttyUSB3"}, {6, "/dev/ttyUSB4"}, {7, "/dev/ttyUSB5"}, {8, "/dev/ttyUSB6"},
                   {9, "/dev/ttyUSB7"}, {10, "/dev/ttyUSB8"}, {11, "/dev/ttyUSB9"}, {12, "/dev/ttyUSB10"}}}),
    [](const testing::TestParamInfo<TableCase>& info) { return std::string(info.param.name); });

// The table sorts the devices itself, so shuffled input gives the same map. ttyACM1 gets 3, after
// ttyUSB1 and ttyUSB3, and a device that is not present has no number.
TEST(ComPortTable, PresentDevicesOrderDoesNotChangeTheNumbers) {
    const ComPortTable a({"/dev/ttyS0", "/dev/ttyUSB3", "/dev/ttyACM1", "/dev/ttyUSB1"}, {});
    const ComPortTable b({"/dev/ttyUSB1", "/dev/ttyACM1", "/dev/ttyUSB3", "/dev/ttyS0"}, {});
    EXPECT_EQ(mapping(a), mapping(b));
    EXPECT_EQ(a.comNumberOf("/dev/ttyACM1"), 3);
    EXPECT_EQ(a.comNumberOf("/dev/ttyUSB7"), std::nullopt);
}

// An override can leave a gap: ttyUSB0 takes 1, the override takes 3, and 2 stays empty and is
// described by its bare name.
TEST(ComPortTable, NamesAndDescriptions) {
    const ComPortTable table({"/dev/ttyUSB0"}, {{3, "/dev/pts/7"}});
    EXPECT_EQ(table.portNames(), (std::vector<std::string>{"COM1", "COM3"}));
    EXPECT_EQ(table.describe(3), "COM3 (/dev/pts/7)");
    EXPECT_EQ(table.describe(2), "COM2");
    EXPECT_EQ(table.device(0), std::nullopt);
    EXPECT_EQ(table.device(13), std::nullopt);
}

// Rejected entries come back verbatim, in input order; an entry with nothing after '=' is rejected
// too.
TEST(ParsePortOverrides, RejectsWhatIsNotComOneToTwelve) {
    const auto parsed = ParsePortOverrides("COM0=/dev/a;COM13=/dev/b;COMX=/dev/c;COM2;LPT1=/dev/d;COM3=;COM4=/dev/ok");
    EXPECT_EQ(parsed.overrides, (std::vector<PortOverride>{{4, "/dev/ok"}}));
    EXPECT_EQ(parsed.rejected,
              (std::vector<std::string>{"COM0=/dev/a", "COM13=/dev/b", "COMX=/dev/c", "COM2", "LPT1=/dev/d", "COM3="}));
}

}  // namespace
}  // namespace korvan::serial
