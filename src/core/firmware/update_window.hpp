#pragma once
// The firmware update window "RX2/RX5软件版本更新程序" (modal): it opens an update file, shows its
// model, version and checksum (asking for the key of a protected file), and downloads it into the
// controller on the main window's ApdComPort1, which belongs to the update while it runs.
//
// The window is a client of ApdComPort1: the main window routes the port's events to it while
// the window is open. The download itself is FirmwareDownload on the window's own exchange.
// Closing the window while an update runs asks first; if the user insists, the update is
// aborted (nothing more is sent, the controller stays in its loader), the port is closed, the
// line given back, and the user told so.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files/file_host.hpp"
#include "firmware/download.hpp"
#include "shell/loader_settings.hpp"
#include "shell/notice.hpp"
#include "firmware/update_file.hpp"
#include "serial/exchange.hpp"
#include "serial/scheduler.hpp"
#include "serial/serial_port.hpp"
#include "shell/app_state.hpp"
#include "shell/main_window.hpp"
#include "ui/view_model.hpp"

namespace korvan::firmware {

inline constexpr const char* kUpdateCaption = "RX2/RX5软件版本更新程序";

// What the window asks of the user interface; nothing waits (answers come through callbacks).
class UpdateWindowHost : public files::FileHost {
public:
    // The key dialog of a protected file; `confirmed` gets the key typed (0 for none).
    virtual void askKey(std::function<void(int key)> confirmed) = 0;
    // The notice window in a mode; it closes by its own time (or by its button).
    virtual void showNotice(shell::NoticeMode mode) = 0;
    virtual void closeWindow() = 0;
};

class UpdateWindow : public shell::Port1Client {
public:
    // `app`: the main window's host, which outlives this window (it tells of an abort that
    // closed the window).
    UpdateWindow(shell::AppState& state, serial::Scheduler& scheduler, serial::SerialPort& apdComPort1,
                 UpdateWindowHost& host, shell::MessageHost& app, shell::LoaderSettings settings = {});
    ~UpdateWindow() override;
    UpdateWindow(const UpdateWindow&) = delete;
    UpdateWindow& operator=(const UpdateWindow&) = delete;

    // Controls: FWUpdate (the window), FileName, ModelLb/ModelN, ChecksumLb/ChecksumN,
    // FWVERLb/FWVER, AddrLb/Addr1, RecoverChk, ProgressBar, StopBt, ErrMess, OpenBt, UpDateBt, CloseBt.
    static const ui::ControlTable& Controls();
    ui::ViewModel& view() { return view_; }
    const ui::ViewModel& view() const { return view_; }
    const FirmwareImage& image() const { return image_; }
    bool updating() const { return download_.running(); }
    const FirmwareDownload& download() const { return download_; }

    // ---- the window's events ----
    void FormShow();
    // The window has closed: an update still running is aborted, the line given back.
    void FormClose();
    void OpenBtClick();
    void UpDateBtClick();
    // "取消" beside the bar: the update stops after the request on the line and says what the
    // controller holds.
    void StopBtClick();
    // The close button, the title bar's close and Escape alike.
    void CloseBtClick();
    void Addr1Change(int address);
    // A controller that does not answer at the address is taken to wait in its loader.
    void RecoverChkClick(bool checked);

    // ---- ApdComPort1 ----
    void port1Data(std::size_t count) override { exchange_.onData(count); }
    bool ownsTrigger(serial::TriggerHandle handle) const override { return handle != 0 && handle == exchange_.trigger(); }
    void port1Timer(serial::TriggerHandle handle) override { exchange_.onTimer(handle); }
    void port1Failed(const std::string& message) override;

private:
    void load(const std::string& path);
    void check(const std::vector<std::uint8_t>& bytes, int key);
    void forgetFile();
    bool openPort();
    void releasePort();
    void ended();
    // Stops the update and says on ErrMess what the controller holds; returns that text.
    std::string abortUpdate();
    int address() const;
    protocol::LineConfig pcLine() const;

    shell::AppState& state_;
    serial::SerialPort& port_;
    UpdateWindowHost& host_;
    shell::MessageHost& app_;
    ui::ViewModel view_;
    serial::Exchange exchange_;
    FirmwareDownload download_;
    FirmwareImage image_;
    bool busy_ = false;  // a file dialog, the key dialog or the close question is open
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace korvan::firmware
