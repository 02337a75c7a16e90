/*
 * Checks the communication settings dialog against a shell fixture. The saved settings word is
 * shown in the port checkboxes and radio groups, picks change it, and OK writes it to SETRX.$$$ in
 * the fixture's temporary directory. The Dialog fixture chooses which COM ports are present, names
 * each port's device through the function passed to the dialog, and counts close callbacks.
 * Further tests cover the RTU rule on data bits, and when the file is or is not rewritten. They
 * also cover giving back the main port on cancel, the detection panel's layout and preset rules,
 * and copying a chosen preset row into the radio groups.
 */
#include <gtest/gtest.h>

#include "comset/protocol_dialog.hpp"
#include "protocol/comm_settings.hpp"
#include "protocol/messages.hpp"
#include "shell/main_window.hpp"
#include "support/shell_fixture.hpp"

namespace korvan::testing {
namespace {

struct Dialog : ShellFixture {
    // The settings file goes to a temporary directory, and only the listed ports are marked
    // present, indexed by their COM number.
    explicit Dialog(int word, std::initializer_list<int> present = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})
        : ShellFixture(word) {
        state.settingsDirectory = dir.str();
        state.portPresent.fill(false);
        for (int n : present) state.portPresent[static_cast<std::size_t>(n)] = true;
        dialog.setOnClose([this] { ++closes; });
    }
    int index(const char* group) const { return dialog.view()[group].index; }
    // Returns the text of the selected item, or empty when the index is not a valid item, such as
    // -1.
    std::string selected(const char* group) const {
        const ui::ControlState& c = dialog.view()[group];
        return c.index >= 0 && c.index < static_cast<int>(c.items.size()) ? c.items[static_cast<std::size_t>(c.index)]
                                                                           : "";
    }
    // Lists the COM numbers 1 to 12 whose box is checked, in ascending order.
    std::vector<int> checkedPorts() const {
        std::vector<int> out;
        for (int n = 1; n <= 12; ++n)
            if (dialog.view()["COM" + std::to_string(n)].checked) out.push_back(n);
        return out;
    }

