/*
 * Builds the parameter panel's control definitions into a ui::ControlTable. AddParameterPanel adds
 * the panel ParaPL, then five box builders add every group box, caption, field and option panel,
 * each placed by column and row inside its parent. The Box helper keeps a running row counter for
 * one parent, so the order of calls inside a builder decides each control's row. Several boxes and
 * fields are added at one shared place with most alternates hidden, and kStacks lists those sets.
 * FieldCaption and AdjustBoxOwnControls build private tables once with the same builders and
 * answer lookups from them.
 */
#include "monitor/panel_controls.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "family/catalogue.hpp"

namespace korvan::monitor {

using ui::ControlDef;
using ui::Kind;
using ui::Place;

// bit & 3 keeps the suffix index within the four entries: alarm 2 with bit 3 gives "ALMX2PeakPL",
// and bit 5 would give "ALMX2InvPL".
std::string AlarmOptionPanel(int alarm, int bit) {
    return "ALMX" + std::to_string(alarm) + std::string(kAlarmOptionSuffixes[static_cast<std::size_t>(bit & 3)]);
}
std::string ExecPanel(int bit) { return "Exec" + std::to_string(bit) + "PL"; }
// The output number is one more than the bit, so bit 0 gives "Out1InvPL" and bit 1 gives
// "Out2InvPL".
std::string OutputInversionPanel(int bit) { return "Out" + std::to_string(bit + 1) + "InvPL"; }

namespace {

// Each stack lists names built at one shared place, and they must match the names passed to
// ui::Add exactly. StackOf returns the first stack that lists a name, so a name in two stacks
// would only be found in the earlier one.
constexpr std::string_view kCtrlStack[] = {"CtrlBox", "CtrlXBox"};
constexpr std::string_view kAlmStack[] = {"AlmBox", "AlmXBox"};
constexpr std::string_view kModeStack[] = {"PIDBox", "OnOffBox", "ManuBox"};
constexpr std::string_view kInputStack[] = {"InputA", "InputB", "InputG"};
constexpr std::string_view kOffsetStack[] = {"PDOffset", "IOffset"};
constexpr std::string_view kOffsetLabelStack[] = {"PDOffsetLb", "IOffsetLb"};
constexpr std::span<const std::string_view> kStacks[] = {kCtrlStack,  kAlmStack,    kModeStack,
                                                          kInputStack, kOffsetStack, kOffsetLabelStack};

// Rows of one box: a caption in column 0, its field(s) in the columns after it.
class Box {
public:
    // The table is held by reference and must outlive the Box. name_ becomes the parent of every
    // control this Box adds.
    Box(ui::ControlTable& table, std::string name) : table_(table), name_(std::move(name)) {}

