// The recorder window's logic: the chart's scale and scrolling, the record file armed for a
// recording, and replay with its jumps, clamps and windows of the file.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <optional>

#include "protocol/messages.hpp"
#include "recorder/recorder_controls.hpp"
#include "recorder/recorder_window.hpp"
#include "ui/colour_contrast.hpp"
#include "support/recorder_rig.hpp"

namespace korvan::testing {
namespace {

namespace fs = std::filesystem;
using recorder::RecorderWindow;

struct CountingCanvas : recorder::ChartCanvas {
    int fills = 0, lines = 0, texts = 0, scrolls = 0;
    std::vector<std::string> textsDrawn;
    void fill(int, int, ui::Rgb) override { ++fills; }
    void line(int, int, int, int, ui::Rgb, int, bool) override { ++lines; }
    void text(int, int, const std::string& t, ui::Rgb) override {
        ++texts;
        textsDrawn.push_back(t);
    }
    void scrollLeft(int, int, int, int) override { ++scrolls; }
};

struct FakeRecorderHost : recorder::RecorderHost {
    std::vector<std::string> messages;
    int fileErrors = 0;
    std::deque<std::optional<std::string>> files;  // the user's next choices
    std::deque<bool> answers;
    std::vector<std::string> questions;
    void showMessage(const std::string& text) override { messages.push_back(text); }
    void ask(const std::string& text, const std::string&, std::function<void(bool)> answer) override {
        questions.push_back(text);
        const bool yes = answers.empty() ? true : answers.front();
        if (!answers.empty()) answers.pop_front();
        answer(yes);
    }
    void showFileError() override { ++fileErrors; }
    void chooseSaveFile(const std::string&, const std::string&, FileChosen chosen) override { choose(chosen); }
    void chooseOpenFile(const std::string&, FileChosen chosen) override { choose(chosen); }
    void closeWindow() override {}
    std::vector<std::string> images;  // the chart saved as PNG
    bool imageWritable = true;
    bool saveChartImage(const std::string& path) override {
        images.push_back(path);
        return imageWritable;
    }
    void choose(const FileChosen& chosen) {
        std::optional<std::string> f;
        if (!files.empty()) {
            f = files.front();
            files.pop_front();
        }
        chosen(f);
    }
};

struct WindowRig {
    explicit WindowRig(std::string_view line = "9600,7,E,1,ASCII") : rig(line), port(rig.makePort()) {
        window = std::make_unique<RecorderWindow>(rig.app, rig.clock, *port, host,
                                                  [this] { return VirtualTimeOfDay(rig.clock); });
        rig.app.portOwner = shell::kOwnerNobody;
        window->engine().takePortEvents();
        window->chart().setCanvas(&canvas);
        window->FormShow(600);
    }
    ui::ViewModel& view() { return window->view(); }
    VirtualLineRig rig;
    std::unique_ptr<RecordingPort> port;
    FakeRecorderHost host;
    CountingCanvas canvas;
    std::unique_ptr<RecorderWindow> window;
};

struct TempFile {
    explicit TempFile(const char* name)
        : path((fs::temp_directory_path() / ("korvan-win-" + std::to_string(::getpid()) + "-" + name)).string()) {
        fs::remove(path);
    }
    ~TempFile() { fs::remove(path); }
    std::string path;
};

// Scale cases at the design height (base 345, plot height 335).
TEST(RecordChart, ScaleFollowsTheDataOrTheFixedBoxes) {
    struct Case {
        bool fixed;
        const char* maxText;
        const char* minText;
        int factor;
        bool divides;
        int offset, max, step;
        bool fallsBackToAutomatic;
    };
    const Case cases[] = {
        {false, "", "", 10, false, 238, 272, 5, false},   // 25.0 and 26.0 automatic
        {true, "100", "0", 3, false, -7, 107, 20, false},  // fixed 10.0 .. 0.0
        {true, "25.5", "0", 10, false, 238, 272, 5, true}, // not a whole number: automatic
        {true, "0", "100", 10, false, 238, 272, 5, true},  // maximum not above minimum
        {true, "5000", "-5000", 29, true, -4988, 4988, 1450, false},  // 10002 div 335 units a pixel
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.maxText) + "/" + c.minText);
        WindowRig w;
        recorder::RecordChart& chart = w.window->chart();
        chart.setAddresses({1, 2});
        chart.setFixedScale(c.fixed);
        w.view().setText("MaxScale", c.maxText);
        w.view().setText("MinScale", c.minText);
        w.view().setIndex("DisplayMd", c.fixed ? 1 : 0);
        chart.storeValue(0, 0, 250);
        chart.storeValue(1, 0, 260);
        chart.update(0);
        EXPECT_EQ(chart.factor(), c.factor);
        EXPECT_EQ(chart.divides(), c.divides);
        EXPECT_EQ(chart.offset(), c.offset);
        EXPECT_EQ(chart.scaleMaximum(), c.max);
        EXPECT_EQ(chart.gridStep(), c.step);
        EXPECT_EQ(chart.fixedScale(), c.fixed && !c.fallsBackToAutomatic);
        if (!chart.fixedScale()) {
            EXPECT_EQ(w.view()["DisplayMd"].index, 0);
            EXPECT_EQ(w.view().text("MaxScale"), "27.2");
            EXPECT_EQ(w.view().text("MinScale"), "23.8");
        }
    }
}

