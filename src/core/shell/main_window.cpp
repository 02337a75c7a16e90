#include "shell/main_window.hpp"

#include <string>
#include <string_view>
#include <vector>

#include "protocol/comm_settings.hpp"
#include "protocol/messages.hpp"
#include "shell/tester_controls.hpp"

namespace korvan::shell {
namespace {

const CommandEntry kCommands[] = {
    {Command::PcSettings, "ToolButton1", "计算机通讯协议设定", "SET1", "计算机通讯协议", "PROTOCOL1", kOwnerNobody, false},
    {Command::ControllerProtocol, "ToolButton11", "RX5通讯协议设定", "RX5SET1", "RX5通讯协议", "PROTOCOL1",
     kOwnerProtocolWindow, false},
    {Command::Monitor, "ToolButton2", "监控程序", "MONITOR1", "监控程序", "PROGRAM1", kOwnerMonitor, false},
    {Command::Recorder, "ToolButton3", "纪录程序", "RECODER1", "纪录程序", "PROGRAM1", kOwnerRecorder, false},
    {Command::Tester, "ToolButton4", "单一指令测试", "TESTER1", "单一指令测试", "PROGRAM1", kOwnerTester, false},
    {Command::FirmwareUpdate, "ToolButton10", "轫体更新程序", "FWUPDATE1", "轫体更新程序", "PROGRAM1", kOwnerFirmware,
     false},
    {Command::Exit, "ToolButton5", "关闭本程序", "EXIT1", "离开", "", kOwnerNobody, true},
    {Command::About, "ToolButton6", "关于本程序", "ABOUT1", "关于", "", kOwnerNobody, true},
};

// "-" marks a separator.
const char* const kToolBarOrder[] = {"ToolButton1", "ToolButton11", "-", "ToolButton2", "ToolButton3", "ToolButton4",
                                     "ToolButton10", "-", "ToolButton5", "-", "ToolButton6"};

// The main window's own controls: the body with the product picture, the menus and the toolbar
// from the command table. The tester panel brings its own (tester_controls.hpp).
ui::ControlTable MakeOwnControls() {
    using ui::ControlDef;
    using ui::Kind;
    ui::ControlTable table;
    auto add = [&table](std::string name, Kind kind, std::string parent, std::string text) -> ControlDef& {
        return ui::Add(table, std::move(name), kind, std::move(parent), {}, std::move(text));
    };
    ControlDef& form = add("MainForm", Kind::Body, "", kMainCaption);
    form.initial.hint = kMainHint;
    form.initial.color = ui::colors::kWhite;
    // The picture over the whole height, the tester panel beside it at the top.
    add("Image1", Kind::Picture, "MainForm", "").place = {0, 0, 1, 2};

    add("MainMenu1", Kind::MenuBar, "", "").initial.items = {"PROTOCOL1", "PROGRAM1", "LANGUAGE1", "EXIT1", "ABOUT1"};
    // "English" stays English in both languages, so that a reader of English finds it in Chinese.
    add("LANGUAGE1", Kind::Menu, "MainMenu1", kLanguageMenu).initial.items = {"LanguageZh", "LanguageEn"};
    add("LanguageZh", Kind::MenuItem, "LANGUAGE1", "中文").checkable = true;
    add("LanguageEn", Kind::MenuItem, "LANGUAGE1", "English").checkable = true;
    for (const char* menu : {"PROTOCOL1", "PROGRAM1"}) {
        std::vector<std::string> items;
        for (const CommandEntry& entry : kCommands)
            if (std::string_view(entry.parentMenu) == menu) items.emplace_back(entry.menuItem);
        add(menu, Kind::Menu, "MainMenu1", std::string_view(menu) == "PROTOCOL1" ? "通讯设定" : "程序集").initial.items = items;
    }
    for (const CommandEntry& entry : kCommands)
        add(entry.menuItem, Kind::MenuItem, *entry.parentMenu ? entry.parentMenu : "MainMenu1", entry.caption);
    ControlDef& toolBar = add("ToolBar1", Kind::ToolBar, "", "");
    for (const char* name : kToolBarOrder) toolBar.initial.items.emplace_back(name);
    // The toolbar shows hints, not captions: a tool button's text is its hint.
    for (const CommandEntry& entry : kCommands) {
        ControlDef& button = add(entry.toolButton, Kind::ToolButton, "ToolBar1", entry.hint);
        button.initial.hint = entry.hint;
    }
    // The traffic log of every function on the line: a tool bar of its own, usable whatever
    // function runs (it only shows what goes over the line).
    add("ToolBar2", Kind::ToolBar, "", "").initial.items = {"TrafficTool"};
    add("TrafficTool", Kind::ToolButton, "ToolBar2", "通讯记录").initial.hint = "通讯记录 (全部通讯帧)";
    return table;
}

const ui::ControlTable& OwnControls() {
    static const ui::ControlTable table = MakeOwnControls();
    return table;
}

}  // namespace

std::span<const CommandEntry> Commands() { return kCommands; }

const ui::ControlTable& MainWindowLogic::Controls() {
    static const ui::ControlTable table = [] {
        ui::ControlTable all = OwnControls();
        ui::Append(all, TesterControls());
        return all;
    }();
    return table;
}

const CommandEntry& CommandInfo(Command command) {
    for (const CommandEntry& entry : kCommands) {
        if (entry.command == command) return entry;
    }
    return kCommands[0];  // every Command has a row
}

bool CommandAllowed(Command command, int portOwner) {
    const CommandEntry& entry = CommandInfo(command);
    return entry.alwaysAllowed || LineFreeFor(portOwner, entry.owner);
}

MainWindowLogic::MainWindowLogic(AppState& state, MainWindowHost& host, serial::Scheduler& scheduler,
                                 serial::SerialPort& apdComPortMain, serial::SerialPort& apdComPort1)
    : state_(state),
      host_(host),
      view_(OwnControls()),
      mainPort_(state, scheduler, apdComPortMain),
      port1_(apdComPort1),
      timer1_(scheduler, [this] { Timer1Timer(); }),
      tester_(state, host, view_, mainPort_, timer1_) {
    timer1_.setInterval(kTimer1IntervalMs);
    showLanguage();
    port1_.setEvents({[this](std::size_t count) { port1Data(count); },
                      [this](serial::TriggerHandle handle) { port1Timer(handle); },
                      [this](const std::string& message) {
                          for (Port1Client* client : {recorder_, firmwareUpdate_})
                              if (client) client->port1Failed(message);
                      }});
}

void MainWindowLogic::FormShow(int windowHeight) { windowHeight_ = windowHeight > 0 ? windowHeight : kDesignHeight; }

int MainWindowLogic::scaled(int designSize) const { return designSize * windowHeight_ / kDesignHeight; }

void MainWindowLogic::FormActivate() {
    // The settings dialog this activation may open is modal: until it has closed, nothing here.
    if (modalOpen_) return;
    std::string problem;
    const protocol::LoadResult result = protocol::LoadSettingsFile(state_.comm, state_.settingsDirectory, &problem);
    if (result == protocol::LoadResult::Refused && !state_.settingsGarbageReported) {
        // Something is there but cannot be read: the user must hear that it exists, not be
        // asked for settings as if it did not.
        state_.settingsGarbageReported = true;
        host_.showMessage(problem);
    }
    if (result == protocol::LoadResult::Garbage && !state_.settingsGarbageReported) {
        // The word stays as it was (the machine's default at start); say so once, not at every activation.
        state_.settingsGarbageReported = true;
        host_.showMessage(kSettingsGarbageText);
    }
    if (result == protocol::LoadResult::Missing) {
        state_.comm.settingsLoaded = false;
        // Once the user has saved in this run, the saved word stands even when the file could
        // not be written; asking again would only repeat the failure.
        if (!state_.settingsSavedThisRun) {
            state_.comm.commSettings = protocol::DefaultCommWord(state_.portPresent);
            runProtocolWindow(false);
            return;
        }
    }
    protocol::DecodeCommSettings(state_.comm);
}

std::string MainWindowLogic::runningWork() const {
    if (state_.portOwner == kOwnerRecorder) return kRecordingRuns;
    if (state_.portOwner == kOwnerFirmware) return kUpdateRuns;
    return transferProbe_ ? transferProbe_() : std::string();
}

bool MainWindowLogic::FormCloseQuery() {
    if (quitConfirmed_) return true;
    const std::string work = runningWork();
    if (work.empty()) return true;
    if (quitAsked_) return false;  // one question at a time
    quitAsked_ = true;
    host_.ask(work + kQuitQuestion, kApplicationTitle, [this](bool yes) {
        quitAsked_ = false;
        if (!yes) return;
        quitConfirmed_ = true;
        host_.closeMainWindow();
    });
    return false;
}

void MainWindowLogic::FormClose() {
    timer1_.setEnabled(false);
    mainPort_.close();
    port1_.close();
}

bool MainWindowLogic::run(Command command) {
    // A modal window is open: the main window takes no commands until it has closed.
    if (modalOpen_) return false;
    if (!CommandAllowed(command, state_.portOwner)) {
        host_.showMessage(PortInUseText(state_.portOwner));
        return false;
    }
    switch (command) {
    case Command::PcSettings:
        runProtocolWindow(false);
        break;
    case Command::ControllerProtocol:
        runProtocolWindow(true);
        break;
    case Command::Monitor:
        host_.showMonitor();
        break;
    case Command::Recorder:
        openModal(ModalWindow::Recorder, {});
        break;
    case Command::Tester:
        tester_.show();
        break;
    case Command::FirmwareUpdate:
        openModal(ModalWindow::FirmwareUpdate, {});
        break;
    case Command::Exit:
        host_.closeMainWindow();
        break;
    case Command::About:
        openModal(ModalWindow::About, {});
        break;
    }
    return true;
}

void MainWindowLogic::openModal(ModalWindow window, std::function<void()> afterClose) {
    modalOpen_ = true;
    host_.openModal(window, [this, afterClose = std::move(afterClose)] {
        modalOpen_ = false;
        if (afterClose) afterClose();
    });
}

void MainWindowLogic::runProtocolWindow(bool controllerMode) {
    state_.mainPortClient = MainPortClient::ProtocolWindow;
    state_.controllerProtocolMode = controllerMode;
    openModal(ModalWindow::Protocol, [this] {
        // The dialog keeps its choice in the decoded values while open (and a scan changes the
        // framing); the word is what counts afterwards.
        protocol::DecodeCommSettings(state_.comm);
        state_.mainPortClient = MainPortClient::Tester;
        // The controller-protocol job ends with its window: Timer1 must not go on closing the
        // update notice and stopping the tester's repeat.
        state_.controllerProtocolMode = false;
    });
}

void MainWindowLogic::ToolButtonClick(const std::string& name) {
    for (const CommandEntry& entry : kCommands) {
        if (name == entry.toolButton) {
            if (view_["ToolBar1"].enabled) run(entry.command);
            return;
        }
    }
}

void MainWindowLogic::MenuItemClick(const std::string& name) {
    if (name == "LanguageZh" || name == "LanguageEn") {
        chooseLanguage(name == "LanguageEn" ? text::Language::English : text::Language::Chinese);
        return;
    }
    for (const CommandEntry& entry : kCommands) {
        if (name == entry.menuItem) {
            run(entry.command);
            return;
        }
    }
}

void MainWindowLogic::chooseLanguage(text::Language language) {
    const std::optional<std::string> notKept = host_.changeLanguage(language);
    showLanguage();
    if (notKept) host_.showMessage(kLanguageNotKept + *notKept);
}

void MainWindowLogic::showLanguage() {
    view_.setChecked("LanguageZh", text::CurrentLanguage() == text::Language::Chinese);
    view_.setChecked("LanguageEn", text::CurrentLanguage() == text::Language::English);
}

void MainWindowLogic::Timer1Timer() {
    if (state_.firmwareWindowOpen || state_.controllerProtocolMode) {
        timer1_.setEnabled(false);
        host_.closeNoticeWindow();
    }
    tester_.repeatTick();
}

bool MainWindowLogic::openPort1(PortOwner owner) {
    if (port1_.isOpen()) return true;
    ApplyPcSettings(port1_, state_.comm);
    const serial::OpenResult result = port1_.open();
    if (result.ok) return true;
    host_.showMessage(result.message.empty() ? std::string(msg::kNoSerialPort) : result.message);
    if (state_.portOwner == owner) state_.portOwner = kOwnerNobody;
    return false;
}

void MainWindowLogic::port1Data(std::size_t count) {
    if (recorder_ && recorder_->awaitingReply()) {
        recorder_->port1Data(count);
    } else if (state_.firmwareWindowOpen && firmwareUpdate_) {
        firmwareUpdate_->port1Data(count);
    }
    // Otherwise the bytes stay unread.
}

void MainWindowLogic::port1Timer(serial::TriggerHandle handle) {
    if (recorder_ && recorder_->ownsTrigger(handle)) {
        recorder_->port1Timer(handle);
    } else if (firmwareUpdate_ && firmwareUpdate_->ownsTrigger(handle)) {
        firmwareUpdate_->port1Timer(handle);
    }
}

}  // namespace korvan::shell
