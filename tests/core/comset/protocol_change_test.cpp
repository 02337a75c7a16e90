// The controller-protocol job of the settings dialog: an RX5's address and line settings written
// into it and its synchronisation switched on, against simulated controllers in virtual time.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "comset/protocol_change.hpp"
#include "comset/protocol_dialog.hpp"
#include "comset/scan_plan.hpp"
#include "protocol/frame.hpp"
#include "protocol/messages.hpp"
#include "shell/main_port.hpp"
#include "support/line_rig.hpp"

namespace korvan::testing {
namespace {

// Turns a frame's bytes into a string, so that ASCII frames compare as text and failures print
// readably.
std::string Text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

TEST(ProtocolChangeFrames, SettingsByteAndStepFrames) {
    // Step 1 writes each line setting packed into one byte. These four cases pin that packing
    // across rates, parities, lengths, stop bits and both protocols.
    EXPECT_EQ(comset::ControllerSettingsByte(Line("19200,8,N,2,RTU")), 0x32);
    EXPECT_EQ(comset::ControllerSettingsByte(Line("9600,7,E,1,ASCII")), 0xA5);
    EXPECT_EQ(comset::ControllerSettingsByte(Line("2400,8,O,1,ASCII")), 0x09);
    EXPECT_EQ(comset::ControllerSettingsByte(Line("38400,7,N,2,ASCII")), 0xC0);

    // The order moves address 1 at 9600,7,O,1,ASCII to address 5 at 19200,8,N,2,RTU. Step 1 is
    // framed in the current settings, so here it comes out as ASCII text.
    comset::ChangeOrder order{1, Line("9600,7,O,1,ASCII"), 5, Line("19200,8,N,2,RTU"), false};
    // LRC of 01 06 47 0B 05 32: 0x100 - 0x90.
    EXPECT_EQ(Text(comset::ProtocolChange::StepFrame(1, order)), ":0106470B053270\r\n");
    // Step 2 writes 1 to register 4722, the write the later tests look for as the synchronisation.
    // Its LRC is 0x100 minus the byte sum 01+06+47+22+00+01 = 0x71, so 0x8F.
    EXPECT_EQ(Text(comset::ProtocolChange::StepFrame(2, order)), ":010647220001" + protocol::ByteToHex(0x100 - 0x71) + "\r\n");
    // With the current settings in RTU, the same step 1 goes out in binary: the six payload bytes
    // followed by two check bytes, eight in all.
    order.current = Line("9600,8,N,1,RTU");
    const std::vector<std::uint8_t> rtu = comset::ProtocolChange::StepFrame(1, order);
    ASSERT_EQ(rtu.size(), 8u);
    EXPECT_EQ(std::vector<std::uint8_t>(rtu.begin(), rtu.begin() + 6), (std::vector<std::uint8_t>{1, 6, 0x47, 0x0B, 5, 0x32}));
}

// A port that records each frame with the settings it went out with.
class SentPort : public platform::VirtualSerialPort {
public:
    SentPort(platform::VirtualLine& line, serial::Scheduler& clock) : VirtualSerialPort(line), clock_(clock) {}
    // One written frame, with the virtual time and the port's line settings at the moment of
    // writing, so a test can check which settings each step used.
    struct Sent {
        std::int64_t atMs;
        protocol::LineSettings line;
        std::string bytes;
    };
    std::vector<Sent> sent;
    std::function<void(const std::string& frame)> onSend;  // before the frame reaches the line

protected:
    // The frame is recorded, then the hook runs, then the frame is passed on to the line. A hook
    // that adds a fault to a simulated controller therefore changes that controller's answer to
    // this very frame.
    void writeDevice(std::span<const std::uint8_t> bytes) override {
        sent.push_back({clock_.nowMs(), lineSettings(), {bytes.begin(), bytes.end()}});
        if (onSend) onSend(sent.back().bytes);
        VirtualSerialPort::writeDevice(bytes);
    }

private:
    serial::Scheduler& clock_;
};

// Builds one dialog on a virtual line whose PC side uses the given settings. Members are built in
// declaration order, and that order matters: port needs the rig's line and clock, mainPort needs
// port, and dialog's initializer needs mainPort.
struct ChangeRig {
    explicit ChangeRig(const char* pcLine) : rig(pcLine), port(*rig.line, rig.clock), mainPort(rig.app, rig.clock, port) {
        // Marks every port present, hands the main port to the protocol window and turns on
        // controller-protocol mode, so that FormShow opens the RX5 change panel.
        rig.app.portPresent.fill(true);
        rig.app.mainPortClient = shell::MainPortClient::ProtocolWindow;
        rig.app.controllerProtocolMode = true;
        // Each notice is stored with the virtual time it was raised, so a test can measure the
        // settling wait from it.
        dialog.setOnNotice([this](shell::NoticeMode mode) { notices.emplace_back(rig.clock.nowMs(), mode); });
        dialog.FormShow();
    }
    // Puts an RX5 at the given address and settings on the simulated bus and returns it for
    // inspection.
    sim::Controller& rx5(int address, const char* line) { return rig.line->bus().add({sim::Family::RX5, address, Line(line)}); }
    // The new settings in the After boxes' item indices, as the user picks them.
    void after(int address, int baud, int parity, int length, int stop, int protocol) {
        // The address goes through the same edit handler as typing, so its validation applies. The
        // close-up rules run after each box, as if the user closed each list in turn, so a later
        // pick such as the protocol can still override the length and stop bits.
        dialog.BeforeAddrChange("AfterAddr", std::to_string(address));
        for (auto [box, item] : {std::pair{"AfterBaud", baud}, {"AfterParity", parity}, {"AfterLength", length},
                                 {"AfterStop", stop}, {"AfterProtocol", protocol}}) {
            dialog.setPreset(box, item);
            dialog.AddrPreSetCloseUp();
        }
    }
    bool change() {
        // Presses SET, then lets virtual time run until the dialog is no longer changing. Returns
        // false if that takes more than 60 s of virtual time.
        dialog.SETBtClick();
        return rig.runUntil([this] { return !dialog.changing(); }, 60'000);
    }
    const std::string& text(const char* name) const { return dialog.view().text(name); }

    VirtualLineRig rig;
    SentPort port;
    shell::MainPort mainPort;
    comset::ProtocolDialogLogic dialog{rig.app, rig.host, mainPort};
    // Pairs of virtual milliseconds and notice mode, in the order raised.
    std::vector<std::pair<std::int64_t, shell::NoticeMode>> notices;
};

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
    // A rejected entry leaves the last accepted value in the edit: out of range, zero, or not a
    // number. An empty edit is accepted and shows empty. The After address accepts up to 247; the
    // Before address takes 250 but not 256.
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
    EXPECT_EQ(f.dialog.view()["AfterStop"].index, 1);
    // RTU moves length to index 1, which is 8 bits. With odd parity at 8 bits, the stop box goes
    // back to index 0.
    f.after(5, 0, 0, 0, 1, 1);
    EXPECT_EQ(f.dialog.view()["AfterLength"].index, 1);
    EXPECT_EQ(f.dialog.view()["AfterStop"].index, 0);
}

TEST(ProtocolChange, MovesTheControllerAndAScanFindsItThereOnly) {
    ChangeRig f("9600,7,O,1,ASCII");
    sim::Controller& c = f.rx5(1, "9600,7,O,1,ASCII");
    f.after(5, 1, 2, 1, 1, 1);  // 19200, none, 8 bits, 2 stop bits, RTU
    ASSERT_TRUE(f.change());
    EXPECT_EQ(f.text("AutoDetectLb"), "RX5 通讯协议设定完成");
    // Who is at 1, whether 5 is free at the new settings and at the line's, then the write.
    ASSERT_EQ(f.port.sent.size(), 4u);
    // The identification read goes to address 1 in the line's ASCII settings.
    EXPECT_EQ(f.port.sent[0].bytes.substr(0, 13), ":016700120003");
    EXPECT_EQ(f.port.sent[1].line, Line("19200,8,N,2,RTU").line);
    // The probe at the new settings goes out in binary, because those settings are RTU.
    EXPECT_EQ(f.port.sent[1].bytes.substr(0, 2), std::string("\x05\x67", 2));
    EXPECT_EQ(f.port.sent[2].bytes.substr(0, 13), ":056700120003");
    // The write goes last and at the old settings, where the controller still listens. It is the
    // same frame pinned by the first test.
    EXPECT_EQ(f.port.sent[3].bytes, ":0106470B053270\r\n");
    EXPECT_EQ(f.port.sent[3].line, Line("9600,7,O,1,ASCII").line);
    EXPECT_EQ(c.address(), 5);
    EXPECT_EQ(c.line(), Line("19200,8,N,2,RTU"));
    // No notice is raised, because synchronisation was not asked for.
    EXPECT_TRUE(f.notices.empty());
    // After the change, the main port is closed and released.
    EXPECT_FALSE(f.mainPort.isOpen());
    EXPECT_EQ(f.rig.app.portOwner, shell::kOwnerNobody);
    EXPECT_TRUE(f.dialog.view()["DetectPL"].enabled);
    // The window now reaches the controller where it is.
    EXPECT_EQ(f.text("BeforeAddr"), "5");
    EXPECT_EQ(f.dialog.view()["BaudPreSet"].index, 2);
    EXPECT_EQ(f.dialog.view()["ProtocolPreSet"].index, 2);

    f.rig.app.controllerProtocolMode = false;
    comset::DetectionScan scan(f.mainPort.exchange(), f.mainPort.port());
    ASSERT_TRUE(f.mainPort.openAsSet().ok);
    scan.start({1}, {});
    // The scan is given up to an hour of virtual time.
    ASSERT_TRUE(f.rig.runUntil([&] { return !scan.running(); }, 3'600'000));
    // There is a single hit, so nothing answers at address 1 any more.
    ASSERT_EQ(scan.hits().size(), 1u);
    EXPECT_EQ(scan.hits()[0].address, 5);
    EXPECT_EQ(comset::CombinationLine(scan.hits()[0].combination), Line("19200,8,N,2,RTU"));
}

TEST(ProtocolChange, SynchronisationFollowsAtTheNewSettingsAfterTheSettlingNotice) {
    ChangeRig f("9600,7,E,1,ASCII");
    sim::Controller& c = f.rx5(1, "9600,7,E,1,ASCII");
    f.after(9, 1, 2, 1, 1, 1);
    // Ticking the synchronisation box adds step 2 after the write.
    f.dialog.SyncChkClick(true);
    ASSERT_TRUE(f.change());
    EXPECT_EQ(f.text("AutoDetectLb"), "RX5 通讯协议设定完成");
    // Identification, two probes and the write make three plus one, then step 2.
    ASSERT_EQ(f.port.sent.size(), 3u + 2);
    ASSERT_EQ(f.notices.size(), 2u);
    EXPECT_EQ(f.notices[0].second, shell::NoticeMode::SettingsChanging);
    EXPECT_EQ(f.notices[1].second, shell::NoticeMode::SynchronisationSet);
    // Step 2 goes to the new address, in RTU at 19200, once the notice's time has passed.
    EXPECT_GE(f.port.sent[4].atMs - f.notices[0].first, comset::kSettingsSettleMs);
    EXPECT_EQ(f.port.sent[4].line, Line("19200,8,N,2,RTU").line);
    // Step 2 in RTU: address 9, function 06, register 4722, value 1.
    EXPECT_EQ(f.port.sent[4].bytes.substr(0, 6), std::string("\x09\x06\x47\x22\x00\x01", 6));
    EXPECT_TRUE(c.synchronisation());
    EXPECT_EQ(c.address(), 9);

    // Nothing left to change: only the identification and the synchronisation are sent, at the
    // controller's settings.
    f.port.sent.clear();
    f.notices.clear();
    // The After settings now equal the controller's, so the change skips the probes and the write.
    f.after(9, 1, 2, 1, 1, 1);
    ASSERT_TRUE(f.change());
    ASSERT_EQ(f.port.sent.size(), 2u);
    // The identification now goes to 9 in binary, because the window followed the controller to
    // its new address and RTU settings.
    EXPECT_EQ(f.port.sent[0].bytes.substr(0, 2), std::string("\x09\x67", 2));
    EXPECT_EQ(f.port.sent[1].bytes.substr(0, 2), std::string("\x09\x06", 2));
    // No SettingsChanging notice is raised when nothing moves.
    ASSERT_EQ(f.notices.size(), 1u);
    EXPECT_EQ(f.notices[0].second, shell::NoticeMode::SynchronisationSet);
    // And without synchronisation nothing is sent at all.
    f.port.sent.clear();
    f.dialog.SyncChkClick(false);
    ASSERT_TRUE(f.change());
    EXPECT_TRUE(f.port.sent.empty());
    EXPECT_EQ(f.text("AutoDetectLb"), "RX5 通讯协议设定完成");
}

TEST(ProtocolChange, RefusalAndSilenceEndTheChangeWithTheirTexts) {
    {
        ChangeRig f("9600,7,E,1,ASCII");
        sim::Controller& c = f.rx5(1, "9600,7,E,1,ASCII");
        // Injects a refusal only for the synchronisation frame, recognised by its hex text in
        // ASCII.
        f.port.onSend = [&c](const std::string& frame) {
            if (frame.find("064722") != std::string::npos) c.addFault({sim::FaultKind::Exception});
        };
        f.after(1, 0, 1, 0, 0, 0);  // nothing to change: only the synchronisation, refused
        f.dialog.SyncChkClick(true);
        ASSERT_TRUE(f.change());
        EXPECT_EQ(f.text("AutoDetectLb"), "资料错误,设定失败");
        // Only the identification and the refused synchronisation went out.
        EXPECT_EQ(f.port.sent.size(), 2u);
        // Even on failure, the port is closed and released.
        EXPECT_EQ(f.rig.app.portOwner, shell::kOwnerNobody);
        EXPECT_FALSE(f.mainPort.isOpen());
    }
    {
        ChangeRig f("9600,7,E,1,ASCII");  // nobody at address 1
        f.after(5, 0, 1, 0, 0, 0);
        f.dialog.SETBtClick();
        // The time is taken right after SET, so the measured span covers the wait for the missing
        // reply up to the failure text, exactly 18 scheduler ticks.
        const std::int64_t sentAt = f.rig.clock.nowMs();
        ASSERT_TRUE(f.rig.runUntil([&] { return !f.dialog.changing(); }, 60'000));
        EXPECT_EQ(f.text("AutoDetectLb"), "接收愈时,设定失败");
        EXPECT_EQ(f.rig.clock.nowMs() - sentAt, 18 * serial::kTickMs);
        EXPECT_EQ(f.rig.app.portOwner, shell::kOwnerNobody);
        EXPECT_TRUE(f.dialog.view()["DetectPL"].enabled);
    }
}

TEST(ProtocolChange, OnlyAnRx5IsChangedAndOnlyToAFreeAddress) {
    struct Case {
        const char* what;
        sim::Family family;        // at address 1, 9600,7,E,1,ASCII
        const char* otherLine;     // another RX5 at address 5 at these settings ("": none)
        std::string text;
    };
    const Case cases[] = {
        {"an RX2 would take the write as a parameter", sim::Family::RX2, "", "非法功能函数或不正确的机种"},
        {"an RX7 likewise", sim::Family::RX7, "", "非法功能函数或不正确的机种"},
        {"an RX1 refuses the identification", sim::Family::RX1, "", "非法功能函数或不正确的机种"},
        {"5 is taken at the new settings", sim::Family::RX5, "9600,8,N,2,ASCII", msg::kProtocolAddressTaken},
        {"5 is taken on the line", sim::Family::RX5, "9600,7,E,1,ASCII", msg::kProtocolAddressTaken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChangeRig f("9600,7,E,1,ASCII");
        // The target sits at address 1 in the line's settings and belongs to the case's family.
        sim::Controller& target = f.rig.line->bus().add({c.family, 1, Line("9600,7,E,1,ASCII")});
        // An empty otherLine means no second controller is added.
        if (*c.otherLine) f.rx5(5, c.otherLine);
        f.after(5, 0, 2, 1, 1, 0);  // 9600, none, 8 bits, 2 stop bits, ASCII
        ASSERT_TRUE(f.change());
        EXPECT_EQ(f.text("AutoDetectLb"), c.text);
        // Every case ends before step 1: no frame carries the write's hex text.
        for (const SentPort::Sent& sent : f.port.sent) EXPECT_EQ(sent.bytes.find("06470B"), std::string::npos) << "nothing written";
        EXPECT_EQ(target.address(), 1);
        EXPECT_EQ(target.line(), Line("9600,7,E,1,ASCII"));
        EXPECT_EQ(f.rig.app.portOwner, shell::kOwnerNobody);
    }
}

// A step 1 whose echo is damaged or lost may have moved the controller: it is looked for, and
// the change goes on where it answers.
TEST(ProtocolChange, AfterALostEchoTheControllerIsFoundWhereItAnswers) {
    struct Case {
        const char* what;
        sim::FaultKind fault;  // strikes the write alone
        bool moves;
        std::string text;
    };
    const Case cases[] = {
        {"damaged echo, moved", sim::FaultKind::BadCheck, true, std::string(msg::kProtocolChanged) + " : " + msg::kProtocolAnswersAtNew},
        {"no echo, not moved", sim::FaultKind::Silence, false, std::string(msg::kProtocolNoReply) + " : " + msg::kProtocolAnswersAtOld},
        {"a refusal after the settings were taken", sim::FaultKind::Exception, true,
         std::string(msg::kProtocolChanged) + " : " + msg::kProtocolAnswersAtNew},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChangeRig f("9600,7,E,1,ASCII");
        sim::Controller& rx5 = f.rx5(1, "9600,7,E,1,ASCII");
        // Faults are cleared on every frame and one is armed only for the write. So the fault hits
        // the write's reply alone, and the probes that follow are answered normally.
        f.port.onSend = [&](const std::string& frame) {
            rx5.setFaults({});
            if (frame.find("06470B") != std::string::npos) rx5.addFault({c.fault});
        };
        f.after(5, 1, 2, 1, 1, 1);
        f.dialog.SyncChkClick(true);
        ASSERT_TRUE(f.change());
        EXPECT_EQ(f.text("AutoDetectLb"), c.text);
        EXPECT_EQ(rx5.address(), c.moves ? 5 : 1);
        // The window reaches the controller where it answers; the synchronisation went there.
        EXPECT_EQ(f.text("BeforeAddr"), c.moves ? "5" : "1");
        // In these cases, synchronisation is set exactly when the controller moved.
        EXPECT_EQ(rx5.synchronisation(), c.moves);
    }
    {
        // Gone from both: said so.
        ChangeRig f("9600,7,E,1,ASCII");
        sim::Controller& rx5 = f.rx5(1, "9600,7,E,1,ASCII");
        // Here the fault is never cleared. After the write, the controller stays silent to every
        // probe and is found nowhere.
        f.port.onSend = [&](const std::string& frame) {
            if (frame.find("06470B") != std::string::npos) rx5.addFault({sim::FaultKind::Silence});
        };
        f.after(5, 0, 1, 0, 0, 0);
        ASSERT_TRUE(f.change());
        EXPECT_EQ(f.text("AutoDetectLb"), std::string(msg::kProtocolNoReply) + " : " + msg::kProtocolAnswersNowhere);
    }
}

TEST(ProtocolChange, AStopWaitsForTheEchoInFlightAndWritesNothingMore) {
    ChangeRig f("9600,7,E,1,ASCII");
    sim::Controller& rx5 = f.rx5(1, "9600,7,E,1,ASCII");
    // Drives ProtocolChange directly, without the dialog, on the main port's exchange and port; so
    // the test opens the port itself with openAsSet before starting.
    comset::ProtocolChange change(f.rig.clock, f.mainPort.exchange(), f.mainPort.port());
    f.port.onSend = [&](const std::string& frame) {
        // Stop is requested the moment the write leaves, while its echo is still in flight.
        if (frame.find("06470B") != std::string::npos) change.stop();
    };
    ASSERT_TRUE(f.mainPort.openAsSet().ok);
    std::optional<comset::ProtocolChange::Result> result;
    // The first three handlers are empty; the last stores the result.
    change.start({1, Line("9600,7,E,1,ASCII"), 7, Line("19200,7,E,1,ASCII"), true}, {{}, {}, {}, [&](auto r) { result = r; }});
    ASSERT_TRUE(f.rig.runUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, comset::ProtocolChange::Result::Stopped);
    // EndText joins the stop text with where the controller answers, here at the new settings.
    EXPECT_EQ(comset::EndText(*result, change.where()), std::string(msg::kProtocolStopped) + " : " + msg::kProtocolAnswersAtNew);
    EXPECT_EQ(rx5.address(), 7);
    EXPECT_FALSE(rx5.synchronisation()) << "the synchronisation was not sent";
    // The write, found at index 3 right after ":01", is the last frame sent.
    EXPECT_EQ(f.port.sent.back().bytes.find("06470B"), 3u);
}

}  // namespace
}  // namespace korvan::testing
