#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include "posix/port_enumeration.hpp"
#include "support/scoped_env.hpp"
#include "settings_file.hpp"

namespace korvan::platform {
namespace {

namespace fs = std::filesystem;
using korvan::testing::ScopedEnv;

class TempTree : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/korvan-ports-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }
    void write(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    fs::path root_;
};

using ListSerialDevicesTest = TempTree;

TEST_F(ListSerialDevicesTest, ListsAdaptersAndOnlyRealTtyS) {
    for (const char* name : {"ttyUSB0", "ttyUSB12", "ttyACM3", "ttyS0", "ttyS1", "ttyS2", "ttyS3", "ttyAMA0", "pts"}) {
        write(root_ / "dev" / name, "");
    }
    const fs::path sys = root_ / "sys";
    write(sys / "ttyS0" / "device" / "x", "");
    write(sys / "ttyS0" / "type", "4\n");  // a 16550A
    write(sys / "ttyS1" / "device" / "x", "");
    write(sys / "ttyS1" / "type", "0\n");  // a placeholder without a UART
    write(sys / "ttyS2" / "type", "4\n");  // no device behind it
    write(sys / "ttyS3" / "device" / "x", "");  // no type to read: the driver cannot be asked either

    auto devices = ListSerialDevices((root_ / "dev").string(), sys.string());
    std::sort(devices.begin(), devices.end());
    const std::string dev = (root_ / "dev").string();
    EXPECT_EQ(devices, (std::vector<std::string>{dev + "/ttyACM3", dev + "/ttyS0", dev + "/ttyS3", dev + "/ttyUSB0",
                                                 dev + "/ttyUSB12"}));
}

// The overrides of a user without $XDG_CONFIG_HOME: ~/.config/korvan/ports.conf.
class PortOverrideTextTest : public TempTree {
protected:
    ScopedEnv xdg_{"XDG_CONFIG_HOME", std::nullopt};
};

TEST_F(PortOverrideTextTest, EnvironmentComesAfterTheFileAndWins) {
    write(root_ / ".config" / "korvan" / "ports.conf", "COM1=/dev/ttyUSB4\nCOM2=/dev/ttyS0\n");
    ScopedEnv home("HOME", root_.string());
    ScopedEnv ports("KORVAN_PORTS", "COM2=/dev/pts/9;COM5=/dev/ttyACM0");

    const auto parsed = serial::ParsePortOverrides(ReadPortOverrideText());
    const serial::ComPortTable table({}, parsed.overrides);
    EXPECT_EQ(table.device(1), "/dev/ttyUSB4");
    EXPECT_EQ(table.device(2), "/dev/pts/9");
    EXPECT_EQ(table.device(5), "/dev/ttyACM0");
    EXPECT_TRUE(parsed.rejected.empty());
}

// ports.conf is read from the settings file's folder, whichever $XDG_CONFIG_HOME and $HOME choose:
// an absolute $XDG_CONFIG_HOME wins, a relative or empty one is ignored (here it would name a
// folder that exists, seen from the working folder "/").
TEST_F(PortOverrideTextTest, ThePortMapIsReadBesideTheSettingsFile) {
    const fs::path xdgFolder = root_ / "xdg";
    const fs::path homeFolder = root_ / "home";
    write(xdgFolder / "korvan" / "ports.conf", "COM1=/dev/ttyUSB7\n");
    write(homeFolder / ".config" / "korvan" / "ports.conf", "COM1=/dev/ttyACM2\n");
    const fs::path workingFolder = fs::current_path();
    fs::current_path("/");
    struct Case {
        std::optional<std::string> xdg;
        fs::path folder;  // where settings.conf and ports.conf are
        const char* com1;
    } cases[] = {
        {xdgFolder.string(), xdgFolder / "korvan", "/dev/ttyUSB7"},
        {std::nullopt, homeFolder / ".config" / "korvan", "/dev/ttyACM2"},
        {"", homeFolder / ".config" / "korvan", "/dev/ttyACM2"},
        {xdgFolder.relative_path().string(), homeFolder / ".config" / "korvan", "/dev/ttyACM2"},
    };
    ScopedEnv home("HOME", homeFolder.string());
    ScopedEnv ports("KORVAN_PORTS", std::nullopt);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdg.value_or("(unset)"));
        ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        EXPECT_EQ(SettingsFilePath(), (c.folder / "settings.conf").string());
        const serial::ComPortTable table({}, serial::ParsePortOverrides(ReadPortOverrideText()).overrides);
        EXPECT_EQ(table.device(1), c.com1);
    }
    fs::current_path(workingFolder);
}