// One column per sample; the 721st scrolls the plot by one pixel and the cursor stays at 719; a
// value beyond the automatic scale redraws everything once.
TEST(RecordChart, DrawsOneColumnPerSampleAndScrollsWhenFull) {
    WindowRig w;
    recorder::RecordChart& chart = w.window->chart();
    chart.setAddresses({1});
    for (std::uint64_t n = 0; n <= 720; ++n) {
        chart.storeValue(0, n, static_cast<std::int16_t>(250 + n % 2));
        const int fills = w.canvas.fills;
        chart.update(n);
        if (n > 0) {
            EXPECT_EQ(w.canvas.fills, fills) << n;  // no full redraw for a value inside the scale
        }
    }
    EXPECT_EQ(w.canvas.scrolls, 1);
    EXPECT_EQ(chart.cursor(), 719);
    EXPECT_EQ(w.view().text("PV0"), "25.0");

    const int fills = w.canvas.fills;
    chart.storeValue(0, 721, 900);
    chart.update(721);
    EXPECT_EQ(w.canvas.fills, fills + 1);
    EXPECT_GE(chart.scaleMaximum(), 900);
}

// The captions of the ten positions read well on their curve colours (4.5:1 at least), and a
// curve that hardly shows on the background gets a rim in the foreground colour.
TEST(RecordChart, CaptionsAndPaleCurvesStandOut) {
    for (int k = 0; k < recorder::kPositions; ++k) {
        const ui::ControlDef* caption = nullptr;
        for (const ui::ControlDef& def : recorder::RecorderControls())
            if (def.name == recorder::Indexed("DevicePL", k)) caption = &def;
        ASSERT_NE(caption, nullptr) << k;
        EXPECT_GE(ui::Contrast(caption->initial.fontColor, caption->initial.color), 4.5) << caption->name;
    }
    WindowRig w;
    recorder::RecordChart& chart = w.window->chart();
    struct Case {
        int background;  // index of the colour box
        std::vector<int> cased;
    };
    const Case cases[] = {
        {15, {8, 9}},        // white: the medium gray and the sky blue
        {0, {1, 2, 5, 6}},   // black: navy, purple, blue, maroon
        {11, {8, 9}},        // yellow
    };
    for (const Case& c : cases) {
        chart.setBackground(c.background);
        std::vector<int> cased;
        for (int k = 0; k < recorder::kPositions; ++k)
            if (chart.cased(k)) cased.push_back(k);
        EXPECT_EQ(cased, c.cased) << recorder::kBackgroundColors[static_cast<std::size_t>(c.background)].name;
        for (int k : c.cased) EXPECT_LT(ui::Contrast(recorder::kCurveColors[static_cast<std::size_t>(k)], chart.background()), 3.0);
    }
}

