#pragma once
// The monitor window: four station views, the big front panel of the selected station, the debug
// line and the status line, and the window's menus. It renders the monitor engine's view model
// and forwards the user's actions to it; the engine drives the window's own serial port.
//
// One instance lives for the whole run; the main window shows it, not modal.
#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>

#include "gui/view_binder.hpp"
#include "monitor/monitor_engine.hpp"
#include "monitor/monitor_hooks.hpp"
#include "paramset/parameter_sets.hpp"
#include "paramset/unfinished_transfers.hpp"
#include "monitor/trend_graph.hpp"
#include "monitor/window_hooks.hpp"
#include "parameters/parameter_panels.hpp"
#include "monitor/reconnect.hpp"
#include "serial/scheduler.hpp"
#include "serial/serial_port.hpp"
#include "shell/app_state.hpp"

class QLabel;
class QMenu;
class QScrollArea;

namespace korvan::gui {

class FrontPanel;
class ParameterSetsDialogs;
class PasswordDialogWindow;
class TrendView;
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
    // Every text shown anew, in the language now in use.
    void showLanguage() { binder_->renderAll(); }
    const ViewBinder& binder() const { return *binder_; }
    paramset::ParameterSets& parameterSets() { return *sets_; }
    parameters::ParameterPanels& panels() { return *panels_; }
    monitor::TrendGraph& trend() { return *trend_; }

    // Whether the monitor's device is there again after a failure (default: the Qt port's device
    // file exists; any other port: yes).
    void setDeviceProbe(std::function<bool()> probe) { deviceProbe_ = std::move(probe); }

    RampSoakWindow& rampSoakWindow() { return *rampSoak_; }
    // The transfer of this window or its editors that runs, by name; "" when none.
    std::string runningTransfer();
    MenuWindow& menuWindow() { return *menuEditor_; }

    // Shows the window maximized, or brings it to the front when it is shown already.
    void open();

    // A code typed into the hidden entry field under the firmware version (as if typed there and
    // entered): the engineering code, the debug codes, or any other text.
    void enterCode(const QString& code);

    // What "通讯记录" opens (the traffic window the main window keeps).
    void setTrafficOpener(std::function<void()> open) { openTraffic_ = std::move(open); }
    QWidget* statisticsPanel() const { return statistics_; }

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
    // The parameter panel's edits, choices, option panels and factory commands.
    void connectPanel(const WindowBuilder& build);
    void askFactoryCommand(const std::string& button);
    void offerToConnectAgain();
    int px(double designUnits) const;

    double scale_ = 1.0;
    std::unique_ptr<monitor::MonitorEngine> engine_;
    std::unique_ptr<parameters::ParameterPanels> panels_;
    std::unique_ptr<monitor::TrendGraph> trend_;
    std::unique_ptr<monitor::WindowHooks> hooks_;
    // After the adapter was pulled: asks, when it is back, whether to connect the stations again.
    std::unique_ptr<monitor::LineReturn> lineReturn_;
    std::function<bool()> deviceProbe_;
    std::unique_ptr<ViewBinder> binder_;
    std::unique_ptr<ParameterSetsDialogs> setsDialogs_;
    std::unique_ptr<paramset::ParameterSets> sets_;
    // Tells of write transfers to a connecting station that did not finish in an earlier run.
    std::unique_ptr<paramset::UnfinishedTransfers> unfinished_;
    FrontPanel* frontPanel_ = nullptr;
    PasswordDialogWindow* password_ = nullptr;
    TrendView* trendView_ = nullptr;
    QScrollArea* paraScroll_ = nullptr;  // holds the parameter panel; the graph takes its place
    // The program and menu editors: made with the window, they live as long as it.
    RampSoakWindow* rampSoak_ = nullptr;
    MenuWindow* menuEditor_ = nullptr;
    // Closing goes through the engine: a close it allows now or later passes these.
    bool inCloseEvent_ = false;
    bool closeAllowed_ = false;
    std::function<void()> openTraffic_;
    QWidget* statistics_ = nullptr;  // the bus statistics; null without a traffic log
};

}  // namespace korvan::gui
