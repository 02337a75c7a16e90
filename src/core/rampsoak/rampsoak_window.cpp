/*
 * Drives the ramp/soak window: it builds the control table once, keeps one program set per family
 * with a loaded flag, and lays out the table, combos and curve for the selected station's family.
 * Reads and writes run through transfer_, which is registered with the engine as its program
 * upload work. The transfer's listener reloads the set or reports the outcome, and every start or
 * end of a transfer re-enables the buttons and redraws the curve. While editing, clicking a cell
 * loads an editor for its value, and apply writes that value back into the set. Engine readings
 * retrace the station's trend history as the actual line and the running position.
 */
#include "rampsoak/rampsoak_window.hpp"

#include <algorithm>
#include <filesystem>
#include <span>
#include <system_error>
#include <vector>

#include "files/outside_file.hpp"
#include "files/save_file.hpp"
#include "monitor/transfer_bar.hpp"
#include "protocol/messages.hpp"
#include "protocol/text_conv.hpp"

namespace korvan::rampsoak {
namespace {

using ui::Kind;

// These are the names of the progress label, bar and cancel button that ShowTransferStart and
// ShowTransferEnd show and hide.
constexpr monitor::TransferBar kProgramTransferBar{"UpLoadLabelP", "UpLoadBarP", "CancelBtP"};
// Curve widths per family, chosen by curveWidth for the plot area.
constexpr int kSmallCurveWidth = 560;
constexpr int kLargeCurveWidth = 1000;

ui::ControlTable MakeTable() {
    ui::ControlTable t;
    ui::Add(t, "RampSoak", Kind::Body, "", {}, kRampSoakCaption);
    ui::Add(t, "ProgTable", Kind::Table, "RampSoak", {0, 0});
    ui::Add(t, "SidePanel", Kind::Panel, "RampSoak", {1, 0});
    // Adds a control that starts disabled; applyEnabling turns each of these on once it applies.
    auto disabled = [&t](std::string name, Kind kind, std::string parent, ui::Place place, std::string text) {
        ui::Add(t, std::move(name), kind, std::move(parent), place, std::move(text)).initial.enabled = false;
    };
    ui::Add(t, "StartPLB", Kind::Label, "SidePanel", {0, 0}, "起始程序");
    disabled("ProgStart", Kind::Combo, "SidePanel", {1, 0}, "");
    ui::Add(t, "StartStepLB", Kind::Label, "SidePanel", {0, 1}, "起始步骤");
    disabled("ProgStartStep", Kind::Combo, "SidePanel", {1, 1}, "");
    ui::Add(t, "ReadSBt", Kind::Button, "SidePanel", {0, 2, 2, 1}, "读取设定");
    ui::Add(t, "ReadFBt", Kind::Button, "SidePanel", {0, 3, 2, 1}, "读取档案");
    disabled("SaveFBt", Kind::Button, "SidePanel", {0, 4, 2, 1}, "另存新檔");
    disabled("WrBt", Kind::Button, "SidePanel", {0, 5, 2, 1}, "写入设定");
    disabled("EditPBt", Kind::Button, "SidePanel", {0, 6, 2, 1}, "开始编辑");
    ui::Add(t, "RetBt", Kind::Button, "SidePanel", {0, 7, 2, 1}, "返回");
    ui::Add(t, "EditBox", Kind::Group, "SidePanel", {0, 8, 2, 1}, "编辑").initial.visible = false;
    ui::ControlDef& caption = ui::Add(t, "StepLinkLb", Kind::Label, "EditBox", {0, 0, 3, 1});
    caption.initial.align = ui::Align::Center;
    caption.initial.color = ui::colors::kSilver;
    caption.height = 24;
    // MaxStep goes to row 1 and StepLink to row 3 of the editor, around SPEdit on row 2;
    // selectCell shows only the one that matches the cell.
    for (const char* name : {"MaxStep", "StepLink"}) ui::Add(t, name, Kind::Combo, "EditBox", {0, name[0] == 'M' ? 1 : 3, 3, 1});
    ui::Add(t, "SPEdit", Kind::Edit, "EditBox", {0, 2, 3, 1});
    ui::ControlDef& hour = ui::Add(t, "TimeHour", Kind::Combo, "EditBox", {0, 4});
    // Hours 0..15, so the combo's index is the hour itself.
    for (int h = 0; h <= 15; ++h) hour.initial.items.push_back(std::to_string(h));
    ui::Add(t, "TimeMin", Kind::Spin, "EditBox", {1, 4}, "0");
    ui::Add(t, "TimeMinLb", Kind::Label, "EditBox", {2, 4}, "分");
    ui::Add(t, "POKBt", Kind::Button, "EditBox", {0, 5, 3, 1}, "输入");
    ui::ControlDef& curve = ui::Add(t, "ProgCurve", Kind::Panel, "RampSoak", {0, 1, 2, 1});
    curve.initial.visible = false;
    curve.height = kCurveViewHeight;
    ui::Add(t, "ProgressPanel", Kind::Panel, "RampSoak", {0, 2, 2, 1});
    ui::ControlDef& label = ui::Add(t, "UpLoadLabelP", Kind::Label, "ProgressPanel", {0, 0}, "正在读取");
    label.initial.visible = false;
    label.initial.color = ui::colors::kGreen;
    label.initial.fontColor = ui::colors::kWhite;
    ui::Add(t, "UpLoadBarP", Kind::Progress, "ProgressPanel", {1, 0}).initial.visible = false;
    ui::ControlDef& cancel = ui::Add(t, "CancelBtP", Kind::Button, "ProgressPanel", {2, 0}, msg::kCancel);
    cancel.initial.visible = false;
    cancel.initial.enabled = false;
    // Where the selected station's running program is, and the curve kept as a picture.
    ui::Add(t, "RunInfo", Kind::Label, "ProgressPanel", {0, 1, 2, 1});
    ui::Add(t, "SaveCurveBt", Kind::Button, "ProgressPanel", {2, 1}, "另存图档 (PNG)");
    return t;
}

// Items are numbered from 0, so a combo's index is the program, step or link value itself. For
// example, Numbered("步骤 ", 3) gives 步骤 0, 步骤 1 and 步骤 2.
std::vector<std::string> Numbered(const char* prefix, int count) {
    std::vector<std::string> items;
    for (int i = 0; i < count; ++i) items.push_back(prefix + std::to_string(i));
    return items;
}

}  // namespace

const ui::ControlTable& RampSoakLogic::Controls() {
    // Built once and shared by every window instance.
    static const ui::ControlTable table = MakeTable();
    return table;
}

RampSoakLogic::RampSoakLogic(monitor::MonitorEngine& engine, files::FileHost& host)
    : engine_(engine),
      host_(host),
      view_(Controls()),
      transfer_({[this](int permille) { view_.setPosition("UpLoadBarP", permille); },
                 [this](const ProgramSet& read, const std::optional<std::string>& problem) {
                     // loadSet runs first, so the table shows the read set before the bar goes
                     // away and any data warning appears.
                     loadSet(read);
                     transferEnded();
                     // Out-of-range header values were brought into range; the user is told.
                     if (problem) host_.showMessage(std::string(msg::kDataErrorText) + " (" + *problem + ")", msg::kDataErrorCaption);
                 },
                 [this] {
                     transferEnded();
                     // A write's report comes from the runner's own outcome.
                     host_.showMessage(monitor::OutcomeReport(transfer_.outcome()), kRampSoakCaption);
                 },
                 [this](const monitor::TransferOutcome& outcome) {
                     transferEnded();
                     host_.showMessage(monitor::OutcomeReport(outcome), kTransferStoppedCaption);
                 }}) {
    // sets_[0] is marked Large and every other entry Small; each entry's family stays fixed from
    // here on.
    for (auto& s : sets_) s.family = &s == &sets_[0] ? ProgramFamily::Large : ProgramFamily::Small;
    // The engine runs transfer_ as its program upload work; the destructor withdraws it again.
    engine_.setWork(monitor::WorkKind::ProgramUpload, &transfer_);
    subscription_ = engine_.subscribe(*this);
    layout(family_);
}

void RampSoakLogic::setHistory(const monitor::TrendHistory* history) {
    history_ = history;
    traceFromHistory();
}

void RampSoakLogic::reading(const monitor::Reading& r) {
    const auto& state = engine_.state();
    // Only readings of the selected station count, and only once a trend history is set.
    if (!history_ || r.station != state.selectedStation || !state.hasSelection()) return;
    // The history gains a sample a second; the trace follows when it has.
    const std::size_t n = history_->size(r.station);
    // If the station is the same and its newest sample is unchanged, the history has not grown
    // since the last trace, so the trace is kept.
    if (r.station == tracedStation_ && n > 0 && history_->at(r.station, n - 1).ms == tracedMs_) return;
    traceFromHistory();
}

void RampSoakLogic::traceFromHistory() {
    actual_.clear();
    const auto& state = engine_.state();
    const int station = state.hasSelection() ? state.selectedStation : -1;
    const std::size_t n = history_ && station >= 0 ? history_->size(station) : 0;
    tracedStation_ = station;
    // tracedMs_ is -1 when there is no sample, so the next reading that has one always retraces.
    tracedMs_ = n > 0 ? history_->at(station, n - 1).ms : -1;
    const monitor::TrendSample* newest = n > 0 ? &history_->at(station, n - 1) : nullptr;
    // With no running program there is no actual line and no position; bumping the curve's
    // position makes the view repaint it.
    if (!newest || !newest->programRuns()) {
        showPosition(nullptr);
        view_.setPosition("ProgCurve", view_["ProgCurve"].position + 1);
        return;
    }
    // The run: the newest samples in a row with the program running.
    std::size_t first = n - 1;
    while (first > 0 && history_->at(station, first - 1).programRuns()) --first;
    const double runSeconds = static_cast<double>(newest->ms - history_->at(station, first).ms) / 1000.0;
    runMinutes_ = runSeconds / 60.0;
    // Where the newest sample lies on the curve: where the controller says its program is, or,
    // when it has not said, as if the program began when it was first seen running.
    double nowMinutes = runMinutes_;
    // ChainSecondsAt maps the controller's program, step and remaining seconds to seconds along
    // the chain; when it gives none, the run's length stands.
    if (newest->positionKnown() && loaded())
        if (const auto at = ChainSecondsAt(programSet(), newest->program, newest->step, newest->remainingSeconds, runSeconds))
            nowMinutes = *at / 60.0;
    for (std::size_t i = first; i < n; ++i) {
        const monitor::TrendSample& s = history_->at(station, i);
        // Each sample sits its own age before the newest: with nowMinutes at 10, a sample 120000
        // ms older lands at 8. Samples before the curve's start, and samples with a PV error, are
        // dropped.
        const double minutes = nowMinutes - static_cast<double>(newest->ms - s.ms) / 60000.0;
        if (minutes < 0 || (s.flags & monitor::TrendSample::kPvError) != 0) continue;
        actual_.push_back({minutes, s.tenths()});
    }
    showPosition(newest);
    view_.setPosition("ProgCurve", view_["ProgCurve"].position + 1);
}

void RampSoakLogic::showPosition(const monitor::TrendSample* newest) {
    if (!newest) {
        view_.setText("RunInfo", "");
        return;
    }
    // The controller's own word on where it is comes first.
    if (newest->positionKnown()) {
        // The remaining seconds show as hours and minutes followed by the seconds in two digits;
        // for example, 125 shows as 00:02 followed by the seconds 5.
        const int left = newest->remainingSeconds;
        view_.setText("RunInfo", "执行中: 程序 " + std::to_string(newest->program) + " 步骤 " + std::to_string(newest->step) +
                                     ", 本步骤剩余 " + TimeText(left / 60) + ":" + protocol::FormatDecimalDigits(left % 60, 2));
        return;
    }
    // Without a loaded set there is no program to place the run in.
    if (!loaded()) {
        view_.setText("RunInfo", "执行中");
        return;
    }
    // The position is estimated from the run's whole minutes, counting from when the run was first
    // seen.
    const ProgramPosition at = PositionAt(programSet(), static_cast<int>(runMinutes_));
    if (at.ended) {
        view_.setText("RunInfo", "执行中: 程序 " + std::to_string(at.program) + " 已结束");
        return;
    }
    view_.setText("RunInfo", "执行中: 程序 " + std::to_string(at.program) + " 步骤 " + std::to_string(at.step) +
                                 ", 本步骤剩余 " + TimeText(at.remainingMinutes));
}

RampSoakLogic::~RampSoakLogic() { engine_.setWork(monitor::WorkKind::ProgramUpload, nullptr); }

int RampSoakLogic::curveWidth() const { return family_ == ProgramFamily::Large ? kLargeCurveWidth : kSmallCurveWidth; }

void RampSoakLogic::FormShow() {
    const auto& state = engine_.state();
    // A selected station with a known model decides the family; a model code of 0 keeps the
    // current layout.
    if (state.hasSelection() && state.stations[static_cast<std::size_t>(state.selectedStation)].modelCode != 0)
        layout(FamilyOfModel(state.stations[static_cast<std::size_t>(state.selectedStation)].modelCode));
    else
        layout(family_);
    // The trace follows the station that is selected now.
    traceFromHistory();
}

void RampSoakLogic::layout(ProgramFamily family) {
    // A transfer in progress keeps the layout it started with.
    if (busy()) family = family_;
    family_ = family;
    const FamilyShape& shape = Shape(family);
    view_.setItems("ProgStart", Numbered(msg::kProgramPrefix, shape.programs));
    view_.setItems("ProgStartStep", Numbered("步骤 ", shape.steps));
    view_.setVisible("StartStepLB", shape.startStep);
    view_.setVisible("ProgStartStep", shape.startStep);
    // The link combo lists programs 0..n-1, then "end", and then "end and stop" only where maxLink
    // exceeds endLink. apply stores the chosen index as the link.
    std::vector<std::string> links = Numbered(msg::kProgramPrefix, shape.programs);
    links.emplace_back(msg::kProgramEnd);
    if (shape.maxLink > shape.endLink) links.emplace_back("结束&停止");
    view_.setItems("StepLink", links);
    view_.setItems("MaxStep", Numbered("", shape.steps));
    // A new layout leaves edit mode, and the remembered cell goes back to column 1, row 1, the
    // first cell that is not a header.
    editing_ = false;
    cell_ = {};
    column_ = row_ = 1;
    view_.setVisible("EditBox", false);
    refreshTable();
    applyEnabling();
    redrawCurve();
}

void RampSoakLogic::applyEnabling() {
    const bool idle = !busy();
    const bool have = loaded();
    // Reading, writing, saving and changing the start values wait for an idle transfer. The editor
    // can be opened during a transfer, and its edits then change only the window's set.
    view_.setEnabled("ReadSBt", idle);
    view_.setEnabled("ReadFBt", idle);
    view_.setEnabled("SaveFBt", idle && have);
    view_.setEnabled("WrBt", idle && have);
    view_.setEnabled("EditPBt", have);
    view_.setEnabled("ProgStart", idle && have);
    view_.setEnabled("ProgStartStep", idle && have);
}

// ---- transfers ----------------------------------------------------------------------------------

bool RampSoakLogic::stationReady() {
    const auto& state = engine_.state();
    // Without a selected, connected station of known model, the user is told and nothing starts.
    if (!state.hasSelection() || !state.connected(state.selectedStation) ||
        state.stations[static_cast<std::size_t>(state.selectedStation)].modelCode == 0) {
        host_.showMessage(kNoStationText, kRampSoakCaption);
        return false;
    }
    // The station selected now decides the family (the window may have been shown for another).
    const ProgramFamily now = FamilyOfModel(state.stations[static_cast<std::size_t>(state.selectedStation)].modelCode);
    if (now != family_) layout(now);
    return true;
}

void RampSoakLogic::startTransfer(const char* caption, ui::Rgb color) {
    // The curve hides while a transfer runs, because redrawCurve checks busy.
    monitor::ShowTransferStart(view_, kProgramTransferBar, caption, color);
    applyEnabling();
    redrawCurve();
}

void RampSoakLogic::transferEnded() {
    monitor::ShowTransferEnd(view_, kProgramTransferBar, transfer_.outcome());
    applyEnabling();
    redrawCurve();
}

void RampSoakLogic::ReadSBtClick() {
    if (busy() || !stationReady()) return;
    // stationReady has ensured a selection, so SelectedTarget is dereferenced; family_ is the
    // selected station's family by now.
    transfer_.startRead(*monitor::SelectedTarget(engine_.state()), family_, engine_.transferRetries());
    startTransfer(msg::kReading, ui::colors::kGreen);
}

void RampSoakLogic::CancelBtPClick() { transfer_.cancel(); }

void RampSoakLogic::WrBtClick() {
    if (busy() || !loaded() || !stationReady() || !loaded()) return;
    // The editor's set may differ from any file: the journal names no file.
    monitor::RecordOn(engine_, transfer_, journal::Kind::ProgramWrite, {});
    // startWrite copies set(), so later edits do not reach the controller; if it refuses, the bar
    // is not shown.
    if (!transfer_.startWrite(*monitor::SelectedTarget(engine_.state()), set(), engine_.transferRetries())) return;
    startTransfer(msg::kWriting, ui::colors::kRed);
}

void RampSoakLogic::loadSet(const ProgramSet& read) {
    // The layout switches first, so set() names the slot of the read set's family; switching also
    // leaves edit mode.
    if (read.family != family_) layout(read.family);
    set() = read;
    // Loaded is tracked per family, so a read of one family leaves the other family's set as it
    // was.
    loaded_[Slot(family_)] = true;
    refreshTable();
    applyEnabling();
    redrawCurve();
    traceFromHistory();  // the set places the controller's position on the curve
}

// ---- table and curve ----------------------------------------------------------------------------

void RampSoakLogic::refreshTable() {
    const FamilyShape& shape = Shape(family_);
    std::vector<std::string> rows;
    // Each row becomes one tab-separated line, with the row header in column 0 and program p in
    // column p + 1.
    for (int row = 0; row < shape.tableRows; ++row) {
        std::string line;
        for (int column = 0; column <= shape.programs; ++column) {
            if (column > 0) line += '\t';
            // Until a set is read or loaded only the headers show.
            if (row == 0 || column == 0 || loaded()) line += CellText(programSet(), column, row);
        }
        rows.push_back(std::move(line));
    }
    view_.setItems("ProgTable", std::move(rows));
    // Index -1 leaves the start combos empty until a set is loaded, and the start step empty for a
    // family without one.
    view_.setIndex("ProgStart", loaded() ? programSet().startProgram() : -1);
    view_.setIndex("ProgStartStep", loaded() && shape.startStep ? programSet().startStep() : -1);
}

void RampSoakLogic::redrawCurve() {
    const CurvePlotArea area = CurvePlotArea::ForView(curveWidth());
    // Nothing loaded gives an empty Curve; its visible flag, together with an idle transfer,
    // decides whether the panel shows.
    curve_ = loaded() ? ProgramCurve(programSet(), area.width, area.height) : Curve{};
    view_.setVisible("ProgCurve", curve_.visible && !busy());
    // The model changes when the lines change, so the window repaints the image.
    view_.setPosition("ProgCurve", view_["ProgCurve"].position + 1);
}

void RampSoakLogic::ProgStartChange(int startProgram, int startStep) {
    // Ignored during a transfer or when no set is loaded. The combo values are clamped into range,
    // and the start step is kept only where the family has one.
    if (!loaded() || busy()) return;
    const FamilyShape& shape = Shape(family_);
    set().header[kHeaderStartProgram] = std::clamp(startProgram, 0, shape.programs - 1);
    if (shape.startStep) set().header[kHeaderStartStep] = std::clamp(startStep, 0, shape.steps - 1);
    refreshTable();
    redrawCurve();
}

// ---- edit flow ----------------------------------------------------------------------------------

void RampSoakLogic::EditPBtClick() {
    if (!loaded()) return;
    editing_ = true;
    view_.setVisible("EditBox", true);
    cell_ = {};  // the editor is loaded from the cell, whatever was selected before
    // The editor opens on the cell clicked last, even when that click came before editing began.
    selectCell(column_, row_);
    redrawCurve();
}

void RampSoakLogic::ProgTableClick(int column, int row) {
    // The click is remembered even when not editing, so that EditPBtClick can use it.
    column_ = column;
    row_ = row;
    if (editing_) selectCell(column, row);
}

void RampSoakLogic::selectCell(int column, int row) {
    const Cell previous = cell_;
    cell_ = CellAt(family_, column, row);
    const char* caption = "";
    switch (cell_.kind) {
    case CellKind::LastStep: caption = msg::kStepCount; break;
    case CellKind::SetPoint: caption = msg::kColumnTarget; break;
    case CellKind::Time: caption = msg::kHours; break;
    case CellKind::Cycles: caption = msg::kColumnCycles; break;
    case CellKind::Link: caption = msg::kColumnLink; break;
    case CellKind::None: break;
    }
    view_.setText("StepLinkLb", caption);
    // Set point and cycles share the text edit; a time uses the hour combo and the minute spin.
    const bool sp = cell_.kind == CellKind::SetPoint || cell_.kind == CellKind::Cycles;
    const bool time = cell_.kind == CellKind::Time;
    view_.setVisible("MaxStep", cell_.kind == CellKind::LastStep);
    view_.setVisible("SPEdit", sp);
    view_.setVisible("StepLink", cell_.kind == CellKind::Link);
    view_.setVisible("TimeHour", time);
    view_.setVisible("TimeMin", time);
    view_.setVisible("TimeMinLb", time);
    // The same kind as before keeps the editor's value, so that one value goes into several
    // cells one after another.
    if (previous.kind != cell_.kind) loadEditor();
}

void RampSoakLogic::loadEditor() {
    const ProgramSet& s = programSet();
    const int p = cell_.program;
    switch (cell_.kind) {
    // Combo indexes equal the values, so the last step and the link select their item directly.
    case CellKind::LastStep: view_.setIndex("MaxStep", s.lastStep(p)); break;
    case CellKind::SetPoint: view_.setText("SPEdit", SetPointText(s.stepSetPoint(p, cell_.step))); break;
    case CellKind::Cycles: view_.setText("SPEdit", std::to_string(s.cycles(p))); break;
    case CellKind::Link: view_.setIndex("StepLink", s.link(p)); break;
    case CellKind::Time: {
        const int minutes = s.stepTime(p, cell_.step);
        view_.setIndex("TimeHour", minutes / 60);
        view_.setText("TimeMin", std::to_string(minutes % 60));
        // At 15 hours the minutes are locked, because 15:00 is the longest step.
        view_.setEnabled("TimeMin", minutes / 60 < 15);
        break;
    }
    case CellKind::None: break;
    }
}

// These editor changes only update the view; they reach the set through apply, on Enter or the
// input button.
void RampSoakLogic::MaxStepChange(int index) { view_.setIndex("MaxStep", index); }
void RampSoakLogic::StepLinkChange(int index) { view_.setIndex("StepLink", index); }
void RampSoakLogic::SPEditChange(const std::string& text) { view_.setText("SPEdit", text); }

void RampSoakLogic::SPEditKeyPress(char key) {
    if (key == '\r' || key == '\n') apply();
}

void RampSoakLogic::TimeHourChange(int index) {
    view_.setIndex("TimeHour", std::clamp(index, 0, 15));
    // The longest step is 15:00.
    if (index >= 15) view_.setText("TimeMin", "0");
    view_.setEnabled("TimeMin", index < 15);
    // Unlike the other editors, a time change takes effect at once.
    apply();
}

void RampSoakLogic::TimeMinChange(const std::string& text) {
    view_.setText("TimeMin", text);
    // An emptied minute field is not applied, so a new value can be typed.
    if (!text.empty()) apply();
}

void RampSoakLogic::POKBtClick() { apply(); }

void RampSoakLogic::apply() {
    // Input is ignored outside edit mode or when no set is loaded.
    if (!editing_ || !loaded()) return;
    ProgramSet& s = set();
    const int p = cell_.program;
    // k is the step's index in setPoint and time; only the set point and time cases use it.
    const auto k = static_cast<std::size_t>(s.stepIndex(p, cell_.step));
    const FamilyShape& shape = Shape(family_);
    switch (cell_.kind) {
    case CellKind::LastStep: {
        const int index = view_["MaxStep"].index;
        if (index < 0 || index >= shape.steps) return;
        s.lastStepRef(p) = index;
        break;
    }
    case CellKind::SetPoint: {
        // One decimal is parsed as tenths: "123.4" gives 1234 and "-0.5" gives -5.
        const int v = protocol::ParseFixedPoint(view_.text("SPEdit"), 1);
        // Below the least set point (the parse error included) or beyond the 16-bit register:
        // refused, the editor shows the step's value again.
        if (v < kMinSetPoint || v > kMaxSetPoint) {
            view_.setText("SPEdit", SetPointText(s.setPoint[k]));
            return;
        }
        s.setPoint[k] = v;
        break;
    }
    case CellKind::Time: {
        const int hour = view_["TimeHour"].index;
        const int minute = protocol::ParseFixedPoint(view_.text("TimeMin"), 0);
        if (hour < 0 || minute < 0) return;
        // Minutes over 59 count as 59, and the total is capped at 900: 15 hours and 30 minutes
        // gives 930, which is stored as 900.
        s.time[k] = std::min(hour * 60 + std::min(minute, 59), kMaxStepMinutes);
        break;
    }
    case CellKind::Cycles: {
        const int v = protocol::ParseFixedPoint(view_.text("SPEdit"), 0);
        if (v < 0) return;  // the parse error is negative too
        // More than 99 cycles are stored as 99.
        s.cyclesRef(p) = std::min(v, kMaxCycles);
        break;
    }
    case CellKind::Link: {
        const int index = view_["StepLink"].index;
        // Only a listed link, 0..maxLink, is accepted.
        if (index < 0 || index > shape.maxLink) return;
        s.linkRef(p) = index;
        break;
    }
    case CellKind::None: return;
    }
    // Any accepted change redraws both the table and the curve.
    refreshTable();
    redrawCurve();
}

// ---- files --------------------------------------------------------------------------------------

void RampSoakLogic::ReadFBtClick() {
    if (busy()) return;
    // family is captured now, so the file is decoded for the family shown when the dialog opened.
    host_.chooseOpenFile(msg::kProgramFileFilter, [this, family = family_](const std::optional<std::string>& path) {
        // A transfer may have started while the dialog was open.
        if (!path || busy()) return;
        // The large family's file size, the larger of the two (1078 against 285), caps the read; a
        // bigger file is reported as a data error, not a file error.
        const files::OutsideFile file = files::ReadOutsideFile(*path, Shape(ProgramFamily::Large).fileSize);
        if (file.status == files::ReadStatus::TooLarge) {
            host_.showMessage(msg::kDataErrorText, msg::kDataErrorCaption);
            return;
        }
        if (file.status != files::ReadStatus::Ok) {
            host_.showMessage(std::string(msg::kFileErrorText) + "\n" + file.message, msg::kFileErrorCaption);
            return;
        }
        const std::span bytes(reinterpret_cast<const std::uint8_t*>(file.bytes.data()), file.bytes.size());
        // DecodeFile refuses a size or signature that belongs to the other family, and refuses
        // out-of-range header values.
        const auto read = DecodeFile(bytes, family);
        if (!read) {
            host_.showMessage(msg::kDataErrorText, msg::kDataErrorCaption);
            return;
        }
        // If the window switched family while the dialog was open, loadSet switches back to the
        // file's family.
        loadSet(*read);
    });
}

void RampSoakLogic::SaveFBtClick() {
    if (busy() || !loaded()) return;
    host_.chooseSaveFile(msg::kProgramFileFilter, [this](const std::optional<std::string>& chosen) {
        if (!chosen) return;
        // The program file extension is added to the chosen name.
        const std::string path = files::WithExtension(*chosen, msg::kProgramFileExtension);
        std::error_code error;
        // A missing file, or one whose existence cannot be checked, is written without asking.
        if (!std::filesystem::exists(path, error)) return writeFile(path);
        // The path is copied into the confirm callback, which runs after this callback has
        // returned.
        host_.confirm(msg::kOverwriteFile + files::BareName(path), kSaveCaption, [this, file = path](bool ok) {
            if (ok) writeFile(file);
        });
    });
}

void RampSoakLogic::writeFile(const std::string& path) {
    const std::vector<std::uint8_t> bytes = EncodeFile(programSet());
    // SaveWholeFile gives an error text on failure and nothing on success.
    if (const auto failed = files::SaveWholeFile(path, bytes))
        host_.showMessage(std::string(msg::kSaveFailed) + "\n" + *failed, msg::kFileErrorCaption);
}

void RampSoakLogic::RetBtClick() {
    // Closing is left to whoever set onClose; without one, the button does nothing.
    if (onClose) onClose();
}

}  // namespace korvan::rampsoak