// An armed file that cannot be created is reported once, and the recording goes on.
TEST(RecorderWindow, UnwritableArmedFileIsReportedAndRecordingGoesOn) {
    WindowRig w;
    w.rig.add(sim::Family::RX2, 1);
    w.host.files.push_back(fs::temp_directory_path().string());  // a folder: no record file
    w.window->SaveBtClick(true);
    w.host.answers.push_back(true);  // overwrite it
    ASSERT_TRUE(w.window->armed());
    w.window->StartBtClick();
    EXPECT_EQ(w.host.fileErrors, 1);
    EXPECT_TRUE(w.window->engine().recording());
    ASSERT_TRUE(w.rig.runUntil([&] { return w.window->engine().sampleCounter() >= 3; }));
    EXPECT_EQ(w.host.fileErrors, 1);
    EXPECT_EQ(w.view().text("LoopCnt"), " 0000003");
    EXPECT_EQ(w.view()["BackGndP"].color, ui::colors::kRed);
    w.window->StartBtClick();
    EXPECT_FALSE(w.window->engine().recording());
    EXPECT_EQ(w.view()["BackGndP"].color, ui::colors::kLime);
    EXPECT_EQ(w.rig.app.portOwner, shell::kOwnerNobody);
}

// The armed name was written by an earlier recording of this window: the next start asks first;
// OK writes it anew, Cancel disarms it and nothing starts.
TEST(RecorderWindow, SecondStartWithTheSameNameAsksBeforeOverwriting) {
    TempFile rec("twice.rec");
    WindowRig w;
    w.rig.add(sim::Family::RX2, 1);
    w.host.files.push_back(rec.path);
    w.window->SaveBtClick(true);
    ASSERT_TRUE(w.window->armed());
    EXPECT_TRUE(w.host.questions.empty());  // a new name needs no question
    for (bool overwrite : {true, false}) {
        w.window->StartBtClick();
        ASSERT_TRUE(w.rig.runUntil([&] { return w.window->engine().sampleCounter() >= 2; }));
        w.window->StartBtClick();
        EXPECT_EQ(fs::file_size(rec.path), 12u + 25u * 2u);
        w.host.answers.push_back(overwrite);
        const std::size_t asked = w.host.questions.size();
        w.window->StartBtClick();
        ASSERT_EQ(w.host.questions.size(), asked + 1);
        EXPECT_EQ(w.host.questions.back(), std::string(msg::kOverwriteFile) + fs::path(rec.path).filename().string());
        EXPECT_EQ(w.window->engine().recording(), overwrite);
        EXPECT_EQ(w.window->armed(), overwrite);
        if (overwrite) {
            EXPECT_EQ(fs::file_size(rec.path), 12u);  // emptied, a new header
            w.window->StartBtClick();
        }
    }
    EXPECT_FALSE(w.view()["SaveBt"].checked);
}

