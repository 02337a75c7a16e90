#pragma once
// The monitor window: four station views, the big front panel of the selected station, the debug
// line and the status line, and the window's menus. It renders the monitor engine's view model
// and forwards the user's actions to it; the engine drives the window's own serial port.
//
// One instance lives for the whole run; the main window shows it, not modal.
#include <QMainWindow>
#include <memory>
#include <string>

#include "gui/view_binder.hpp"
#include "monitor/monitor_engine.hpp"
#include "monitor/monitor_hooks.hpp"
#include "serial/scheduler.hpp"
#include "serial/serial_port.hpp"
#include "shell/app_state.hpp"

class QLabel;
class QMenu;

namespace korvan::gui {

class FrontPanel;
class MenuWindow;
class RampSoakWindow;
class WindowBuilder;

class MonitorWindow : public QMainWindow, public monitor::MonitorHost {
    Q_OBJECT
public:
    // The window's design height: it scales itself, fonts included, by its height over this.
    static constexpr int kDesignHeight = 658;

    MonitorWindow(shell::AppState& state, serial::Scheduler& scheduler, serial::SerialPort& apdComPort1,
                  QWidget* parent = nullptr);
    ~MonitorWindow() override;

    monitor::MonitorEngine& engine() { return *engine_; }
    FrontPanel& frontPanel() { return *frontPanel_; }
    double scale() const { return scale_; }
    const ViewBinder& binder() const { return *binder_; }
    RampSoakWindow& rampSoakWindow() { return *rampSoak_; }
    MenuWindow& menuWindow() { return *menuEditor_; }

    // Shows the window maximized, or brings it to the front when it is shown already.
    void open();

    // A code typed into the hidden entry: the debug codes show and hide the debug line and the
    // status line. Any other text changes nothing here.
    void enterCode(const QString& code);

    // MonitorHost
    void showMessage(const std::string& text) override;
    void closeWindow() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void arrange(const WindowBuilder& build);
    void connectEvents(const WindowBuilder& build);
    void askForCode();
    int px(double designUnits) const;

    double scale_ = 1.0;
    std::unique_ptr<monitor::MonitorEngine> engine_;
    std::unique_ptr<ViewBinder> binder_;
    FrontPanel* frontPanel_ = nullptr;
    // The program and menu editors: made with the window, they live as long as it.
    RampSoakWindow* rampSoak_ = nullptr;
    MenuWindow* menuEditor_ = nullptr;
    bool renderQueued_ = false;
    // Closing goes through the engine: a close it allows now or later passes these.
    bool inCloseEvent_ = false;
    bool closeAllowed_ = false;
};

}  // namespace korvan::gui