    TempDir dir;
    // Describes port n as COMn plus a device in parentheses, so tests can tell caption, hint and
    // side label apart.
    comset::ProtocolDialogLogic dialog{state, host, window.mainPort(),
                                       [](int n) { return "COM" + std::to_string(n) + " (/dev/ttyUSB" + std::to_string(n - 1) + ")"; }};
    int closes = 0;
};

TEST(ProtocolDialog, ShowsTheSavedWord) {
    Dialog f(804);
    f.dialog.FormShow();
    // The tests read word 804 as COM3, 9600, even parity, 7 bits, 1 stop bit, ASCII.
    EXPECT_EQ(f.checkedPorts(), std::vector<int>{3});
    EXPECT_EQ(f.selected("Baudrate"), "9600bps");
    EXPECT_EQ(f.selected("Parity"), "偶同位");
    EXPECT_EQ(f.selected("DataLen"), "7 位");
    EXPECT_EQ(f.selected("StopBit"), "1 位");
    EXPECT_EQ(f.selected("Format"), "ASCII");
    EXPECT_TRUE(f.dialog.view()["DataLen"].enabled);
    EXPECT_EQ(f.dialog.view().text("Protocol"), "Korvan控制器通讯协议设定");
    EXPECT_EQ(f.dialog.view()["Protocol"].color, ui::colors::kYellow);
    // Captions stay COMn; the device is in the hint.
    EXPECT_EQ(f.dialog.view().text("COM3"), "COM3");
    EXPECT_EQ(f.dialog.view()["COM3"].hint, "COM3 (/dev/ttyUSB2)");
    // No message appears when the stored port is present.
    EXPECT_TRUE(f.host.messages.empty());

    Dialog g(1459);
    g.dialog.FormShow();
    EXPECT_EQ(g.checkedPorts(), std::vector<int>{5});
    EXPECT_EQ(g.selected("Baudrate"), "19200bps");
    EXPECT_EQ(g.selected("Parity"), "无同位");
    EXPECT_EQ(g.selected("DataLen"), "8 位");
    EXPECT_EQ(g.selected("StopBit"), "2 位");
    EXPECT_EQ(g.selected("Format"), "RTU");
    // In RTU, the data length group is greyed out.
    EXPECT_FALSE(g.dialog.view()["DataLen"].enabled);
}

TEST(ProtocolDialog, EachPortsDeviceIsWrittenBesideIt) {
    Dialog f(804);
    // Labels exist before FormShow; each one shows only the parenthesised part of the device text.
    EXPECT_EQ(f.dialog.view().text("COM1Lb"), "(/dev/ttyUSB0)");
    EXPECT_EQ(f.dialog.view().text("COM12Lb"), "(/dev/ttyUSB11)");
    // A number without a device has nothing beside it.
    comset::ProtocolDialogLogic bare(f.state, f.host, f.window.mainPort(),
                                     [](int n) { return "COM" + std::to_string(n) + (n == 1 ? " (demo line)" : ""); });
    EXPECT_EQ(bare.view().text("COM1Lb"), "(demo line)");
    // COM2 has no parenthesised part, so its label is empty.
    EXPECT_EQ(bare.view().text("COM2Lb"), "");
}

TEST(ProtocolDialog, SavingAfterAFileWithoutANumberWritesTheFile) {
    Dialog f(804);
    f.dir.write("SETRX.$$$", "garbage");
    f.window.FormActivate();
    // Activation loads the file and reports the garbage text once.
    ASSERT_EQ(f.host.messages, std::vector<std::string>{shell::kSettingsGarbageText});
    // The user saves the settings as they are: the file gets the number, and the next start reads it.
    f.dialog.FormShow();
    f.dialog.OKBtClick();
    // The word is written even though unchanged, because nothing was loaded from the file.
    EXPECT_EQ(f.dir.read("SETRX.$$$"), "804");
    protocol::CommSettings nextStart;
    EXPECT_EQ(protocol::LoadSettingsFile(nextStart, f.dir.str()), protocol::LoadResult::Loaded);
    EXPECT_EQ(nextStart.commSettings, 804);
}

TEST(ProtocolDialog, AbsentStoredPortFallsBackToTheLowestPresentOne) {
    // Only COM5 and COM7 are present, while the word names COM3.
    Dialog f(804, {5, 7});
    f.dialog.FormShow();
    EXPECT_EQ(f.checkedPorts(), std::vector<int>{5});
    for (int n = 1; n <= 12; ++n) EXPECT_EQ(f.dialog.view()["COM" + std::to_string(n)].enabled, n == 5 || n == 7) << n;
    // An absent port cannot be chosen; a present one can.
    f.dialog.COM1Click(3);
    EXPECT_EQ(f.checkedPorts(), std::vector<int>{5});
    f.dialog.COM1Click(7);
    EXPECT_EQ(f.checkedPorts(), std::vector<int>{7});
    // The click updates the shared state's port number at once, before OK.
    EXPECT_EQ(f.state.comm.comNumber, 7);
    f.dialog.COM1Click(5);
    f.dialog.OKBtClick();
    EXPECT_EQ(f.dir.read("SETRX.$$$"), "1316");  // COM5, 9600, even, 7 bits, 1 stop bit, ASCII
    // OK closes the dialog once and marks the settings saved for this run.
    EXPECT_EQ(f.closes, 1);
    EXPECT_TRUE(f.state.settingsSavedThisRun);
}

TEST(ProtocolDialog, NoSerialPortIsReportedAndSavesComZero) {
    Dialog f(804, {});
    f.dialog.FormShow();
    // With no port present, showing the dialog reports it once.
    EXPECT_EQ(f.host.messages, std::vector<std::string>{msg::kNoSerialPort});
    EXPECT_TRUE(f.checkedPorts().empty());
    for (int n = 1; n <= 12; ++n) EXPECT_FALSE(f.dialog.view()["COM" + std::to_string(n)].enabled);
    f.dialog.OKBtClick();
    // With no port, the saved word carries COM zero.
    EXPECT_EQ(f.dir.read("SETRX.$$$"), "36");
}

TEST(ProtocolDialog, RtuForcesEightBitsAndAsciiOnlyEnablesTheChoiceAgain) {
    Dialog f(804);
    f.dialog.FormShow();
    // Format item 1 is RTU, which forces 8 bits and disables the group.
    f.dialog.RadioGroupClick("Format", 1);
    EXPECT_EQ(f.selected("DataLen"), "8 位");
    EXPECT_FALSE(f.dialog.view()["DataLen"].enabled);
    f.dialog.RadioGroupClick("DataLen", 0);  // greyed out
    EXPECT_EQ(f.selected("DataLen"), "8 位");
    f.dialog.RadioGroupClick("Format", 0);
    EXPECT_TRUE(f.dialog.view()["DataLen"].enabled);
    // Back in ASCII, the group is enabled again but keeps 8 bits until the user picks 7.
    EXPECT_EQ(f.selected("DataLen"), "8 位");
    f.dialog.RadioGroupClick("DataLen", 0);
    EXPECT_EQ(f.selected("DataLen"), "7 位");
}

TEST(ProtocolDialog, SavesOnlyWhatChangedOrWasNeverLoaded) {
    // Loaded from the file and saved unchanged: the file is not touched.
    Dialog f(804);
    // The leading space would be lost on any rewrite, so it shows whether the file was touched.
    f.dir.write("SETRX.$$$", " 804");
    f.window.FormActivate();
    ASSERT_TRUE(f.state.comm.settingsLoaded);
    f.dialog.FormShow();
    f.dialog.OKBtClick();
    EXPECT_EQ(f.dir.read("SETRX.$$$"), " 804");

    // A changed choice is written as a bare number.
    comset::ProtocolDialogLogic again(f.state, f.host, f.window.mainPort());
    again.FormShow();
    again.COM1Click(5);
    again.RadioGroupClick("Baudrate", 3);
    again.RadioGroupClick("Parity", 0);
    again.RadioGroupClick("StopBit", 1);
    again.FormatClick(1);
    // chosenWord already reflects the picks before OK is pressed.
    EXPECT_EQ(again.chosenWord(), 1459);
    again.OKBtClick();
    EXPECT_EQ(f.dir.read("SETRX.$$$"), "1459");
    EXPECT_TRUE(f.host.messages.empty());
}

TEST(ProtocolDialog, UnwritableFileIsReportedAndTheWordKept) {
    Dialog f(804);
    // Writing into a directory that does not exist fails.
    f.state.settingsDirectory = f.dir.str() + "/missing";
    f.dialog.FormShow();
    f.dialog.RadioGroupClick("Baudrate", 4);
    f.dialog.OKBtClick();
    EXPECT_EQ(f.host.messages, std::vector<std::string>{msg::kSettingsNotSaved});
    // The new word is still kept in state, 2*16 above 804 for baud item 4, and the dialog still
    // closes.
    EXPECT_EQ(f.state.comm.commSettings, 804 + 2 * 16);
    EXPECT_EQ(f.closes, 1);
}

TEST(ProtocolDialog, CancelGivesBackAnOpenMainPortAndSavesNothing) {
    Dialog f(804);
    f.dialog.FormShow();
    // The protocol window owns the main port and opens it.
    f.state.portOwner = shell::kOwnerProtocolWindow;
    ASSERT_TRUE(f.window.mainPort().open().ok);
    f.dialog.RadioGroupClick("Baudrate", 4);
    f.dialog.CancelBtClick();
    EXPECT_FALSE(f.mainPort.isOpen());
    EXPECT_EQ(f.state.portOwner, 0);
    EXPECT_EQ(f.closes, 1);
    EXPECT_FALSE(f.dir.exists("SETRX.$$$"));
    EXPECT_FALSE(f.state.settingsSavedThisRun);
    // The baud pick is discarded along with everything else.
    EXPECT_EQ(f.state.comm.commSettings, 804);
}

TEST(ProtocolDialog, DetectionPanelOpensAndClosesWithoutAScan) {
    Dialog f(804);
    f.dialog.FormShow();
    const ui::ViewModel& v = f.dialog.view();
    EXPECT_FALSE(v["DetectPL"].visible);
    // Opens the detection panel without starting a scan.
    f.dialog.AutoDetectBtClick();
    EXPECT_TRUE(v["DetectPL"].visible);
    EXPECT_TRUE(v["AutoDetectLb"].visible);
    EXPECT_EQ(v.text("AutoDetectLb"), "按下 [开始] 启动自动侦测");
    EXPECT_FALSE(v["DetectBar"].visible);
    EXPECT_TRUE(v["TimeStamp"].visible);
    EXPECT_EQ(v.text("TimeStamp"), "");
    EXPECT_EQ(v.text("SetStartBt"), "开始");
    EXPECT_EQ(v.text("SETBt"), "设定");
    EXPECT_FALSE(v["SETBt"].enabled);
    EXPECT_EQ(v.text("SetCloseBt"), "关闭");
    const std::vector<std::string>& rows = v["ResultTable"].items;
    // A header row, rows 1 to 28, and one empty row make 30 in all.
    ASSERT_EQ(rows.size(), 30u);
    EXPECT_EQ(rows[0], "\t 通讯地址\t 通讯协议");
    EXPECT_EQ(rows[1], "1\t\t");
    EXPECT_EQ(rows[28], "28\t\t");
    EXPECT_EQ(rows[29], "\t\t");
    EXPECT_EQ(v["BaudPreSet"].items,
              (std::vector<std::string>{"全部搜寻", "9600", "19200", "38400", "4800", "2400"}));
    EXPECT_EQ(v["AddrPreSet"].items.size(), 17u);
    EXPECT_EQ(v["AddrPreSet"].items.back(), "F1H~F7H");

    f.state.portOwner = shell::kOwnerProtocolWindow;
    ASSERT_TRUE(f.window.mainPort().open().ok);
    // Closing the panel hides its parts and gives back the port, but the dialog itself stays open.
    f.dialog.SetCloseBtClick();
    for (const char* name : {"DetectPL", "AutoDetectLb", "DetectBar", "TimeStamp"}) EXPECT_FALSE(v[name].visible) << name;
    EXPECT_FALSE(f.mainPort.isOpen());
    EXPECT_EQ(f.state.portOwner, 0);
    EXPECT_EQ(f.closes, 0);
}

TEST(ProtocolDialog, PresetCloseUpRules) {
    struct Case {
        const char* name;
        int protocol, length, parity, stop;            // before
        int expectLength, expectStop;                  // after
    };
    // Items: protocol 2 RTU; length 1 = 7 bits, 2 = 8 bits; parity 1 odd, 2 even, 3 none; stop 1, 2.
    const Case cases[] = {
        {"RtuTakesEightBits", 2, 1, 0, 0, 2, 0},
        {"EightBitsWithParityTakeOneStopBit", 0, 2, 1, 2, 2, 1},
        {"RtuWithEvenParityEndsWithOneStopBit", 2, 1, 2, 2, 2, 1},
        {"SevenBitsWithoutParityTakeTwoStopBits", 0, 1, 3, 1, 1, 2},
        {"SearchAllLengthsChangesNothing", 0, 0, 3, 1, 0, 1},
        {"EightBitsWithoutParityKeepTheStopBits", 1, 2, 3, 2, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dialog f(804);
        f.dialog.AutoDetectBtClick();
        // Enabling SET first lets each case show that the close-up turns it off again.
        f.dialog.view().setEnabled("SETBt", true);  // a result row was picked
        f.dialog.setPreset("ProtocolPreSet", c.protocol);
        f.dialog.setPreset("LengthPreSet", c.length);
        f.dialog.setPreset("ParityPreSet", c.parity);
        f.dialog.setPreset("StopPreSet", c.stop);
        // One close-up applies the rules to all four presets set before it.
        f.dialog.AddrPreSetCloseUp();
        EXPECT_EQ(f.index("LengthPreSet"), c.expectLength);
        EXPECT_EQ(f.index("StopPreSet"), c.expectStop);
        EXPECT_FALSE(f.dialog.view()["SETBt"].enabled);
    }
}

TEST(ProtocolDialog, SetCopiesThePresetsIntoTheRadioGroups) {
    Dialog f(804);
    f.dialog.FormShow();
    f.dialog.AutoDetectBtClick();
    // The row of a controller at 19200, 8 bits, even parity, 1 stop bit, RTU.
    f.dialog.setPreset("BaudPreSet", 2);
    f.dialog.setPreset("ParityPreSet", 2);
    f.dialog.setPreset("LengthPreSet", 2);
    f.dialog.setPreset("StopPreSet", 1);
    f.dialog.setPreset("ProtocolPreSet", 2);
    // SET copies each preset into its radio group; RTU again greys out the data length.
    f.dialog.SETBtClick();
    EXPECT_EQ(f.selected("Baudrate"), "19200bps");
    EXPECT_EQ(f.selected("Parity"), "偶同位");
    EXPECT_EQ(f.selected("DataLen"), "8 位");
    EXPECT_EQ(f.selected("StopBit"), "1 位");
    EXPECT_EQ(f.selected("Format"), "RTU");
    EXPECT_FALSE(f.dialog.view()["DataLen"].enabled);

    // The slower rates sit at the end of the preset list.
    const std::pair<int, const char*> rates[] = {{1, "9600bps"}, {3, "38400bps"}, {4, "4800bps"}, {5, "2400bps"}};
    for (const auto& [preset, rate] : rates) {
        f.dialog.setPreset("BaudPreSet", preset);
        // Only the baud preset changes between presses.
        f.dialog.SETBtClick();
        EXPECT_EQ(f.selected("Baudrate"), rate);
    }
    // Parity preset 1 is odd and protocol preset 1 is ASCII, which enables the data length again.
    f.dialog.setPreset("ParityPreSet", 1);
    f.dialog.setPreset("ProtocolPreSet", 1);
    f.dialog.SETBtClick();
    EXPECT_EQ(f.selected("Parity"), "奇同位");
    EXPECT_EQ(f.selected("Format"), "ASCII");
    EXPECT_TRUE(f.dialog.view()["DataLen"].enabled);
}

}  // namespace
}  // namespace korvan::testing