// A recording into an armed file, replayed: entering takes the header, jumps are clamped, a jump
// reads the window one chart width before its target, and playing to the end stops at the end.
TEST(RecorderWindow, RecordThenReplayWithJumpsAndClamps) {
    TempFile rec("replay.rec");
    {
        recorder::RecordWriter writer;
        recorder::RecordHeader header;
        header.addresses = {3, 0, 9};
        header.sampleTime = 0;
        ASSERT_TRUE(writer.create(rec.path, header));
        for (int n = 0; n < 10000; ++n) {
            recorder::Sample s;
            s.words[0] = static_cast<std::uint16_t>(n % 500);
            s.words[2] = n >= 9000 ? recorder::kFailureMarker : 100;
            ASSERT_TRUE(writer.append(s));
        }
    }
    WindowRig w;
    w.host.files.push_back(rec.path);
    w.window->RePlayBtClick(true);
    ASSERT_TRUE(w.window->inReplay());
    EXPECT_EQ(w.window->total(), 10000u);
    EXPECT_EQ(w.view().text("ComAddr0"), "3");
    EXPECT_EQ(w.view().text("ComAddr2"), "9");
    EXPECT_TRUE(w.view()["SampleEdit"].visible);
    EXPECT_EQ(w.view()["TrackBar"].maximum, 10000);
    EXPECT_EQ(w.window->replayWindow().first, 0u);
    EXPECT_EQ(w.window->replayWindow().samples.size(), 4096u);

    struct Jump {
        const char* typed;
        std::uint64_t position;
        std::uint64_t windowFirst;
        const char* pv0;
    };
    for (const Jump& j : {Jump{"5000", 5000, 4280, "49.9"}, Jump{"  -5", 0, 0, "49.9"}, Jump{"10001", 0, 0, "49.9"},
                          Jump{"10000", 10000, 9280, "49.9"}}) {
        SCOPED_TRACE(j.typed);
        w.window->LoopCntKeyUp(j.typed, true);
        EXPECT_EQ(w.window->position(), j.position);
        EXPECT_EQ(w.window->replayWindow().first, j.windowFirst);
        EXPECT_EQ(w.view().text("PV0"), j.pv0);
        EXPECT_EQ(w.view()["TrackBar"].position, static_cast<int>(j.position));
    }
    // At the end the dropped address shows Err.
    EXPECT_EQ(w.view().text("PV2"), "Err");
    w.window->LoopCntKeyUp("abc", true);
    ASSERT_EQ(w.host.messages.size(), 1u);
    EXPECT_EQ(w.host.messages[0], "'abc' 不是有效的整数");

    // A typed number waits 2 s after the last key.
    w.window->LoopCntKeyUp("9990", false);
    w.rig.clock.advance(1999);
    EXPECT_EQ(w.window->position(), 10000u);
    w.rig.clock.advance(1);
    EXPECT_EQ(w.window->position(), 9990u);

    // Play from 9990: 50 samples per second, to the end and no further.
    w.window->PlayBtClick(0);
    EXPECT_EQ(w.window->playState(), recorder::PlayState::Playing);
    w.rig.clock.advance(100);
    EXPECT_EQ(w.window->position(), 9995u);
    w.rig.clock.advance(1000);
    EXPECT_EQ(w.window->playState(), recorder::PlayState::Stopped);
    EXPECT_EQ(w.window->position(), 0u);
    EXPECT_EQ(w.host.fileErrors, 0);
    EXPECT_TRUE(w.view()["PlayBt"].enabled);

    // Played from 0, the file is read again at 4096 and 8192.
    w.window->PlayBtClick(0);
    w.rig.clock.advance(4097 * 20);
    EXPECT_EQ(w.window->replayWindow().first, 4096u);
    w.rig.clock.advance(4096 * 20);
    EXPECT_EQ(w.window->replayWindow().first, 8192u);
    w.window->PlayBtClick(2);
    EXPECT_EQ(w.window->position(), 0u);

    w.window->RePlayBtClick(false);
    EXPECT_FALSE(w.window->inReplay());
    EXPECT_TRUE(w.view()["BackGndP"].visible);
}

