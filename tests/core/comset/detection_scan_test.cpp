// The detection scan: which combinations it tries and in what order, how it reads answers, and the
// scan on a simulated line in virtual time, through the settings dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comset/protocol_dialog.hpp"
#include "comset/scan_plan.hpp"
#include "protocol/messages.hpp"
#include "shell/main_port.hpp"
#include "support/line_rig.hpp"

namespace korvan::testing {
namespace {

using comset::ScanPresets;

// --- the plan ----------------------------------------------------------------------------------

TEST(ScanPlan, CombinationsAndTheirOrderFollowThePresets) {
    struct Case {
        const char* what;
        ScanPresets presets;
        std::size_t combinations;
        int first, last;
        long probes;
    };
    const Case cases[] = {
        // 120 less the 30 RTU combinations with 7 data bits.
        {"all", {}, 90, 0, 119, 90L * 247},
        {"19200 only", {0, 2}, 18, 1, 116, 18L * 247},
        {"parity none", {3, 0, 3}, 30, 10, 119, 30L * 16},
        {"all fixed 9600,7,E,1,ASCII", {16, 1, 2, 1, 1, 1}, 1, 5, 5, 7},
        // 7 data bits fixed: no RTU probe at all, and the count is exact.
        {"7 bits fixed", {1, 0, 0, 1, 0, 0}, 30, 0, 44, 30L * 16},
        {"8 bits fixed", {1, 0, 0, 2, 0, 0}, 60, 15, 119, 60L * 16},
        {"RTU with 7 bits fixed", {0, 0, 0, 1, 0, 2}, 0, -1, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<int> order = comset::ScanCombinations(c.presets);
        ASSERT_EQ(order.size(), c.combinations);
        EXPECT_EQ(comset::ScanProbeCount(c.presets), c.probes);
        if (order.empty()) continue;
        EXPECT_EQ(order.front(), c.first);
        EXPECT_EQ(order.back(), c.last);
        for (std::size_t k = 1; k < order.size(); ++k) EXPECT_LT(order[k - 1], order[k]);
        for (int i : order) {
            const protocol::LineConfig line = comset::CombinationLine(i);
            EXPECT_FALSE(line.framing == protocol::Framing::Rtu && line.line.dataBits == 7) << i;
        }
    }
    // The 19200 scan: ASCII at 7 and 8 bits, then RTU at 8 bits, all at 19200.
    for (int i : comset::ScanCombinations({0, 2})) EXPECT_EQ(comset::CombinationLine(i).line.baudRate, 19200);
}

TEST(ScanPlan, AddressRangesTextsAndEstimate) {
    EXPECT_EQ(comset::AddressRangeOf(0).first, 1);
    EXPECT_EQ(comset::AddressRangeOf(0).last, 247);
    EXPECT_EQ(comset::AddressRangeOf(3).first, 33);
    EXPECT_EQ(comset::AddressRangeOf(3).last, 48);
    EXPECT_EQ(comset::AddressRangeOf(16).first, 241);
    EXPECT_EQ(comset::AddressRangeOf(16).last, 247);

    EXPECT_EQ(comset::TrialText(1, 0), "COM01, 9600,7,O,1,ASCII");
    EXPECT_EQ(comset::TrialText(12, 81), "COM12,19200,8,E,1,  RTU");
    EXPECT_EQ(comset::TrialText(3, 119).size(), 23u);
    EXPECT_EQ(comset::CombinationText(5), " 9600,7,E,1,ASCII");
    EXPECT_EQ(comset::CombinationOf(Line("19200,8,E,1,RTU")), 81);
    EXPECT_EQ(comset::CombinationOf(comset::CombinationLine(47)), 47);

    // After the first probe of a full scan: 67 minutes and 47 seconds.
    EXPECT_EQ(comset::RemainingTimeText(247L * 90 - 1), "预估完成剩余时间:67 分,47 秒");
    EXPECT_EQ(comset::RemainingTimeText(100), "预估完成剩余时间:18 秒");
    EXPECT_EQ(comset::RemainingTimeText(0), "预估完成剩余时间:0 秒");
    EXPECT_EQ(comset::RemainingTimeText(-5), "预估完成剩余时间:0 秒");
}

TEST(ScanPlan, ProbeFramesAndTheMatchRule) {
    const std::vector<std::uint8_t> ascii = comset::ProbeFrame(0x11, protocol::Framing::Ascii);
    EXPECT_EQ(std::string(ascii.begin(), ascii.end()), ":110347010001A3\r\n");
    EXPECT_EQ(comset::ProbeFrame(1, protocol::Framing::Rtu), (std::vector<std::uint8_t>{1, 3, 0x47, 1, 0, 1, 0xC1, 0x7E}));

    auto text = [](const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
    struct Case {
        std::vector<std::uint8_t> received;
        protocol::Framing framing;
        int address;
        bool answered;
    };
    const Case cases[] = {
        {text(":110302012CBD\r\n"), protocol::Framing::Ascii, 0x11, true},
        {text(":110302012C00\r\n"), protocol::Framing::Ascii, 0x11, true},  // the LRC is not asked
        {text(":120302012CBC\r\n"), protocol::Framing::Ascii, 0x11, false},  // another address
        {text(":1183020000\r\n"), protocol::Framing::Ascii, 0x11, false},    // a refusal
        {text(":1103"), protocol::Framing::Ascii, 0x11, false},              // cut short
        {text(":\x01\x10" "0302"), protocol::Framing::Ascii, 0x11, false},   // not hexadecimal
        {{0x11, 0x03, 0x02, 0x01, 0x2C, 0x00, 0x00}, protocol::Framing::Rtu, 0x11, true},
        {{0x11, 0x03, 0x04, 0, 0, 0, 0}, protocol::Framing::Rtu, 0x11, false},
        {{}, protocol::Framing::Rtu, 0x11, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(comset::ProbeAnswered(c.received, c.framing, c.address), c.answered)
            << std::string(c.received.begin(), c.received.end());
}

// --- the scan on the line ------------------------------------------------------------------------

// A port that records each frame it sends with the line settings it was sent with.
class ProbePort : public platform::VirtualSerialPort {
public:
    ProbePort(platform::VirtualLine& line, serial::Scheduler& clock) : VirtualSerialPort(line), clock_(clock) {}
    struct Sent {
        std::int64_t atMs;
        protocol::LineSettings line;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Sent> sent;

protected:
    void writeDevice(std::span<const std::uint8_t> bytes) override {
        sent.push_back({clock_.nowMs(), lineSettings(), {bytes.begin(), bytes.end()}});
        VirtualSerialPort::writeDevice(bytes);
    }

private:
    serial::Scheduler& clock_;
};

struct ScanRig {
    explicit ScanRig(VirtualLineRig& rig) : rig(rig), port(*rig.line, rig.clock), mainPort(rig.app, rig.clock, port) {
        rig.app.portPresent.fill(true);
        rig.app.mainPortClient = shell::MainPortClient::ProtocolWindow;
        dialog.FormShow();
        dialog.AutoDetectBtClick();
    }
    void presets(const ScanPresets& p) {
        dialog.setPreset("AddrPreSet", p.address);
        dialog.setPreset("BaudPreSet", p.baud);
        dialog.setPreset("ParityPreSet", p.parity);
        dialog.setPreset("LengthPreSet", p.length);
        dialog.setPreset("StopPreSet", p.stop);
        dialog.setPreset("ProtocolPreSet", p.framing);
    }
    // Runs the scan to its end; false when it did not end within the time.
    bool scan(std::int64_t limitMs = 3'600'000) {
        dialog.SetStartBtClick();
        return rig.runUntil([this] { return !dialog.scanning(); }, limitMs);
    }
    const std::string& text(const char* name) const { return dialog.view().text(name); }
    const std::vector<std::string>& rows() const { return dialog.view()["ResultTable"].items; }

    VirtualLineRig& rig;
    ProbePort port;
    shell::MainPort mainPort;
    comset::ProtocolDialogLogic dialog{rig.app, rig.host, mainPort};
};

TEST(DetectionScan, DemoLineAnswersUnderItsFactorySettingsOnly) {
    VirtualLineRig line{VirtualLineRig::DemoControllers{}};
    ScanRig f(line);
    f.presets({1});  // 01H~10H, every setting
    ASSERT_TRUE(f.scan());
    EXPECT_EQ(f.port.sent.size(), 90u * 16);
    EXPECT_EQ(f.dialog.scan().sent(), 90 * 16);
    ASSERT_EQ(f.dialog.scan().hits().size(), 6u);
    for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(f.dialog.scan().hits()[k].address, static_cast<int>(k) + 1);
        EXPECT_EQ(f.rows()[k + 1], std::to_string(k + 1) + "\t0" + std::to_string(k + 1) + "H\t 9600,7,E,1,ASCII");
    }
    EXPECT_EQ(f.text("AutoDetectLb"), "搜寻完毕,发现 6 笔资料");
    EXPECT_EQ(f.text("SetStartBt"), "开始");
    EXPECT_EQ(f.dialog.view()["DetectBar"].position, 100);
    EXPECT_EQ(f.text("TimeStamp"), "预估完成剩余时间:0 秒");
    EXPECT_FALSE(f.mainPort.isOpen());
    EXPECT_EQ(f.rig.app.portOwner, shell::kOwnerNobody);

    // The probes: every address of the range within each combination, the combinations in the
    // plan's order, each sent with its own line settings and framing.
    const std::vector<int> order = comset::ScanCombinations({1});
    for (std::size_t n = 0; n < f.port.sent.size(); ++n) {
        const int combination = order[n / 16];
        const protocol::LineConfig line = comset::CombinationLine(combination);
        EXPECT_EQ(f.port.sent[n].line, line.line) << n;
        EXPECT_EQ(f.port.sent[n].bytes, comset::ProbeFrame(static_cast<int>(n % 16) + 1, line.framing)) << n;
    }

    // A picked result goes into the presets, and from there into the PC settings.
    f.dialog.ResultTableSelectCell(3);
    EXPECT_TRUE(f.dialog.view()["SETBt"].enabled);
    EXPECT_EQ(f.dialog.view()["BaudPreSet"].index, 1);
    EXPECT_EQ(f.dialog.view()["ParityPreSet"].index, 2);
    f.dialog.SETBtClick();
    EXPECT_EQ(f.dialog.chosenWord() & 0xFF, 0x24);  // 9600, even, 7 bits, 1 stop bit, ASCII
    f.dialog.ResultTableSelectCell(7);             // past the results: nothing
}

TEST(DetectionScan, ControllerIsFoundOnlyUnderItsOwnSettings) {
    VirtualLineRig line("9600,7,E,1,ASCII");
    line.line->bus().add({sim::Family::RX5, 9, Line("19200,8,N,2,RTU")});
    // The slowest line: the request alone takes 71 ms of the probe's time.
    line.line->bus().add({sim::Family::RX2, 12, Line("2400,7,O,2,ASCII")});
    ScanRig f(line);
    f.presets({1});
    ASSERT_TRUE(f.scan());
    ASSERT_EQ(f.dialog.scan().hits().size(), 2u);
    EXPECT_EQ(f.dialog.scan().hits()[0].address, 12);
    EXPECT_EQ(comset::CombinationLine(f.dialog.scan().hits()[0].combination), Line("2400,7,O,2,ASCII"));
    EXPECT_EQ(f.dialog.scan().hits()[1].address, 9);
    EXPECT_EQ(comset::CombinationLine(f.dialog.scan().hits()[1].combination), Line("19200,8,N,2,RTU"));
    EXPECT_EQ(f.rows()[1], "1\t0CH\t 2400,7,O,2,ASCII");
    EXPECT_EQ(f.rows()[2], "2\t09H\t19200,8,N,2,  RTU");

    // A narrower scan that leaves its settings out finds nothing.
    f.presets({1, 0, 0, 0, 1, 0});  // 1 stop bit only
    ASSERT_TRUE(f.scan());
    EXPECT_TRUE(f.dialog.scan().hits().empty());
    EXPECT_EQ(f.text("AutoDetectLb"), "搜寻完毕,发现 0 笔资料");
}

TEST(DetectionScan, AbortStopsAtOnceAndGivesTheLineBack) {
    VirtualLineRig line{VirtualLineRig::DemoControllers{}};
    ScanRig f(line);
    f.presets({1, 1, 2, 1, 1, 1});  // only the demo line's settings
    f.dialog.SetStartBtClick();
    EXPECT_EQ(f.text("SetStartBt"), "取消");
    EXPECT_EQ(f.text("AutoDetectLb"), "COM01, 9600,7,E,1,ASCII");
    EXPECT_EQ(f.rig.app.portOwner, shell::kOwnerProtocolWindow);
    ASSERT_TRUE(f.rig.runUntil([&] { return f.dialog.scan().hits().size() == 3; }));
    f.dialog.SetStartBtClick();
    EXPECT_FALSE(f.dialog.scanning());
    EXPECT_EQ(f.text("AutoDetectLb"), "放弃搜寻,发现 3 笔资料");
    EXPECT_EQ(f.text("SetStartBt"), "开始");
    EXPECT_FALSE(f.mainPort.isOpen());
    EXPECT_EQ(f.rig.app.portOwner, shell::kOwnerNobody);
    const std::size_t sent = f.port.sent.size();
    f.rig.clock.advance(10'000);
    EXPECT_EQ(f.port.sent.size(), sent);
    // Closing the panel during a scan ends it the same way.
    f.dialog.SetStartBtClick();
    f.rig.clock.advance(500);
    f.dialog.SetCloseBtClick();
    EXPECT_FALSE(f.dialog.scanning());
    EXPECT_FALSE(f.mainPort.isOpen());
    EXPECT_EQ(f.rig.app.portOwner, shell::kOwnerNobody);
}

TEST(DetectionScan, KeepsEveryResultBeyondTheTablesRows) {
    VirtualLineRig line("9600,7,E,1,ASCII");
    for (int a = 1; a <= 33; ++a) line.add(sim::Family::RX2, a);
    ScanRig f(line);
    f.presets({0, 1, 2, 1, 1, 1});
    ASSERT_TRUE(f.scan());
    EXPECT_EQ(f.dialog.scan().hits().size(), 33u);
    ASSERT_EQ(f.rows().size(), 34u);
    EXPECT_EQ(f.rows()[33], "33\t21H\t 9600,7,E,1,ASCII");
    EXPECT_EQ(f.text("AutoDetectLb"), "搜寻完毕,发现 33 笔资料");
    f.dialog.ResultTableSelectCell(33);
    EXPECT_TRUE(f.dialog.view()["SETBt"].enabled);
}

TEST(DetectionScan, ProbeWaitsTwoTicksForSilenceAndAtLeastTheEstimateOverall) {
    // One address over every combination, nobody there: each probe is its frame on the wire and the
    // two-tick time-out.
    VirtualLineRig line("9600,7,E,1,ASCII");
    ScanRig f(line);
    f.presets({1});
    const std::int64_t start = f.rig.clock.nowMs();
    ASSERT_TRUE(f.scan());
    const std::int64_t perProbe = (f.rig.clock.nowMs() - start) / (90 * 16);
    EXPECT_GE(perProbe, 2 * serial::kTickMs);
    EXPECT_LT(perProbe, comset::kEstimateMsPerProbe);
    for (std::size_t n = 1; n < f.port.sent.size(); ++n)
        EXPECT_GE(f.port.sent[n].atMs - f.port.sent[n - 1].atMs, 2 * serial::kTickMs) << n;
}

// A probe that hears nothing costs its time-out and no more, in RTU as in ASCII: nothing is on the
// line, so no quiet period follows it.
TEST(DetectionScan, ASilentProbeCostsItsTimeOutInEitherFraming) {
    for (int framing : {1, 2}) {  // ProtocolPreSet: ASCII, RTU
        VirtualLineRig line("9600,8,N,1,ASCII");
        ScanRig f(line);
        f.presets({1, 1, 3, 2, 1, framing});  // 01H~10H at 9600,8,N,1
        ASSERT_TRUE(f.scan());
        ASSERT_EQ(f.port.sent.size(), 16u);
        for (std::size_t n = 1; n < f.port.sent.size(); ++n)
            EXPECT_EQ(f.port.sent[n].atMs - f.port.sent[n - 1].atMs, comset::kProbeTimeoutTicks * serial::kTickMs)
                << framing << " " << n;
    }
}

}  // namespace
}  // namespace korvan::testing
