/*
 * Drives LiveDisplay through poll replies and panel calls, then checks the view-model controls and
 * station state that result. The fixture owns a ViewModel, a MonitorState, and a display
 * constructed from both, plus a callback that counts parameter refresh requests. Each test sets a
 * station's model code with family(), feeds the reply words of a poll step through decode(), and
 * reads back text, colour, font, visibility or position. Controls whose names end in a station
 * index belong to that station. The big-panel controls follow only the selected station.
 */
#include <gtest/gtest.h>

#include <vector>

#include "monitor/live_display.hpp"

namespace korvan::monitor {
namespace {

namespace colors = ui::colors;
using Words = std::vector<std::uint16_t>;

// Station 0 selected, station 1 not; both connected.
struct DisplayFixture : ::testing::Test {
    DisplayFixture() {
        display.defineControls();
        for (int i = 0; i < 2; ++i) {
            state.stations[i].stationConnected = true;
            // One decimal place for both stations, so a raw 1000 reads as 100.0 and 253 as 25.3 in
            // the cases below.
            state.stations[i].decimals = 1;
        }
        // The count and selection agree with the two connected stations: station 0's replies also
        // repaint the big PV/SV panel, while station 1's replies repaint only its own controls.
        state.connectedCount = 2;
        state.selectedStation = 0;
    }
    void family(int s, std::uint8_t model) { state.stations[s].modelCode = model; }
    bool decode(int step, int s, Words w) {
        // Padding fills the rest of the reply with zeros, so a case gives only its leading words.
        w.resize(kMaxReplyWords);
        return display.decode(step, s, w, hooks);
    }
    const ui::ControlState& c(const std::string& name) const { return view[name]; }

