/*
 * Writes the monitor window's view model from MonitorState: each station's row (connected,
 * dropped, reset, counters, lamps, PV and SV, outputs), the big front panel and parameter panel of
 * the selected station, and the values of each decoded poll step. decode is the path for poll
 * data: it decodes a step's words by the station's family, stores them into the StationState, asks
 * for a panel refresh through the callback, then hands the values to showDecodedValues and the
 * step-specific painters. Most big-panel writes happen only when the station is the selected one.
 * Some methods also write back into StationState (decimals, LED bits, program position), which
 * later paints read.
 */
#include "monitor/live_display.hpp"

#include <utility>

#include "monitor/station_values.hpp"
#include "family/catalogue.hpp"
#include "protocol/messages.hpp"

namespace korvan::monitor {

namespace cat = korvan::family;
namespace colors = ui::colors;

namespace {

// The big panel's lamps that clearBigPanel greys; the unit lamps DegC and DegF are greyed
// alongside them.
const char* const kBigLamps[6] = {"ATLED", "O1LED", "O2LED", "ALM1LED", "ALM2LED", "ALM3LED"};
// Shift of ATLED, O1LED and ALM2LED on the RX2/RX5/RX7 front panel.
const int kShiftOnPanelB[3] = {-5, -15, -5};

// Controls of the extended (RX7) parameter panel.
const char* const kExtendedPanelControls[] = {"PIDitemLb", "PIDitemX", "PidSVLb", "PidSV",
                                        "FuzzyGainLb", "FuzzyGain", "FuzzyDeadbandLb", "FuzzyDeadband"};
// Shown and hidden together by factoryControls.
const char* const kFactoryControls[] = {"OutType1LB", "OutputType1", "RTDOfsLb", "RTDOfs", "RTDGainLb",
                                        "RTDGain", "TCOfsLb", "TCOfs", "TCGainLb", "TCGain",
                                        "ColdJLb", "ColdJ", "ClearBt1", "ClearBt2"};
// Shown only when the family has more than one output, or no family is known.
const char* const kSecondOutputFactoryControls[] = {"OutputType2", "OutType2LB"};
// Shown only when the family has a millivolt input, or no family is known.
const char* const kMillivoltFactoryControls[] = {"mVOfs", "mVOfsLb", "mVGain", "mVGainLb"};

// A short reply yields 0 for the missing words instead of reading past the span.
std::uint16_t W(std::span<const std::uint16_t> w, std::size_t i) { return i < w.size() ? w[i] : 0; }

}  // namespace

// Keeps references to the view and the state, so both must outlive this object.
LiveDisplay::LiveDisplay(ui::ViewModel& view, MonitorState& state, std::function<void()> requestPanelRefresh)
    : view_(view), state_(state), requestPanelRefresh_(std::move(requestPanelRefresh)) {}

void LiveDisplay::defineControls() { view_.define(MonitorControls()); }

// ---- station views ------------------------------------------------------------------------------

void LiveDisplay::showConnected(int i) {
    view_.setVisible(Indexed("DropWhy", i), false);
    view_.setColor("Adr" + std::to_string(i) + "Lb", colors::kSkyBlue);
    view_.setText(Indexed("RunBt", i), msg::kDisconnect);
    // Stations are shown 1-based: index 0 becomes the prefix followed by "1".
    view_.setText(DeviceItem(i), msg::kStationPrefix + std::to_string(i + 1) + msg::kConnectedSuffix);
}

void LiveDisplay::showDropped(int i, const std::string& why, bool neverAnswered) {
    std::string text = msg::kStationDropped + why;
    // The line-settings hint is added only for a station that never answered.
    if (neverAnswered) text += msg::kCheckLineSettings;
    const std::string reason = Indexed("DropWhy", i);
    view_.setText(reason, text);
    view_.setVisible(reason, true);
    // The same text becomes the hint of the reason label, the selection frame and the run lamp.
    for (const std::string& name : {reason, Indexed("SelPanel", i), Indexed("RunLED", i)}) view_.setHint(name, text);
}

void LiveDisplay::setSelectionFrame(int i, bool isSelected) {
    // Any index outside 0..kStationCount-1, such as a negative one, changes nothing.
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

// Puts a station's row back to its disconnected look: grey address, lamp off, connect button, "0"
// readings, hidden bars, lamps and status row.
void LiveDisplay::resetStationView(int i) {
    view_.setColor("Adr" + std::to_string(i) + "Lb", colors::kGray);
    view_.setColor(Indexed("RunLED", i), kLampOff);
    view_.setText(Indexed("RunBt", i), msg::kConnect);
    view_.setText(DeviceItem(i), msg::kStationPrefix + std::to_string(i + 1));
    view_.setText(Indexed("PV", i), "0");
    view_.setText(Indexed("SV", i), "0");
    for (int o = 1; o <= 2; ++o) {
        // Names join the output number and the station: station 3 gives "OUT13" and "O1Lb3".
        const std::string bar = "OUT" + std::to_string(o) + std::to_string(i);
        view_.setVisible(bar, false);
        // The bar is set back to 0 as well as hidden, so a reconnected station does not start from
        // its old percentage.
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
    // Without a selected station nothing changes.
    if (!state_.hasSelection()) return;
    const int s = state_.selectedStation;
    const family::FamilyEntry* fam = family::find(st(s).modelCode);
    if (fam) {
        // Panel A (RX1) has two alarm lamps and one output; panel B moves three lamps to make room.
        const bool panelB = fam->frontPanel == family::FrontPanel::B;
        view_.setFront("ImeA1", !panelB);
        view_.setFront("ImeB1", panelB);
        view_.setVisible("ALM3LED", panelB);
        view_.setVisible("O2LED", panelB);
        // Panel A sets the shifts back to 0, so switching from panel B to A undoes them.
        for (int k = 0; k < 3; ++k) view_.setPosition(kShiftedLamps[k], panelB ? kShiftOnPanelB[k] : 0);
        // Only the input box the family names is passed true; the other two are passed false.
        for (const char* box : {"InputA", "InputB", "InputG"}) view_.setFront(box, fam->inputBox == box);
        view_.setFront("AlmXBox", fam->extendedPanel);
        view_.setFront("CtrlXBox", fam->extendedPanel);
        // A decimal point kept by the PC starts at one decimal. It is the selected station whose
        // family keeps it so, so that is the one set (not whichever is being polled).
        if (fam->decimals == family::DecimalsRule::Pc) st(s).decimals = cat::kRx5Decimals;
        if (fam->extendedPanel) state_.previousOutputConfigWord = 8;
    }
    // An unknown model or a family without the extended panel hides its controls; an extended
    // family leaves them as they were.
    if (!fam || !fam->extendedPanel)
        for (const char* name : kExtendedPanelControls) view_.setVisible(name, false);
}

void LiveDisplay::factoryControls(bool visible) {
    // The flag is stored before the visibility is set, so state and view agree.
    state_.factoryPanelShown = visible;
    for (const char* name : kFactoryControls) view_.setVisible(name, visible);
    // A family without them hides these even in the factory view.
    const family::FamilyEntry* fam = state_.hasSelection() ? family::find(st(state_.selectedStation).modelCode) : nullptr;
    // With no selection or an unknown model both flags are true, so the whole factory set follows
    // `visible`.
    const bool secondOutput = !fam || fam->outputs > 1, millivolt = !fam || fam->hasMillivoltInput;
    for (const char* name : kSecondOutputFactoryControls) view_.setVisible(name, visible && secondOutput);
    for (const char* name : kMillivoltFactoryControls) view_.setVisible(name, visible && millivolt);
}

// ---- live decoding ------------------------------------------------------------------------------

bool LiveDisplay::decode(int step, int s, std::span<const std::uint16_t> w, MonitorHooks& hooks) {
    // Returns true only for steps 3 and 5, after PV and SV are painted; a disconnected station or
    // an unknown model gives false before anything is stored.
    if (!state_.connected(s)) return false;
    StationState& x = st(s);
    const family::FamilyEntry* fam = family::find(x.modelCode);
    if (!fam) return false;
    // A protected RX5 reads reduced blocks: no outputs, no input values.
    const bool restricted = cat::isRestricted(x.modelCode, x.rx5AccessCode);
    const family::StepValues values = family::decodeStep(*fam, step, restricted, w);
    // The refresh is asked for only when storing returns true and the station is the selected one.
    if (StoreStationValues(x, *fam, values) && selected(s)) requestPanelRefresh_();
    showDecodedValues(s, *fam, values, hooks);

    switch (step) {
        case 2:
            // This enables the menu button for families with menu levels but never disables it.
            if (fam->hasMenuLevels) view_.setEnabled("MenuLevelHide", true);
            return false;
        case 3:
        case 5:
            if (!restricted) showOutputs(s);
            showPvSv(s);
            return true;
        case 6:
            // The raw input and cold-junction values go only to the selected station's panel, and
            // never from a protected RX5's reduced blocks.
            if (!restricted && selected(s)) {
                view_.setText("UV", std::to_string(x.inputSignalRaw));
                view_.setText("ColdShow", family::DisplayValueText(x.coldJunctionTemp, 1));
                view_.setText("ColdmVShow", family::DisplayValueText(x.coldJunctionMillivolt, 1));
            }
            return false;
        case 8: showProgramInfo(s, w); return false;
        default: return false;
    }
}

// What the display does with the values a step gave, whichever family's words they came from.
void LiveDisplay::showDecodedValues(int s, const family::FamilyEntry& fam, const family::StepValues& values,
                                    MonitorHooks& hooks) {
    using family::Field;
    // Each field is acted on only when the step carried it; the texts read the values
    // StoreStationValues has just put into the StationState.
    StationState& x = st(s);
    if (values.has(Field::StatusBits) && selected(s) && cat::statusBitsRequestRefresh(x.modelCode, x.statusBits))
        requestPanelRefresh_();
    // The check is against the raw bits last shown, so an unchanged LED word does not repaint the
    // lamps.
    if (const auto led = values.get(Field::LedBits); led && x.lastLedBits != *led)
        showLedBits(s, static_cast<std::uint8_t>(*led));
    if (values.has(Field::CommWriteEnabled) && fam.hasPrograms && selected(s))
        view_.setEnabled("RampSoakprogram1", x.commWriteEnabled != 0);
    // A change of the RX5 access code is passed out through the hooks for each station, selected
    // or not.
    if (values.has(Field::Rx5AccessCode)) hooks.securityChanged(s);
    // The peak values belong to the parameter panel, which shows the selected station.
    static constexpr std::pair<Field, const char*> kPeaks[] = {
        {Field::PeakHigh1, "PeakHX1"}, {Field::PeakLow1, "PeakLX1"}, {Field::PeakHigh2, "PeakHX2"},
        {Field::PeakLow2, "PeakLX2"},  {Field::PeakHigh3, "PeakHX3"}, {Field::PeakLow3, "PeakLX3"}};
    for (const auto& [field, control] : kPeaks)
        if (const auto peak = values.get(field); peak && selected(s)) view_.setText(control, family::DisplayValueText(*peak, 1));
    // Event bits 0..2 light EV1..EV3 red; a clear bit makes the lamp silver.
    if (values.has(Field::EventBits))
        for (int e = 0; e < 3; ++e)
            view_.setColor("EV" + std::to_string(e + 1) + "LED" + std::to_string(s),
                           (x.eventBits >> e & 1) ? colors::kRed : colors::kSilver);
    if (values.has(Field::Ct1Current)) view_.setText(Indexed("CT1Dev", s), HeaterCurrentText(1, x.ct1Current));
    if (values.has(Field::Ct2Current)) view_.setText(Indexed("CT2Dev", s), HeaterCurrentText(2, x.ct2Current));
    if (values.has(Field::RemoteInput))
        view_.setText(Indexed("RemoteDev", s), RemoteInputText(x.remoteInput, view_["RemoteTypeX"].index));
}

void LiveDisplay::showPvSv(int s) {
    StationState& x = st(s);

    // Any non-zero error code replaces the PV number with its error text in the smaller font.
    const bool error = x.pvErrorCode != 0;
    const std::string pvText = error ? PvErrorText(x.pvErrorCode) : family::DisplayValueText(x.processValue, x.decimals);
    const std::string svText = family::DisplayValueText(x.setValue, x.decimals);
    view_.setFontSize(Indexed("PV", s), error ? kPvFontError : kPvFontNormal);
    view_.setText(Indexed("PV", s), pvText);
    // While a program runs, SV is left alone because showProgramInfo writes it.
    if (x.programActive == 0) view_.setText(Indexed("SV", s), svText);

    if (!selected(s)) return;
    view_.setFontSize("PVDisp", error ? kBigFontError : kBigFontNormal);
    view_.setAlign("PVDisp", error ? ui::Align::Center : ui::Align::Right);
    view_.setText("PVDisp", pvText);
    if (x.programActive == 0) {
        view_.setText("SVDisp", svText);
        // When SV is hidden, a program's display has taken its place; it is put back once the
        // program is no longer active.
        if (!view_["SV"].visible) {
            view_.setFontSize("SVDisp", kBigFontNormal);
            view_.setVisible("ProgDisp", false);
            view_.setVisible("SV", true);
        }
    }
}

OutputLayout LiveDisplay::outputLayout(int s) const {
    const StationState& x = state_.stations[static_cast<std::size_t>(s)];
    // The fields are passed in OutputInputs' order; the model code selects the rule.
    return DecideOutputs({x.modelCode, x.heatCoolMode, x.output1Function, x.output2Function, x.outputConfigWord,
                          x.firmwareVersion});
}

void LiveDisplay::showOutputs(int s) {
    const StationState& x = st(s);
    const OutputLayout out = outputLayout(s);
    const std::string i = std::to_string(s);
    const bool alarms[3] = {out.alarm1, out.alarm2, out.alarm3};
    for (int a = 0; a < 3; ++a) {
        // Each alarm lamp and its label follow the layout together.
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
            // A hidden output keeps its old colour and position; they are set only while shown.
            if (!o.shown) return;
            view_.setColor(label, o.cools ? kCoolLabel : kHeatLabel);
            view_.setFontColor(label, kOutputLabelText);
            view_.setColor(bar, o.cools ? kCoolBar : kHeatBar);
            view_.setPosition(bar, static_cast<int>(o.percent));
        };
        apply(o.label, o.bar);
        // The selected station's outputs are painted a second time on the big panel.
        if (selected(s)) apply(o.bigLabel, o.bigBar);
    }
}

void LiveDisplay::showLedBits(int s, std::uint8_t rawBits) {
    StationState& x = st(s);
    // The raw bits are kept for the change check, the remapped bits in ledBits for the unit and
    // the lamps.
    x.lastLedBits = rawBits;
    const family::FamilyEntry* fam = family::find(x.modelCode);
    const std::uint8_t bits = fam && fam->ledRemap ? RemapRx1LedBits(rawBits) : rawBits;
    x.ledBits = bits;
    auto lit = [bits](int bit) { return (bits >> bit & 1) != 0; };
    const std::string i = std::to_string(s);
    // The row's alarm lamps read bits 4, 1 and 0 after any remap.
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
    // Big-panel lamps light in their own colour when their bit is set, grey otherwise.
    for (const BigLamp& lamp : kLamps) view_.setColor(lamp.name, lit(lamp.bit) ? lamp.on : colors::kGray);
}

void LiveDisplay::showProgramInfo(int s, std::span<const std::uint16_t> w) {
    StationState& x = st(s);
    // The remaining time as the SV display shows it: hours from the minutes, the rest from the seconds.
    x.programPositionKnown = true;
    x.programPattern = W(w, 4);
    x.programStep = W(w, 3);
    // Example W2 125, W1 4000: 2 × 3600 + 400 = 7600 seconds, the same 02:06:40 the text shows.
    x.programRemainingSeconds = W(w, 2) / 60u * 3600u + W(w, 1) % 3600u;
    // In the factory view the working set value is shown instead of the set value.
    const std::uint32_t shown = state_.factoryView ? x.workingSetValue : x.setValue;
    const std::string text = ProgramInfoText(w, shown, x.decimals);
    view_.setText(Indexed("SV", s), text);
    if (!selected(s)) return;
    view_.setText("SVDisp", text);
    // Content 2 is the remaining time and takes the smaller big font.
    view_.setFontSize("SVDisp", W(w, 0) == 2 ? kBigFontRemainingTime : kBigFontNormal);
    // The swap from SV to ProgDisp, and the index taken from W0, happen only when ProgDisp is not
    // yet visible; later changes of W0 leave the index as it was.
    if (!view_["ProgDisp"].visible) {
        view_.setVisible("ProgDisp", true);
        view_.setIndex("ProgDisp", W(w, 0));
        view_.setVisible("SV", false);
    }
}

}  // namespace korvan::monitor
