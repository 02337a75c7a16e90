// The controller-protocol job of the settings dialog: an RX5's address and line settings written
// into it and its synchronisation switched on, against simulated controllers in virtual time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comset/protocol_change.hpp"
#include "comset/protocol_dialog.hpp"
#include "comset/scan_plan.hpp"
#include "protocol/frame.hpp"
#include "shell/main_port.hpp"
#include "support/line_rig.hpp"

namespace korvan::testing {
namespace {

// Turns ASCII frame bytes into a string, so whole frames compare as readable text.
std::string Text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

TEST(ProtocolChangeFrames, SettingsByteAndStepFrames) {
    EXPECT_EQ(comset::ControllerSettingsByte(Line("19200,8,N,2,RTU")), 0x32);
    EXPECT_EQ(comset::ControllerSettingsByte(Line("9600,7,E,1,ASCII")), 0xA5);
    EXPECT_EQ(comset::ControllerSettingsByte(Line("2400,8,O,1,ASCII")), 0x09);
    EXPECT_EQ(comset::ControllerSettingsByte(Line("38400,7,N,2,ASCII")), 0xC0);

    // Built by position: from address 1 at the current line to address 5 at the new line, with the
    // last flag false. The 0x32 at the end of step one's body is the settings byte checked above
    // for 19200,8,N,2,RTU.
    comset::ChangeOrder order{1, Line("9600,7,O,1,ASCII"), 5, Line("19200,8,N,2,RTU"), false};
    // LRC of 01 06 47 0B 05 32: 0x100 - 0x90.
    EXPECT_EQ(Text(comset::ProtocolChange::StepFrame(1, order)), ":0106470B053270\r\n");
    // Step two writes 1 to register 0x4722. The bytes sum to 0x01+0x06+0x47+0x22+0x00+0x01 = 0x71,
    // so the LRC is 0x8F.
    EXPECT_EQ(Text(comset::ProtocolChange::StepFrame(2, order)), ":010647220001" + protocol::ByteToHex(0x100 - 0x71) + "\r\n");
    order.current = Line("9600,8,N,1,RTU");
    // The frame follows order.current, not the target line. With an RTU current line, step one is
    // binary: the same six body bytes plus two CRC bytes, so 8 in all.
    const std::vector<std::uint8_t> rtu = comset::ProtocolChange::StepFrame(1, order);
    ASSERT_EQ(rtu.size(), 8u);
    EXPECT_EQ(std::vector<std::uint8_t>(rtu.begin(), rtu.begin() + 6), (std::vector<std::uint8_t>{1, 6, 0x47, 0x0B, 5, 0x32}));
}

// A port that records each frame with the settings it went out with.
class SentPort : public platform::VirtualSerialPort {
public:
    SentPort(platform::VirtualLine& line, serial::Scheduler& clock) : VirtualSerialPort(line), clock_(clock) {}
    struct Sent {
        std::int64_t atMs;
        serial::LineSettings line;
        std::string bytes;
    };
    std::vector<Sent> sent;

protected:
    // Records the line settings as they stand at the moment of writing, then passes the bytes on
    // so the simulated controllers still receive them.
    void writeDevice(std::span<const std::uint8_t> bytes) override {
        sent.push_back({clock_.nowMs(), lineSettings(), {bytes.begin(), bytes.end()}});
        VirtualSerialPort::writeDevice(bytes);
    }

private:
    serial::Scheduler& clock_;
};

struct ChangeRig {
    // The initialisers follow member declaration order: rig first, then port on its line and
    // clock, then mainPort on port. The notices vector used by the lambda exists before the body
    // runs.
    explicit ChangeRig(const char* pcLine) : rig(pcLine), port(*rig.line, rig.clock), mainPort(rig.app, rig.clock, port) {
        // The app state is set before FormShow, so the dialog opens in controller-protocol mode
        // with every port present.
        rig.app.portPresent.fill(true);
        rig.app.mainPortClient = shell::MainPortClient::ProtocolWindow;
        rig.app.controllerProtocolMode = true;
        dialog.setOnNotice([this](firmware::NoticeMode mode) { notices.emplace_back(rig.clock.nowMs(), mode); });
        dialog.FormShow();
    }
    // Puts an RX5 on the simulated bus at the given address and line, and returns it so tests can
    // inspect it afterwards.
    sim::Controller& rx5(int address, const char* line) { return rig.line->bus().add({sim::Family::RX5, address, Line(line)}); }
    // The new settings in the After boxes' item indices, as the user picks them.
    void after(int address, int baud, int parity, int length, int stop, int protocol) {
        // The same edit handler serves both address boxes and is chosen by box name.
        dialog.BeforeAddrChange("AfterAddr", std::to_string(address));
        for (auto [box, item] : {std::pair{"AfterBaud", baud}, {"AfterParity", parity}, {"AfterLength", length},
                                 {"AfterStop", stop}, {"AfterProtocol", protocol}}) {
            // The close-up handler runs after each pick, in the order baud, parity, length, stop,
            // protocol. A later pick can therefore undo an earlier one through the dialog's rules.
            dialog.setPreset(box, item);
            dialog.AddrPreSetCloseUp();
        }
    }
    bool change() {
        dialog.SETBtClick();
        // Runs virtual time until the dialog reports the change finished, with a bound of 60 s.
        // The tests assert the result is true.
        return rig.runUntil([this] { return !dialog.changing(); }, 60'000);
    }
    const std::string& text(const char* name) const { return dialog.view().text(name); }

    VirtualLineRig rig;
    SentPort port;
    shell::MainPort mainPort;
    comset::ProtocolDialogLogic dialog{rig.app, rig.host, mainPort};
    std::vector<std::pair<std::int64_t, firmware::NoticeMode>> notices;
};

// The Before boxes hold the PC's line as indices. Here 19200 is baud index 2 and RTU is protocol
// index 2, while the After boxes start at index 1.
TEST(ProtocolChange, ShowsThePcSettingsAsTheControllersCurrentOnes) {
    ChangeRig f("19200,8,N,2,RTU");
    const ui::ViewModel& v = f.dialog.view();
    EXPECT_TRUE(v["DetectPL"].visible);
    EXPECT_TRUE(v["RX5AfterPL"].visible);
    EXPECT_FALSE(v["SetStartBt"].visible);
    EXPECT_TRUE(v["BeforeAddr"].visible);
    EXPECT_FALSE(v["AddrPreSet"].visible);
    EXPECT_EQ(f.text("AutoDetectLb"), "按下设定按键变更RX5通讯协议");
    EXPECT_EQ(v["BaudPreSet"].index, 2);
    EXPECT_EQ(v["ParityPreSet"].index, 3);
    EXPECT_EQ(v["LengthPreSet"].index, 2);
    EXPECT_EQ(v["StopPreSet"].index, 2);
    EXPECT_EQ(v["ProtocolPreSet"].index, 2);
    EXPECT_EQ(v["AfterBaud"].index, 1);
    EXPECT_EQ(v["AfterProtocol"].index, 1);
}

TEST(ProtocolChange, AddressEditsKeepTheirLastGoodNumber) {
    ChangeRig f("9600,7,E,1,ASCII");
    struct Case {
        const char* edit;
        const char* typed;
        const char* shown;
    };
    // The cases run in order on one dialog, so each rejected entry shows the value left by the
    // case before it. An empty box is kept as typed. The Before address accepts up to 250 here but
    // not 256.
    const Case cases[] = {
        {"AfterAddr", "12", "12"}, {"AfterAddr", "300", "12"}, {"AfterAddr", "0", "12"},  {"AfterAddr", "12a", "12"},
        // A new address above 247 would leave the controller out of every other function's reach.
        {"AfterAddr", "248", "12"}, {"AfterAddr", "247", "247"}, {"AfterAddr", "", ""},
        // A controller may still be reached at one.
        {"BeforeAddr", "250", "250"}, {"BeforeAddr", "256", "250"},
    };
    for (const Case& c : cases) {
        f.dialog.BeforeAddrChange(c.edit, c.typed);
        EXPECT_EQ(f.text(c.edit), c.shown) << c.edit << " " << c.typed;
    }
    // RTU forces 8 data bits; 7 bits without parity forces 2 stop bits.
    f.after(5, 0, 2, 0, 0, 0);
    // With parity index 2 (none, per the next test) and length index 0, stop index 0 is turned
    // into 1.
    EXPECT_EQ(f.dialog.view()["AfterStop"].index, 1);
    f.after(5, 0, 0, 0, 1, 1);
    // Picking RTU last moves length to index 1 and stop back to index 0.
    EXPECT_EQ(f.dialog.view()["AfterLength"].index, 1);
    EXPECT_EQ(f.dialog.view()["AfterStop"].index, 0);
}

TEST(ProtocolChange, MovesTheControllerAndAScanFindsItThereOnly) {
    ChangeRig f("9600,7,O,1,ASCII");
    sim::Controller& c = f.rx5(1, "9600,7,O,1,ASCII");
    // Only step one is sent, because synchronisation is off.
    f.after(5, 1, 2, 1, 1, 1);  // 19200, none, 8 bits, 2 stop bits, RTU
    ASSERT_TRUE(f.change());
    EXPECT_EQ(f.text("AutoDetectLb"), "RX5 通讯协议设定完成");
    ASSERT_EQ(f.port.sent.size(), 1u);
    EXPECT_EQ(f.port.sent[0].bytes, ":0106470B053270\r\n");
    // Sent at the old settings, the only ones the controller understood before the change.
    EXPECT_EQ(f.port.sent[0].line, Line("9600,7,O,1,ASCII").line);
    EXPECT_EQ(c.address(), 5);
    EXPECT_EQ(c.line(), Line("19200,8,N,2,RTU"));
    EXPECT_TRUE(f.notices.empty());
    // After the change the main port is closed and released to nobody, and the panel is enabled
    // again.
    EXPECT_FALSE(f.mainPort.isOpen());
    EXPECT_EQ(f.rig.app.portOwner, shell::kOwnerNobody);
    EXPECT_TRUE(f.dialog.view()["DetectPL"].enabled);
    // The window now reaches the controller where it is.
    EXPECT_EQ(f.text("BeforeAddr"), "5");
    // Indices 2 and 2 are the Before-box positions seen for 19200 and RTU in the first test, so
    // the window now shows the new line.
    EXPECT_EQ(f.dialog.view()["BaudPreSet"].index, 2);
    EXPECT_EQ(f.dialog.view()["ProtocolPreSet"].index, 2);

    f.rig.app.controllerProtocolMode = false;
    // A detection scan on the same port with protocol mode off. Exactly one hit, at address 5 on
    // the new line, shows nothing still answers at the old settings.
    comset::DetectionScan scan(f.mainPort.exchange(), f.mainPort.port());
    ASSERT_TRUE(f.mainPort.openAsSet().ok);
    scan.start({1}, {});
    ASSERT_TRUE(f.rig.runUntil([&] { return !scan.running(); }, 3'600'000));
    ASSERT_EQ(scan.hits().size(), 1u);
    EXPECT_EQ(scan.hits()[0].address, 5);
    EXPECT_EQ(comset::CombinationLine(scan.hits()[0].combination), Line("19200,8,N,2,RTU"));
}

TEST(ProtocolChange, SynchronisationFollowsAtTheNewSettingsAfterTheSettlingNotice) {
    ChangeRig f("9600,7,E,1,ASCII");
    sim::Controller& c = f.rx5(1, "9600,7,E,1,ASCII");
    f.after(9, 1, 2, 1, 1, 1);
    // Synchronisation on adds step two and the two notices.
    f.dialog.SyncChkClick(true);
    ASSERT_TRUE(f.change());
    EXPECT_EQ(f.text("AutoDetectLb"), "RX5 通讯协议设定完成");
    ASSERT_EQ(f.port.sent.size(), 2u);
    ASSERT_EQ(f.notices.size(), 2u);
    EXPECT_EQ(f.notices[0].second, firmware::NoticeMode::SettingsChanging);
    EXPECT_EQ(f.notices[1].second, firmware::NoticeMode::SynchronisationSet);
    // Step 2 goes to the new address, in RTU at 19200, once the notice's time has passed.
    EXPECT_GE(f.port.sent[1].atMs - f.notices[0].first, comset::kSettingsSettleMs);
    EXPECT_EQ(f.port.sent[1].line, Line("19200,8,N,2,RTU").line);
    // Step two's body from the earlier frame test, now in binary at the new address 9.
    EXPECT_EQ(f.port.sent[1].bytes.substr(0, 6), std::string("\x09\x06\x47\x22\x00\x01", 6));
    EXPECT_TRUE(c.synchronisation());
    EXPECT_EQ(c.address(), 9);

    // Nothing left to change: only the synchronisation is sent, at the controller's settings.
    f.port.sent.clear();
    f.notices.clear();
    // The controller already sits at these settings, so step one is skipped and only the
    // synchronisation frame goes out.
    f.after(9, 1, 2, 1, 1, 1);
    ASSERT_TRUE(f.change());
    ASSERT_EQ(f.port.sent.size(), 1u);
    EXPECT_EQ(f.port.sent[0].bytes.substr(0, 2), std::string("\x09\x06", 2));
    ASSERT_EQ(f.notices.size(), 1u);
    EXPECT_EQ(f.notices[0].second, firmware::NoticeMode::SynchronisationSet);
    // And without synchronisation nothing is sent at all.
    f.port.sent.clear();
    // With nothing to change and no synchronisation the change completes without a frame but still
    // shows the completion text.
    f.dialog.SyncChkClick(false);
    ASSERT_TRUE(f.change());
    EXPECT_TRUE(f.port.sent.empty());
    EXPECT_EQ(f.text("AutoDetectLb"), "RX5 通讯协议设定完成");
}

TEST(ProtocolChange, RefusalAndSilenceEndTheChangeWithTheirTexts) {
    {
        ChangeRig f("9600,7,E,1,ASCII");
        sim::Controller& c = f.rx5(1, "9600,7,E,1,ASCII");
        // The controller answers with an exception, so only step one is sent and the change ends
        // with the data-error text.
        c.addFault({sim::FaultKind::Exception});
        f.after(5, 0, 1, 0, 0, 0);
        ASSERT_TRUE(f.change());
        EXPECT_EQ(f.text("AutoDetectLb"), "资料错误,设定失败");
        EXPECT_EQ(f.port.sent.size(), 1u);
        EXPECT_EQ(f.rig.app.portOwner, shell::kOwnerNobody);
        EXPECT_FALSE(f.mainPort.isOpen());
    }
    {
        ChangeRig f("9600,7,E,1,ASCII");  // nobody at address 1
        f.after(5, 0, 1, 0, 0, 0);
        f.dialog.SETBtClick();
        // Taken after the click but before the clock runs, so the difference below is the time
        // spent waiting for a reply.
        const std::int64_t sentAt = f.rig.clock.nowMs();
        ASSERT_TRUE(f.rig.runUntil([&] { return !f.dialog.changing(); }, 60'000));
        EXPECT_EQ(f.text("AutoDetectLb"), "接收愈时,设定失败");
        // Giving up takes exactly 18 ticks of serial::kTickMs of virtual time.
        EXPECT_EQ(f.rig.clock.nowMs() - sentAt, 18 * serial::kTickMs);
        EXPECT_EQ(f.rig.app.portOwner, shell::kOwnerNobody);
        EXPECT_TRUE(f.dialog.view()["DetectPL"].enabled);
    }
}

}  // namespace
}  // namespace korvan::testing
