#pragma once
// The recorder window's logic: recording (the engine), the record file it writes when armed, the
// chart, the replay of a record file and its export as CSV. The two uses exclude each other.
//
// Its handlers are the window's events; the GUI renders the view model and draws the chart's
// canvas. Dialogs (file choice, questions, the file error box) are asked of the host and answered
// later, never waited for.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "recorder/record_chart.hpp"
#include "recorder/record_file.hpp"
#include "recorder/recorder_engine.hpp"
#include "serial/scheduler.hpp"
#include "serial/serial_port.hpp"
#include "shell/app_state.hpp"
#include "ui/view_model.hpp"

namespace korvan::recorder {

class RecorderHost : public shell::MessageHost {
public:
    using FileChosen = std::function<void(std::optional<std::string> path)>;
    virtual void ask(const std::string& text, const std::string& caption, std::function<void(bool yes)> answer) = 0;
    // "无法执行下列动作: 开启档案, 读取或搜寻资料" under the caption "档案错误".
    virtual void showFileError() = 0;
    // A file dialog; `filter` in the form "Description (*.ext)|*.EXT". None when cancelled.
    virtual void chooseSaveFile(const std::string& filter, const std::string& suffix, FileChosen chosen) = 0;
    virtual void chooseOpenFile(const std::string& filter, FileChosen chosen) = 0;
    virtual void closeWindow() = 0;
    // The chart as the window shows it into a PNG file; false when it could not be written.
    virtual bool saveChartImage(const std::string& path) = 0;
};

enum class PlayState { Stopped, Playing, Paused };

class RecorderWindow : private RecorderObserver {
public:
    static constexpr std::int64_t kPlaybackMs = 20;      // 50 samples per second
    static constexpr std::int64_t kTypedJumpMs = 2000;   // after the last key in LoopCnt
    static constexpr std::int64_t kTrackJumpMs = 1000;   // after the last move of the track bar
    static constexpr const char* kCsvFilter = "CSV (*.csv)|*.CSV";
    static constexpr const char* kPngFilter = "PNG (*.png)|*.PNG";

    RecorderWindow(shell::AppState& app, serial::Scheduler& scheduler, serial::SerialPort& port, RecorderHost& host,
                   TimeOfDayClock clock = SystemTimeOfDay);
    ~RecorderWindow() override;

    ui::ViewModel& view() { return view_; }
    RecordChart& chart() { return chart_; }
    RecorderEngine& engine() { return engine_; }
    bool inReplay() const { return inReplay_; }
    PlayState playState() const { return playState_; }
    std::uint64_t position() const { return position_; }
    std::uint64_t total() const { return reader_.total(); }
    const SampleWindow& replayWindow() const { return window_; }
    bool armed() const { return armed_; }

    // ---- the window's events ----
    void FormShow(int windowHeight);
    void FormClose();
    void StartBtClick();
    void SaveBtClick(bool down);
    void CsvBtClick();
    void RePlayBtClick(bool down);
    // 0 play, 1 pause, 2 stop.
    void PlayBtClick(int tag);
    void LoopCntKeyUp(const std::string& text, bool enter);
    void TrackBarChange(int position);
    void DevicePL0Click(int position);
    void ComAddrChange(int position, int address);
    void SampleTimeChange(int value);
    void DisplayMdChange(int index);
    void BGColorChange(int index);
    void ScaleTextChange(const std::string& name, const std::string& text);
    void ExitBt3Click() { host_.closeWindow(); }
    void PngBtClick();
    // The chart of a replayed file, while it is not playing: the wheel (or + and -) zooms by two a
    // step around x of the canvas, a drag pans by whole pixel columns. The first zoom reads the
    // whole file; the view then spans any part of it, down to a few samples over the plot.
    void ChartWheel(int steps, int x);
    void ChartDrag(int columns);
    bool zoomed() const { return zoomed_; }
    const recorder::ChartZoom& zoom() const { return zoom_; }
    // A fresh canvas must be drawn in full.
    void RecdImePaint();

    // " 0000123": the counter as LoopCnt shows it.
    static std::string CounterText(std::uint64_t n);

private:
    // RecorderObserver
    void valueReceived(int position, std::uint64_t sample, std::int16_t value) override;
    void requestFailed(int position, int status, const std::string& text) override;
    void addressDropped(int position, std::uint64_t sample) override;
    void sampleCompleted(std::uint64_t number, const Sample& sample) override;
    void recordingStopped() override;

    Addresses spinAddresses() const;
    int sampleTime() const;
    void beginRecording(bool createFile);
    void idleView();
    void disarm();
    void leaveReplay();
    void timerTick();
    void playbackStep();
    void endOfReplay();
    void jump();
    void redrawAt(std::uint64_t position);
    void showPosition();
    void exportCsv(const std::string& source);
    bool canZoom() const { return inReplay_ && playState_ != PlayState::Playing && reader_.total() > 0; }
    bool readWholeFile();
    void unzoom() { zoomed_ = false; }

    shell::AppState& app_;
    RecorderHost& host_;
    ui::ViewModel view_;
    RecordChart chart_;
    RecorderEngine engine_;
    serial::IntervalTimer timer_;  // playback and pending jumps (the engine has its own sample clock)

    RecordWriter writer_;
    bool armed_ = false;
    bool created_ = false;
    bool fileErrorShown_ = false;
    std::string filePath_;

    RecordReader reader_;
    SampleWindow window_;
    bool inReplay_ = false;
    bool replaying_ = false;
    bool pendingJump_ = false;
    PlayState playState_ = PlayState::Stopped;
    std::uint64_t position_ = 0;
    std::array<std::int64_t, kPositions> replayFailure_{};
    std::optional<Recording> recording_;  // the whole replayed file, read at the first zoom
    recorder::ChartZoom zoom_;
    bool zoomed_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace korvan::recorder
