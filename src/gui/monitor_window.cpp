/*
 * Assembles the monitor: a monitor engine on the given serial port, with parameter panels, a trend
 * graph, parameter sets, ramp-soak and menu editor windows built around it, and a window whose
 * controls come from the monitor control table. Everything is sized by one scale taken from the
 * screen height. Widget signals and event-filtered clicks go to the engine, panels, sets or trend
 * graph, and each change of the engine's view model re-renders the window. The window is also the
 * engine's host for messages and the offer to reconnect. Closing it goes through the engine's own
 * close, which accepts at once or later through closeWindow.
 */
#include "gui/monitor_window.hpp"
#include "gui/qt_translations.hpp"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "gui/front_panel.hpp"
#include "gui/parameter_sets_dialogs.hpp"
#include "gui/traffic_window.hpp"
#include "gui/password_dialog.hpp"
#include "gui/radio_group.hpp"
#include "gui/trend_view.hpp"
#include "gui/menu_window.hpp"
#include "gui/rampsoak_window.hpp"
#include "gui/window_builder.hpp"
#include "monitor/monitor_controls.hpp"
#include "qt/qt_serial_port.hpp"
#include "shell/main_window.hpp"

namespace korvan::gui {
namespace {

using monitor::Indexed;

// The height of an entry field, list or button of the parameter panel, in design units.
constexpr int kPanelRowHeight = 19;
// The range each station's address spin box accepts.
constexpr int kMinAddress = 1;
constexpr int kMaxAddress = 247;

// A value of the debug line: in a sunken box.
void Sunken(QLabel* label) {
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
}

}  // namespace

MonitorWindow::MonitorWindow(shell::AppState& state, serial::Scheduler& scheduler, serial::SerialPort& apdComPort1,
                             QWidget* parent)
    : QMainWindow(parent) {
    setObjectName("PMonitor");
    // The window opens maximized: its height is the screen's, and everything scales by it.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        scale_ = std::clamp(screen->availableGeometry().height() / double(kDesignHeight), 0.75, 3.0);

    // The engine comes first, since the panels, graph, sets and line return all take it.
    engine_ = std::make_unique<monitor::MonitorEngine>(state, scheduler, apdComPort1, *this);
    panels_ = std::make_unique<parameters::ParameterPanels>(*engine_);
    panels_->setSettings(state.panelSettings);
    trend_ = std::make_unique<monitor::TrendGraph>(*engine_, monitor::TrendGeometry::ForHeight(px(kDesignHeight)));
    hooks_ = std::make_unique<monitor::WindowHooks>(*panels_, *trend_);
    // The hooks link the panels and the trend graph into the engine. The destructor unsets them
    // before the parts they point to go.
    engine_->setHooks(hooks_.get());
    password_ = new PasswordDialogWindow(panels_->protection(), this);
    panels_->protection().setShowDialog([this] { password_->ask(); });
    // On the demo line the stations take the addresses 1 to kStationCount in order.
    if (state.demoLine)
        for (int i = 0; i < monitor::kStationCount; ++i) engine_->ComAddr0Change(i, i + 1);
    // Only a Qt serial port can report whether its device is present. For any other port the probe
    // stays empty, and the line-return check treats the device as present.
    if (auto* qtPort = dynamic_cast<platform::QtSerialPort*>(&apdComPort1))
        deviceProbe_ = [qtPort] { return qtPort->devicePresent(); };
    lineReturn_ = std::make_unique<monitor::LineReturn>(*engine_, scheduler,
                                                        [this] { return !deviceProbe_ || deviceProbe_(); });
    lineReturn_->setOffer([this] { offerToConnectAgain(); });
    binder_ = std::make_unique<ViewBinder>(engine_->view());
    setsDialogs_ = std::make_unique<ParameterSetsDialogs>(this);
    sets_ = std::make_unique<paramset::ParameterSets>(*engine_, scheduler, *setsDialogs_);
    unfinished_ = std::make_unique<paramset::UnfinishedTransfers>(*engine_, *sets_, *setsDialogs_);
    // Set before the builder, so the widgets it renders are scaled from the first render.
    binder_->setScale(scale_);

    // Both windows exist before connectEvents, whose menu actions open them.
    rampSoak_ = new RampSoakWindow(*engine_, this);
    rampSoak_->logic().setHistory(&trend_->history());
    menuEditor_ = new MenuWindow(*engine_, this);
    WindowBuilder build(this, *binder_, scale_);
    build.build(monitor::MonitorControls());
    arrange(build);
    connectEvents(build);
    connectPanel(build);
    frontPanel_ = build.get<FrontPanel>("RX11");
    if (state.traffic) {
        // Its own small window while "总线统计" is checked; closing it unchecks the item.
        auto* statistics = new StatisticsPanel(*state.traffic, this);
        statistics_ = statistics;
        connect(statistics, &StatisticsPanel::closed, this,
                [item = build.get<QAction>("BusStatsItem")] { item->setChecked(false); });
    } else {
        build.get<QAction>("TrafficItem")->setEnabled(false);
        build.get<QAction>("BusStatsItem")->setEnabled(false);
    }

    binder_->renderOnChange(this, [this] {
        binder_->render();
        // In graph view the parameter panel's scroll area is hidden, leaving the place to the
        // trend graph.
        paraScroll_->setVisible(!engine_->state().graphView);
    });
    binder_->renderAll();
}

// Reports the first transfer found busy, in the order parameter sets, ramp-soak program, menu, or
// an empty string when none runs.
std::string MonitorWindow::runningTransfer() {
    if (sets_ && sets_->busy()) return shell::kSetTransferRuns;
    if (rampSoak_ && rampSoak_->logic().busy()) return shell::kProgramTransferRuns;
    if (menuEditor_ && menuEditor_->logic().busy()) return shell::kMenuTransferRuns;
    return {};
}

MonitorWindow::~MonitorWindow() {
    // Detaches the render hook first, so no later model change renders a window that is being
    // destroyed.
    engine_->view().setOnChange({});
    engine_->setHooks(nullptr);
    // The unfinished-transfer tracker refers to the parameter sets, so it goes before them.
    unfinished_.reset();
    sets_.reset();  // before the engine whose work it is
}

// Rounds to the nearest pixel and never below 1. At scale 1.5, px(19) is int(28.5 + 0.5) = 29, and
// px(0.2) gives int(0.8) = 0, raised to 1.
int MonitorWindow::px(double designUnits) const { return std::max(1, static_cast<int>(designUnits * scale_ + 0.5)); }

void MonitorWindow::arrange(const WindowBuilder& build) {
    // Debug line on top, the stations and the big panel below it, the parameter panel and the
    // trend graph taking the rest, the status line at the bottom.
    QGridLayout* body = build.grid("PMonitor");
    body->setContentsMargins(px(6), px(4), px(6), px(4));
    body->setSpacing(px(4));
    body->setHorizontalSpacing(px(8));
    // Row 2, the parameter panel and trend graph, and column 2 take the window's spare room.
    body->setRowStretch(2, 1);
    body->setColumnStretch(2, 1);
    body->setAlignment(build.get<QWidget>("StationsPL"), Qt::AlignTop);
    body->setAlignment(build.get<QWidget>("FrontPL"), Qt::AlignTop);

    QGridLayout* stations = build.grid("StationsPL");
    stations->setContentsMargins(0, 0, 0, 0);
    stations->setSpacing(px(4));
    for (int i = 0; i < monitor::kStationCount; ++i) {
        QGridLayout* view = build.grid(Indexed("SelPanel", i));
        view->setContentsMargins(px(8), px(1), px(8), px(1));
        view->setHorizontalSpacing(px(6));
        view->setVerticalSpacing(px(2));
        // The top row as high as the run lamp's square: four views leave the lower half room for
        // the whole trend graph even under a title bar.
        for (const std::string& name : {Indexed("RunBt", i), Indexed("ComAddr", i)})
            build.get<QWidget>(name)->setFixedHeight(px(22));
        // Column 7 takes the station view's spare width.
        view->setColumnStretch(7, 1);
        for (const char* row : {"AlarmPl", "StatusPl"}) {
            QGridLayout* parts = build.grid(Indexed(row, i));
            parts->setContentsMargins(0, 0, 0, 0);
            parts->setHorizontalSpacing(px(4));
            parts->setVerticalSpacing(px(2));
        }
        view->setAlignment(build.get<QWidget>(Indexed("StatusPl", i)), Qt::AlignLeft | Qt::AlignVCenter);
        QLabel* address = build.get<QLabel>("Adr" + std::to_string(i) + "Lb");
        // The station's index, read back by the event filter, so a click on the address label
        // reaches Adr0LbClick.
        address->setProperty("tag", i);
        address->setCursor(Qt::PointingHandCursor);
        address->installEventFilter(this);
        // The reason of a drop takes the room the station has and never widens it (its hint holds
        // the whole text).
        build.get<QLabel>(Indexed("DropWhy", i))->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

    QGridLayout* front = build.grid("FrontPL");
    front->setContentsMargins(0, 0, 0, 0);
    front->setHorizontalSpacing(px(4));
    front->setColumnStretch(1, 1);
    front->setAlignment(build.get<QWidget>("RX11"), Qt::AlignHCenter);

    auto* debug = build.get<QWidget>("DebugPL");
    debug->setAutoFillBackground(true);
    QPalette palette = debug->palette();
    palette.setColor(QPalette::Window, QColor(192, 192, 192));
    debug->setPalette(palette);
    QGridLayout* debugRow = build.grid("DebugPL");
    debugRow->setContentsMargins(px(4), px(2), px(4), px(2));
    debugRow->setHorizontalSpacing(px(6));
    debugRow->setColumnStretch(6, 1);  // between the readings and the counters
    for (const char* name : {"ColdShow", "UV", "ColdmVShow"}) Sunken(build.get<QLabel>(name));
    for (int i = 0; i < monitor::kStationCount; ++i) {
        Sunken(build.get<QLabel>(Indexed("ExecCnt", i)));
        Sunken(build.get<QLabel>(Indexed("ErrCnt", i)));
        auto* clear = build.get<QPushButton>(Indexed("ClrBt", i));
        clear->setFixedSize(px(16), px(16));
        clear->setStyleSheet(
            QString("QPushButton { border-radius: %1px; background: #808080; border: 1px solid #404040; }").arg(px(8)));
    }
    build.get<QProgressBar>("ProgressBar")->setRange(0, 1000);
    // The parameter panel scrolls when the window is lower than its boxes.
    auto* para = build.get<QWidget>("ParaPL");
    // Moves the parameter panel into a scroll area placed in the panel's grid cell, row 2 across 3
    // columns.
    auto* scroll = paraScroll_ = new QScrollArea(para->parentWidget());
    body->removeWidget(para);
    scroll->setWidget(para);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    body->addWidget(scroll, 2, 0, 1, 3);
    // Gathers ParaPL, AdjustBox and ManuBox when any control sits in them, plus each group or
    // panel directly inside those three that has children of its own. Deeper containers keep their
    // default spacing.
    std::set<std::string> containers;
    for (const ui::ControlDef& def : monitor::MonitorControls())
        if (def.parent == "ParaPL" || def.parent == "AdjustBox" || def.parent == "ManuBox") containers.insert(def.parent);
    for (const ui::ControlDef& def : monitor::MonitorControls())
        if ((def.parent == "ParaPL" || def.parent == "AdjustBox" || def.parent == "ManuBox") &&
            (def.kind == ui::Kind::Group || def.kind == ui::Kind::Panel))
            for (const ui::ControlDef& child : monitor::MonitorControls())
                if (child.parent == def.name) containers.insert(def.name);
    for (const std::string& name : containers) {
        // A container built without a grid is skipped.
        if (QGridLayout* grid = build.grid(name)) {
            grid->setContentsMargins(px(4), px(2), px(4), px(2));
            grid->setVerticalSpacing(px(2));
            grid->setHorizontalSpacing(px(4));
        }
    }
    build.grid("ParaPL")->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    // The trend graph's picture fills its place.
    auto* draw = build.get<QWidget>("DrawIme");
    auto* drawLayout = new QVBoxLayout(draw);
    drawLayout->setContentsMargins(0, 0, 0, 0);
    trendView_ = new TrendView(draw);
    // The trend view keeps its own size at the top left instead of being stretched.
    drawLayout->addWidget(trendView_, 0, Qt::AlignLeft | Qt::AlignTop);
    trendView_->setGraph(trend_.get());
    // The graph draws onto the view, and the view asks the graph to paint, so each needs the
    // other.
    trend_->setCanvas(trendView_);

    auto* status = build.get<QLabel>("ErrMessage");
    status->setFrameShape(QFrame::Panel);
    status->setFrameShadow(QFrame::Sunken);
    status->setMargin(px(2));
}

void MonitorWindow::connectEvents(const WindowBuilder& build) {
    for (int i = 0; i < monitor::kStationCount; ++i) {
        auto* spin = build.get<QSpinBox>(Indexed("ComAddr", i));
        spin->setRange(kMinAddress, kMaxAddress);
        // Each spin box, run button and clear button passes its station index to the engine.
        connect(spin, &QSpinBox::valueChanged, this, [this, i](int value) { engine_->ComAddr0Change(i, value); });
        connect(build.get<QPushButton>(Indexed("RunBt", i)), &QPushButton::clicked, this,
                [this, i] { engine_->RunBt0Click(i); });
        connect(build.get<QPushButton>(Indexed("ClrBt", i)), &QPushButton::pressed, this,
                [this, i] { engine_->ClrBt0MouseDown(i); });
        // The station's menu item, also on Ctrl+F1..F4, connects and disconnects it.
        QAction* device = build.get<QAction>(monitor::DeviceItem(i));
        // Station 0 gets Ctrl+F1, station 1 gets Ctrl+F2, and so on. The shortcut works anywhere
        // in this window.
        device->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_F1 + i)));
        device->setShortcutContext(Qt::WindowShortcut);
        connect(device, &QAction::triggered, this, [this, i] { engine_->RunBt0Click(i); });
    }
    connect(build.get<QAction>("Close2"), &QAction::triggered, this, [this] { engine_->Close2Click(); });
    // The File and 参数 menus: the parameter sets.
    connect(build.get<QAction>("UPLOAD1"), &QAction::triggered, this, [this] { sets_->UPLOAD1Click(); });
    // Both items use DOWNLOAD1Click. Only WRITEALL passes true.
    connect(build.get<QAction>("DOWNLOAD1"), &QAction::triggered, this, [this] { sets_->DOWNLOAD1Click(false); });
    connect(build.get<QAction>("WRITEALL"), &QAction::triggered, this, [this] { sets_->DOWNLOAD1Click(true); });
    connect(build.get<QAction>("OPEN1"), &QAction::triggered, this, [this] { sets_->OPEN1Click(); });
    connect(build.get<QAction>("SAVE1"), &QAction::triggered, this, [this] { sets_->SAVE1Click(); });
    connect(build.get<QAction>("SAVEAS1"), &QAction::triggered, this, [this] { sets_->SAVEAS1Click(); });
    connect(build.get<QAction>("COMPARE1"), &QAction::triggered, this, [this] { sets_->COMPARE1Click(); });
    connect(build.get<QAction>("EXPORTCSV1"), &QAction::triggered, this, [this] { sets_->EXPORTCSV1Click(); });
    connect(build.get<QAction>("REPORT1"), &QAction::triggered, this, [this] { sets_->REPORT1Click(); });
    connect(build.get<QPushButton>("ProgressCancel"), &QPushButton::clicked, this, [this] { sets_->ProgressCancelClick(); });
    connect(build.get<QAction>("TrafficItem"), &QAction::triggered, this, [this] {
        // Does nothing until the main window has set an opener.
        if (openTraffic_) openTraffic_();
    });
    connect(build.get<QAction>("BusStatsItem"), &QAction::toggled, this, [this](bool on) {
        // toggled fires for every change of the check, including the statistics window's closing
        // unchecking it, and the model keeps each one.
        engine_->view().setChecked("BusStatsItem", on);  // the user's choice, kept in the model
        if (statistics_) statistics_->setVisible(on);
    });
    connect(build.get<QAction>("RampSoakprogram1"), &QAction::triggered, this, [this] { rampSoak_->open(); });
    connect(build.get<QAction>("MenuLevelHide"), &QAction::triggered, this, [this] { menuEditor_->open(); });
    connect(build.get<QAction>("RECORD1"), &QAction::triggered, this, [this] {
        // The recording view takes the parameter panel's place, and the settings view brings it
        // back.
        trend_->RECORD1Click();
        paraScroll_->setVisible(false);
    });
    connect(build.get<QAction>("SETTING1"), &QAction::triggered, this, [this] {
        trend_->SETTING1Click();
        paraScroll_->setVisible(true);
    });
}