TEST_F(PortOverrideTextTest, NoFileAndNoVariableGiveNoOverrides) {
    ScopedEnv home("HOME", root_.string());
    ScopedEnv ports("KORVAN_PORTS", "");
    EXPECT_TRUE(serial::ParsePortOverrides(ReadPortOverrideText()).overrides.empty());
}

// A ports.conf that is a link to an endless device or a FIFO is refused at once with its name; the
// environment's overrides still apply.
TEST_F(PortOverrideTextTest, EndlessOrBlockingFileIsRefusedAndTheEnvironmentStillApplies) {
    const fs::path conf = root_ / ".config" / "korvan" / "ports.conf";
    fs::create_directories(conf.parent_path());
    ScopedEnv home("HOME", root_.string());
    ScopedEnv ports("KORVAN_PORTS", "COM3=/dev/pts/4");
    for (const char* kind : {"/dev/zero", "fifo"}) {
        fs::remove(conf);
        if (std::string(kind) == "fifo") ASSERT_EQ(::mkfifo(conf.c_str(), 0600), 0);
        else fs::create_symlink(kind, conf);
        std::vector<std::string> problems;
        const auto parsed = serial::ParsePortOverrides(ReadPortOverrideText(&problems));
        ASSERT_EQ(problems.size(), 1u) << kind;
        EXPECT_NE(problems[0].find(conf.string()), std::string::npos) << problems[0];
        ASSERT_EQ(parsed.overrides.size(), 1u) << kind;
        EXPECT_EQ(parsed.overrides[0].device, "/dev/pts/4");
    }
}

using StableNamesTest = TempTree;

// An adapter's link in serial/by-id names it in the port map, is placed once (at the map's
// number, not again by enumeration), and either name shows the other.
TEST_F(StableNamesTest, ALinkInThePortMapPlacesItsAdapterOnceAndEachNameShowsTheOther) {
    const fs::path dev = root_ / "dev";
    write(dev / "ttyUSB0", "");
    write(dev / "ttyUSB1", "");
    const fs::path byId = dev / "serial" / "by-id";
    fs::create_directories(byId);
    const std::string link = (byId / "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0").string();
    fs::create_symlink("../../ttyUSB1", link);
    const std::string usb0 = (dev / "ttyUSB0").string(), usb1 = (dev / "ttyUSB1").string();

    const auto names = ListStableNames(byId.string());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], std::make_pair(link, usb1));
    EXPECT_EQ(OtherNameOf(usb1, byId.string()), link);
    EXPECT_EQ(OtherNameOf(link, byId.string()), usb1);
    EXPECT_EQ(OtherNameOf(usb0, byId.string()), "");

    const serial::ComPortTable table = MakeComPortTable({usb0, usb1}, {{5, link}}, byId.string());
    EXPECT_EQ(table.device(5), link);
    EXPECT_EQ(table.device(1), usb0);
    EXPECT_EQ(table.device(2), std::nullopt);  // ttyUSB1 is COM5 already, under its link
    EXPECT_EQ(table.portNames(), (std::vector<std::string>{"COM1", "COM5"}));
}

}  // namespace
}  // namespace korvan::platform
