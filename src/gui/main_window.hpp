#pragma once
// The main window: menus, toolbar, product picture and the single-command tester panel. It renders
// the main window logic's view model and is the logic's host for message boxes and other windows.
#include <QMainWindow>
#include <functional>
#include <memory>

#include "gui/view_binder.hpp"
#include "shell/app_state.hpp"
#include "shell/main_window.hpp"

class QDialog;

namespace korvan::gui {

class MonitorWindow;
class TrafficWindow;
class WindowBuilder;

class MainWindow : public QMainWindow, public shell::MainWindowHost {
    Q_OBJECT
public:
    using PortDescriber = std::function<std::string(int comNumber)>;

    MainWindow(shell::AppState& state, serial::Scheduler& scheduler, serial::SerialPort& apdComPortMain,
               serial::SerialPort& apdComPort1, PortDescriber describePort, QWidget* parent = nullptr);
    // With the monitor's own serial port: the monitor window is made when it is first asked for
    // and then lives as long as the main window.
    MainWindow(shell::AppState& state, serial::Scheduler& scheduler, serial::SerialPort& apdComPortMain,
               serial::SerialPort& apdComPort1, serial::SerialPort& monitorPort, PortDescriber describePort,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    shell::MainWindowLogic& logic() { return *logic_; }
    const ViewBinder& binder() const { return *binder_; }
    // Made on first use, so that the first window shows after only what it needs. Null when the
    // main window was made without a monitor port.
    MonitorWindow* monitor();
    // Made on first use. Null when the program keeps no traffic log.
    TrafficWindow* traffic();
    void showTraffic();
    // Added to the caption of this window and of every window it makes (the demo line's mark).
    void markCaptions(const std::string& suffix);

    // MainWindowHost: every box and window opens without waiting for the user.
    void showMessage(const std::string& text) override;
    void ask(const std::string& text, const std::string& caption, std::function<void(bool yes)> answer) override;
    void openModal(shell::ModalWindow window, std::function<void()> closed) override;
    void showMonitor() override;
    void closeMainWindow() override;
    std::optional<std::string> changeLanguage(text::Language language) override;

    // Tests switch this off so that no settings dialog opens by itself.
    void setActivationLoadsSettings(bool on) { activationLoadsSettings_ = on; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void connectCommands(const WindowBuilder& build);
    void connectTester(const WindowBuilder& build);
    // Shows a dialog window-modal over this window; `closed` runs when it has finished.
    void openDialog(QDialog* dialog, std::function<void()> closed);

    shell::AppState& state_;
    serial::Scheduler& scheduler_;
    PortDescriber describePort_;
    std::unique_ptr<shell::MainWindowLogic> logic_;
    std::unique_ptr<ViewBinder> binder_;
    bool activationLoadsSettings_ = true;
    serial::SerialPort* monitorPort_ = nullptr;  // null: no monitor
    std::string captionSuffix_;
    std::unique_ptr<MonitorWindow> monitor_;
    std::unique_ptr<TrafficWindow> traffic_;
};

}  // namespace korvan::gui
