/*
 * Builds the recorder window's control table: each entry gives a control's name, kind, parent,
 * grid place and optional text, and some entries then get initial colour, hint, visibility,
 * enabled state or items through the reference `add` returns. RecorderControls builds the table on
 * its first call and hands the same table to every caller after that. The per-position names come
 * from Indexed, and the window code builds the same names again to look controls up, so the two
 * must match.
 */
#include "recorder/recorder_controls.hpp"

#include "protocol/messages.hpp"
#include "recorder/record_chart.hpp"
#include "ui/colour_contrast.hpp"

namespace korvan::recorder {

// Appends the decimal index with no separator or padding. Indexed("PV", 9) gives "PV9", and
// Indexed("DevicePL", 10) would give "DevicePL10".
std::string Indexed(const char* base, int index) { return base + std::to_string(index); }

namespace {

using ui::ControlDef;
using ui::Kind;
namespace colors = ui::colors;

ui::ControlTable MakeControls() {
    ui::ControlTable t;
    // Forwards to ui::Add with the table captured. It returns the new definition by reference, so
    // a caller can set initial fields in the same statement or keep the reference in a local.
    auto add = [&t](std::string name, Kind kind, std::string parent, ui::Place place, std::string text = {}) -> ControlDef& {
        return ui::Add(t, std::move(name), kind, std::move(parent), place, std::move(text));
    };
    // The body is the only entry with an empty parent, and every later entry names an earlier one.
    // As the layout comment below shows, places read as column and row, then optionally a span in
    // columns and rows.
    add("PRecord", Kind::Body, "", {}, kRecorderCaption);
    // The chart on the left, the commands on the right, the ten positions underneath.
    add("RecdIme", Kind::PaintBox, "PRecord", {0, 0});
    add("SidePL", Kind::Panel, "PRecord", {1, 0});
    add("ComAddrPL", Kind::Panel, "PRecord", {0, 1, 2, 1});

    // Lime marks the idle state. beginRecording turns this panel red and idleView turns it back to
    // lime.
    ControlDef& start = add("BackGndP", Kind::Panel, "SidePL", {0, 0, 3, 1});
    start.initial.color = colors::kLime;
    ControlDef& startBt = add("StartBt", Kind::Button, "BackGndP", {0, 0}, msg::kStart);
    startBt.initial.hint = msg::kStartRecordingHint;

    add("FilePL", Kind::Panel, "SidePL", {0, 1, 3, 1});
    add("SaveBt", Kind::Button, "FilePL", {0, 0}, "存盘").initial.hint = "纪录资料存盘";
    // Beside save: the record (being made, or replayed) as CSV.
    add("CsvBt", Kind::Button, "FilePL", {1, 0}, "CSV").initial.hint = "纪录资料另存为CSV档案";
    add("RePlayBt", Kind::Button, "FilePL", {2, 0}, "重播").initial.hint = "显示记录资料";
    add("ExitBt3", Kind::Button, "FilePL", {3, 0}, "离开").initial.hint = "离开温度记录程序";
    // The chart as a picture.
    add("PngBt", Kind::Button, "FilePL", {0, 1, 4, 1}, "另存图档 (PNG)").initial.hint = "图表另存为PNG图档";

    add("SampleLb", Kind::Label, "SidePL", {0, 2}, "取样时间");
    add("SampleTime", Kind::Spin, "SidePL", {1, 2}, "1");
    // Holds the half-second text. It starts hidden because SampleTime starts at 1, and the window
    // shows it only while the sample time is 0.
    ControlDef& half = add("SampleEdit", Kind::Label, "SidePL", {2, 2}, "0.5");
    half.initial.visible = false;
    add("SecondLb", Kind::Label, "SidePL", {3, 2}, "秒");
    add("LoopLb", Kind::Label, "SidePL", {0, 3}, "执行次数");
    // Disabled at first. The window enables it only during a replay, where typing a sample number
    // into it jumps there.
    ControlDef& loop = add("LoopCnt", Kind::Edit, "SidePL", {1, 3, 3, 1}, " 00000000");
    loop.initial.enabled = false;

    // Hidden until a replay file is opened. Pause and stop start disabled because nothing is
    // playing yet.
    ControlDef& play = add("PlayPL", Kind::Panel, "SidePL", {0, 4, 4, 1});
    play.initial.visible = false;
    add("PlayBt", Kind::Button, "PlayPL", {0, 0}, "▶").initial.hint = "播放";
    add("PauseBt", Kind::Button, "PlayPL", {1, 0}, "❚❚").initial.enabled = false;
    add("StopBt", Kind::Button, "PlayPL", {2, 0}, "■").initial.enabled = false;
    add("TrackBar", Kind::TrackBar, "PlayPL", {0, 1, 3, 1});

    add("MaxLb", Kind::Label, "SidePL", {0, 5}, "最大刻度");
    ControlDef& maxScale = add("MaxScale", Kind::Edit, "SidePL", {1, 5, 3, 1}, "100");
    // Six characters, the same cut ScaleTextChange applies. Both scale edits stay disabled while
    // DisplayMd is at index 0, and DisplayMdChange enables them only for index 1.
    maxScale.initial.maxLength = 6;
    maxScale.initial.enabled = false;
    add("MinLb", Kind::Label, "SidePL", {0, 6}, "最小刻度");
    ControlDef& minScale = add("MinScale", Kind::Edit, "SidePL", {1, 6, 3, 1}, "0");
    minScale.initial.maxLength = 6;
    minScale.initial.enabled = false;
    add("ModeLb", Kind::Label, "SidePL", {0, 7}, "显示方式");
    ControlDef& mode = add("DisplayMd", Kind::Combo, "SidePL", {1, 7, 3, 1});
    mode.initial.items = {"自动刻度", "固定刻度"};
    mode.initial.index = 0;
    add("ColorLb", Kind::Label, "SidePL", {0, 8}, "背景颜色");
    ControlDef& bg = add("BGColor", Kind::Combo, "SidePL", {1, 8, 3, 1});
    // One item per kBackgroundColors entry, in the same order. A combo index is therefore also an
    // index into that table, and BGColorChange passes it on to the chart unchanged.
    for (const NamedColor& c : kBackgroundColors) bg.initial.items.emplace_back(c.name);
    bg.initial.index = 15;  // white
    ControlDef& err = add("ErrMess", Kind::Label, "SidePL", {0, 9, 4, 1}, "没有错误");
    err.initial.visible = false;
    // While a recording goes into a file: the file's name.
    add("RecFileLb", Kind::Label, "SidePL", {0, 10, 4, 1}, "").initial.visible = false;

    // Each of the kPositions columns under ComAddrPL holds a caption in row 0, the address spin in
    // row 1 and the value field in row 2. The caption counts from 1 while the control names count
    // from 0.
    for (int k = 0; k < kPositions; ++k) {
        ControlDef& panel = add(Indexed("DevicePL", k), Kind::Label, "ComAddrPL", {k, 0}, "通讯地址 " + std::to_string(k + 1));
        // The caption takes the curve colour of its position, so kCurveColors needs at least
        // kPositions entries.
        panel.initial.color = kCurveColors[static_cast<std::size_t>(k)];
        panel.initial.fontColor = ui::TextColourOn(panel.initial.color);  // black on the light colours
        panel.initial.align = ui::Align::Center;
        // Only the first position starts with address 1. The others start at 0, which the engine
        // treats as a free position and never asks.
        add(Indexed("ComAddr", k), Kind::Spin, "ComAddrPL", {k, 1}, k == 0 ? "1" : "0");
        ControlDef& pv = add(Indexed("PV", k), Kind::ValueField, "ComAddrPL", {k, 2});
        pv.initial.align = ui::Align::Right;
    }
    return t;
}

}  // namespace

const ui::ControlTable& RecorderControls() {
    // The function-local static is initialised once, on the first call, and the language makes
    // that initialisation happen only once even under concurrent first calls. The returned
    // reference stays valid until the program ends.
    static const ui::ControlTable table = MakeControls();
    return table;
}

}  // namespace korvan::recorder
