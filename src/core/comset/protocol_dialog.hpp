#pragma once
// The communication protocol window (modal) in its PC-settings job: choose the COM port, baud
// rate, parity, data bits, stop bits and framing, and save them as the settings word. The
// detection panel's controls and its preset rules are here; the scan runs in DetectionScan on the
// main port's exchange, and this window shows it.
//
// While the window is open the chosen COM number lives in AppState::comm.comNumber; the main
// window decodes the word again when the window has closed.
#include <functional>
#include <string>

#include "comset/detection_scan.hpp"
#include "shell/notice.hpp"
#include "comset/protocol_change.hpp"
#include "shell/app_state.hpp"
#include "shell/main_port.hpp"
#include "ui/view_model.hpp"

namespace korvan::comset {

inline constexpr const char* kProtocolCaption = "Korvan控制器通讯协议设定";
inline constexpr int kComButtons = 12;
inline constexpr int kResultRows = 30;  // row 0 is the fixed heading row
inline constexpr int kResultColumnWidths[3] = {50, 56, 125};

class ProtocolDialogLogic {
public:
    // Describes a COM number for the user, e.g. "COM3 (/dev/ttyUSB0)"; the hint of the port's
    // radio button, and its device part ("(/dev/ttyUSB0)") is the text beside the button.
    using PortDescriber = std::function<std::string(int comNumber)>;

    ProtocolDialogLogic(shell::AppState& state, shell::MessageHost& host, shell::MainPort& mainPort,
                        PortDescriber describePort = {});
    ProtocolDialogLogic(const ProtocolDialogLogic&) = delete;
    ProtocolDialogLogic& operator=(const ProtocolDialogLogic&) = delete;

    // Controls: Protocol (the window), COMPort with COM1..COM12 and their devices COM1Lb..COM12Lb,
    // Baudrate, Parity, DataLen, StopBit, Format, OKBt, CancelBt, AutoDetectBt; the detection
    // panel DetectPL with AddrPreSet,
    // BaudPreSet, ParityPreSet, LengthPreSet, StopPreSet, ProtocolPreSet, DetectHead1, DetectHead2,
    // ResultTable (items: one per row, cells separated by '\t'), SetStartBt, SETBt, SetCloseBt;
    // AutoDetectLb, DetectBar, TimeStamp.
    static const ui::ControlTable& Controls();
    ui::ViewModel& view() { return view_; }
    const ui::ViewModel& view() const { return view_; }

    void FormShow();
    // comNumber 1..12; a disabled or unknown button does nothing.
    void COM1Click(int comNumber);
    // Baudrate, Parity, DataLen, StopBit or Format; Format goes through FormatClick.
    void RadioGroupClick(const std::string& group, int index);
    void FormatClick(int index);
    void OKBtClick();
    void CancelBtClick();

    void AutoDetectBtClick();
    void SetCloseBtClick();
    // Copies the preset boxes into the radio groups (the user then saves with OKBt).
    void SETBtClick();
    // Starts the scan, or aborts the one running ("开始" / "取消").
    void SetStartBtClick();
    // A click on row `row` of the result table: its combination goes into the preset boxes.
    void ResultTableSelectCell(int row);
    bool scanning() const { return scan_.running(); }

    // Controller-protocol job. Either address edit changed its text (BeforeAddr, AfterAddr): a
    // text that is not a number in range gets the last good one back.
    void BeforeAddrChange(const std::string& edit, const std::string& text);
    void SyncChkClick(bool checked);
    bool changing() const { return change_.running(); }
    // The notice window to show (settings changing, synchronisation set); the GUI closes it by
    // its time.
    void setOnNotice(std::function<void(shell::NoticeMode)> onNotice) { onNotice_ = std::move(onNotice); }
    const DetectionScan& scan() const { return scan_; }

    // A preset box took a new item (the GUI calls AddrPreSetCloseUp after it).
    void setPreset(const std::string& box, int index);
    void AddrPreSetCloseUp();

    // The settings word the radio groups stand for now.
    int chosenWord() const;

    bool closed() const { return closed_; }
    void setOnClose(std::function<void()> onClose) { onClose_ = std::move(onClose); }

private:
    void setGroupIndex(const std::string& group, int index);
    void close();
    ScanPresets presets() const;
    void releaseLine();
    void clearResults();
    void showHit(const ScanHit& hit);
    void scanEnded(bool finished);
    void controllerFormShow();
    void controllerCloseUp();
    void changeSettings();
    void changeEnded(ProtocolChange::Result result);
    protocol::LineConfig presetLine() const;
    protocol::LineConfig afterLine() const;

    shell::AppState& state_;
    shell::MessageHost& host_;
    shell::MainPort& mainPort_;
    PortDescriber describePort_;
    ui::ViewModel view_;
    bool closed_ = false;
    std::function<void()> onClose_;
    DetectionScan scan_;
    ProtocolChange change_;
    std::function<void(shell::NoticeMode)> onNotice_;
    int beforeAddress_ = 1;
    int afterAddress_ = 1;
};

}  // namespace korvan::comset
