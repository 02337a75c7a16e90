#pragma once
// The main window: menus, toolbar, product picture and the single-command tester panel. It renders
// the main window logic's view model and is the logic's host for message boxes and other windows.
#include <QMainWindow>
#include <functional>
#include <memory>

#include "gui/view_binder.hpp"
#include "shell/app_state.hpp"
#include "shell/main_window.hpp"

class QGroupBox;
class QToolBar;

namespace korvan::gui {

class MonitorWindow;

class MainWindow : public QMainWindow, public shell::ShellHost {
    Q_OBJECT
public:
    using PortDescriber = std::function<std::string(int comNumber)>;

    MainWindow(shell::AppState& state, serial::Scheduler& scheduler, serial::SerialPort& apdComPortMain,
               serial::SerialPort& apdComPort1, PortDescriber describePort, QWidget* parent = nullptr);
    // With the monitor's own serial port: the monitor window is created with the main window and
    // lives as long as it.
    MainWindow(shell::AppState& state, serial::Scheduler& scheduler, serial::SerialPort& apdComPortMain,
               serial::SerialPort& apdComPort1, serial::SerialPort& monitorPort, PortDescriber describePort,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    shell::MainWindowLogic& logic() { return *logic_; }
    // Null when the main window was made without a monitor port.
    MonitorWindow* monitor() { return monitor_.get(); }

    // ShellHost
    void showMessage(const std::string& text) override;
    bool ask(const std::string& text, const std::string& caption) override;
    void runProtocolDialog() override;
    void showMonitor() override;
    void runRecorder() override;
    void runFirmwareUpdate() override;
    void runAbout() override;
    void closeMainWindow() override;

    // Tests and the demo switch this off so no modal dialog blocks them.
    void setActivationLoadsSettings(bool on) { activationLoadsSettings_ = on; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenusAndToolBar();
    QGroupBox* buildTesterPanel();
    void notYetAvailable(const char* caption);

    shell::AppState& state_;
    serial::Scheduler& scheduler_;
    PortDescriber describePort_;
    std::unique_ptr<shell::MainWindowLogic> logic_;
    std::unique_ptr<ViewBinder> binder_;
    QToolBar* toolBar_ = nullptr;
    bool activationLoadsSettings_ = true;
    bool activating_ = false;
    bool renderQueued_ = false;
    std::unique_ptr<MonitorWindow> monitor_;
};

}  // namespace korvan::gui
