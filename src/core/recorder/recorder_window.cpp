/*
 * Drives the recorder window: a control view built from RecorderControls, the chart drawn into it,
 * a RecorderEngine, and one timer shared by playback steps and delayed jumps. For recording,
 * StartBtClick and beginRecording read addresses and sample time from the controls, may create the
 * record file and start the engine. The engine's observer callbacks then feed the chart, the
 * writer and the counter, and recordingStopped restores the idle view. For replay, a RecordReader
 * and a SampleWindow of loaded samples are moved through by playback steps, by jumps from LoopCnt
 * or the track bar, or by zooming on a fully loaded copy.
 */
#include "recorder/recorder_window.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>

#include "files/save_file.hpp"
#include "protocol/messages.hpp"
#include "recorder/csv_export.hpp"
#include "recorder/recorder_controls.hpp"

namespace korvan::recorder {
namespace {

// The colour an address spin takes once its position has been dropped.
constexpr ui::Rgb kDroppedRed = ui::colors::kRed;

// The last component of the path. It is used in overwrite questions and in the RecFileLb text.
std::string FileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// LoopCnt's number: leading blanks allowed, a sign, digits. None when it is no number.
std::optional<std::int64_t> ParseCount(const std::string& text) {
    // Only spaces are skipped. Examples: " 00000012" gives 12, "-5" gives -5, and an empty or
    // all-blank text gives none.
    std::size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos) return std::nullopt;
    std::string_view digits(text.data() + start, text.size() - start);
    std::int64_t value = 0;
    const char* first = digits.data();
    if (!digits.empty() && digits[0] == '+') ++first;
    // The whole rest of the text must be digits: "12x" and out-of-range numbers give none.
    const auto [end, ec] = std::from_chars(first, digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

}  // namespace

std::string RecorderWindow::CounterText(std::uint64_t n) {
    std::string digits = std::to_string(n);
    // Pads to at least seven digits with leading zeros and puts a blank in front. 42 gives "
    // 0000042", and 12345678 stays " 12345678".
    if (digits.size() < 7) digits.insert(0, 7 - digits.size(), '0');
    return " " + digits;
}

// chart_ is built from view_ and is declared after it. The engine reports to the same host that
// serves the window's dialogs.
RecorderWindow::RecorderWindow(shell::AppState& app, serial::Scheduler& scheduler, serial::SerialPort& port,
                               RecorderHost& host, TimeOfDayClock clock)
    : app_(app),
      host_(host),
      view_(RecorderControls()),
      chart_(view_),
      engine_(app, scheduler, port, host, std::move(clock)),
      timer_(scheduler, [this] { timerTick(); }) {
    engine_.setObserver(this);
    replayFailure_.fill(-1);
}

// alive_ is shared with pending dialog callbacks, and setting it to false makes them return
// without touching the window. The observer is cleared so the engine calls back into nothing.
RecorderWindow::~RecorderWindow() {
    *alive_ = false;
    engine_.setObserver(nullptr);
}

Addresses RecorderWindow::spinAddresses() const {
    Addresses a{};
    for (int k = 0; k < kPositions; ++k) {
        const std::optional<std::int64_t> v = ParseCount(view_.text(Indexed("ComAddr", k)));
        // Text that does not parse counts as 0, a free position. Values are clamped to 0..247, so
        // "300" gives 247 and "-4" gives 0.
        a[k] = static_cast<std::uint8_t>(std::clamp<std::int64_t>(v.value_or(0), 0, 247));
    }
    return a;
}

int RecorderWindow::sampleTime() const {
    // Text that does not parse counts as 1 s. The range is 0..99, and 0 means half a second in
    // SampleIntervalMs.
    return static_cast<int>(std::clamp<std::int64_t>(ParseCount(view_.text("SampleTime")).value_or(1), 0, 99));
}

void RecorderWindow::FormShow(int windowHeight) {
    // The geometry is set before the chart is cleared, and all curves are shown again.
    chart_.setGeometry(ChartGeometry::ForHeight(windowHeight));
    timer_.setEnabled(false);
    for (int k = 0; k < kPositions; ++k) chart_.setShown(k, true);
    chart_.clear();
}

void RecorderWindow::FormClose() {
    timer_.setEnabled(false);
    // Stopping the engine runs recordingStopped, which closes the writer and reports a failed
    // close before the close here.
    if (engine_.recording()) engine_.stop();
    writer_.close();
}

void RecorderWindow::RecdImePaint() {
    // The first case that holds wins: nothing to draw, a live recording, a zoomed replay with the
    // file loaded, a replay at position_, or idle.
    if (!chart_.anythingToDraw()) {
        chart_.clear();
    } else if (engine_.recording()) {
        // Redraws up to the last completed sample, which is the counter minus one.
        chart_.fullRedraw(engine_.sampleCounter() > 0 ? engine_.sampleCounter() - 1 : 0);
    } else if (inReplay_ && zoomed_ && recording_) {
        chart_.drawOverview(*recording_, zoom_.first(), zoom_.count());
    } else if (inReplay_) {
        redrawAt(position_);
    } else {
        chart_.clear();
    }
}

void RecorderWindow::PngBtClick() {
    // The png extension is forced whatever name the user typed. A failed save is reported through
    // showFileError.
    host_.chooseSaveFile(kPngFilter, "png", [this, alive = alive_](std::optional<std::string> path) {
        if (!*alive || !path) return;
        if (!host_.saveChartImage(files::WithExtension(*path, "png"))) host_.showFileError();
    });
}

bool RecorderWindow::readWholeFile() {
    // When the loaded copy already has as many samples as the file, the file is not read again.
    if (recording_ && recording_->size() == reader_.total()) return true;
    Recording recording;
    // Each part must add at least one sample, otherwise `from` would never advance, so an empty
    // part counts as a read error.
    for (std::uint64_t from = 0; from < reader_.total();) {
        SampleWindow part;
        if (!reader_.load(from, part) || part.samples.empty()) {
            host_.showFileError();
            return false;
        }
        for (const Sample& s : part.samples) recording.append(s);
        from = part.end();
    }
    recording_ = std::move(recording);
    return true;
}

void RecorderWindow::ChartWheel(int steps, int x) {
    // Zooming needs the whole file in memory.
    if (!canZoom() || steps == 0 || !readWholeFile()) return;
    const ChartGeometry& g = chart_.geometry();
    if (!zoomed_) {
        // From what the chart shows: the samples before the position, or the whole file.
        const std::uint64_t width = static_cast<std::uint64_t>(g.width);
        // Example: width 600 at position 1000 starts the zoom at sample 400 and shows 600 samples;
        // position 200 starts at 0 and shows 200. At position 0 the zoom keeps the whole file that
        // reset set.
        const std::uint64_t from = position_ < width ? 0 : position_ - width;
        zoom_.reset(reader_.total());
        if (position_ > from) zoom_.show(from, position_ - from);
        zoomed_ = true;
    }
    // The zoom centre is a fraction of the plot width: x at g.left + 150 with a width of 600 gives
    // 0.25. std::max keeps a zero width from dividing by zero.
    zoom_.zoom(steps, static_cast<double>(x - g.left) / std::max(g.width, 1));
    chart_.setAddresses(spinAddresses());
    chart_.drawOverview(*recording_, zoom_.first(), zoom_.count());
}

void RecorderWindow::ChartDrag(int columns) {
    if (!canZoom() || !zoomed_ || !recording_ || columns == 0) return;
    // The pan is given in dragged columns together with the plot width.
    zoom_.pan(columns, chart_.geometry().width);
    chart_.drawOverview(*recording_, zoom_.first(), zoom_.count());
}

// ---- recording ----

void RecorderWindow::StartBtClick() {
    if (engine_.recording()) {
        // The idle view comes back through the recordingStopped callback, not here.
        engine_.stop();  // the window follows in recordingStopped
        return;
    }
    view_.setText("ErrMess", "");
    const Addresses addresses = spinAddresses();
    // With every address at zero there is nothing to record: the view stays idle and no message is
    // shown.
    if (std::all_of(addresses.begin(), addresses.end(), [](std::uint8_t a) { return a == 0; })) {
        idleView();
        return;
    }
    // The question is asked only when armed, with no writer open, and this window already created
    // the file at filePath_. A newly chosen file was asked about in SaveBtClick. The answer
    // arrives later, so alive_ guards it.
    if (armed_ && !writer_.isOpen() && created_) {
        // This name was written by an earlier recording of this window.
        host_.ask(msg::kOverwriteFile + FileName(filePath_), kRecorderCaption, [this, alive = alive_](bool yes) {
            if (!*alive) return;
            if (yes) {
                beginRecording(true);
            } else {
                disarm();
                idleView();
            }
        });
        return;
    }
    // createFile is false when the window is not armed or a writer is still open. Recording then
    // starts without creating a file.
    beginRecording(armed_ && !writer_.isOpen());
}

void RecorderWindow::beginRecording(bool createFile) {
    const Addresses addresses = spinAddresses();
    if (createFile) {
        RecordHeader header;
        header.addresses = addresses;
        // The sample time is clamped to 0..99, so it fits the byte.
        header.sampleTime = static_cast<std::uint8_t>(sampleTime());
        fileErrorShown_ = false;
        // A failed create does not stop the recording. fileErrorShown_ keeps later write failures
        // from showing the message again.
        if (writer_.create(filePath_, header)) {
            created_ = true;
            view_.setText("RecFileLb", kRecordingInto + FileName(filePath_));
            view_.setHint("RecFileLb", filePath_);
            view_.setVisible("RecFileLb", true);
        } else {
            // The recording goes on without its file; the user knows.
            fileErrorShown_ = true;
            host_.showFileError();
        }
    }
    view_.setColor("BackGndP", ui::colors::kRed);
    view_.setText("StartBt", msg::kStop);
    view_.setHint("StartBt", msg::kStopRecordingHint);
    // Spins of shown curves are white and hidden ones silver, the same rule DevicePL0Click uses.
    for (int k = 0; k < kPositions; ++k)
        view_.setColor(Indexed("ComAddr", k), chart_.shown(k) ? ui::colors::kWhite : ui::colors::kSilver);
    chart_.setAddresses(addresses);
    chart_.clear();
    // These stay disabled until idleView, which re-enables the scale edits only for a fixed scale.
    for (const char* name : {"MaxScale", "MinScale", "DisplayMd", "SaveBt", "RePlayBt", "SampleTime", "ComAddrPL"})
        view_.setEnabled(name, false);
    view_.setText("LoopCnt", " 00000000");
    // On a refused start the engine has already told the user why. The writer is closed and the
    // view restored.
    if (!engine_.start(addresses, sampleTime())) {
        writer_.close();
        idleView();
    }
}

void RecorderWindow::idleView() {
    view_.setVisible("RecFileLb", false);
    view_.setColor("BackGndP", ui::colors::kLime);
    view_.setText("StartBt", msg::kStart);
    view_.setHint("StartBt", msg::kStartRecordingHint);
    for (const char* name : {"SaveBt", "RePlayBt", "SampleTime", "ComAddrPL", "DisplayMd"}) view_.setEnabled(name, true);
    view_.setEnabled("MaxScale", chart_.fixedScale());
    view_.setEnabled("MinScale", chart_.fixedScale());
}

void RecorderWindow::valueReceived(int position, std::uint64_t sample, std::int16_t value) {
    // Observer callbacks run inside the engine's reply handling, before its next request is sent.
    chart_.storeValue(position, sample, value);
}

void RecorderWindow::requestFailed(int, int, const std::string& text) { view_.setText("ErrMess", text); }

void RecorderWindow::addressDropped(int position, std::uint64_t) { view_.setColor(Indexed("ComAddr", position), kDroppedRed); }

void RecorderWindow::sampleCompleted(std::uint64_t number, const Sample& sample) {
    // The time is stored first, then a marker for each dropped position, and then the chart is
    // updated at this sample.
    chart_.storeTime(number, sample.time);
    for (int k = 0; k < kPositions; ++k)
        if (sample.words[k] == kFailureMarker) chart_.storeMarker(k, number);
    chart_.update(number);
    // A write failure is reported once. Later samples still reach the chart and the counter.
    if (writer_.isOpen() && !writer_.append(sample) && !fileErrorShown_) {
        fileErrorShown_ = true;
        host_.showFileError();
    }
    // The counter shows number + 1, so after sample 0 it reads " 0000001".
    view_.setText("LoopCnt", CounterText(number + 1));
}

void RecorderWindow::recordingStopped() {
    // A failed close is reported unless a file error was already shown.
    if (!writer_.close() && !fileErrorShown_) {
        fileErrorShown_ = true;
        host_.showFileError();
    }
    idleView();
}

// ---- the record file ----

void RecorderWindow::disarm() {
    // filePath_ and created_ are kept.
    armed_ = false;
    view_.setChecked("SaveBt", false);
}

void RecorderWindow::SaveBtClick(bool down) {
    // A click while armed, or releasing the button, disarms without opening a dialog.
    if (armed_ || !down) {
        disarm();
        return;
    }
    host_.chooseSaveFile(msg::kRecordFileFilter, msg::kRecordFileExtension, [this, alive = alive_](std::optional<std::string> path) {
        if (!*alive) return;
        if (!path) {
            disarm();
            return;
        }
        // The extension is applied before the existence check, so the question names the file that
        // will really be written.
        path = files::WithExtension(*path, msg::kRecordFileExtension);
        // Arming sets created_ to false, so the first start after this does not ask about
        // overwriting again.
        auto arm = [this, p = *path] {
            filePath_ = p;
            armed_ = true;
            created_ = false;
            view_.setChecked("SaveBt", true);
        };
        std::error_code ec;
        // With the error_code form, a check that fails counts as "not there" and throws nothing.
        if (!std::filesystem::exists(*path, ec)) {
            arm();
            return;
        }
        host_.ask(msg::kOverwriteFile + FileName(*path), kRecorderCaption, [this, alive, arm](bool yes) {
            if (!*alive) return;
            if (yes) arm();
            else disarm();
        });
    });
}

void RecorderWindow::CsvBtClick() {
    // The record being made or last made here, else the one replayed, else one the user picks.
    std::string source = created_ ? filePath_ : inReplay_ ? reader_.path() : std::string();
    // The source is chosen in order: the file this window created (even after its recording
    // ended), else the replayed file, else one picked in a dialog.
    if (!source.empty()) {
        exportCsv(source);
        return;
    }
    host_.chooseOpenFile(msg::kRecordFileFilter, [this, alive = alive_](std::optional<std::string> path) {
        if (*alive && path) exportCsv(*path);
    });
}

void RecorderWindow::exportCsv(const std::string& source) {
    host_.chooseSaveFile(kCsvFilter, "csv", [this, alive = alive_, source](std::optional<std::string> chosen) {
        if (!*alive || !chosen) return;
        const std::string target = files::WithExtension(*chosen, "csv");
        RecordReader reader;
        // A new reader is used, so the replay's reader_ and window_ are untouched.
        const bool ok = reader.open(source) &&
                        !files::SaveStreamed(target, [&](std::ostream& out) { return ExportCsv(reader, out); });
        if (!ok) host_.showFileError();
    });
}

// ---- replay ----

void RecorderWindow::RePlayBtClick(bool down) {
    // Releasing the button leaves replay.
    if (!down) {
        leaveReplay();
        return;
    }
    // Any open writer is closed and the window disarmed before a file is opened, so nothing is
    // written during replay.
    writer_.close();
    if (armed_) disarm();
    for (int k = 0; k < kPositions; ++k) view_.setText(Indexed("PV", k), "");
    host_.chooseOpenFile(msg::kRecordFileFilter, [this, alive = alive_](std::optional<std::string> path) {
        if (!*alive) return;
        if (!path) {
            leaveReplay();
            return;
        }
        RecordReader reader;
        SampleWindow window;
        // The file must open and its first part must load. Otherwise replay is left and the
        // previous reader stays in place.
        if (!reader.open(*path) || !reader.load(0, window)) {
            host_.showFileError();
            leaveReplay();
            return;
        }
        reader_ = reader;
        window_ = std::move(window);
        const RecordHeader& header = reader_.header();
        // The track bar takes an int, so its maximum is capped at INT32_MAX.
        view_.setMaximum("TrackBar", static_cast<int>(std::min<std::uint64_t>(reader_.total(), INT32_MAX)));
        view_.setEnabled("LoopCnt", true);
        for (int k = 0; k < kPositions; ++k) {
            chart_.setShown(k, true);
            view_.setColor(Indexed("ComAddr", k), ui::colors::kWhite);
            // The spins take the file's addresses, so spinAddresses returns these for as long as
            // the replay lasts.
            view_.setText(Indexed("ComAddr", k), std::to_string(header.addresses[k]));
        }
        replayFailure_.fill(-1);
        view_.setText("SampleTime", std::to_string(header.sampleTime));
        view_.setEnabled("SampleTime", false);
        // SampleEdit is shown only for files recorded at half a second.
        view_.setVisible("SampleEdit", header.sampleTime == 0);
        position_ = 0;
        showPosition();
        chart_.setAddresses(header.addresses);
        chart_.clear();
        inReplay_ = true;
        view_.setChecked("RePlayBt", true);
        view_.setVisible("PlayPL", true);
        view_.setVisible("BackGndP", false);
        view_.setEnabled("SaveBt", false);
    });
}

void RecorderWindow::leaveReplay() {
    // Dropping the loaded copy and the zoom makes the next zoom reread the file.
    recording_.reset();
    zoomed_ = false;
    timer_.setEnabled(false);
    inReplay_ = false;
    replaying_ = false;
    pendingJump_ = false;
    playState_ = PlayState::Stopped;
    view_.setChecked("RePlayBt", false);
    view_.setVisible("PlayPL", false);
    view_.setVisible("BackGndP", true);
    view_.setEnabled("SaveBt", true);
    view_.setEnabled("SampleTime", true);
    view_.setEnabled("LoopCnt", false);
}

void RecorderWindow::showPosition() {
    // LoopCnt and the track bar both follow position_.
    view_.setText("LoopCnt", CounterText(position_));
    view_.setPosition("TrackBar", static_cast<int>(std::min<std::uint64_t>(position_, INT32_MAX)));
}

void RecorderWindow::PlayBtClick(int tag) {
    if (!inReplay_) return;
    auto controls = [this](bool running) {
        for (const char* name : {"TrackBar", "LoopCnt", "PlayBt"}) view_.setEnabled(name, !running);
        view_.setEnabled("PauseBt", running);
    };
    // Tag 0 plays, 1 pauses, and any other tag stops.
    switch (tag) {
    case 0:
        // Play leaves the zoom and continues from position_.
        unzoom();
        playState_ = PlayState::Playing;
        controls(true);
        view_.setEnabled("RePlayBt", false);
        view_.setEnabled("StopBt", true);
        // With nothing to draw, no timer runs, although the state reads Playing.
        if (chart_.anythingToDraw()) {
            replaying_ = true;
            pendingJump_ = false;
            timer_.setInterval(kPlaybackMs);
            timer_.setEnabled(true);
        }
        break;
    case 1:
        playState_ = PlayState::Paused;
        controls(false);
        timer_.setEnabled(false);
        break;
    default:
        playState_ = PlayState::Stopped;
        controls(false);
        view_.setEnabled("RePlayBt", true);
        view_.setEnabled("StopBt", false);
        timer_.setEnabled(false);
        // Stop rewinds to 0 without redrawing.
        position_ = 0;
        showPosition();
        replaying_ = false;
        break;
    }
}

void RecorderWindow::timerTick() {
    // A pending jump takes the timer's tick in place of a playback step. The timer is then
    // disabled, so playback stays stopped after the jump.
    if (pendingJump_) {
        timer_.setEnabled(false);
        jump();
        pendingJump_ = false;
        return;
    }
    if (replaying_) playbackStep();
}

void RecorderWindow::playbackStep() {
    if (reader_.total() == 0) {
        endOfReplay();
        return;
    }
    // Never past the end of the file.
    if (position_ >= reader_.total()) {
        endOfReplay();
        return;
    }
    // When the window does not hold position_, it is reloaded starting there. If that does not
    // bring the position in, replay ends with a file error.
    if (!window_.holds(position_)) {
        SampleWindow next;
        if (reader_.load(position_, next) && next.holds(position_)) window_ = std::move(next);
        if (!window_.holds(position_)) {
            host_.showFileError();
            endOfReplay();
            return;
        }
    }
    // The index is relative to the window's first sample: with first at 500, position 512 reads
    // samples[12].
    const Sample& s = window_.samples[static_cast<std::size_t>(position_ - window_.first)];
    chart_.storeTime(position_, s.time);
    for (int k = 0; k < kPositions; ++k) {
        if (s.words[k] == kFailureMarker) {
            chart_.storeMarker(k, position_);
            // Only the first marked sample of each position is kept. DevicePL0Click uses it to
            // tell dropped positions.
            if (replayFailure_[k] == -1) replayFailure_[k] = static_cast<std::int64_t>(position_);
        } else {
            chart_.storeReplayValue(k, position_, static_cast<std::int16_t>(s.words[k]));
        }
    }
    chart_.update(position_);
    ++position_;
    showPosition();
    // Replay ends right after the last sample is drawn, not at the next tick.
    if (position_ >= reader_.total()) endOfReplay();
}

void RecorderWindow::endOfReplay() {
    for (const char* name : {"TrackBar", "RePlayBt", "LoopCnt", "PlayBt"}) view_.setEnabled(name, true);
    view_.setEnabled("PauseBt", false);
    view_.setEnabled("StopBt", false);
    timer_.setEnabled(false);
    playState_ = PlayState::Stopped;
    position_ = 0;
    replaying_ = false;
    replayFailure_.fill(-1);
    // The chart's addresses return to the spins, which still hold the file's addresses.
    chart_.setAddresses(spinAddresses());
}

void RecorderWindow::LoopCntKeyUp(const std::string& text, bool enter) {
    // Typing is ignored while playing.
    if (!inReplay_ || playState_ == PlayState::Playing) return;
    view_.setText("LoopCnt", text);
    if (enter) {
        timer_.setEnabled(false);
        pendingJump_ = false;
        jump();
        return;
    }
    // Each key restarts the delay, and Enter jumps at once.
    timer_.setInterval(kTypedJumpMs);
    timer_.setEnabled(true);  // restarts it: the jump comes 2 s after the last key
    pendingJump_ = true;
}

void RecorderWindow::TrackBarChange(int position) {
    if (!inReplay_ || playState_ == PlayState::Playing) return;
    view_.setPosition("TrackBar", position);
    // A negative track position shows as 0.
    view_.setText("LoopCnt", CounterText(static_cast<std::uint64_t>(std::max(position, 0))));
    timer_.setInterval(kTrackJumpMs);
    // Only the first change of a series starts the timer and marks the jump as pending.
    if (!pendingJump_) {
        pendingJump_ = true;
        timer_.setEnabled(true);
    }
}

void RecorderWindow::jump() {
    const std::optional<std::int64_t> typed = ParseCount(view_.text("LoopCnt"));
    // Text that is not a number shows a message and leaves the position unchanged.
    if (!typed) {
        host_.showMessage("'" + view_.text("LoopCnt") + "'" + msg::kNotAnInteger);
        return;
    }
    chart_.setAddresses(spinAddresses());
    // A negative number is the start; a number past the end shows nothing.
    std::uint64_t target = static_cast<std::uint64_t>(std::max<std::int64_t>(*typed, 0));
    // Examples with 1000 samples: -7 jumps to 0, 1000 jumps to the end, and 1001 resets to 0
    // without drawing.
    if (target > reader_.total()) {
        position_ = 0;
        showPosition();
        return;
    }
    position_ = target;
    unzoom();
    redrawAt(position_);
    showPosition();
}

// The chart as it stands at `position`: the last width samples before it, read from the file.
void RecorderWindow::redrawAt(std::uint64_t position) {
    // Example: width 600 at position 250 draws samples 0..249, and at position 1000 it draws
    // 400..999.
    const std::uint64_t width = static_cast<std::uint64_t>(chart_.geometry().width);
    const std::uint64_t from = position < width ? 0 : position - width;
    // The window is reloaded when the drawn range leaves it. If the load fails, the old window is
    // kept and whatever it holds is drawn.
    if (position >= window_.end() || from < window_.first) {
        SampleWindow next;
        if (reader_.load(from, next)) window_ = std::move(next);
    }
    chart_.resetExtremes();
    for (std::uint64_t j = from; j < position; ++j) {
        if (!window_.holds(j)) break;  // the file could not be read there: what is held is drawn
        const Sample& s = window_.samples[static_cast<std::size_t>(j - window_.first)];
        for (int k = 0; k < kPositions; ++k) {
            if (s.words[k] == kFailureMarker) {
                chart_.storeMarker(k, j);
                if (replayFailure_[k] == -1) replayFailure_[k] = static_cast<std::int64_t>(j);
            } else {
                chart_.storeReplayValue(k, j, static_cast<std::int16_t>(s.words[k]));
            }
        }
        chart_.storeTime(j, s.time);
    }
    // At position 0 nothing comes before it, so the chart is blank.
    if (position == 0) {
        chart_.clear();
        return;
    }
    // Redraws the columns for samples from `from` to position - 1.
    chart_.redrawColumns(position, from, position - 1);
}

// ---- curves, scale, colours ----

void RecorderWindow::DevicePL0Click(int k) {
    // Out-of-range positions are ignored.
    if (k < 0 || k >= kPositions) return;
    Addresses addresses = chart_.addresses();
    const Addresses spins = spinAddresses();
    for (int p = 0; p < kPositions; ++p) {
        // A dropped position keeps the chart's current address and the others take the spin's. A
        // drop is read from the engine while recording and from the replay otherwise.
        const bool dropped = engine_.recording() ? engine_.failurePosition(p) != -1 : replayFailure_[p] != -1;
        if (!dropped) addresses[p] = spins[p];
    }
    chart_.setAddresses(addresses);
    // A free position cannot be switched.
    if (addresses[k] == 0) return;
    chart_.setShown(k, !chart_.shown(k));
    view_.setColor(Indexed("ComAddr", k), chart_.shown(k) ? ui::colors::kWhite : ui::colors::kSilver);
    // A zoomed replay is redrawn through RecdImePaint.
    if (zoomed_ && canZoom()) {
        RecdImePaint();  // the zoomed view with the curve switched
        return;
    }
    const bool replaying = inReplay_ && playState_ != PlayState::Stopped;
    // When idle, or in a stopped replay, only the spin's colour changes.
    if (!engine_.recording() && !replaying) return;
    if (!chart_.anythingToDraw()) {
        chart_.clear();
    } else if (engine_.recording()) {
        chart_.fullRedraw(engine_.sampleCounter() > 0 ? engine_.sampleCounter() - 1 : 0);
    } else {
        redrawAt(position_);
    }
}

void RecorderWindow::ComAddrChange(int k, int address) {
    // Out-of-range positions are ignored. The address is clamped, so 300 is shown as "247".
    if (k >= 0 && k < kPositions) view_.setText(Indexed("ComAddr", k), std::to_string(std::clamp(address, 0, 247)));
}

void RecorderWindow::SampleTimeChange(int value) {
    // Example: -3 becomes 0, which shows SampleEdit.
    value = std::clamp(value, 0, 99);
    view_.setText("SampleTime", std::to_string(value));
    view_.setVisible("SampleEdit", value == 0);
}

void RecorderWindow::DisplayMdChange(int index) {
    // Any index other than 1 means the automatic scale.
    const bool fixed = index == 1;
    chart_.setFixedScale(fixed);
    view_.setIndex("DisplayMd", fixed ? 1 : 0);
    view_.setEnabled("MaxScale", fixed);
    view_.setEnabled("MinScale", fixed);
}

void RecorderWindow::ScaleTextChange(const std::string& name, const std::string& text) {
    // Other names are ignored. The text is cut to six characters, matching the edits' maxLength.
    if (name == "MaxScale" || name == "MinScale") view_.setText(name, text.substr(0, 6));
}

void RecorderWindow::BGColorChange(int index) {
    // The index goes to the chart unchanged and the chart is repainted at once.
    chart_.setBackground(index);
    view_.setIndex("BGColor", index);
    RecdImePaint();
}

}  // namespace korvan::recorder