namespace {

// Whether `name` sits on the parameter panel.
bool OnParameterPanel(const ui::ControlTable& table, std::string name) {
    for (int depth = 0; depth < 8 && !name.empty(); ++depth) {
        if (name == "ParaPL") return true;
        const auto def = std::find_if(table.begin(), table.end(), [&name](const ui::ControlDef& d) { return d.name == name; });
        if (def == table.end()) return false;
        name = def->parent;
    }
    return false;
}

// True for names longer than "PL" that end in "PL" and begin with ALMX, Exec or Out. "Out1PL"
// qualifies, "Out1Lb" does not.
bool IsOptionPanel(const std::string& name) {
    return name.size() > 2 && name.compare(name.size() - 2, 2, "PL") == 0 &&
           (name.rfind("ALMX", 0) == 0 || name.rfind("Exec", 0) == 0 || name.rfind("Out", 0) == 0);
}

}  // namespace

void MonitorWindow::connectPanel(const WindowBuilder& build) {
    const ui::ControlTable& table = monitor::MonitorControls();
    for (const ui::ControlDef& def : table) {
        // Covers each control below ParaPL but not ParaPL itself. The branches below are tried in
        // order and the first match wins, so the named controls never fall into the general cases.
        if (def.name == "ParaPL" || !OnParameterPanel(table, def.name)) continue;
        const std::string name = def.name;
        // The panel's rows at the design's row height, scaled: the longest family's panel fits
        // under the stations without scrolling.
        if ((def.kind == ui::Kind::Edit || def.kind == ui::Kind::Combo || def.kind == ui::Kind::Button) && def.height == 0)
            build.get<QWidget>(name)->setFixedHeight(px(kPanelRowHeight));
        if (name == "PassEdit") {
            auto* edit = build.get<QLineEdit>(name);
            connect(edit, &QLineEdit::textEdited, this, [this, name](const QString& text) { engine_->view().setText(name, ss(text)); });
            connect(edit, &QLineEdit::returnPressed, this, [this] { panels_->protection().PassEditKeyPress(); });
        } else if (name == "Pass1" || name == "Pass2" || name == "Pass3") {
            auto* combo = build.get<QComboBox>(name);
            // Pass1 gives tag 0, Pass2 gives 1, Pass3 gives 2.
            const int tag = name.back() - '1';
            combo->setProperty("passTag", tag);
            combo->installEventFilter(this);  // the list opening freezes the protection display
            connect(combo, &QComboBox::activated, this, [this, name, tag](int index) {
                engine_->view().setIndex(name, index);
                panels_->protection().Pass1CloseUp(tag, index);
            });
        } else if (name == "SLevel") {
            connect(build.get<RadioGroup>(name), &RadioGroup::indexClicked, this,
                    [this](int index) { panels_->protection().SLevelClick(index); });
        } else if (name == "FWVersion" || name == "PassLb") {
            // The event filter recognizes these two labels by this property.
            build.get<QWidget>(name)->setProperty("entryField", QString::fromStdString(name));
            build.get<QWidget>(name)->installEventFilter(this);
        } else if (def.kind == ui::Kind::Edit && !def.readOnly) {
            auto* edit = build.get<QLineEdit>(name);
            // The view model holds what the user typed; Enter commits it.
            connect(edit, &QLineEdit::textEdited, this, [this, name](const QString& text) { engine_->view().setText(name, ss(text)); });
            // The name tells the panels which entry to commit from the model.
            connect(edit, &QLineEdit::returnPressed, this, [this, name] { panels_->RangeHiKeyPress(name); });
        } else if (def.kind == ui::Kind::Combo) {
            connect(build.get<QComboBox>(name), &QComboBox::activated, this, [this, name](int index) {
                // The model gets the index first, so the panels read the new choice.
                engine_->view().setIndex(name, index);
                panels_->CtrlSetCloseUp(name, index);
            });
        } else if (def.kind == ui::Kind::Label && IsOptionPanel(name)) {
            // Option labels act as buttons: the event filter passes a left click to
            // OptionPanelClick with the label's name.
            auto* panel = build.get<QLabel>(name);
            panel->setProperty("option", QString::fromStdString(name));
            panel->setCursor(Qt::PointingHandCursor);
            panel->setFrameShape(QFrame::Panel);
            panel->setFrameShadow(QFrame::Raised);
            panel->installEventFilter(this);
        } else if (def.kind == ui::Kind::Button) {
            // Each remaining panel button asks the factory question for its name before acting.
            connect(build.get<QPushButton>(name), &QPushButton::clicked, this, [this, name] { askFactoryCommand(name); });
        }
    }
}