    // Captions always go in column 0 of the current row, which is what FieldCaption relies on to
    // pair a field with its caption.
    ControlDef& label(const std::string& name, const std::string& caption) {
        return ui::Add(table_, name, Kind::Label, name_, {0, row_}, caption);
    }
    ControlDef& field(const std::string& name, Kind kind, int column = 1, int span = 1) {
        ControlDef& def = ui::Add(table_, name, kind, name_, {column, row_, span, 1});
        // Combo items come from the catalogue keyed by the control's own name, so renaming a
        // control changes which items it gets.
        for (std::string_view item : family::valueItems(name)) def.initial.items.emplace_back(item);
        // Every edit field gets a width of 60, whatever its column span.
        if (kind == Kind::Edit) def.width = 60;
        return def;
    }
    // A caption and one field on a row of their own.
    ControlDef& row(const std::string& labelName, const std::string& caption, const std::string& name, Kind kind) {
        label(labelName, caption);
        // The field spans columns 1 and 2. The row counter advances only after both the caption
        // and the field are placed, so they share one row.
        ControlDef& def = field(name, kind, 1, 2);
        ++row_;
        return def;
    }
    // A caption and two fields.
    void pair(const std::string& labelName, const std::string& caption, const std::string& first, Kind firstKind,
              const std::string& second, Kind secondKind) {
        label(labelName, caption);
        // Each field of a pair takes one column, 1 and 2, filling the same width as a single field
        // of row().
        field(first, firstKind, 1);
        field(second, secondKind, 2);
        ++row_;
    }
    // An option panel: a coloured caption that toggles a bit when clicked.
    ControlDef& option(const std::string& name, const std::string& caption, int column) {
        // The clear colour marks the bit as unset. The row is not advanced, so several options can
        // sit side by side on one row.
        ControlDef& def = ui::Add(table_, name, Kind::Label, name_, {column, row_}, caption);
        def.initial.color = kOptionClear;
        def.initial.align = ui::Align::Center;
        return def;
    }
    // Ends a row built by hand with label()/field()/option(), which never advance the row
    // themselves.
    void nextRow() { ++row_; }
    int rowNumber() const { return row_; }

private:
    ui::ControlTable& table_;
    std::string name_;
    int row_ = 0;
};

ControlDef& Group(ui::ControlTable& t, const std::string& name, const std::string& parent, Place place,
                  const std::string& caption) {
    return ui::Add(t, name, Kind::Group, parent, place, caption);
}

// Every control with a matching name is hidden, wherever it is in the table. A name not yet added
// is skipped without notice, so only controls added before the call are reached.
void Hide(ui::ControlTable& t, std::initializer_list<const char*> names) {
    for (const char* name : names)
        for (ControlDef& def : t)
            if (def.name == name) def.initial.visible = false;
}

void ControlBoxes(ui::ControlTable& t) {
    // CtrlBox and CtrlXBox both take column 0 of ParaPL. The second is built hidden and behind,
    // and the pair is the first stack of kStacks.
    Group(t, "CtrlBox", "ParaPL", {0, 0}, "控制设定");
    Box c(t, "CtrlBox");
    c.row("CtrlSetLb", "控制模式", "CtrlSet", Kind::Combo);
    c.row("RunStopLb", "执行/停止", "RunStop", Kind::Combo);
    c.label("HeatCoolLb", "加热/冷却");
    c.field("HeatCool", Kind::Combo, 1, 2);
    // Out1Sel takes the same cell as HeatCool (row 2, columns 1-2) and starts hidden. nextRow
    // comes only after both fields, so they share one caption.
    c.field("Out1Sel", Kind::Combo, 1, 2).initial.visible = false;
    c.nextRow();
    c.label("ComWLb", "通讯写入");
    c.field("ComWrite", Kind::Combo, 1, 2);
    // Row 3 uses the same arrangement: ComWrite is shown, and Out2Sel starts hidden in the same
    // cell.
    c.field("Out2Sel", Kind::Combo, 1, 2).initial.visible = false;
    c.nextRow();
    c.row("LockStatusLb", "按键锁定", "LockStatus", Kind::Combo);
    c.row("ATLb", "自动调谐", "AT", Kind::Combo);
    c.row("OutType1LB", "输出一种类", "OutputType1", Kind::Combo);
    c.row("OutType2LB", "输出二种类", "OutputType2", Kind::Combo);

    ControlDef& x = Group(t, "CtrlXBox", "ParaPL", {0, 0}, "控制设定");
    x.initial.front = false;
    x.initial.visible = false;
    Box b(t, "CtrlXBox");
    b.row("CtrlPVSetXLb", "PV 控制", "CtrlPVSetX", Kind::Combo);
    b.row("RunStopXLb", "执行/停止", "RunStopX", Kind::Combo);
    b.row("HeatCoolXLb", "加热/冷却", "HeatCoolX", Kind::Combo);
    b.row("ComWXLb", "通讯写入", "ComWriteX", Kind::Combo);
    b.row("LockStatusXLb", "按键锁定", "LockStatusX", Kind::Combo);
    b.row("ATXLb", "自动调谐", "ATX", Kind::Combo);
    b.row("CtrlSVSetXLb", "SV 控制", "CtrlSVSetX", Kind::Combo);
    b.row("TuneModeXLb", "调谐模式", "TuneModeX", Kind::Combo);
    b.label("StartPatternStepXLb", "开始样式-步骤");
    // The two start fields share one caption, so each gets its own hint.
    b.field("StartPatternX", Kind::Combo, 1).initial.hint = "開始樣式";
    b.field("StartStepX", Kind::Combo, 2).initial.hint = "开始步骤";
    b.nextRow();
    b.row("RemoteTypeXLb", "Remo.模式", "RemoteTypeX", Kind::Combo);
}

void TemperatureBox(ui::ControlTable& t) {
    Group(t, "TempBox", "ParaPL", {1, 0}, "温度设定");
    Box b(t, "TempBox");
    b.label("InputLb", "输入种类");
    // All three input combos land on row 0, columns 1-2, and none is hidden here. They are the
    // members of kInputStack.
    for (const char* input : {"InputA", "InputB", "InputG"}) b.field(input, Kind::Combo, 1, 2);
    b.nextRow();
    b.row("UnitLb", "输入单位", "Unit", Kind::Combo);
    // The set value edit and the program display selector trade places while a program runs.
    b.label("SVLb", "设定值");
    b.field("SV", Kind::Edit, 1, 2).initial.fontSize = 14;
    b.field("ProgDisp", Kind::Combo, 1, 2).initial.visible = false;
    b.nextRow();
    b.row("RangeHiLb", "输入上限", "RangeHi", Kind::Edit);
    b.row("RangeLoLb", "输入下限", "RangeLo", Kind::Edit);
    b.row("PointerLb", "小数点位置", "Pointer", Kind::Combo);
    b.pair("SVSlopeLb", "SV 斜率/单位", "SVSlope", Kind::Edit, "SlopeUnit", Kind::Combo);
    b.row("ProgStartSlopeLb", "开始斜率", "ProgStartSlope", Kind::Edit);
    b.pair("WaitTemperTimeLb", "等候温度/时间", "WaitTemper", Kind::Edit, "WaitTime", Kind::Edit);
    b.row("RemoteTopLb", "Remote上限", "RemoteTop", Kind::Edit);
    b.row("RemoteBottomLb", "Remote下限", "RemoteBottom", Kind::Edit);
}

void ModeBoxes(ui::ControlTable& t) {
    // PIDBox, OnOffBox and ManuBox all take column 2 of ParaPL, and only PIDBox starts visible.
    Group(t, "PIDBox", "ParaPL", {2, 0}, "PID参数设定");
    Box p(t, "PIDBox");
    p.row("PbLb", "比例带 P", "Pb", Kind::Edit);
    p.row("TiLb", "积分时间 I", "Ti", Kind::Edit);
    p.row("TdLb", "微分时间 D", "Td", Kind::Edit);
    p.row("PERIOD1Lb", "控制周期 1", "HCPeriodPID1", Kind::Edit);
    // Both offset captions go on row 4, column 0, and both offset fields go in columns 1-2 of that
    // row. Only the PD pair starts visible, and these pairs form the last two stacks of kStacks.
    p.label("PDOffsetLb", "PD Offset");
    ControlDef& integral = p.label("IOffsetLb", "积分默认值");
    integral.initial.front = false;
    integral.initial.visible = false;
    p.field("PDOffset", Kind::Edit, 1, 2);
    ControlDef& ioffset = p.field("IOffset", Kind::Edit, 1, 2);
    ioffset.initial.front = false;
    ioffset.initial.visible = false;
    p.nextRow();
    p.row("PERIOD2Lb", "控制周期 2", "HCPeriodPID2", Kind::Edit);
    p.row("CoeffLb", "P 系数", "Coeff", Kind::Edit);
    p.row("DeadLb1", "不作动区", "DeadBand1", Kind::Edit);
    p.row("PIDitemLb", "PID组别", "PIDitemX", Kind::Combo);
    p.row("PidSVLb", "PID SV", "PidSV", Kind::Edit);
    p.row("FuzzyGainLb", "Fuzzy增益", "FuzzyGain", Kind::Edit);
    p.row("FuzzyDeadbandLb", "Fuzzy不作动区", "FuzzyDeadband", Kind::Edit);

    ControlDef& onOff = Group(t, "OnOffBox", "ParaPL", {2, 0}, "开关控制");
    onOff.initial.front = false;
    onOff.initial.visible = false;
    Box o(t, "OnOffBox");
    o.row("Hyst1Lb", "调节感度1", "Hyst1", Kind::Edit);
    o.row("Hyst2Lb", "调节感度2", "Hyst2", Kind::Edit);
    o.row("DeadLb2", "不作动区", "DeadBand2", Kind::Edit);

    ControlDef& manual = Group(t, "ManuBox", "ParaPL", {2, 0}, "手动输出设定");
    manual.initial.front = false;
    manual.initial.visible = false;
    Box m(t, "ManuBox");
    m.row("OUTQ1Lb", "输出一 %", "OUTQ1", Kind::Edit);
    m.row("CPeriod1Lb", "控制周期 1", "HCPeriod1", Kind::Edit);
    m.row("OUTQ2Lb", "输出二 %", "OUTQ2", Kind::Edit);
    m.row("CPeriod2Lb", "控制周期 2", "HCPeriod2", Kind::Edit);
    m.row("CurrHiLb", "输出上限调整", "CurrHi", Kind::Edit);
    m.row("CurrLoLb", "输出下限调整", "CurrLo", Kind::Edit);
    // The tune panel goes on row 6 of ManuBox, after CurrLo, and spans three columns. Its own Box
    // r counts rows from 0 inside it.
    ControlDef& tune = ui::Add(t, "RXNTunePL", Kind::Panel, "ManuBox", {0, m.rowNumber(), 3, 1});
    tune.initial.visible = false;
    Box r(t, "RXNTunePL");
    r.pair("CurrX1Lb", "输出一上/下限", "CurrX1Hi", Kind::Edit, "CurrX1Lo", Kind::Edit);
    r.pair("CurrX2Lb", "输出二上/下限", "CurrX2Hi", Kind::Edit, "CurrX2Lo", Kind::Edit);
    r.pair("CurrX3Lb", "Retrs.上/下限", "CurrX3Hi", Kind::Edit, "CurrX3Lo", Kind::Edit);
}

void AlarmBoxes(ui::ControlTable& t) {
    Group(t, "AlmBox", "ParaPL", {3, 0}, "警报模式设定");
    Box a(t, "AlmBox");
    // Each alarm takes two rows, its mode and its limits. Alarm n's mode lands on row 2(n-1), and
    // SALMode lands on row 6.
    for (int n = 1; n <= 3; ++n) {
        const std::string k = std::to_string(n);
        a.row("ALM" + k + "MLb", std::string(kAlarmCaptions[n - 1]), "ALM" + k + "Mode", Kind::Combo);
        a.pair("UPDN" + k + "LLb", "上限/下限", "UpLimit" + k, Kind::Edit, "DnLimit" + k, Kind::Edit);
    }
    a.row("SAlmLb", "系统故障警报", "SALMode", Kind::Combo);

    ControlDef& x = Group(t, "AlmXBox", "ParaPL", {3, 0}, "警报模式设定");
    x.initial.front = false;
    x.initial.visible = false;
    Box b(t, "AlmXBox");
    // Each alarm here takes five rows (mode, limits, delay, options, peaks) across four columns,
    // so alarm 2 starts on row 5 and alarm 3 on row 10.
    for (int n = 1; n <= 3; ++n) {
        const std::string k = std::to_string(n);
        b.row("ALMX" + k + "MLb", std::string(kAlarmCaptions[n - 1]), "ALMX" + k + "Mode", Kind::Combo);
        b.label("UPX" + k + "LLb", "上限");
        b.field("UpLimitX" + k, Kind::Edit, 1);
        // The lower-limit caption is added at column 0 and then moved to column 2, so it stays on
        // the upper-limit row.
        b.label("DNX" + k + "LLb", "下限").place.x = 2;
        b.field("DnLimitX" + k, Kind::Edit, 3);
        b.nextRow();
        b.label("DLX" + k + "LLb", "延迟");
        b.field("DLSetX" + k, Kind::Edit, 1);
        b.nextRow();
        // The four option panels fill columns 0-3 of one row. Bit n goes to column n, with caption
        // kAlarmOptionTexts[n].
        for (int bit = 0; bit < 4; ++bit) b.option(AlarmOptionPanel(n, bit), std::string(family::kAlarmOptionTexts[static_cast<std::size_t>(bit)]), bit);
        b.nextRow();
        // The peak values are shown, never written.
        b.field("PeakHX" + k, Kind::Edit, 0, 2).readOnly = true;
        b.field("PeakLX" + k, Kind::Edit, 2, 2).readOnly = true;
        b.nextRow();
    }
}

// Rows 0-8 hold the adjustments, and rows 9 and 10 hold the two clear buttons, each spanning three
// columns. The Hide call also reaches CtrlBox's output type controls, so it needs ControlBoxes to
// have run first on the same table.
void AdjustBox(ui::ControlTable& t) {
    Group(t, "AdjustBox", "ParaPL", {4, 0}, "温度调整");
    Box b(t, "AdjustBox");
    b.row("PVTuneLb", "输入补偿值", "PVTune", Kind::Edit);
    b.pair("PVTuneXLb", "输入补偿/增益", "PVTuneX", Kind::Edit, "PVGainX", Kind::Edit);
    b.row("RTDOfsLb", "RTD补偿值", "RTDOfs", Kind::Edit);
    b.row("RTDGainLb", "RTD增益", "RTDGain", Kind::Edit);
    b.row("TCOfsLb", "TC补偿值", "TCOfs", Kind::Edit);
    b.row("TCGainLb", "TC增益", "TCGain", Kind::Edit);
    b.row("ColdJLb", "冷接点补偿", "ColdJ", Kind::Edit);
    b.row("mVOfsLb", "模拟补偿值", "mVOfs", Kind::Edit);
    b.row("mVGainLb", "模拟增益", "mVGain", Kind::Edit);
    ui::Add(t, "ClearBt1", Kind::Button, "AdjustBox", {0, b.rowNumber(), 3, 1}, "回复出厂设定");
    b.nextRow();
    ui::Add(t, "ClearBt2", Kind::Button, "AdjustBox", {0, b.rowNumber(), 3, 1}, "清除工厂输入调整值");
    b.nextRow();
    // The factory controls are shown only after the factory values were read.
    Hide(t, {"OutType1LB", "OutputType1", "OutType2LB", "OutputType2", "RTDOfsLb", "RTDOfs", "RTDGainLb", "RTDGain",
             "TCOfsLb", "TCOfs", "TCGainLb", "TCGain", "ColdJLb", "ColdJ", "mVOfsLb", "mVOfs", "mVGainLb", "mVGain",
             "ClearBt1", "ClearBt2"});

    // The RX5 protection and the RX7 extra functions share the lower part of the box.
    const Place lower{0, b.rowNumber(), 3, 1};
    // SecurityPL and AddFuncPL both take row 11 across three columns, below the second clear
    // button, and both start hidden.
    Group(t, "SecurityPL", "AdjustBox", lower, "TC密码功能").initial.visible = false;
    Box p(t, "SecurityPL");
    const char* const passwordCaptions[3] = {"一阶密码", "二阶密码", "三阶密码"};
    for (int n = 1; n <= 3; ++n) {
        ControlDef& pass = p.row("PassLb" + std::to_string(n), passwordCaptions[n - 1], "Pass" + std::to_string(n), Kind::Combo);
        // These two items replace whatever field() took from the catalogue for the password names.
        pass.initial.items = {"禁能", "致能"};
    }
    // The radio group shows the protection level and starts disabled. It sits on row 3, under the
    // three password rows.
    ControlDef& level = ui::Add(t, "SLevel", Kind::RadioGroup, "SecurityPL", {0, p.rowNumber(), 3, 1}, "目前防护等级");
    level.initial.items = {"无防护等级", "可读,SV,AT可写", "PV,SV可擦写", "PV,SV可读"};
    level.initial.enabled = false;
    Group(t, "AddFuncPL", "AdjustBox", lower, "RXN其它功能").initial.visible = false;
    Box f(t, "AddFuncPL");
    f.pair("PVFilterLb", "滤波因子/范围", "PVFilter", Kind::Edit, "PVFilterRange", Kind::Edit);
    f.pair("Out1LimitLb", "控制一上/下限", "Out1LimitH", Kind::Edit, "Out1LimitL", Kind::Edit);
    f.pair("Out2LimitLb", "控制二上/下限", "Out2LimitH", Kind::Edit, "Out2LimitL", Kind::Edit);
    f.pair("RemoteTuneLb", "Remo.补偿/增益", "RemoteOfs", Kind::Edit, "RemoteGain", Kind::Edit);
    for (int e = 1; e <= 3; ++e)
        f.row("Evt" + std::to_string(e) + "MXLb", "Evt" + std::to_string(e) + "模式", "Evt" + std::to_string(e) + "MX",
              Kind::Combo);
    f.row("CT1PL", "CT1模式", "CT1MX", Kind::Combo);
    f.row("CT2PL", "CT2模式", "CT2MX", Kind::Combo);
    // k = bit - kFirstExtraFunctionBit runs 0..4. Option k goes to column k % 3, and a new row
    // starts after k = 2, so three options share row 9 and two share row 10.
    for (int bit = family::kFirstExtraFunctionBit; bit < family::kFirstExtraFunctionBit + 5; ++bit) {
        const int k = bit - family::kFirstExtraFunctionBit;
        f.option(ExecPanel(bit), std::string(family::kExtraFunctionTexts[static_cast<std::size_t>(k)]), k % 3);
        if (k % 3 == 2) f.nextRow();
    }
    // Moves past the row of the last execution options, so the two inversion options take row 11,
    // columns 0 and 1.
    f.nextRow();
    f.option(OutputInversionPanel(0), std::string(family::kOutputInversionTexts[0]), 0);
    f.option(OutputInversionPanel(1), std::string(family::kOutputInversionTexts[1]), 1);
}

}  // namespace

// The spans refer to the namespace-scope arrays above and stay valid for the whole run.
std::span<const std::span<const std::string_view>> PanelStacks() { return kStacks; }

const std::vector<std::string>& AdjustBoxOwnControls() {
    // The list is built once, on the first call, from a scratch table holding AdjustBox alone. Its
    // Hide call finds none of the CtrlBox names and skips them.
    static const std::vector<std::string> names = [] {
        ui::ControlTable t;
        AdjustBox(t);
        std::vector<std::string> own;
        for (const ControlDef& def : t)
            if (def.parent == "AdjustBox" && def.name != "SecurityPL" && def.name != "AddFuncPL") own.push_back(def.name);
        return own;
    }();
    return names;
}

// Searches every stack in order and returns the first one that lists the name. An unknown name
// gives an empty span.
std::span<const std::string_view> StackOf(std::string_view name) {
    for (auto stack : kStacks)
        for (std::string_view member : stack)
            if (member == name) return stack;
    return {};
}

std::string FieldCaption(std::string_view name) {
    // A private copy of the whole panel is built once with a default place. Only names, parents
    // and places inside ParaPL are read from it, and these do not depend on the panel's own place.
    static const ui::ControlTable panel = [] {
        ui::ControlTable t;
        AddParameterPanel(t, {});
        return t;
    }();
    const auto field = std::find_if(panel.begin(), panel.end(), [&](const ControlDef& d) { return d.name == name; });
    // A control that is not found, or that itself sits in column 0 (a caption, a button, a peak
    // field), gets an empty result.
    if (field == panel.end() || field->place.x == 0) return {};
    // The result is the first non-empty label in the same parent and row at column 0, in table
    // order. For "Ti" that is row 1 of PIDBox, giving "积分时间 I: ".
    for (const ControlDef& d : panel)
        if (d.kind == Kind::Label && d.parent == field->parent && d.place.y == field->place.y && d.place.x == 0 &&
            !d.initial.text.empty())
            return d.initial.text + ": ";
    return {};
}

void AddParameterPanel(ui::ControlTable& t, Place place) {
    // ParaPL must be added first because every box names it as parent. It starts hidden.
    ControlDef& panel = ui::Add(t, "ParaPL", Kind::Panel, "PMonitor", place);
    panel.initial.color = ui::colors::kSilver;
    panel.initial.visible = false;
    // The order matters: ControlBoxes must run before AdjustBox, whose Hide call hides the output
    // type controls that ControlBoxes adds.
    ControlBoxes(t);
    TemperatureBox(t);
    ModeBoxes(t);
    AlarmBoxes(t);
    AdjustBox(t);
    // The firmware version covers the hidden entry field; a double click uncovers it.
    ui::Add(t, "FWVersion", Kind::Label, "ParaPL", {0, 1, 2, 1}, "软件版本");
    // The password caption and edit take cells (0,1) and (1,1), under the firmware label that
    // spans both. Both start hidden and behind it.
    ControlDef& passLabel = ui::Add(t, "PassLb", Kind::Label, "ParaPL", {0, 1}, "Password");
    passLabel.initial.visible = false;
    passLabel.initial.front = false;
    ControlDef& passEdit = ui::Add(t, "PassEdit", Kind::Edit, "ParaPL", {1, 1});
    passEdit.initial.visible = false;
    passEdit.initial.front = false;
    // Why the last entry in a field was refused (its range); hidden until one is.
    ControlDef& why = ui::Add(t, "EntryWhy", Kind::Label, "ParaPL", {2, 1, 3, 1});
    // Placed on row 1 from column 2 across three columns, beside the firmware label.
    why.initial.visible = false;
    why.initial.fontColor = ui::colors::kRed;
}

}  // namespace korvan::monitor