    ui::ViewModel view;
    MonitorState state;
    int refreshRequests = 0;  // the selected station's parameters asked for again
    // The display is built from view and state; both are declared above it, so they are
    // constructed first. The lambda is the refresh callback.
    LiveDisplay display{view, state, [this] { ++refreshRequests; }};
    MonitorHooks hooks;
};

TEST_F(DisplayFixture, PvErrorCodeShowsItsTextSmallAndCentredThenTheValueAgain) {
    family(0, 'B');
    // On an RX2 the PV word 0x8003 is shown as an error text, in the error font sizes and centred
    // on the big panel. The SV word 1000 is still shown as 100.0.
    EXPECT_TRUE(decode(3, 0, {0x8003, 1000, 0, 0}));
    EXPECT_EQ(c("PV0").text, "传感器未接");
    EXPECT_EQ(c("PV0").fontSize, kPvFontError);
    EXPECT_EQ(c("PVDisp").text, "传感器未接");
    EXPECT_EQ(c("PVDisp").fontSize, kBigFontError);
    EXPECT_EQ(c("PVDisp").align, ui::Align::Center);
    EXPECT_EQ(c("SV0").text, "100.0");

    // A plain PV of 253 at one decimal gives 25.3, and a reply at step 5 also puts both fonts and
    // the alignment back to normal.
    EXPECT_TRUE(decode(5, 0, {253, 1000, 0, 0}));
    EXPECT_EQ(c("PV0").text, "25.3");
    EXPECT_EQ(c("PV0").fontSize, kPvFontNormal);
    EXPECT_EQ(c("PVDisp").text, "25.3");
    EXPECT_EQ(c("PVDisp").fontSize, kBigFontNormal);
    EXPECT_EQ(c("PVDisp").align, ui::Align::Right);

    // An RX1 takes its error code from step 2, not from the PV word.
    family(1, 'A');
    // Word 3 of the RX1's step-2 reply is an error code, and the PV of 250 in the later step-3
    // reply shows that code's text instead.
    decode(2, 1, {0, 0, 0, 0x0005});
    decode(3, 1, {250, 300});
    EXPECT_EQ(c("PV1").text, "超过范围");
    EXPECT_EQ(c("PVDisp").text, "25.3");  // station 1 is not selected
}

TEST_F(DisplayFixture, NegativeAndRoundedSetValues) {
    family(0, 'B');
    // 0xFFF6 is -10 as a signed 16-bit word, so at one decimal SV shows -1.0, with a space after
    // the sign.
    decode(3, 0, {0, 0xFFF6, 0, 0});
    EXPECT_EQ(c("SV0").text, "- 1.0");
    // With decimals 255 the raw words are divided by ten and rounded to whole numbers: PV 255
    // gives 26 and SV 1236 gives 124.
    state.stations[0].decimals = 255;
    decode(3, 0, {255, 1236, 0, 0});
    EXPECT_EQ(c("PV0").text, "26");
    EXPECT_EQ(c("SV0").text, "124");
    EXPECT_EQ(c("SVDisp").text, "124");
}

TEST_F(DisplayFixture, Rx1LampsAreRemappedBeforeTheyAreShown) {
    family(0, 'A');
    // step 4 of an RX1: W4 LED bits, W5 status bits
    decode(4, 0, {0, 0, 0, 0x0102, 0x20, 0x01, 0, 0});
    // Words 4 and 5 (0x20, 0x01) light alarm 1 red and leave alarm 2 silver, and the selected
    // station's big-panel lamp follows. Word 3, 0x0102, is stored as the firmware version.
    EXPECT_EQ(c("ALM1LED0").color, colors::kRed);
    EXPECT_EQ(c("ALM2LED0").color, colors::kSilver);
    EXPECT_EQ(c("ALM1LED").color, colors::kRed);   // big panel of the selected station
    EXPECT_EQ(c("O2LED").color, colors::kLime);    // bit 5 kept
    EXPECT_EQ(state.stations[0].firmwareVersion, 0x0102u);

    // The RX1 step-6 reply selects the C unit and turns alarm 1 off again. Output 1's raw 50 is
    // stored scaled by ten.
    decode(6, 0, {0x08, 0x01, 50});
    EXPECT_EQ(c("DegLb0").text, "C");
    EXPECT_EQ(c("DegC").color, colors::kYellow);
    EXPECT_EQ(c("DegF").color, colors::kGray);
    EXPECT_EQ(c("ALM1LED0").color, colors::kSilver);
    EXPECT_EQ(state.stations[0].output1Percent, 500u);  // whole percent on an RX1

    // An unselected station lights only its own lamps.
    family(1, 'B');
    // Station 1 as an RX2 lights all three of its own alarm lamps from this reply, but the big
    // panel follows station 0 and stays gray.
    decode(6, 1, {1, 0, 0, 0, 0, 0x13, 0x01});
    EXPECT_EQ(c("ALM1LED1").color, colors::kRed);
    EXPECT_EQ(c("ALM2LED1").color, colors::kRed);
    EXPECT_EQ(c("ALM3LED1").color, colors::kRed);
    EXPECT_EQ(c("ALM3LED").color, colors::kGray);
}

TEST_F(DisplayFixture, Rx5OutputFunctionsDecideBarsAndAlarmLamps) {
    family(0, 'C');
    // Access code 8 lets the RX5 show its outputs; the restricted case further on uses 2.
    state.stations[0].rx5AccessCode = 8;
    // step 2 of an RX5: W0 output 1 function, W5 output 2 function
    decode(2, 0, {2, 0, 0, 0, 0, 1});
    EXPECT_EQ(state.stations[0].heatCoolMode, 2u);  // output 2 cools: "加热/冷却" rule gives 2
    // Word 3, 345, drives output 2's bar and quantity in the cooling colours, because heatCoolMode
    // is 2. Output 1's bar and label are hidden and its alarm lamp is shown; output 2's alarm lamp
    // gives way to the bar.
    decode(3, 0, {250, 1000, 0, 345});
    EXPECT_TRUE(c("ALM1LED0").visible);
    EXPECT_FALSE(c("OUT10").visible);
    EXPECT_FALSE(c("O1Lb0").visible);
    EXPECT_TRUE(c("OUT20").visible);
    EXPECT_FALSE(c("ALM2LED0").visible);
    EXPECT_EQ(c("OUT20").position, 345);
    EXPECT_EQ(c("OUT20").color, kCoolBar);
    EXPECT_EQ(c("O2Lb0").color, kCoolLabel);
    EXPECT_TRUE(c("Out2Qty").visible);
    EXPECT_EQ(c("Out2Qty").position, 345);
    EXPECT_FALSE(c("Out1Qty").visible);
}

TEST_F(DisplayFixture, RestrictedRx5ShowsValuesButNoOutputs) {
    family(0, 'C');
    state.stations[0].rx5AccessCode = 2;
    // Only two words are given, the rest being zero after padding; the values still show while
    // both output bars stay hidden.
    decode(3, 0, {250, 1000});
    EXPECT_EQ(c("PV0").text, "25.0");
    EXPECT_FALSE(c("OUT10").visible);
    EXPECT_FALSE(c("OUT20").visible);
    decode(4, 0, {0x04});  // one word: LED bits
    EXPECT_EQ(c("DegLb0").text, "C");
}

TEST_F(DisplayFixture, ProgramInformationTakesTheSetValueField) {
    family(0, 'G');
    // A running program, a stored set value and a visible SV edit control, so the test can watch
    // the control be hidden and then restored.
    state.stations[0].programActive = 1;
    state.stations[0].setValue = 1000;
    view.setVisible("SV", true);
    // Mode 0 at step 8 joins words 4 and 3 (3 and 5) as 03-05. The SV edit control is hidden and
    // the program display is shown at index 0.
    decode(8, 0, {0, 0, 0, 5, 3});
    EXPECT_EQ(c("SV0").text, "03-05");
    EXPECT_EQ(c("SVDisp").text, "03-05");
    EXPECT_TRUE(c("ProgDisp").visible);
    EXPECT_EQ(c("ProgDisp").index, 0);
    EXPECT_FALSE(c("SV").visible);
    // PV and SV replies leave the field to the program while it runs.
    decode(3, 0, {250, 900, 0, 0});
    EXPECT_EQ(c("SV0").text, "03-05");
    // The mode changes: the text follows, the selector only switches when it was hidden.
    decode(8, 0, {2, 3725, 62});
    // Mode 2 shows word 1 as hours, minutes and seconds: 3725 s is 01:02:05. The selector keeps
    // index 0 because it was already visible.
    EXPECT_EQ(c("SV0").text, "01:02:05");
    EXPECT_EQ(c("SVDisp").fontSize, kBigFontRemainingTime);
    EXPECT_EQ(c("ProgDisp").index, 0);
    // Mode 1 shows the set value from the last step-3 reply, 900 as 90.0, although that reply did
    // not repaint the field.
    decode(8, 0, {1});
    EXPECT_EQ(c("SV0").text, "90.0");
    // In the factory view, mode 1 shows workingSetValue instead: 955 as 95.5.
    state.factoryView = true;
    state.stations[0].workingSetValue = 955;
    decode(8, 0, {1});
    EXPECT_EQ(c("SV0").text, "95.5");

    // The program ends: the set value is back, with the parameter edit in place.
    state.stations[0].programActive = 0;
    // With programActive cleared, the same step-3 reply now repaints SV and restores the font, the
    // program display and the SV edit control.
    decode(3, 0, {250, 900, 0, 0});
    EXPECT_EQ(c("SV0").text, "90.0");
    EXPECT_EQ(c("SVDisp").fontSize, kBigFontNormal);
    EXPECT_FALSE(c("ProgDisp").visible);
    EXPECT_TRUE(c("SV").visible);
}

TEST_F(DisplayFixture, Rx7EventsHeaterCurrentsAndRemoteInput) {
    family(1, 'G');
    // Words 0 and 1 are heater currents in tenths of an ampere (125 gives 12.5 A), and word 7,
    // 0x0005, lights events 1 and 3 (bits 0 and 2).
    decode(9, 1, {125, 40, 0, 0, 0, 0, 0, 0x0005});
    EXPECT_EQ(c("EV1LED1").color, colors::kRed);
    EXPECT_EQ(c("EV2LED1").color, colors::kSilver);
    EXPECT_EQ(c("EV3LED1").color, colors::kRed);
    EXPECT_EQ(c("CT1Dev1").text, "CT1= 12.5 A");
    EXPECT_EQ(c("CT2Dev1").text, "CT2= 4.0 A");
    view.setIndex("RemoteTypeX", 1);  // "4~20mA"
    // Index 1 shows the remote input as milliamperes to three places, 10250 as 10.250mA; index 4
    // shows 5000 as 5.000V.
    decode(10, 1, {10250});
    EXPECT_EQ(c("RemoteDev1").text, "Rm= 10.250mA");
    view.setIndex("RemoteTypeX", 4);
    decode(10, 1, {5000});
    EXPECT_EQ(c("RemoteDev1").text, "Rm= 5.000V");
}

TEST_F(DisplayFixture, StatusBitsAndStateChangesOfTheSelectedStationAskForTheParameters) {
    struct Case {
        std::uint8_t model;
        int step;
        Words words;
        bool refresh;
    };
    // A refresh is expected when the status bit the family watches is clear at step 4, or when the
    // run state or auto-tuning changes at step 6 (RX1: step 2).
    const Case cases[] = {
        {'G', 4, {0, 0x81}, false},
        {'G', 4, {0, 0x01}, true},   // RX7: bit 7 clear
        {'B', 4, {0, 0x81}, false},
        {'B', 4, {0, 0x80}, true},   // RX2: bit 0 clear
        {'C', 4, {0, 0x00}, false},  // never on RX5
        {'A', 4, {0, 0, 0, 0, 0, 0x00}, true},
        {'A', 6, {0, 0x01}, false},
        {'B', 6, {1, 0, 0, 0, 0, 0, 0x01}, true},   // the run state changed from 0 to 1
        {'B', 6, {0, 0, 0, 0, 1, 0, 0x01}, true},   // auto-tuning started
        {'A', 2, {0, 1, 0, 0}, true},               // RX1 auto-tuning comes at step 2
    };
    for (const Case& k : cases) {
        // Station 0 starts each case as a fresh StationState, so run-state and auto-tuning changes
        // are measured from zero and no case carries over to the next.
        state.stations[0] = StationState{};
        state.stations[0].stationConnected = true;
        state.stations[0].rx5AccessCode = 8;
        family(0, k.model);
        refreshRequests = 0;
        decode(k.step, 0, k.words);
        EXPECT_EQ(refreshRequests > 0, k.refresh) << k.model << " step " << k.step;
    }
    // Not for a station that is not selected.
    family(1, 'G');
    refreshRequests = 0;
    decode(4, 1, {0, 0x01});
    EXPECT_EQ(refreshRequests, 0);
}

TEST_F(DisplayFixture, FrontPanelFollowsTheFamilyOfTheSelectedStation) {
    family(0, 'A');
    // For an RX1, showModelPanel brings the A images and input to the front, hides the third alarm
    // and output 2 lamps, and leaves every shifted lamp at offset 0.
    display.showModelPanel();
    EXPECT_TRUE(c("ImeA1").front);
    EXPECT_FALSE(c("ImeB1").front);
    EXPECT_FALSE(c("ALM3LED").visible);
    EXPECT_FALSE(c("O2LED").visible);
    for (const char* lamp : kShiftedLamps) EXPECT_EQ(c(lamp).position, 0) << lamp;
    EXPECT_TRUE(c("InputA").front);
    EXPECT_FALSE(c("PIDitemX").visible);

    family(0, 'G');
    // For an RX7, the shifted lamps move left by 5 or 15, the third alarm lamp shows, and
    // previousOutputConfigWord becomes 8.
    display.showModelPanel();
    EXPECT_TRUE(c("ImeB1").front);
    EXPECT_FALSE(c("ImeA1").front);
    EXPECT_TRUE(c("ALM3LED").visible);
    EXPECT_EQ(c("ATLED").position, -5);
    EXPECT_EQ(c("O1LED").position, -15);
    EXPECT_EQ(c("ALM2LED").position, -5);
    EXPECT_TRUE(c("InputG").front);
    EXPECT_FALSE(c("InputB").front);
    EXPECT_TRUE(c("AlmXBox").front);
    EXPECT_EQ(state.previousOutputConfigWord, 8u);

    // Selecting an RX5 sets its own decimals, not those of another station.
    family(0, 'C');
    family(1, 'B');
    state.stations[0].decimals = 0;
    state.stations[1].decimals = 255;
    // The polled station is pointed at station 1, so decimals written to it rather than to the
    // selected station would show: station 0 ends at 1, station 1 keeps 255.
    state.polledStation = 1;
    display.showModelPanel();
    EXPECT_EQ(state.stations[0].decimals, 1);
    EXPECT_EQ(state.stations[1].decimals, 255);
    EXPECT_FALSE(c("AlmXBox").front);
}

TEST_F(DisplayFixture, ResetAndClearLeaveNothingLit) {
    family(0, 'B');
    // Values, bars and every lamp bit are set first, so the reset has something to clear.
    decode(3, 0, {250, 1000, 500, 0});
    decode(4, 0, {0xFF, 0x81});
    // The station's label is numbered from 1, so station 0 reads 1.
    display.resetStationView(0);
    EXPECT_EQ(c("PV0").text, "0");
    EXPECT_EQ(c("SV0").text, "0");
    EXPECT_FALSE(c("OUT10").visible);
    EXPECT_EQ(c("OUT10").position, 0);
    EXPECT_FALSE(c("ALM1LED0").visible);
    EXPECT_EQ(c("ALM1LED0").color, colors::kSilver);
    EXPECT_EQ(c("RunLED0").color, kLampOff);
    EXPECT_EQ(c("RunBt0").text, "开始联机");
    EXPECT_EQ(c("Device01").text, "监控机台 1");

    // clearBigPanel empties the mirrored PV and SV texts and greys every big-panel lamp, apart
    // from the station reset above.
    display.clearBigPanel();
    EXPECT_EQ(c("PVDisp").text, "");
    EXPECT_EQ(c("SVDisp").text, "");
    for (const char* lamp : {"ATLED", "O1LED", "O2LED", "ALM1LED", "ALM2LED", "ALM3LED", "DegC", "DegF"})
        EXPECT_EQ(c(lamp).color, colors::kGray) << lamp;
    EXPECT_FALSE(c("Out1Qty").visible);
    EXPECT_FALSE(c("ParaPL").visible);
}

TEST_F(DisplayFixture, FactoryControlsStayHiddenWhereAnRx1HasNone) {
    family(0, 'A');
    // On an RX1 RTDOfs shows but mVGain does not; on an RX2 both show, and false hides both.
    display.factoryControls(true);
    EXPECT_TRUE(state.factoryPanelShown);
    EXPECT_TRUE(c("RTDOfs").visible);
    EXPECT_FALSE(c("mVGain").visible);
    family(0, 'B');
    display.factoryControls(true);
    EXPECT_TRUE(c("mVGain").visible);
    display.factoryControls(false);
    EXPECT_FALSE(c("RTDOfs").visible);
    EXPECT_FALSE(c("mVGain").visible);
}

TEST_F(DisplayFixture, ADisconnectedStationIsNotRepainted) {
    family(1, 'B');
    state.stations[1].stationConnected = false;
    // decode returns false for a disconnected station, and its PV keeps the initial text 0.
    EXPECT_FALSE(decode(3, 1, {250, 1000, 0, 0}));
    EXPECT_EQ(c("PV1").text, "0");
}

}  // namespace
}  // namespace korvan::monitor
