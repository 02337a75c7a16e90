#include "monitor/monitor_controls.hpp"

#include <string_view>

#include "monitor/display_rules.hpp"
#include "monitor/monitor_state.hpp"
#include "protocol/messages.hpp"
#include "family/catalogue.hpp"
#include "monitor/panel_controls.hpp"
#include "protocol/messages.hpp"

namespace korvan::monitor {

namespace cat = korvan::family;
using ui::ControlDef;
using ui::Kind;
using ui::Place;
namespace colors = ui::colors;

std::string Indexed(const char* base, int index) { return base + std::to_string(index); }
std::string DeviceItem(int index) { return "Device" + std::to_string(index) + "1"; }

namespace {

const char* const kAlarmLabels[3] = {"警报一", "警报二", "警报三"};
const char* const kEventLabels[3] = {"事件一", "事件二", "事件三"};

// The table in the order the rows are written, each control after its parent. A control returned
// is completed before the next one is added.
class Table {
public:
    ControlDef& add(std::string name, Kind kind, std::string parent, Place place) {
        return ui::Add(table_, std::move(name), kind, std::move(parent), place);
    }
    ControlDef& text(std::string name, Kind kind, std::string parent, Place place, std::string text) {
        return ui::Add(table_, std::move(name), kind, std::move(parent), place, std::move(text));
    }
    ControlDef& lamp(std::string name, Kind kind, std::string parent, Place place, ui::Rgb color, int diameter) {
        ControlDef& def = add(std::move(name), kind, std::move(parent), place);
        def.initial.color = color;
        def.width = diameter;
        return def;
    }
    ui::ControlTable take() { return std::move(table_); }

private:
    ui::ControlTable table_;
};

// One station view, "SelPanel<i>": run lamp, address, connect button and alarm lamps on the top
// row; PV and SV; the output bars; at the right, over the three rows, the status column with the
// event lamps, heater currents and remote input (three rows to a station keep the four views low
// enough for the parameter panel and the trend graph under them).
void StationView(Table& t, int i) {
    const std::string n = std::to_string(i);
    const std::string frame = Indexed("SelPanel", i);
    t.add(frame, Kind::Frame, "StationsPL", {0, i}).initial.color = colors::kSilver;

    const std::string lampBox = Indexed("StatusBG", i);
    t.lamp(lampBox, Kind::SquareLamp, frame, {0, 0}, colors::kNavy, 24);
    t.lamp(Indexed("RunLED", i), Kind::Lamp, lampBox, {0, 0}, kLampOff, 15);
    ControlDef& address = t.text("Adr" + n + "Lb", Kind::Label, frame, {1, 0}, "通讯地址");
    address.initial.color = colors::kGray;
    address.width = 64;
    t.text(Indexed("ComAddr", i), Kind::Spin, frame, {2, 0}, "1").width = 56;
    t.text(Indexed("RunBt", i), Kind::Button, frame, {3, 0}, msg::kConnect).width = 76;

    const std::string alarms = Indexed("AlarmPl", i);
    t.add(alarms, Kind::Panel, frame, {4, 0, 2, 1}).keepsRoom = true;
    for (int a = 0; a < 3; ++a) {
        const std::string number = std::to_string(a + 1);
        ControlDef& lamp = t.lamp("ALM" + number + "LED" + n, Kind::Lamp, alarms, {2 * a, 0}, colors::kSilver, 12);
        lamp.initial.visible = false;
        lamp.keepsRoom = true;
        ControlDef& label = t.text("ALM" + number + "LB" + n, Kind::Label, alarms, {2 * a + 1, 0}, kAlarmLabels[a]);
        label.initial.visible = false;
        label.keepsRoom = true;
    }

    t.text(Indexed("PVPL", i), Kind::Label, frame, {0, 1}, " PV").width = 28;
    ControlDef& pv = t.text(Indexed("PV", i), Kind::ValueField, frame, {1, 1, 2, 1}, "0");
    pv.initial.color = colors::kBlack;
    pv.initial.fontColor = colors::kRed;
    pv.initial.fontSize = kPvFontNormal;
    pv.width = 118;
    t.text(Indexed("DegLb", i), Kind::Label, frame, {3, 1}, "EU").width = 24;
    t.text(Indexed("SVPL", i), Kind::Label, frame, {4, 1}, " SV").width = 28;
    ControlDef& sv = t.text(Indexed("SV", i), Kind::ValueField, frame, {5, 1}, "0");
    sv.initial.color = colors::kBlack;
    sv.initial.fontColor = colors::kLime;
    sv.width = 118;

    for (int o = 1; o <= 2; ++o) {
        const std::string number = std::to_string(o);
        ControlDef& label = t.text("O" + number + "Lb" + n, Kind::Label, frame, {o == 1 ? 0 : 4, 2},
                                   o == 1 ? msg::kOutput1 : msg::kOutput2);
        label.initial.visible = false;
        label.keepsRoom = true;
        label.width = 48;
        ControlDef& bar = t.add("OUT" + number + n, Kind::Gauge, frame, o == 1 ? Place{1, 2, 3, 1} : Place{5, 2});
        bar.initial.visible = false;
        bar.keepsRoom = true;
        bar.width = 110;
        bar.height = 16;
    }

    // Why the station dropped, on the row of the output bars (hidden while it is not connected).
    ControlDef& reason = t.text(Indexed("DropWhy", i), Kind::Label, frame, {0, 2, 6, 1}, "");
    reason.initial.visible = false;
    reason.initial.fontColor = colors::kMaroon;

    const std::string status = Indexed("StatusPl", i);
    ControlDef& statusPanel = t.add(status, Kind::Panel, frame, {6, 0, 1, 3});
    statusPanel.initial.color = colors::kSilver;
    statusPanel.initial.visible = false;
    statusPanel.keepsRoom = true;
    for (int e = 0; e < 3; ++e) {
        ControlDef& lamp = t.lamp("EV" + std::to_string(e + 1) + "LED" + n, Kind::Lamp, status, {e, 0}, colors::kSilver, 11);
        lamp.initial.text = kEventLabels[e];
    }
    t.text(Indexed("CT1Dev", i), Kind::Label, status, {0, 1, 2, 1}, "CT1 = 0A");
    t.text(Indexed("CT2Dev", i), Kind::Label, status, {2, 1}, "CT2 = 0A");
    t.text(Indexed("RemoteDev", i), Kind::Label, status, {0, 2, 3, 1}, "");
}

// The big front panel "RX11" of the selected station (design units of the front, 260 x 260),
// with the output bars under it.
void FrontPanel(Table& t) {
    t.add("FrontPL", Kind::Panel, "PMonitor", {1, 1});
    ControlDef& panel = t.add("RX11", Kind::FrontPanel, "FrontPL", {0, 0, 2, 1});
    panel.width = panel.height = 290;
    t.add("ImeA1", Kind::FrontPicture, "RX11", {0, 0, 260, 260}).initial.index = 0;
    t.add("ImeB1", Kind::FrontPicture, "RX11", {0, 0, 260, 260}).initial.index = 1;
    for (const char* name : {"PVDisp", "SVDisp"}) {
        const bool pvDisplay = std::string_view(name) == "PVDisp";
        ControlDef& display = t.add(name, Kind::Display, "RX11", pvDisplay ? Place{52, 24, 186, 66} : Place{72, 100, 166, 46});
        display.initial.color = colors::kBlack;
        display.initial.fontColor = pvDisplay ? colors::kRed : colors::kGreen;
        display.initial.fontSize = kBigFontNormal;
        display.initial.align = ui::Align::Right;
    }
    // The lamps sit where the RX1 front has them; on the other front three of them shift
    // (kShiftedLamps). Their text is the legend printed under them.
    struct FrontLamp {
        const char* name;
        const char* legend;
        int x, y, diameter;
        Kind kind;
    };
    constexpr int kLampRowY = 166;
    const FrontLamp lamps[] = {
        {"ATLED", "AT", 35, kLampRowY, 11, Kind::Lamp},      {"O1LED", "OUT1", 85, kLampRowY, 11, Kind::Lamp},
        {"O2LED", "OUT2", 110, kLampRowY, 11, Kind::Lamp},   {"ALM1LED", "AL1", 150, kLampRowY, 11, Kind::Lamp},
        {"ALM2LED", "AL2", 195, kLampRowY, 11, Kind::Lamp},  {"ALM3LED", "AL3", 230, kLampRowY, 11, Kind::Lamp},
        {"DegC", "\u00B0C", 30, 54, 8, Kind::SquareLamp},    {"DegF", "\u00B0F", 30, 80, 8, Kind::SquareLamp},
    };
    for (const FrontLamp& l : lamps) t.lamp(l.name, l.kind, "RX11", {l.x, l.y}, colors::kGray, l.diameter).initial.text = l.legend;

    for (int o = 1; o <= 2; ++o) {
        const std::string number = std::to_string(o);
        ControlDef& label = t.text("O" + number + "Lb", Kind::Label, "FrontPL", {0, o}, o == 1 ? msg::kOutput1 : msg::kOutput2);
        label.initial.visible = false;
        label.keepsRoom = true;
        label.width = 48;
        ControlDef& bar = t.add("Out" + number + "Qty", Kind::Gauge, "FrontPL", {1, o});
        bar.initial.color = colors::kFuchsia;
        bar.initial.visible = false;
        bar.keepsRoom = true;
        bar.height = 18;
    }
}

// The debug line: cold junction and input readings, and each station's request and error
// counters with their clear buttons. Shown only in the debug view, as is the status line.
void DebugLine(Table& t) {
    ControlDef& line = t.add("DebugPL", Kind::Panel, "PMonitor", {0, 0, 3, 1});
    line.initial.color = colors::kSilver;
    line.initial.visible = false;
    const std::pair<const char*, const char*> readings[] = {
        {"冷接点温度", "ColdShow"}, {"输入电压", "UV"}, {"冷接点电压", "ColdmVShow"}};
    int column = 0;
    for (const auto& [caption, name] : readings) {
        t.text(std::string(name) + "Lb", Kind::Label, "DebugPL", {column++, 0}, caption).initial.color = colors::kSilver;
        t.text(name, Kind::Label, "DebugPL", {column++, 0}, "").width = 44;
    }
    ++column;  // the gap between the readings and the counters
    for (int i = 0; i < kStationCount; ++i) {
        t.text(Indexed("ExecCnt", i), Kind::Label, "DebugPL", {column++, 0}, "0").width = 44;
        t.text(Indexed("ErrCnt", i), Kind::Label, "DebugPL", {column++, 0}, "0").width = 44;
        ControlDef& clear = t.add(Indexed("ClrBt", i), Kind::Button, "DebugPL", {column++, 0});
        clear.width = clear.height = 16;
    }
    ControlDef& status = t.text("ErrMessage", Kind::Label, "PMonitor", {0, 3, 3, 1}, msg::kAllNormal);
    status.initial.visible = false;
    status.initial.fontColor = colors::kGreen;
}

// The parameter panel (its rows are the panel logic's) and the trend graph share the lower half.
void ParameterPanel(Table& t, ui::ControlTable& table) {
    const Place lowerHalf{0, 2, 3, 1};
    ui::Append(table, t.take());
    AddParameterPanel(table, lowerHalf);
    ControlDef& graph = ui::Add(table, "DrawIme", Kind::Panel, "PMonitor", lowerHalf);
    graph.initial.color = colors::kBlack;
    graph.initial.visible = false;
}

// The progress of a whole-set transfer, under the status line: hidden until one runs; after it,
// the label says how it ended.
void ProgressLine(Table& t) {
    ControlDef& label = t.text("ProgressLb", Kind::Label, "PMonitor", {0, 3}, "读取设定中");
    label.initial.visible = false;
    ControlDef& bar = t.add("ProgressBar", Kind::Progress, "PMonitor", {1, 3});
    bar.initial.visible = false;
    ControlDef& cancel = t.text("ProgressCancel", Kind::Button, "PMonitor", {2, 3}, msg::kCancel);
    cancel.initial.visible = false;
    cancel.initial.enabled = false;
}

void Menus(Table& t) {
    auto menu = [&t](const char* name, const char* caption, std::vector<std::string> items) {
        ControlDef& def = t.text(name, Kind::Menu, "MainMenu1", {}, caption);
        def.initial.items = std::move(items);
        return &def;
    };
    auto item = [&t](const char* name, const char* menuName, const char* caption) -> ControlDef& {
        return t.text(name, Kind::MenuItem, menuName, {}, caption);
    };

    t.add("MainMenu1", Kind::MenuBar, "", {}).initial.items = {"FILE1", "PARAMETER1", "VIEW1", "DeviceMenu", "TrafficMenu",
                                                               "ExitMenu"};
    menu("FILE1", "档案", {"OPEN1", "SAVE1", "SAVEAS1", "-", "COMPARE1", "EXPORTCSV1", "REPORT1"})->initial.enabled = false;
    item("OPEN1", "FILE1", "开启旧档");
    item("SAVE1", "FILE1", "储存档案").initial.enabled = false;
    item("SAVEAS1", "FILE1", "另存新檔").initial.enabled = false;
    item("COMPARE1", "FILE1", "与监控机台比较").initial.enabled = false;
    item("EXPORTCSV1", "FILE1", "参数表另存为CSV").initial.enabled = false;
    item("REPORT1", "FILE1", "参数报告 (HTML)").initial.enabled = false;
    menu("PARAMETER1", "参数", {"UPLOAD1", "DOWNLOAD1", "WRITEALL", "-", "RampSoakprogram1", "MenuLevelHide"})
        ->initial.enabled = false;
    item("UPLOAD1", "PARAMETER1", "读取监控机台设定值").initial.enabled = false;
    item("DOWNLOAD1", "PARAMETER1", "参数值写入监控机台").initial.enabled = false;
    ControlDef& broadcast = item("WRITEALL", "PARAMETER1", "广播写入");
    broadcast.initial.enabled = false;
    broadcast.initial.hint = "Broadcast function";
    item("RampSoakprogram1", "PARAMETER1", "过程控制规划").initial.enabled = false;
    item("MenuLevelHide", "PARAMETER1", "选单阶层及隐藏设定").initial.enabled = false;
    menu("VIEW1", "检视", {"SETTING1", "RECORD1"})->initial.enabled = false;
    item("SETTING1", "VIEW1", "参数设定").checkable = true;
    item("RECORD1", "VIEW1", "量测值纪录图形").checkable = true;

    std::vector<std::string> devices;
    for (int i = 0; i < kStationCount; ++i) devices.push_back(DeviceItem(i));
    menu("DeviceMenu", "监控", devices);
    for (int i = 0; i < kStationCount; ++i)
        item(DeviceItem(i).c_str(), "DeviceMenu", (msg::kStationPrefix + std::to_string(i + 1)).c_str());
    // The line's traffic log window, and the bus statistics beside the debug counters.
    menu("TrafficMenu", "通讯", {"TrafficItem", "BusStatsItem"});
    item("TrafficItem", "TrafficMenu", "通讯记录");
    item("BusStatsItem", "TrafficMenu", "总线统计").checkable = true;
    menu("ExitMenu", "离开", {"Close2", "Cancel1"});
    item("Close2", "ExitMenu", "关闭监控程序");
    item("Cancel1", "ExitMenu", "继续监控");  // only closes the menu
}

ui::ControlTable MakeTable() {
    Table t;
    t.text("PMonitor", Kind::Body, "", {}, kMonitorCaption);
    Menus(t);
    DebugLine(t);
    t.add("StationsPL", Kind::Panel, "PMonitor", {0, 1});
    for (int i = 0; i < kStationCount; ++i) StationView(t, i);
    FrontPanel(t);
    ui::ControlTable table;
    ParameterPanel(t, table);
    ProgressLine(t);
    ui::Append(table, t.take());
    return table;
}

}  // namespace

const ui::ControlTable& MonitorControls() {
    static const ui::ControlTable table = MakeTable();
    return table;
}

}  // namespace korvan::monitor
