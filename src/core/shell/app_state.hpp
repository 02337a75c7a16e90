#pragma once
// Process-wide state of the application and the services the windows ask of the user interface.
// One instance of AppState lives from start-up to exit; every window logic gets it by reference.
#include <functional>
#include <optional>
#include <cstdint>
#include <string>

#include "shell/panel_settings.hpp"

#include "protocol/comm_settings.hpp"
#include "protocol/messages.hpp"
#include "text/language.hpp"

namespace korvan::traffic {
class TrafficLog;
}
namespace korvan::journal {
class Journal;
}

namespace korvan::shell {

// The function that currently drives the serial line. Kept as a plain int in AppState because
// the other windows compare and store it as a number.
enum PortOwner : int {
    kOwnerNobody = 0,
    kOwnerTester = 1,
    kOwnerProtocolWindow = 2,  // detection scan and controller protocol change
    kOwnerMonitor = 3,
    kOwnerRecorder = 4,
    kOwnerFirmware = 5,
};

// Which window the events of the main window's ApdComPortMain serve.
enum class MainPortClient { Tester, ProtocolWindow };

struct AppState {
    int portOwner = kOwnerNobody;
    MainPortClient mainPortClient = MainPortClient::Tester;
    bool controllerProtocolMode = false;
    bool firmwareWindowOpen = false;

    protocol::CommSettings comm;
    protocol::PortPresent portPresent{};
    // Where "SETRX.$$$" lives; empty: the working directory.
    std::string settingsDirectory;
    // The user's settings file, where the language menu keeps its choice; empty: not kept.
    std::string userSettingsFile;
    // Set once the user has saved the PC settings in this run, whether or not the file could be
    // written: a missing settings file then no longer reopens the dialog, and the saved word stays.
    bool settingsSavedThisRun = false;
    // The program runs on the demo line: the monitor's stations start at addresses 1 to 4, one
    // controller of each family.
    bool demoLine = false;
    // The parameter panel's settings (codes, factory word), from the settings file.
    shell::PanelSettings panelSettings;
    // A settings file holding no number, or one that cannot be read, is reported once a run.
    bool settingsGarbageReported = false;
    // The monitor's pause before an RTU request when several stations are polled: the controllers
    // need more than 20 ms between frames to different addresses. 0: none.
    std::int64_t rtuPauseMs = 21;
    // The traffic log every exchange of the program reports to; null: none is kept.
    traffic::TrafficLog* traffic = nullptr;
    // The journal of write transfers that did not finish; null: none is kept (the demo line).
    journal::Journal* journal = nullptr;
    // The name the journal gives the line's port (a device path); empty: "COM" and the COM number.
    std::string portName;

    std::string journalPortName() const { return portName.empty() ? "COM" + std::to_string(comm.comNumber) : portName; }
};

// A function may start when the line is free or already its own.
inline bool LineFreeFor(int portOwner, PortOwner function) {
    return portOwner == kOwnerNobody || portOwner == function;
}

// The name of the function `portOwner` as its menu shows it; empty for nobody.
inline const char* PortOwnerName(int portOwner) {
    switch (portOwner) {
        case kOwnerTester: return "单一指令测试";
        case kOwnerProtocolWindow: return "通讯协议设定";
        case kOwnerMonitor: return "监控程序";
        case kOwnerRecorder: return "纪录程序";
        case kOwnerFirmware: return "轫体更新程序";
        default: return "";
    }
}

// The line is busy: "通讯端口使用中,请先结束其它程序!!! (使用中: 监控程序)", naming the function
// that holds it.
inline std::string PortInUseText(int portOwner) {
    const std::string name = PortOwnerName(portOwner);
    return std::string(msg::kPortInUse) + (name.empty() ? "" : std::string(msg::kPortHeldBy) + name + ")");
}

// A window logic that only reports: message boxes, shown without waiting. The call returns at
// once; the box stays until the user closes it.
class MessageHost {
public:
    virtual ~MessageHost() = default;
    virtual void showMessage(const std::string& text) = 0;
};

// The windows the main window opens modally: while one is open the main window takes no commands.
enum class ModalWindow { Protocol, Recorder, FirmwareUpdate, About };

// What the main window's logic asks of the user interface. Nothing here waits for the user: a
// question's answer and a window's closing come later, from the event loop, through the
// callbacks given. The GUI implements it; tests use a recording fake that answers when the test
// says so.
class MainWindowHost : public MessageHost {
public:
    // A yes/no question; `answer(true)` for yes, called once when the user has answered.
    virtual void ask(const std::string& text, const std::string& caption, std::function<void(bool yes)> answer) = 0;
    // Opens a modal window (AppState tells the protocol window which job it does) and returns at
    // once; `closed` runs once when the window has closed.
    virtual void openModal(ModalWindow window, std::function<void()> closed) = 0;
    virtual void showMonitor() = 0;       // not modal
    virtual void closeMainWindow() = 0;   // ends the program
    // The firmware update's notice window, closed by Timer1 after an update or protocol change.
    virtual void closeNoticeWindow() {}
    // Makes `language` the program's from now on (its windows show it) and keeps it for the next
    // start: none when kept, else why it could not be kept.
    virtual std::optional<std::string> changeLanguage(text::Language /*language*/) { return std::nullopt; }
};

}  // namespace korvan::shell