void MonitorWindow::askFactoryCommand(const std::string& button) {
    const std::string question = parameters::ParameterPanels::factoryQuestion(button);
    // A button with no question does nothing.
    if (question.empty()) return;
    auto* box = new QMessageBox(QMessageBox::Question, QApplication::applicationName(), Shown(question),
                                QMessageBox::Ok | QMessageBox::Cancel, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [this, button](int result) {
        // Only Ok runs the command. Cancel and closing the box leave it undone.
        if (result == QMessageBox::Ok) panels_->ClearBt1Click(button);
    });
    box->open();
}

void MonitorWindow::open() {
    // The first open fills the screen and maximizes. A minimized window is maximized again. In
    // every case the window is raised and activated.
    if (!isVisible()) {
        // Without a window manager maximizing does nothing: take the screen's size.
        if (QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->availableGeometry());
        showMaximized();
    } else if (isMinimized()) {
        showMaximized();
    }
    raise();
    activateWindow();
}

void MonitorWindow::enterCode(const QString& code) {
    // Takes the same path as typing the code into PassEdit and pressing Enter.
    engine_->view().setText("PassEdit", ss(code));
    panels_->protection().PassEditKeyPress();
}

void MonitorWindow::showMessage(const std::string& text) {
    // Fire and forget: the engine goes on at once, the box stays until the user closes it.
    auto* box = new QMessageBox(QMessageBox::NoIcon, QApplication::applicationName(), Shown(text), QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

void MonitorWindow::offerToConnectAgain() {
    auto* box = new QMessageBox(QMessageBox::Question, QApplication::applicationName(), Shown(monitor::kLineBackText),
                                QMessageBox::Yes | QMessageBox::No, this);
    box->setObjectName("LineBackBox");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    connect(box, &QMessageBox::finished, this, [this](int button) {
        // Only Yes reconnects. No leaves the line as it is.
        if (button == QMessageBox::Yes) lineReturn_->connectAgain();
    });
    box->open();
}

void MonitorWindow::closeWindow() {
    // Called while Close2Click runs inside closeEvent: only the flag is set, and closeEvent reads
    // it once that call returns.
    if (inCloseEvent_) {
        closeAllowed_ = true;  // the close event under way goes through
        return;
    }
    closeAllowed_ = true;
    // With the flag set, the closeEvent this triggers accepts at once. It is cleared afterwards,
    // so the next user close goes through the engine again.
    close();
    closeAllowed_ = false;
}

void MonitorWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A window coming back from the task bar is not shown anew.
    if (event->spontaneous()) return;
    // Each real show prepares the engine, resets the parameter sets and renders the whole window.
    engine_->FormShow();
    sets_->reset();
    binder_->renderAll();
}

void MonitorWindow::closeEvent(QCloseEvent* event) {
    if (closeAllowed_) {
        event->accept();
        return;
    }
    // The window's own close is "关闭监控程序": the engine closes now, or once the request in
    // flight has ended, and gives the line back.
    inCloseEvent_ = true;
    engine_->Close2Click();
    inCloseEvent_ = false;
    // If the engine closed at once, it set the flag through closeWindow and the window closes now.
    // Otherwise the close is refused, and the engine calls closeWindow later.
    if (closeAllowed_) {
        closeAllowed_ = false;
        event->accept();
    } else {
        event->ignore();
    }
}

bool MonitorWindow::eventFilter(QObject* watched, QEvent* event) {
    const QVariant entry = watched->property("entryField");
    // A double-click on the FWVersion label is consumed. After the protection's handler runs, the
    // window is rendered and focus moves to PassEdit for the code.
    if (entry.isValid() && entry.toString() == "FWVersion" && event->type() == QEvent::MouseButtonDblClick) {
        panels_->protection().FWVersionDblClick();
        binder_->render();
        if (auto* edit = findChild<QLineEdit*>("PassEdit")) edit->setFocus();
        return true;
    }
    if (watched->property("passTag").isValid() && event->type() == QEvent::MouseButtonPress) {
        panels_->protection().Pass3DropDown();
        // A press on a Pass list freezes the protection display before the list opens.
        return false;  // the list opens as usual
    }
    // Only a left press acts on the PassLb label, option labels and station address labels. Each
    // is consumed, and any other event goes on to the base class.
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (entry.isValid() && entry.toString() == "PassLb") {
            panels_->protection().PassLbClick();
            return true;
        }
        const QVariant option = watched->property("option");
        if (option.isValid()) {
            panels_->OptionPanelClick(ss(option.toString()));
            return true;
        }
        const QVariant tag = watched->property("tag");
        if (tag.isValid()) {
            engine_->Adr0LbClick(tag.toInt());
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace korvan::gui
