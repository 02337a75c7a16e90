#include "firmware/update_window.hpp"

#include <algorithm>
#include <charconv>

#include "files/outside_file.hpp"
#include "protocol/comm_settings.hpp"
#include "protocol/messages.hpp"
#include "shell/main_port.hpp"
#include "traffic/traffic_log.hpp"

namespace korvan::firmware {
namespace {

ui::ControlTable MakeControls() {
    using ui::Kind;
    ui::ControlTable t;
    ui::Add(t, "FWUpdate", Kind::Body, "", {}, kUpdateCaption);
    // The file part: its name (or why it was refused), model, checksum, version, and the RX5's
    // address for the start requests.
    ui::ControlDef& file = ui::Add(t, "FileName", Kind::Label, "FWUpdate", {0, 0, 3, 1});
    file.initial.align = ui::Align::Center;
    file.width = 360;
    const struct {
        const char* label;
        const char* labelText;
        const char* value;
    } rows[] = {{"ModelLb", "机种名称", "ModelN"}, {"ChecksumLb", "检查码", "ChecksumN"}, {"FWVERLb", "软件版本", "FWVER"}};
    int y = 1;
    for (const auto& row : rows) {
        ui::Add(t, row.label, Kind::Label, "FWUpdate", {0, y}, row.labelText);
        ui::Add(t, row.value, Kind::ValueField, "FWUpdate", {1, y, 2, 1});
        ++y;
    }
    // The controller's address: it is identified there before its loader is entered, and an
    // RX5's start requests go there. A controller that does not answer (it may wait in its loader
    // already) is updated only when the user ticks the recovery.
    ui::Add(t, "AddrLb", Kind::Label, "FWUpdate", {0, y}, "通讯地址");
    ui::Add(t, "Addr1", Kind::Spin, "FWUpdate", {1, y}, "1");
    ++y;
    ui::Add(t, "RecoverChk", Kind::CheckBox, "FWUpdate", {0, y++, 3, 1}, msg::kRecoverChoice);
    // The bar and, beside it, the stop of a running update (between two requests).
    ui::Add(t, "ProgressBar", Kind::Progress, "FWUpdate", {0, y, 2, 1});
    ui::Add(t, "StopBt", Kind::Button, "FWUpdate", {2, y++}, msg::kCancel).initial.enabled = false;
    ui::ControlDef& err = ui::Add(t, "ErrMess", Kind::ValueField, "FWUpdate", {0, y++, 3, 1});
    err.initial.align = ui::Align::Center;
    ui::Add(t, "OpenBt", Kind::Button, "FWUpdate", {0, y}, "开启档案");
    ui::Add(t, "UpDateBt", Kind::Button, "FWUpdate", {1, y}, "软件更新").initial.enabled = false;
    ui::Add(t, "CloseBt", Kind::Button, "FWUpdate", {2, y}, "关闭");
    return t;
}

}  // namespace

const ui::ControlTable& UpdateWindow::Controls() {
    static const ui::ControlTable table = MakeControls();
    return table;
}

UpdateWindow::UpdateWindow(shell::AppState& state, serial::Scheduler& scheduler, serial::SerialPort& apdComPort1,
                           UpdateWindowHost& host, shell::MessageHost& app, shell::LoaderSettings settings)
    : state_(state),
      port_(apdComPort1),
      host_(host),
      app_(app),
      view_(Controls()),
      exchange_(scheduler, apdComPort1),
      download_(scheduler, exchange_, apdComPort1, settings) {
    exchange_.setTap(state.traffic);
}

UpdateWindow::~UpdateWindow() {
    *alive_ = false;
    FormClose();
}

void UpdateWindow::FormShow() { state_.firmwareWindowOpen = true; }

void UpdateWindow::FormClose() {
    if (download_.running()) download_.abort();
    releasePort();
    state_.firmwareWindowOpen = false;
}

// ---- the file ----

void UpdateWindow::OpenBtClick() {
    if (download_.running() || busy_) return;
    view_.setPosition("ProgressBar", 0);
    view_.setColor("ErrMess", ui::colors::kWhite);
    view_.setText("ErrMess", "");
    busy_ = true;
    host_.chooseOpenFile(msg::kFirmwareFileFilter, [this, alive = alive_](const std::optional<std::string>& path) {
        if (!*alive) return;
        busy_ = false;
        if (path) load(*path);
    });
}

void UpdateWindow::forgetFile() {
    // What the window shows and what it would send are always the same file.
    image_ = FirmwareImage{};
    view_.setEnabled("UpDateBt", false);
    for (const char* name : {"ModelN", "ChecksumN", "FWVER"}) view_.setText(name, "");
}

void UpdateWindow::load(const std::string& path) {
    forgetFile();
    view_.setText("FileName", path);
    const files::OutsideFile file = files::ReadOutsideFile(path, kMaxFileSize);
    if (file.status == files::ReadStatus::TooLarge) {
        // Longer than any valid file: refused unread.
        view_.setText("FileName", msg::kFileContentOrLengthWrong);
        return;
    }
    if (file.status != files::ReadStatus::Ok) {
        view_.setColor("ErrMess", ui::colors::kRed);
        view_.setText("ErrMess", file.message);
        host_.showMessage(msg::kFileErrorText, msg::kFileErrorCaption);
        return;
    }
    std::vector<std::uint8_t> bytes(file.bytes.begin(), file.bytes.end());
    // The header is shown before the key is asked for.
    const FirmwareImage header = ParseFirmware(bytes, 0);
    view_.setText("ModelN", header.modelText);
    view_.setText("FWVER", header.versionText);
    if (!NeedsKey(bytes)) {
        check(bytes, 0);
        return;
    }
    busy_ = true;
    host_.askKey([this, alive = alive_, bytes = std::move(bytes)](int key) {
        if (!*alive) return;
        busy_ = false;
        check(bytes, key);
    });
}

void UpdateWindow::check(const std::vector<std::uint8_t>& bytes, int key) {
    image_ = ParseFirmware(bytes, key);
    view_.setEnabled("UpDateBt", image_.valid());
    if (!image_.valid()) {
        view_.setText("FileName", image_.verdictText());
        return;
    }
    view_.setText("ChecksumN", image_.checksumText);
    // What the controller must be in before the update starts.
    if (image_.model == Model::RX2) {
        view_.setColor("ErrMess", ui::colors::kYellow);
        view_.setText("ErrMess", msg::kRx2EnterLoaderFirst);
    } else if (view_.text("ErrMess") == msg::kRx2EnterLoaderFirst) {
        view_.setColor("ErrMess", ui::colors::kWhite);
        view_.setText("ErrMess", "");
    }
}

// ---- the update ----

int UpdateWindow::address() const {
    const std::string& text = view_.text("Addr1");
    int value = 1;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return std::clamp(value, 1, 247);
}

void UpdateWindow::Addr1Change(int address) { view_.setText("Addr1", std::to_string(std::clamp(address, 1, 247))); }

void UpdateWindow::RecoverChkClick(bool checked) {
    if (!download_.running()) view_.setChecked("RecoverChk", checked);
}

protocol::LineConfig UpdateWindow::pcLine() const {
    return {protocol::PortLineSettings(state_.comm, port_.lineSettings()),
            state_.comm.rtuMode ? protocol::Framing::Rtu : protocol::Framing::Ascii};
}

bool UpdateWindow::openPort() {
    port_.setComNumber(state_.comm.comNumber);
    // The controller is identified at the PC's settings first; the loader's come later.
    port_.setLineSettings(pcLine().line);
    if (port_.isOpen()) return true;
    state_.portOwner = shell::kOwnerFirmware;
    const serial::OpenResult result = port_.open();
    if (!result.ok) {
        state_.portOwner = shell::kOwnerNobody;
        view_.setEnabled("UpDateBt", false);
        view_.setColor("ErrMess", ui::colors::kRed);
        view_.setText("ErrMess", msg::kPortMissingPrefix + std::to_string(state_.comm.comNumber) + msg::kPortMissingSuffix);
        // Why, in the system's words (a device that is there but may not be opened names the fix).
        if (!result.message.empty()) app_.showMessage(result.message);
        return false;
    }
    exchange_.reset();
    exchange_.setTrigger(port_.addTimerTrigger());
    return true;
}

void UpdateWindow::releasePort() {
    exchange_.reset();
    if (port_.isOpen()) port_.close();
    exchange_.setTrigger(0);
    if (state_.portOwner == shell::kOwnerFirmware) state_.portOwner = shell::kOwnerNobody;
}

void UpdateWindow::UpDateBtClick() {
    if (download_.running() || busy_ || !image_.valid()) return;
    view_.setColor("ErrMess", ui::colors::kWhite);
    view_.setText("ErrMess", "");
    // The window does not own the line by being open: a function that is not modal (the monitor)
    // may have taken it meanwhile.
    if (!shell::LineFreeFor(state_.portOwner, shell::kOwnerFirmware)) {
        app_.showMessage(shell::PortInUseText(state_.portOwner));
        return;
    }
    if (!openPort()) return;
    view_.setEnabled("UpDateBt", false);
    view_.setEnabled("OpenBt", false);
    view_.setEnabled("RecoverChk", false);
    view_.setEnabled("StopBt", true);
    view_.setPosition("ProgressBar", 0);
    FirmwareDownload::Hooks hooks{
        [this](const std::string& text, ui::Rgb color) {
            view_.setColor("ErrMess", color);
            view_.setText("ErrMess", text);
        },
        [this](int percent) { view_.setPosition("ProgressBar", percent); },
        [this](shell::NoticeMode mode) { host_.showNotice(mode); },
        [this](bool) { ended(); },
    };
    const UpdateTarget target{address(), pcLine(), view_["RecoverChk"].checked};
    download_.recordIn(state_.journal, state_.journalPortName(), view_.text("FileName"));
    if (!download_.start(image_, target, std::move(hooks))) ended();
}

void UpdateWindow::ended() {
    // The update itself is over; only the record that would tell an interrupted one is missing.
    if (const auto& failure = download_.journalFailure())
        host_.showMessage(std::string(msg::kJournalNotKept) + ": " + *failure, msg::kFileErrorCaption);
    view_.setEnabled("UpDateBt", image_.valid());
    view_.setEnabled("OpenBt", true);
    view_.setEnabled("RecoverChk", true);
    view_.setEnabled("StopBt", false);
    releasePort();
}

void UpdateWindow::StopBtClick() {
    if (download_.running()) download_.stop();
}

std::string UpdateWindow::abortUpdate() {
    // Before the loader is entered (the identification, the start writes) the controller still
    // runs its own program; from then on it waits in its loader.
    const std::string told = download_.held() == Held::OwnProgram
                                 ? std::string(msg::kUpdateStopped) + msg::kHeldOwnProgram
                                 : std::string(msg::kUpdateAborted);
    download_.abort();
    view_.setColor("ErrMess", ui::colors::kRed);
    view_.setText("ErrMess", told);
    ended();
    return told;
}

void UpdateWindow::port1Failed(const std::string& message) {
    if (!download_.running()) return;
    download_.abort();
    view_.setColor("ErrMess", ui::colors::kRed);
    view_.setText("ErrMess", message);
    ended();
}

void UpdateWindow::CloseBtClick() {
    if (busy_) return;
    if (!download_.running()) {
        host_.closeWindow();
        return;
    }
    busy_ = true;
    host_.confirm(msg::kAbortUpdateQuestion, kUpdateCaption, [this, alive = alive_](bool yes) {
        if (!*alive) return;
        busy_ = false;
        if (!yes) return;
        // The update may have ended while the question was open; then there is nothing to abort.
        if (download_.running()) app_.showMessage(abortUpdate());
        host_.closeWindow();
    });
}

}  // namespace korvan::firmware
