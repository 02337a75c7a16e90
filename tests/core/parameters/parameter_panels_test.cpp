// The parameter panel against the monitor engine: the step decoders and the visibility rules on
// replies of our own making, write-on-edit on a station of each family, and whole refreshes
// against the simulated controllers in virtual time.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "monitor/display_rules.hpp"
#include "support/monitor_rig.hpp"
#include "monitor/panel_controls.hpp"
#include "parameters/parameter_panels.hpp"
#include "support/monitor_state_fixture.hpp"

namespace korvan::monitortest {
namespace {

namespace cat = korvan::family;
using parameters::EditOutcome;
using Words = std::vector<std::uint16_t>;
// Every rig in this file uses these serial settings. The ASCII framing also matters below: the
// fault reply in OnlyTheProtectionWriteGoesUncompared is framed as ASCII to match.
constexpr const char* kAscii = "9600,7,E,1,ASCII";

// The panel logic on an engine whose selected station 0 is of `model`, fed replies by hand.
struct DecoderRig : ScriptRig {
    // The panels are built on the engine and set as its hooks before station 0 is selected and the
    // model panel is shown, so they see everything the engine does afterwards. No port answers
    // here: replies reach the panels only through step().
    explicit DecoderRig(std::uint8_t model) : ScriptRig(kAscii), panels(*engine) {
        engine->setHooks(&panels);
        monitor::MonitorStateFixture::select(*engine, 0, model);
        monitor::MonitorStateFixture::showModelPanel(*engine);
    }
    // Station 0's record, set by hand where a controller would have filled it.
    monitor::StationState& station() { return monitor::MonitorStateFixture::station(*engine, 0); }
    // Pads the reply with zeros up to monitor::kMaxReplyWords, so a case lists only its leading
    // words. For example, step(17, {0, 1}) passes word 1 as 1 and every later word as 0. The
    // station index is always 0.
    void step(int n, Words words) {
        words.resize(monitor::kMaxReplyWords);
        panels.parameterStep(n, 0, words);
    }
    // Reads a control's state by name from the engine's view, which is where the panel logic
    // leaves its results.
    const ui::ControlState& c(const std::string& name) const { return engine->view()[name]; }
    parameters::ParameterPanels panels;
};

TEST(PanelDecoding, ControlModeAndIntegralTimePickWhatIsInFront) {
    struct Case {
        std::uint8_t model;
        std::uint16_t mode;
        const char* front;
        bool at;  // AT (ATX on RX7) shown
        bool fuzzy;
    };
    // Each row names the box that must be in front for a mode word, sent as word 1 of step 17.
    // Mode 3 is listed only for 'G', and it is the one row where FuzzyGain shows.
    const Case cases[] = {
        {'B', 0, "PIDBox", true, false},  {'B', 1, "OnOffBox", false, false}, {'B', 2, "ManuBox", false, false},
        {'G', 0, "PIDBox", true, false},  {'G', 1, "OnOffBox", false, false}, {'G', 2, "ManuBox", false, false},
        {'G', 3, "PIDBox", true, true},
    };
    // A fresh rig per case, so no visibility set by an earlier case carries over.
    for (const Case& k : cases) {
        DecoderRig rig(k.model);
        rig.step(17, {0, k.mode});
        const std::string what = std::string(1, static_cast<char>(k.model)) + " mode " + std::to_string(k.mode);
        // Exactly one box must be both in front and visible; the other two must be neither.
        for (const char* box : {"PIDBox", "OnOffBox", "ManuBox"}) {
            EXPECT_EQ(rig.c(box).front, std::string(box) == k.front) << what << " " << box;
            EXPECT_EQ(rig.c(box).visible, std::string(box) == k.front) << what << " " << box;
        }
        EXPECT_EQ(rig.c(k.model == 'G' ? "ATX" : "AT").visible, k.at) << what;
        if (k.model == 'G') {
            EXPECT_EQ(rig.c("FuzzyGain").visible, k.fuzzy) << what;
            EXPECT_EQ(rig.c("TuneModeX").visible, k.mode == 0) << what;
            EXPECT_EQ(rig.c("RXNTunePL").visible, k.mode == 2) << what;
        }
    }
    // Word 5 of step 18 decides the offset: nonzero shows IOffset, zero shows PDOffset. Both runs
    // expect Pb "10.0" and IOffset "50.0", so the hidden control still gets its text.
    for (std::uint16_t ti : {0, 5}) {
        DecoderRig rig('B');
        rig.step(18, {0, 0, 0, 0, 100, ti, 30, 500});
        EXPECT_EQ(rig.c("IOffset").visible, ti != 0);
        EXPECT_EQ(rig.c("PDOffset").visible, ti == 0);
        EXPECT_EQ(rig.c("Pb").text, "10.0");
        EXPECT_EQ(rig.c("IOffset").text, "50.0");
    }
}

TEST(PanelDecoding, VisibilityFollowsFamilyAndOutputs) {
    struct Case {
        const char* what;
        std::uint8_t model;
        std::uint32_t heatCool, out1Function, out2Function, outputConfig;
        bool alarm1, alarm3, salm, pointer, period1, period2, deadBand;
    };
    const Case cases[] = {
        {"RX1", 'A', 0, 0, 0, 0, true, false, false, false, true, false, false},
        {"RX2 heat", 'B', 0, 0, 0, 0, true, true, true, true, true, false, false},
        {"RX2 heat/cool", 'B', 2, 0, 0, 0, true, false, true, true, true, true, true},
        {"RX5 out1 alarm", 'C', 0, 2, 1, 0, true, false, false, true, false, true, false},
        {"RX5 heat+cool", 'C', 2, 0, 1, 0, false, false, false, true, true, true, true},
        {"RX7 config 0x104", 'G', 0, 0, 0, 0x104, true, true, false, true, true, false, false},
        {"RX7 alarm 3 taken", 'G', 0, 0, 0, 0x318, true, false, false, true, true, true, true},
    };
    for (const Case& k : cases) {
        // The record fields are set by hand and only applyAlarmAndOutputVisibility runs, with no
        // step, so each row tests the visibility rule on the record alone. rx5AccessCode is set to
        // 8 for every model.
        DecoderRig rig(k.model);
        auto& x = rig.station();
        x.heatCoolMode = k.heatCool;
        x.output1Function = k.out1Function;
        x.output2Function = k.out2Function;
        x.outputConfigWord = k.outputConfig;
        x.rx5AccessCode = 8;
        rig.panels.applyAlarmAndOutputVisibility();
        const bool rx7 = k.model == 'G';
        // 'G' uses its own control names (ALMX1Mode, UpLimitX3); the other families use the plain
        // ones.
        EXPECT_EQ(rig.c(rx7 ? "ALMX1Mode" : "ALM1Mode").visible, k.alarm1) << k.what;
        EXPECT_EQ(rig.c(rx7 ? "UpLimitX3" : "UpLimit3").visible, k.alarm3) << k.what;
        EXPECT_EQ(rig.c("SALMode").visible, k.salm) << k.what;
        EXPECT_EQ(rig.c("Pointer").visible, k.pointer) << k.what;
        EXPECT_EQ(rig.c("HCPeriod1").visible, k.period1) << k.what;
        EXPECT_EQ(rig.c("HCPeriod2").visible, k.period2) << k.what;
        EXPECT_EQ(rig.c("DeadBand1").visible, k.deadBand) << k.what;
        // Exactly one of the two control boxes is visible: CtrlXBox on 'G', CtrlBox on the others.
        EXPECT_EQ(rig.c(rx7 ? "CtrlXBox" : "CtrlBox").visible, true) << k.what;
        EXPECT_EQ(rig.c(rx7 ? "CtrlBox" : "CtrlXBox").visible, false) << k.what;
        // SecurityPL appears only on 'C' and AddFuncPL only on 'G', whatever the outputs are.
        EXPECT_EQ(rig.c("SecurityPL").visible, k.model == 'C') << k.what;
        EXPECT_EQ(rig.c("AddFuncPL").visible, rx7) << k.what;
    }
}

TEST(PanelDecoding, StepRulesOfTheEdgeCases) {
    {
        DecoderRig rig('B');
        // The firmware word is set on the record before step 15, and step 15 is expected to show
        // 0x010A as "1.0A".
        rig.station().firmwareVersion = 0x010A;
        rig.step(15, {1, 2, 3, 4, 1, 0, 1, 0});
        EXPECT_EQ(rig.c("FWVersion").text, "软件版本 1.0A");
        EXPECT_EQ(rig.station().decimals, 255);  // unit "摄氏", no decimal point
        EXPECT_EQ(rig.station().commWriteEnabled, 1u);
        rig.step(17, {0, 0, 0, 0, 0, 0, 11, 0});
        EXPECT_EQ(rig.c("RunStop").index, 0);  // run state 4 selects "停止"
        EXPECT_EQ(rig.c("LockStatus").index, 2);  // lock word 11 is "SV可设"
        // With decimals 255, the SV word 1236 is expected as "124": 123.6 rounded to a whole
        // number.
        rig.step(19, {1236, 0, 0, 0, 0, 0, 0});
        EXPECT_EQ(rig.c("SV").text, "124");
        // Step 19 ends the read pass here: ParaPL becomes visible and completedReads counts
        // exactly one.
        EXPECT_TRUE(rig.c("ParaPL").visible);
        EXPECT_EQ(rig.panels.completedReads(), 1);
    }
    {
        DecoderRig rig('A');
        rig.step(16, {15, 2, 20, 5, 0, 1, 2, 1});  // Pt100-3, manual mode, PD offset 5 -> 50
        EXPECT_EQ(rig.station().decimals, 1);
        EXPECT_EQ(rig.c("PDOffset").text, "5.0");
        EXPECT_EQ(rig.c("InputA").index, 15);
        rig.step(17, {0, 1, 1, 0, 0, 0, 57, 0});
        rig.step(19, {1000, 0, 0, 0, 0, 0, 0});
        EXPECT_EQ(rig.c("OUTQ1").text, "57");  // whole percent in manual mode
        // The RX1 hides alarm 3, the pointer and the second heat/cool period, as in the RX1 row of
        // the visibility table.
        EXPECT_FALSE(rig.c("ALM3Mode").visible);
        EXPECT_FALSE(rig.c("Pointer").visible);
        EXPECT_FALSE(rig.c("HCPeriod2").visible);
    }
    {
        DecoderRig rig('G');
        // The factory view is switched on before steps 25 and 26, so step 26 can show the factory
        // controls.
        rig.engine->showFactoryView(true);
        rig.step(25, {2, 0, 0, 0, 0, 0, 0});  // output 1 is a current output
        EXPECT_FALSE(rig.c("ALMX2Mode").visible);
        EXPECT_FALSE(rig.c("RTDOfs").visible);  // the factory controls come after step 26
        // Step 26 is what reveals RTDOfs; word 1, which is 4, appears in mVGain as "4" with no
        // scaling.
        rig.step(26, {3, 4});
        EXPECT_TRUE(rig.c("RTDOfs").visible);
        EXPECT_EQ(rig.c("mVGain").text, "4");
        // The option word of step 20 is shown through colours, not text: 0x09 in word 0 marks
        // ALMX1PeakPL as set and ALMX1InvPL as clear.
        rig.step(20, {0x09, 0, 0, 1, 2, 3});
        EXPECT_EQ(rig.c("ALMX1PeakPL").color, monitor::kOptionSet);
        EXPECT_EQ(rig.c("ALMX1InvPL").color, monitor::kOptionClear);
        // Only the label is checked after steps 24 and 32; it must read "PID SV(auto)".
        rig.step(24, {6});
        rig.step(32, {1234});
        EXPECT_EQ(rig.c("PidSVLb").text, "PID SV(auto)");
    }
}

// The RX7 option word decides which option controls exist, on the panel and on the station's
// own status row alike.
TEST(PanelDecoding, OptionBoardsShowTheirControlsOnPanelAndStationView) {
    struct Case {
        const char* what;
        std::uint16_t options;
        std::uint32_t heatCool;
        bool ct1, remote, ev1, ct2, retransmission, ev2, ev3;
    };
    const Case cases[] = {
        {"no boards", 0x0000, 0, false, false, false, false, false, false, false},
        {"CT1 and three events", 0x0125, 0, true, false, true, false, false, true, true},
        {"CT2 with output 2", 0x0008, 3, false, false, false, true, false, false, false},
        {"CT2 without output 2", 0x0008, 4, false, false, false, false, false, false, false},
        {"remote input only", 0x0002, 0, false, true, false, false, false, false, false},
        {"retransmission only", 0x0010, 0, false, false, false, false, true, false, false},
    };
    for (const Case& k : cases) {
        DecoderRig rig('G');
        // heatCoolMode is set before step 29 because CT2's visibility depends on it. The same
        // option word 0x0008 shows CT2 with mode 3 but hides it with mode 4.
        rig.station().heatCoolMode = k.heatCool;
        rig.step(29, {0x01FF});  // every board first: each case must hide what it lacks
        rig.step(29, {k.options});
        // The status row is visible when any of its six devices is. Retransmission is not on the
        // row, so "retransmission only" shows Exec8PL and hides StatusPl0.
        const bool row = k.ct1 || k.remote || k.ev1 || k.ct2 || k.ev2 || k.ev3;
        EXPECT_EQ(rig.c("StatusPl0").visible, row) << k.what;
        EXPECT_EQ(rig.c("CT1Dev0").visible, k.ct1) << k.what;
        EXPECT_EQ(rig.c("CT2Dev0").visible, k.ct2) << k.what;
        EXPECT_EQ(rig.c("RemoteDev0").visible, k.remote) << k.what;
        EXPECT_EQ(rig.c("EV1LED0").visible, k.ev1) << k.what;
        EXPECT_EQ(rig.c("EV2LED0").visible, k.ev2) << k.what;
        EXPECT_EQ(rig.c("EV3LED0").visible, k.ev3) << k.what;
        // The panel's option controls must agree with the station row's LEDs and devices in every
        // case.
        EXPECT_EQ(rig.c("CT1MX").visible, k.ct1) << k.what;
        EXPECT_EQ(rig.c("CT2MX").visible, k.ct2) << k.what;
        EXPECT_EQ(rig.c("Evt1MX").visible, k.ev1) << k.what;
        EXPECT_EQ(rig.c("Evt2MX").visible, k.ev2) << k.what;
        EXPECT_EQ(rig.c("Evt3MX").visible, k.ev3) << k.what;
        EXPECT_EQ(rig.c("Exec8PL").visible, k.retransmission) << k.what;
        EXPECT_FALSE(rig.c("StatusPl1").visible) << k.what;  // only the station read
    }
}

// A protected RX5 locks the adjust box's controls, but not the protection panel lying over it
// (nor the boxes holding it): the level must stay open to change back.
TEST(PanelDecoding, AProtectedRx5KeepsItsProtectionPanelUsable) {
    for (std::uint32_t code : {8u, 4u, 2u, 1u}) {
        DecoderRig rig('C');
        rig.station().rx5AccessCode = code;
        rig.station().rx5PasswordFlags = 0x03;
        // Visibility is applied before the enable state, in the same order for each access code.
        // rx5PasswordFlags is 0x03 throughout.
        rig.panels.applyAlarmAndOutputVisibility();
        rig.panels.applyEnableState();
        // The protection panel and the boxes holding it stay enabled at every code, so the level
        // can always be changed back.
        for (const char* holder : {"SLevel", "Pass1", "SecurityPL", "AdjustBox", "ParaPL"})
            EXPECT_TRUE(rig.c(holder).enabled) << holder << " code " << code;
        // Only code 8 leaves the adjust box's controls enabled; codes 4, 2 and 1 lock them.
        EXPECT_EQ(rig.c("PVTune").enabled, code == 8) << code;
        EXPECT_EQ(rig.c("ClearBt1").enabled, code == 8) << code;
        EXPECT_EQ(rig.c("TempBox").enabled, code == 8) << code;
    }
}

// Edits on a station of `model` whose record and state the test sets.
struct EditCase {
    const char* what;
    std::uint8_t model;
    const char* control;
    const char* text;
    EditOutcome outcome;
    std::uint16_t reg;
    std::uint16_t value;
    // The default refusal is the illegal-function text; only the range-error rows give their own
    // message.
    const char* refusal = "非法功能函数或不正确的机种";
};

// The station has unit "电压电流" and decimal point 2: its numbers of the station's decimals show
// two decimals, and what is typed is read with them ("1.5" on the panel is 1.50, never 0.15).
TEST(PanelEditing, NumberEntriesAreScaledAndAddressedByFamily) {
    // Worked values at decimal point 2: SV "1.5" becomes 150. Ti "12.7" truncates to 12, and
    // "-3.5" truncates to -3, sent as the word 0xFFFD. SV "400" is 40000, beyond 32767, so it is
    // refused. Pb "7000.0" in tenths is 70000, beyond the range -3276.8 to 3276.7, so it is
    // refused too.
    const EditCase cases[] = {
        {"RX2 Ti truncates", 'B', "Ti", "12.7", EditOutcome::Queued, 0x470D, 12},
        {"RX2 Ti negative truncates toward zero", 'B', "Ti", "-3.5", EditOutcome::Queued, 0x470D, 0xFFFD},
        {"RX2 Pb tenths", 'B', "Pb", "12.7", EditOutcome::Queued, 0x470C, 127},
        {"RX2 SV with two decimals", 'B', "SV", "1.5", EditOutcome::Queued, 0x4701, 150},
        {"RX2 SV typed back as shown", 'B', "SV", "0.15", EditOutcome::Queued, 0x4701, 15},
        {"RX7 SV with two decimals", 'G', "SV", "1.5", EditOutcome::Queued, 0x4701, 150},
        {"RX7 DnLimitX2 like the other limits", 'G', "DnLimitX2", "1.5", EditOutcome::Queued, 0x4709, 150},
        {"RX7 Hyst1 with two decimals", 'G', "Hyst1", "1.5", EditOutcome::Queued, 0x4713, 150},
        {"RX7 WaitTemper with two decimals", 'G', "WaitTemper", "25.0", EditOutcome::Queued, 0x1112, 2500},
        {"RX7 FuzzyDeadband with two decimals", 'G', "FuzzyDeadband", "2.5", EditOutcome::Queued, 0x1128, 250},
        {"RX7 SVSlope with two decimals", 'G', "SVSlope", "1.5", EditOutcome::Queued, 0x1104, 150},
        {"RX7 PVGainX thousandths", 'G', "PVGainX", "1.2", EditOutcome::Queued, 0x1100, 1200},
        {"RX2 Coeff hundredths", 'B', "Coeff", "1.25", EditOutcome::Queued, 0x4711, 125},
        {"RX1 Hyst2 has no register", 'A', "Hyst2", "1", EditOutcome::Refused, 0, 0},
        {"RX1 PD offset integer", 'A', "PDOffset", "12.7", EditOutcome::Queued, 0x4713, 12},
        {"RX1 output 1 in whole percent", 'A', "OUTQ1", "50", EditOutcome::Queued, 0x472A, 50},
        {"empty text", 'B', "SV", "", EditOutcome::ParseError, 0, 0},
        {"lone minus", 'B', "SV", "-", EditOutcome::ParseError, 0, 0},
        {"lone point", 'B', "SV", ".", EditOutcome::ParseError, 0, 0},
        {"letters", 'B', "SV", "1a", EditOutcome::ParseError, 0, 0},
        {"beyond 16 bits", 'B', "Pb", "7000.0", EditOutcome::Refused, 0, 0, "输入数值超过范围 !!! (- 3276.8 ~ 3276.7)"},
        {"SV beyond the signed word", 'B', "SV", "400", EditOutcome::Refused, 0, 0, "输入数值超过范围 !!! (- 327.68 ~ 327.67)"},
        {"output beyond 100 %", 'B', "OUTQ2", "100.1", EditOutcome::Refused, 0, 0, "输入数值超过范围 !!! (0.0 ~ 100.0)"},
        {"peak values are read only", 'G', "PeakHX1", "1", EditOutcome::Refused, 0, 0},
    };
    for (const EditCase& k : cases) {
        DecoderRig rig(k.model);
        // Writing is allowed first, so no case is refused for lack of permission; only parsing,
        // range or a missing register can refuse.
        rig.station().commWriteEnabled = 1;
        rig.step(15, {0, 0, 0, 0, 2, 2, 1, 0});  // unit "电压电流", decimal point 2
        // The text goes into the view, and RangeHiKeyPress reads it from there, parsing and
        // scaling it for that control.
        rig.engine->view().setText(k.control, k.text);
        const parameters::EditResult r = rig.panels.RangeHiKeyPress(k.control);
        EXPECT_EQ(r.outcome, k.outcome) << k.what;
        // Only Queued sets writePending; ParseError and Refused leave nothing pending.
        EXPECT_EQ(rig.state().writePending, k.outcome == EditOutcome::Queued) << k.what;
        if (k.outcome == EditOutcome::Queued) {
            EXPECT_EQ(rig.state().pendingRegister, k.reg) << k.what;
            EXPECT_EQ(rig.state().pendingValue, k.value) << k.what;
        }
        if (k.outcome == EditOutcome::Refused) {
            // A refusal gives the same text in ErrMessage and in the returned result.
            EXPECT_EQ(rig.text("ErrMessage"), k.refusal) << k.what;
            EXPECT_EQ(r.text, k.refusal) << k.what;
        }
    }
}

TEST(PanelEditing, ChoicesOptionsAndPermission) {
    {
        DecoderRig rig('B');
        // With writing off, both a choice and a number entry are refused and nothing is pending.
        // ComWrite itself is still queued, so writing can be switched back on.
        rig.station().commWriteEnabled = 0;
        EXPECT_EQ(rig.panels.CtrlSetCloseUp("ALM1Mode", 3).outcome, EditOutcome::Refused);
        EXPECT_FALSE(rig.state().writePending);
        rig.engine->view().setText("SV", "10");
        EXPECT_EQ(rig.panels.RangeHiKeyPress("SV").outcome, EditOutcome::Refused);
        const parameters::EditResult on = rig.panels.CtrlSetCloseUp("ComWrite", 1);  // writing can be switched on
        EXPECT_EQ(on.outcome, EditOutcome::Queued);
        EXPECT_EQ(rig.state().pendingRegister, 0x4726);
        EXPECT_EQ(rig.state().pendingValue, 1);
    }
    {
        DecoderRig rig('A');
        rig.station().commWriteEnabled = 0;
        // The ComWrite register depends on the family: 0x4726 on 'B' and 0x471A on 'A'.
        EXPECT_EQ(rig.panels.CtrlSetCloseUp("ComWrite", 1).reg, 0x471A);
    }
    for (std::uint8_t model : {'B', 'G'}) {
        DecoderRig rig(model);
        rig.station().commWriteEnabled = 1;
        // Lock index 2 queues 11 on 'B', the reverse of the decoder's 11-to-index-2 rule above,
        // but queues 2 on 'G', where the index is sent as is.
        rig.panels.CtrlSetCloseUp(model == 'G' ? "LockStatusX" : "LockStatus", 2);
        EXPECT_EQ(rig.state().pendingValue, model == 'G' ? 2 : 11);
    }
    {
        DecoderRig rig('C');
        rig.station().commWriteEnabled = 1;
        // Pointer on 'C' is DisplayOnly: it changes the station's decimals locally to 2 and queues
        // no write.
        EXPECT_EQ(rig.panels.CtrlSetCloseUp("Pointer", 2).outcome, EditOutcome::DisplayOnly);
        EXPECT_EQ(rig.station().decimals, 2);
        EXPECT_FALSE(rig.state().writePending);
        // OutputType1 queues register 0x4730 and also sets factoryUnlockPending.
        rig.panels.CtrlSetCloseUp("OutputType1", 1);
        EXPECT_EQ(rig.state().pendingRegister, 0x4730);
        EXPECT_TRUE(rig.state().factoryUnlockPending);
    }
    {
        DecoderRig rig('G');
        rig.station().commWriteEnabled = 1;
        // Step 20 first stores 0x01 as the alarm-2 option word. The click then queues 0x09 at
        // 0x1109 and colours the control at once, while the record keeps 0x01 until the next read.
        rig.step(20, {0, 0x01, 0, 0, 0, 0});
        const parameters::EditResult r = rig.panels.OptionPanelClick("ALMX2PeakPL");
        EXPECT_EQ(r.reg, 0x1109);
        EXPECT_EQ(r.value, 0x09);
        EXPECT_EQ(rig.c("ALMX2PeakPL").color, monitor::kOptionSet);
        EXPECT_EQ(rig.panels.record(0).alarmOptionBits[1], 0x01);  // the stored word waits for the read
    }
}

// A whole refresh against a simulated controller: the panels show its values, an edit is written
// and the panel shows the new value after the read that follows.
TEST(PanelEngine, EachFamilyShowsItsValuesAndTakesAnEdit) {
    struct Case {
        sim::Family family;
        const char* sv;
        const char* pb;
        const char* alarm;
    };
    const Case cases[] = {{sim::Family::RX1, "SV", "Pb", "ALM1Mode"},
                          {sim::Family::RX2, "SV", "Pb", "ALM1Mode"},
                          {sim::Family::RX5, "SV", "Pb", "ALM1Mode"},
                          {sim::Family::RX7, "SV", "Pb", "ALMX1Mode"}};
    // Each family gets a fresh rig, and the panels are hooked in before connect, so the very first
    // read passes through them.
    for (const Case& k : cases) {
        ScriptRig rig(kAscii);
        parameters::ParameterPanels panels(*rig.engine);
        rig.engine->setHooks(&panels);
        sim::Controller& c = rig.port.add(k.family, 1);
        rig.connect(0, 1);
        // 60000 is a limit in virtual time; the clock advances only as far as the condition needs.
        ASSERT_TRUE(rig.clock.runUntil([&] { return panels.completedReads() >= 1; }, 60000));
        const auto& x = rig.state().stations[0];
        // The expected SV text is built from the simulator's register 0x4701 and the station's own
        // decimals, so the check holds whatever decimals the family reports.
        EXPECT_EQ(rig.text("SV"), family::DisplayValueText(c.reg(0x4701), x.decimals));
        EXPECT_TRUE(rig.engine->view()["ParaPL"].visible);

        rig.engine->view().setText("SV", "123.4");
        rig.engine->view().setText("Pb", "12.5");
        // The state holds one pendingRegister and pendingValue at a time, so each edit waits for
        // writePending to clear before the next is made.
        ASSERT_EQ(panels.RangeHiKeyPress("SV").outcome, EditOutcome::Queued);
        ASSERT_TRUE(rig.clock.runUntil([&] { return !rig.state().writePending; }, 60000));
        ASSERT_EQ(panels.RangeHiKeyPress("Pb").outcome, EditOutcome::Queued);
        ASSERT_TRUE(rig.clock.runUntil([&] { return !rig.state().writePending; }, 60000));
        ASSERT_EQ(panels.CtrlSetCloseUp(k.alarm, 3).outcome, EditOutcome::Queued);
        // The count is taken after the alarm write is queued, so the wait needs both that write to
        // finish and a later read to complete. Only then do the texts reflect values read back.
        const int before = panels.completedReads();
        ASSERT_TRUE(rig.clock.runUntil([&] { return !rig.state().writePending && panels.completedReads() > before; }, 60000))
            << k.alarm << " " << rig.text("ErrMessage");
        EXPECT_EQ(rig.text("Pb"), "12.5");
        EXPECT_EQ(rig.engine->view()[k.alarm].index, 3);
        EXPECT_EQ(rig.text("SV"), family::DisplayValueText(c.reg(0x4701), x.decimals));
        // Rules out a match in which both sides show "0".
        EXPECT_NE(rig.text("SV"), "0");
    }
}

// The simulated RX7 has CT1, CT2, the remote input and events 1 and 2: its station view shows
// them once its parameters are read, and another kind of controller at the address hides them.
TEST(PanelEngine, TheStatusRowFollowsTheControllerAtTheAddress) {
    ScriptRig rig(kAscii);
    parameters::ParameterPanels panels(*rig.engine);
    rig.engine->setHooks(&panels);
    // One port carries an RX7 at address 1 and an RX1 at address 2; station 0 connects to the RX7
    // first.
    rig.port.add(sim::Family::RX7, 1);
    rig.port.add(sim::Family::RX1, 2);
    const ui::ViewModel& v = rig.engine->view();
    EXPECT_FALSE(v["StatusPl0"].visible);
    rig.connect(0, 1);
    ASSERT_TRUE(rig.clock.runUntil([&] { return panels.completedReads() >= 1; }, 60000));
    // After the first parameter read, twenty more requests let the status loop fill the row's
    // texts.
    ASSERT_TRUE(rig.runRequests(20));  // the status loop fills the texts
    EXPECT_TRUE(v["StatusPl0"].visible);
    for (const char* shown : {"EV1LED0", "EV2LED0", "CT1Dev0", "RemoteDev0"}) EXPECT_TRUE(v[shown].visible) << shown;
    EXPECT_FALSE(v["EV3LED0"].visible);
    // CT2 shows only when heatCoolMode is below 4, the same rule as in the option-board table.
    EXPECT_EQ(v["CT2Dev0"].visible, rig.state().stations[0].heatCoolMode < 4);
    // rfind from position 0 returning 0 checks that the text starts with "CT1= ".
    EXPECT_EQ(v.text("CT1Dev0").rfind("CT1= ", 0), 0u) << v.text("CT1Dev0");

    // Moving station 0 to address 2 makes it read the RX1. The row must then hide, and
    // hardwareOptions must be reset to 0.
    rig.engine->ComAddr0Change(0, 2);
    ASSERT_TRUE(rig.clock.runUntil([&] { return rig.state().stations[0].modelCode == cat::kModelRx1; }, 60000));
    EXPECT_FALSE(v["StatusPl0"].visible);
    EXPECT_EQ(rig.state().stations[0].hardwareOptions, 0u);
}

TEST(PanelEngine, AnUnlockParameterIsWrittenAfterTheUnlockWord) {
    ScriptRig rig(kAscii);
    parameters::ParameterPanels panels(*rig.engine);
    rig.engine->setHooks(&panels);
    rig.port.add(sim::Family::RX7, 1);
    rig.connect(0, 1);
    ASSERT_TRUE(rig.clock.runUntil([&] { return panels.completedReads() >= 1; }, 60000));
    rig.engine->view().setText("PVTuneX", "1.5");
    ASSERT_EQ(panels.RangeHiKeyPress("PVTuneX").outcome, EditOutcome::Queued);
    // Only requests sent after the edit is queued are scanned, and only function 6 writes are
    // kept.
    const std::size_t first = rig.port.requests.size();
    ASSERT_TRUE(rig.clock.runUntil([&] { return !rig.state().writePending; }, 60000));
    std::vector<std::pair<int, int>> writes;
    for (std::size_t i = first; i < rig.port.requests.size(); ++i)
        if (rig.port.requests[i].function == 6) writes.emplace_back(rig.port.requests[i].reg, rig.port.requests[i].value);
    // The single edit produces two writes in order: 0x472A first, then 0x471D with 15, which is
    // "1.5" in tenths.
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].first, 0x472A);
    EXPECT_EQ(writes[1], (std::pair<int, int>{0x471D, 15}));
}

