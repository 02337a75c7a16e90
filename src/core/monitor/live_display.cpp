#include "monitor/live_display.hpp"

#include "parameters/catalogue.hpp"
#include "protocol/messages.hpp"

namespace korvan::monitor {

namespace cat = korvan::parameters;
namespace colors = ui::colors;

namespace {

const char* const kBigLamps[6] = {"ATLED", "O1LED", "O2LED", "ALM1LED", "ALM2LED", "ALM3LED"};
// Shift of ATLED, O1LED and ALM2LED on the RX2/RX5/RX7 front panel.
const int kShiftOnPanelB[3] = {-5, -15, -5};

const char* const kRx7OnlyControls[] = {"PIDitemLb", "PIDitemX", "PidSVLb", "PidSV",
                                        "FuzzyGainLb", "FuzzyGain", "FuzzyDeadbandLb", "FuzzyDeadband"};
const char* const kFactoryControls[] = {"OutType1LB", "OutputType1", "RTDOfsLb", "RTDOfs", "RTDGainLb",
                                        "RTDGain", "TCOfsLb", "TCOfs", "TCGainLb", "TCGain",
                                        "ColdJLb", "ColdJ", "ClearBt1", "ClearBt2"};
// Hidden on an RX1 even in the factory view: it has no second output and no analog input.
const char* const kFactoryControlsNotRx1[] = {"OutputType2", "OutType2LB", "mVOfs", "mVOfsLb", "mVGain", "mVGainLb"};

std::uint16_t W(std::span<const std::uint16_t> w, std::size_t i) { return i < w.size() ? w[i] : 0; }
std::uint8_t LowByte(std::uint32_t word) { return static_cast<std::uint8_t>(word & 0xFF); }

}  // namespace

LiveDisplay::LiveDisplay(ui::ViewModel& view, MonitorState& state) : view_(view), state_(state) {}

void LiveDisplay::defineControls() { view_.define(MonitorControls()); }

// ---- station views ------------------------------------------------------------------------------

void LiveDisplay::showConnected(int i) {
    view_.setColor("Adr" + std::to_string(i) + "Lb", colors::kSkyBlue);
    view_.setText(Indexed("RunBt", i), msg::kDisconnect);
    view_.setText(DeviceItem(i), msg::kStationPrefix + std::to_string(i + 1) + msg::kConnectedSuffix);
}

void LiveDisplay::setSelectionFrame(int i, bool isSelected) {
    if (i < 0 || i >= kStationCount) return;
    view_.setColor(Indexed("SelPanel", i), isSelected ? colors::kYellow : colors::kSilver);
}

void LiveDisplay::setRunLamp(int i, ui::Rgb color) {
    if (i < 0 || i >= kStationCount) return;
    view_.setColor(Indexed("RunLED", i), color);
}

void LiveDisplay::showCounters(int i) {
    view_.setText(Indexed("ExecCnt", i), std::to_string(st(i).execCount));
    view_.setText(Indexed("ErrCnt", i), std::to_string(st(i).errorCount));
}

void LiveDisplay::setDebugView(bool visible) {
    view_.setVisible("DebugPL", visible);
    view_.setVisible("ErrMessage", visible);
}

void LiveDisplay::resetStationView(int i) {
    view_.setColor("Adr" + std::to_string(i) + "Lb", colors::kGray);
    view_.setColor(Indexed("RunLED", i), kLampOff);
    view_.setText(Indexed("RunBt", i), msg::kConnect);
    view_.setText(DeviceItem(i), msg::kStationPrefix + std::to_string(i + 1));
    view_.setText(Indexed("PV", i), "0");
    view_.setText(Indexed("SV", i), "0");
    for (int o = 1; o <= 2; ++o) {
        const std::string bar = "OUT" + std::to_string(o) + std::to_string(i);
        view_.setVisible(bar, false);
        view_.setPosition(bar, 0);
        view_.setVisible("O" + std::to_string(o) + "Lb" + std::to_string(i), false);
    }
    view_.setVisible(Indexed("StatusPl", i), false);
    for (int a = 1; a <= 3; ++a) {
        const std::string lamp = "ALM" + std::to_string(a) + "LED" + std::to_string(i);
        view_.setVisible(lamp, false);
        view_.setColor(lamp, colors::kSilver);
        view_.setVisible("ALM" + std::to_string(a) + "LB" + std::to_string(i), false);
    }
    view_.setColor("EV1LED" + std::to_string(i), colors::kSilver);
    view_.setColor("EV2LED" + std::to_string(i), colors::kSilver);
    view_.setText(Indexed("CT1Dev", i), "CT1 = 0A");
    view_.setColor(Indexed("SelPanel", i), colors::kSilver);
}

void LiveDisplay::clearBigPanel() {
    view_.setText("PVDisp", "");
    view_.setText("SVDisp", "");
    for (const char* lamp : kBigLamps) view_.setColor(lamp, colors::kGray);
    view_.setColor("DegC", colors::kGray);
    view_.setColor("DegF", colors::kGray);
    for (const char* name : {"ParaPL", "DrawIme", "O1Lb", "O2Lb", "Out1Qty", "Out2Qty"}) view_.setVisible(name, false);
}

void LiveDisplay::showModelPanel() {
    if (!state_.hasSelection()) return;
    const int s = state_.selectedStation;
    const cat::Family family = cat::familyOf(st(s).modelCode);
    if (family == cat::Family::Rx1) {
        view_.setFront("ImeA1", true);
        view_.setFront("ImeB1", false);
        view_.setVisible("ALM3LED", false);
        view_.setVisible("O2LED", false);
        for (const char* lamp : kShiftedLamps) view_.setPosition(lamp, 0);
        view_.setFront("InputA", true);
        view_.setFront("InputB", false);
        view_.setFront("InputG", false);
        view_.setFront("AlmXBox", false);
        view_.setFront("CtrlXBox", false);
    } else if (family == cat::Family::Rx2 || family == cat::Family::Rx5 || family == cat::Family::Rx7) {
        const bool rx7 = family == cat::Family::Rx7;
        view_.setFront("ImeB1", true);
        view_.setFront("ImeA1", false);
        view_.setVisible("ALM3LED", true);
        view_.setVisible("O2LED", true);
        for (int k = 0; k < 3; ++k) view_.setPosition(kShiftedLamps[k], kShiftOnPanelB[k]);
        view_.setFront("InputA", false);
        view_.setFront("InputB", !rx7);
        view_.setFront("InputG", rx7);
        view_.setFront("AlmXBox", rx7);
        view_.setFront("CtrlXBox", rx7);
        // The RX5 decimal point is the PC's display choice; it starts at one decimal. It is the
        // selected station that is an RX5, so that is the one set (not whichever is being polled).
        if (family == cat::Family::Rx5) st(s).decimals = cat::kRx5Decimals;
        if (rx7) state_.previousOutputConfigWord = 8;
    }
    if (family != cat::Family::Rx7)
        for (const char* name : kRx7OnlyControls) view_.setVisible(name, false);
}

void LiveDisplay::factoryControls(bool visible) {
    state_.factoryPanelShown = visible;
    for (const char* name : kFactoryControls) view_.setVisible(name, visible);
    const bool rx1 = state_.hasSelection() && cat::familyOf(st(state_.selectedStation).modelCode) == cat::Family::Rx1;
    for (const char* name : kFactoryControlsNotRx1) view_.setVisible(name, visible && !rx1);
}

// ---- live decoding ------------------------------------------------------------------------------

void LiveDisplay::storeRefreshing(int s, std::uint32_t& field, std::uint32_t value) {
    if (field != value && selected(s)) state_.panelRefresh = true;
    field = value;
}

void LiveDisplay::statusBits(int s, std::uint32_t bits) {
    st(s).statusBits = bits;
    if (selected(s) && cat::statusBitsRequestRefresh(st(s).modelCode, bits)) state_.panelRefresh = true;
}

bool LiveDisplay::decode(int step, int s, std::span<const std::uint16_t> w, MonitorHooks& hooks) {
    if (!state_.connected(s)) return false;
    StationState& x = st(s);
    const cat::Family family = cat::familyOf(x.modelCode);
    const bool restricted = cat::isRestricted(x.modelCode, x.rx5AccessCode);
    const bool rx1 = family == cat::Family::Rx1;
    const bool rx7 = family == cat::Family::Rx7;
    if (family == cat::Family::Other) return false;

    switch (step) {
        case 2:
            if (rx1) {
                x.inputSignalRaw = W(w, 0);
                storeRefreshing(s, x.atState, W(w, 1));
                x.pvErrorCode = W(w, 3);
            } else if (family == cat::Family::Rx2 || rx7) {
                x.commWriteEnabled = W(w, 0) & 1;
                x.programActive = (W(w, 0) >> 5) & 1;
                if (x.programActive == 0) x.programPositionKnown = false;
                x.heatCoolMode = W(w, 3);
                if (rx7) view_.setEnabled("MenuLevelHide", true);
                if (selected(s)) view_.setEnabled("RampSoakprogram1", x.commWriteEnabled != 0);
            } else if (!restricted) {
                x.output1Function = W(w, 0);
                x.output2Function = W(w, 5);
                x.heatCoolMode = static_cast<std::uint32_t>(cat::rx5HeatCoolMode(x.output1Function, x.output2Function));
            }
            return false;
        case 3:
        case 5:
            if (!restricted) {
                if (!rx1) {
                    x.output1Percent = W(w, 2);
                    x.output2Percent = W(w, 3);
                }
                showOutputs(s);
            }
            showPvSv(s, w);
            return true;
        case 4:
            if (restricted) {
                if (x.lastLedBits != LowByte(W(w, 0))) showLedBits(s, LowByte(W(w, 0)));
                return false;
            }
            if (rx1) {
                x.heatCoolMode = W(w, 0);
                storeRefreshing(s, x.runState, W(w, 1));
                x.commWriteEnabled = W(w, 2);
                x.firmwareVersion = W(w, 3);
                x.output1Percent = W(w, 6) * 10u;
                x.coldJunctionTemp = W(w, 7);
                x.programActive = 0;
                statusBits(s, LowByte(W(w, 5)));
                if (x.lastLedBits != LowByte(W(w, 4))) showLedBits(s, LowByte(W(w, 4)));
            } else {
                x.firmwareVersion = W(w, 2);
                x.programActive = W(w, 3);
                if (x.programActive == 0) x.programPositionKnown = false;
                x.workingSetValue = W(w, 4);
                x.coldJunctionTemp = W(w, 6);
                x.inputSignalRaw = W(w, 7);
                statusBits(s, LowByte(W(w, 1)));
                if (x.lastLedBits != LowByte(W(w, 0))) showLedBits(s, LowByte(W(w, 0)));
            }
            return false;
        case 6:
            if (restricted) {
                if (x.lastLedBits != LowByte(W(w, 0))) showLedBits(s, LowByte(W(w, 0)));
                return false;
            }
            if (rx1) {
                x.output1Percent = W(w, 2) * 10u;
                statusBits(s, LowByte(W(w, 1)));
            } else {
                storeRefreshing(s, x.runState, W(w, 0));
                storeRefreshing(s, x.atState, W(w, 4));
                statusBits(s, LowByte(W(w, 6)));
            }
            if (selected(s)) {
                view_.setText("UV", std::to_string(x.inputSignalRaw));
                view_.setText("ColdShow", DisplayValueText(x.coldJunctionTemp, 1));
                view_.setText("ColdmVShow", DisplayValueText(x.coldJunctionMillivolt, 1));
            }
            {
                const std::uint8_t led = LowByte(W(w, rx1 ? 0 : 5));
                if (x.lastLedBits != led) showLedBits(s, led);
            }
            return false;
        case 7:
            if (family == cat::Family::Rx5) {
                x.rx5AccessCode = cat::rx5AccessCodeOf(W(w, 0));
                x.rx5PasswordFlags = cat::rx5PasswordFlagsOf(W(w, 0));
                hooks.securityChanged(s);
            } else if (rx7) {
                x.coldJunctionMillivolt = W(w, 6);
                // The peak values belong to the parameter panel, which shows the selected station.
                if (selected(s)) {
                    const char* const peaks[6] = {"PeakHX1", "PeakLX1", "PeakHX2", "PeakLX2", "PeakHX3", "PeakLX3"};
                    for (std::size_t k = 0; k < 6; ++k) view_.setText(peaks[k], DisplayValueText(W(w, k), 1));
                }
            }
            return false;
        case 8:
            showProgramInfo(s, w);
            return false;
        case 9:
            if (rx7) {
                x.ct1Current = W(w, 0);
                x.ct2Current = W(w, 1);
                x.eventBits = W(w, 7) & 0x07;
                for (int e = 0; e < 3; ++e)
                    view_.setColor("EV" + std::to_string(e + 1) + "LED" + std::to_string(s),
                                   (x.eventBits >> e & 1) ? colors::kRed : colors::kSilver);
                view_.setText(Indexed("CT1Dev", s), HeaterCurrentText(1, x.ct1Current));
                view_.setText(Indexed("CT2Dev", s), HeaterCurrentText(2, x.ct2Current));
            }
            return false;
        case 10:
            if (rx7) {
                x.remoteInput = W(w, 0);
                view_.setText(Indexed("RemoteDev", s), RemoteInputText(x.remoteInput, view_["RemoteTypeX"].index));
            }
            return false;
        default: return false;
    }
}

void LiveDisplay::showPvSv(int s, std::span<const std::uint16_t> w) {
    StationState& x = st(s);
    x.processValue = W(w, 0);
    x.setValue = W(w, 1);
    if (cat::familyOf(x.modelCode) != cat::Family::Rx1) x.pvErrorCode = PvErrorOfWord(x.processValue);

    const bool error = x.pvErrorCode != 0;
    const std::string pvText = error ? PvErrorText(x.pvErrorCode) : DisplayValueText(x.processValue, x.decimals);
    const std::string svText = DisplayValueText(x.setValue, x.decimals);
    view_.setFontSize(Indexed("PV", s), error ? kPvFontError : kPvFontNormal);
    view_.setText(Indexed("PV", s), pvText);
    if (x.programActive == 0) view_.setText(Indexed("SV", s), svText);

    if (!selected(s)) return;
    view_.setFontSize("PVDisp", error ? kBigFontError : kBigFontNormal);
    view_.setAlign("PVDisp", error ? ui::Align::Center : ui::Align::Right);
    view_.setText("PVDisp", pvText);
    if (x.programActive == 0) {
        view_.setText("SVDisp", svText);
        if (!view_["SV"].visible) {
            view_.setFontSize("SVDisp", kBigFontNormal);
            view_.setVisible("ProgDisp", false);
            view_.setVisible("SV", true);
        }
    }
}

OutputLayout LiveDisplay::outputLayout(int s) const {
    const StationState& x = state_.stations[static_cast<std::size_t>(s)];
    return DecideOutputs({x.modelCode, x.heatCoolMode, x.output1Function, x.output2Function, x.outputConfigWord,
                          x.firmwareVersion});
}

void LiveDisplay::showOutputs(int s) {
    const StationState& x = st(s);
    const OutputLayout out = outputLayout(s);
    const std::string i = std::to_string(s);
    const bool alarms[3] = {out.alarm1, out.alarm2, out.alarm3};
    for (int a = 0; a < 3; ++a) {
        view_.setVisible("ALM" + std::to_string(a + 1) + "LED" + i, alarms[a]);
        view_.setVisible("ALM" + std::to_string(a + 1) + "LB" + i, alarms[a]);
    }
    struct Output {
        bool shown;
        bool cools;
        std::uint32_t percent;
        std::string label, bar, bigLabel, bigBar;
    };
    const Output outputs[2] = {
        {out.output1, out.output1Cools, x.output1Percent, "O1Lb" + i, "OUT1" + i, "O1Lb", "Out1Qty"},
        {out.output2, out.output2Cools, x.output2Percent, "O2Lb" + i, "OUT2" + i, "O2Lb", "Out2Qty"},
    };
    for (const Output& o : outputs) {
        auto apply = [&](const std::string& label, const std::string& bar) {
            view_.setVisible(label, o.shown);
            view_.setVisible(bar, o.shown);
            if (!o.shown) return;
            view_.setColor(label, o.cools ? kCoolLabel : kHeatLabel);
            view_.setColor(bar, o.cools ? kCoolBar : kHeatBar);
            view_.setPosition(bar, static_cast<int>(o.percent));
        };
        apply(o.label, o.bar);
        if (selected(s)) apply(o.bigLabel, o.bigBar);
    }
}

void LiveDisplay::showLedBits(int s, std::uint8_t rawBits) {
    StationState& x = st(s);
    x.lastLedBits = rawBits;
    const std::uint8_t bits = cat::familyOf(x.modelCode) == cat::Family::Rx1 ? RemapRx1LedBits(rawBits) : rawBits;
    x.ledBits = bits;
    auto lit = [bits](int bit) { return (bits >> bit & 1) != 0; };
    const std::string i = std::to_string(s);
    view_.setColor("ALM1LED" + i, lit(4) ? colors::kRed : colors::kSilver);
    view_.setColor("ALM2LED" + i, lit(1) ? colors::kRed : colors::kSilver);
    view_.setColor("ALM3LED" + i, lit(0) ? colors::kRed : colors::kSilver);
    view_.setText("DegLb" + i, UnitText(bits));
    if (!selected(s)) return;
    struct BigLamp {
        const char* name;
        int bit;
        ui::Rgb on;
    };
    static const BigLamp kLamps[] = {{"ALM3LED", 0, colors::kRed}, {"ALM2LED", 1, colors::kRed},
                                     {"DegC", 2, colors::kYellow}, {"DegF", 3, colors::kYellow},
                                     {"ALM1LED", 4, colors::kRed}, {"O2LED", 5, colors::kLime},
                                     {"O1LED", 6, colors::kLime},  {"ATLED", 7, colors::kLime}};
    for (const BigLamp& lamp : kLamps) view_.setColor(lamp.name, lit(lamp.bit) ? lamp.on : colors::kGray);
}

void LiveDisplay::showProgramInfo(int s, std::span<const std::uint16_t> w) {
    StationState& x = st(s);
    // The remaining time as the SV display shows it: hours from the minutes, the rest from the seconds.
    x.programPositionKnown = true;
    x.programPattern = W(w, 4);
    x.programStep = W(w, 3);
    x.programRemainingSeconds = W(w, 2) / 60u * 3600u + W(w, 1) % 3600u;
    const std::uint32_t shown = state_.factoryView ? x.workingSetValue : x.setValue;
    const std::string text = ProgramInfoText(w, shown, x.decimals);
    view_.setText(Indexed("SV", s), text);
    if (!selected(s)) return;
    view_.setText("SVDisp", text);
    view_.setFontSize("SVDisp", W(w, 0) == 2 ? kBigFontRemainingTime : kBigFontNormal);
    if (!view_["ProgDisp"].visible) {
        view_.setVisible("ProgDisp", true);
        view_.setIndex("ProgDisp", W(w, 0));
        view_.setVisible("SV", false);
    }
}

}  // namespace korvan::monitor