// A replayed file, paused or stopped, zooms around the mouse and pans over the whole file; playing
// or a jump goes back to the columns before the position.
TEST(RecorderWindow, ReplayZoomsAndPansOverTheWholeFile) {
    TempFile rec("zoom.rec");
    {
        recorder::RecordWriter writer;
        recorder::RecordHeader header;
        header.addresses = {3};
        ASSERT_TRUE(writer.create(rec.path, header));
        for (int n = 0; n < 10000; ++n) {
            recorder::Sample s;
            s.words[0] = static_cast<std::uint16_t>(n / 10);
            s.time = {1, n / 60 % 60, n % 60, 0};
            ASSERT_TRUE(writer.append(s));
        }
    }
    WindowRig w;
    const recorder::ChartGeometry& g = w.window->chart().geometry();
    w.window->ChartWheel(1, g.left);
    EXPECT_FALSE(w.window->zoomed()) << "nothing to zoom before a file is replayed";
    w.host.files.push_back(rec.path);
    w.window->RePlayBtClick(true);
    w.window->LoopCntKeyUp("5000", true);
    // The first step in starts from what the chart shows: the 720 samples before 5000.
    w.window->ChartWheel(1, g.left + g.width);
    ASSERT_TRUE(w.window->zoomed());
    EXPECT_EQ(w.window->zoom().first(), 4640u);
    EXPECT_EQ(w.window->zoom().count(), 360u);
    EXPECT_TRUE(w.window->chart().showsOverview());
    // Out to the whole file: the reading at the right edge is its last sample.
    w.window->ChartWheel(-10, g.left);
    EXPECT_EQ(w.window->zoom().count(), 10000u);
    std::optional<recorder::ChartReading> r = w.window->chart().readAt(g.left + g.width - 1);
    ASSERT_TRUE(r);
    EXPECT_GE(r->sample, 10000u - 10000u / 720);
    EXPECT_EQ(r->values[0], static_cast<std::int16_t>(r->sample / 10));
    // In again at the left, then dragged half a plot to the right: earlier samples come in.
    w.window->ChartWheel(3, g.left);
    EXPECT_EQ(w.window->zoom().first(), 0u);
    EXPECT_EQ(w.window->zoom().count(), 1250u);
    w.window->ChartDrag(g.width / 2);
    EXPECT_EQ(w.window->zoom().first(), 625u);
    r = w.window->chart().readAt(g.left);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->sample, 625u);
    EXPECT_EQ(r->time, "1:10:25");
    EXPECT_EQ(w.host.fileErrors, 0);
    // Playing shows the columns before the position again.
    w.window->PlayBtClick(0);
    EXPECT_FALSE(w.window->zoomed());
    w.window->ChartWheel(1, g.left);
    EXPECT_FALSE(w.window->zoomed()) << "no zoom while it plays";
    w.window->PlayBtClick(1);
    w.window->ChartWheel(1, g.left);
    EXPECT_TRUE(w.window->zoomed());
    w.window->LoopCntKeyUp("100", true);
    EXPECT_FALSE(w.window->zoomed());
    EXPECT_FALSE(w.window->chart().showsOverview());
}

// The chart saved as PNG: the name gets its extension, a file that cannot be written is reported.
TEST(RecorderWindow, SavesTheChartAsPng) {
    WindowRig w;
    w.host.files.push_back("/somewhere/chart");
    w.window->PngBtClick();
    ASSERT_EQ(w.host.images.size(), 1u);
    EXPECT_EQ(w.host.images[0], "/somewhere/chart.png");
    EXPECT_EQ(w.host.fileErrors, 0);
    w.host.imageWritable = false;
    w.host.files.push_back("/somewhere/chart.png");
    w.window->PngBtClick();
    EXPECT_EQ(w.host.images.size(), 2u);
    EXPECT_EQ(w.host.fileErrors, 1);
    w.window->PngBtClick();  // cancelled: nothing
    EXPECT_EQ(w.host.images.size(), 2u);
}

TEST(RecorderWindow, CounterText) {
    EXPECT_EQ(RecorderWindow::CounterText(123), " 0000123");
    EXPECT_EQ(RecorderWindow::CounterText(12345678), " 12345678");
}

}  // namespace
}  // namespace korvan::testing