// An ordinary write that replaced the protection write in the slot is compared as any write.
TEST(PanelEngine, OnlyTheProtectionWriteGoesUncompared) {
    ScriptRig rig(kAscii);
    rig.port.add(sim::Family::RX5, 1);
    rig.connect(0, 1);
    // Ten requests let the connection settle before the writes are queued.
    ASSERT_TRUE(rig.runRequests(10));
    // The ordinary write is queued after the protection write and takes its slot, so the echo
    // check must apply to it.
    rig.engine->queueSecurityWrite(0x4751, 1234);
    rig.engine->queueWrite(0x4701, 300);
    // Only function 6 replies are altered: each becomes an echo of 301 at 0x4701 instead of 300.
    // Every other request gets its normal reply.
    rig.port.fault = [](const Request& r, std::optional<Bytes> normal) -> std::optional<Bytes> {
        if (r.function != 6) return normal;
        return Frame(protocol::Framing::Ascii, protocol::RequestBody(1, 6, 0x4701, 301));  // an echo that differs
    };
    ASSERT_TRUE(rig.clock.runUntil([&] { return !rig.state().writePending; }, 60000));
    // Exactly one Error event is expected, with the comparison message in ErrMessage.
    EXPECT_EQ(rig.observer.count(monitor::EventKind::Error), 1);
    EXPECT_EQ(rig.text("ErrMessage"), "写入资料比对错误 !!!");
}

}  // namespace
}  // namespace korvan::monitortest
