#pragma once
// The main window: the command table with its port-ownership rule, the menu and toolbar, the
// settings load at every activation, the two serial ports other windows borrow (ApdComPortMain,
// ApdComPort1) with the routing of their events, and Timer1, shared by the tester's repeat and
// the closing of the update notice window.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "serial/scheduler.hpp"
#include "serial/serial_port.hpp"
#include "shell/app_state.hpp"
#include "shell/main_port.hpp"
#include "shell/tester.hpp"
#include "ui/view_model.hpp"

namespace korvan::shell {

inline constexpr const char* kApplicationTitle = "Korvan温控器通讯程序";
inline constexpr const char* kHelpFileName = "Korvan温控器通讯监控程序 RX1/RX2/RX7";
inline constexpr const char* kMainCaption = "Korvan控制器通讯程序 1.0016 版";
inline constexpr const char* kMainHint = "Korvan温控器通讯程序";
// The settings file exists but holds no number: the settings in use stay as they were.
inline constexpr const char* kSettingsGarbageText =
    "SETRX.$$$ 内容不是数字, 沿用目前的通讯设定。";
// Quitting while something runs that quitting would cut short: what runs, then the question.
inline constexpr const char* kRecordingRuns = "纪录程序正在纪录资料";
inline constexpr const char* kUpdateRuns = "轫体更新进行中";
inline constexpr const char* kSetTransferRuns = "参数传送进行中";
inline constexpr const char* kProgramTransferRuns = "程序参数传送进行中";
inline constexpr const char* kMenuTransferRuns = "选单参数传送进行中";
inline constexpr const char* kQuitQuestion = ", 确定要离开本程序 ?";
// The language menu: its caption, and the language chosen that could not be kept for the next start.
inline constexpr const char* kLanguageMenu = "语言";
inline constexpr const char* kLanguageNotKept = "语言设定无法保存, 下次启动时不会沿用: ";
// Sizes in the window's design are for this height; a shown window scales by height / 658.
inline constexpr int kDesignHeight = 658;

enum class Command { PcSettings, ControllerProtocol, Monitor, Recorder, Tester, FirmwareUpdate, Exit, About };

struct CommandEntry {
    Command command;
    const char* toolButton;
    const char* hint;
    const char* menuItem;
    const char* caption;
    const char* parentMenu;        // name of the top menu item it sits under ("" for a top item)
    PortOwner owner;               // the command also runs while this function owns the line
    bool alwaysAllowed;
};

// The command table, in menu order.
std::span<const CommandEntry> Commands();
const CommandEntry& CommandInfo(Command command);
// Whether a command may run while `portOwner` drives the line.
bool CommandAllowed(Command command, int portOwner);

// A function served by ApdComPort1 (the recorder, the firmware update). It collects its own
// bytes and applies its own completion rules.
class Port1Client {
public:
    virtual ~Port1Client() = default;
    // The recorder takes data only while it waits for a reply.
    virtual bool awaitingReply() const { return false; }
    virtual void port1Data(std::size_t count) = 0;
    virtual bool ownsTrigger(serial::TriggerHandle handle) const = 0;
    virtual void port1Timer(serial::TriggerHandle handle) = 0;
    // The device failed while open (adapter pulled): the client gives the line back.
    virtual void port1Failed(const std::string& /*message*/) {}
};

class MainWindowLogic {
public:
    static constexpr std::int64_t kTimer1IntervalMs = 1500;

    MainWindowLogic(AppState& state, MainWindowHost& host, serial::Scheduler& scheduler, serial::SerialPort& apdComPortMain,
                    serial::SerialPort& apdComPort1);
    ~MainWindowLogic() { port1_.setEvents({}); }
    MainWindowLogic(const MainWindowLogic&) = delete;
    MainWindowLogic& operator=(const MainWindowLogic&) = delete;

    // Every control of the main window: its own and the tester panel's.
    static const ui::ControlTable& Controls();
    ui::ViewModel& view() { return view_; }
    const ui::ViewModel& view() const { return view_; }
    TesterLogic& tester() { return tester_; }
    MainPort& mainPort() { return mainPort_; }
    serial::SerialPort& apdComPort1() { return port1_; }
    serial::IntervalTimer& timer1() { return timer1_; }

    // The window is shown with this height; design sizes scale by height / 658.
    void FormShow(int windowHeight);
    int scaled(int designSize) const;
    // Each time the window becomes active: load the settings, or ask for them when the file is
    // missing (the settings are decoded when that dialog has closed).
    void FormActivate();
    // The window is about to close ("离开" or its close button): true when it may close now. While
    // a recording, an update or another window's transfer runs the user is asked first, and a
    // "yes" closes the window again, then for good.
    bool FormCloseQuery();
    // What runs that quitting would cut short ("" when nothing does).
    std::string runningWork() const;
    // The transfer another window runs, by name ("" when none): the monitor's set, program and
    // menu transfers.
    void setTransferProbe(std::function<std::string()> probe) { transferProbe_ = std::move(probe); }
    // The window closes: the serial components close with it.
    void FormClose();

    // Runs a command unless the ownership rule refuses it (the user is told); false when refused
    // or while a modal window is open (the main window takes no commands then).
    bool run(Command command);
    // A window opened modally (the settings dialog, the recorder, the update, About) is open.
    bool modalOpen() const { return modalOpen_; }
    // Toolbar buttons and menu items by their names; unknown names do nothing.
    void ToolButtonClick(const std::string& name);
    void MenuItemClick(const std::string& name);

    void Timer1Timer();

    // Opens ApdComPort1 with the PC settings for `owner`. On failure the user sees why and the
    // line is given back.
    bool openPort1(PortOwner owner);
    void setRecorder(Port1Client* recorder) { recorder_ = recorder; }
    void setFirmwareUpdate(Port1Client* update) { firmwareUpdate_ = update; }

private:
    void runProtocolWindow(bool controllerMode);
    void chooseLanguage(text::Language language);
    // The language menu's check mark on the language in use.
    void showLanguage();
    // Opens a modal window; `afterClose` runs when it has closed.
    void openModal(ModalWindow window, std::function<void()> afterClose);
    void port1Data(std::size_t count);
    void port1Timer(serial::TriggerHandle handle);

    AppState& state_;
    MainWindowHost& host_;
    ui::ViewModel view_;
    MainPort mainPort_;
    serial::SerialPort& port1_;
    serial::IntervalTimer timer1_;
    TesterLogic tester_;
    int windowHeight_ = kDesignHeight;
    Port1Client* recorder_ = nullptr;
    Port1Client* firmwareUpdate_ = nullptr;
    bool modalOpen_ = false;
    std::function<std::string()> transferProbe_;
    bool quitAsked_ = false;      // the question is open
    bool quitConfirmed_ = false;  // the user said yes: the next close goes through
};

}  // namespace korvan::shell
