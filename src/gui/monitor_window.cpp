#include "gui/monitor_window.hpp"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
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
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "gui/front_panel.hpp"
#include "gui/menu_window.hpp"
#include "gui/rampsoak_window.hpp"
#include "gui/window_builder.hpp"
#include "monitor/monitor_controls.hpp"

namespace korvan::gui {
namespace {

using monitor::Indexed;

// The debug codes are settings of the program; until they have their place among the settings
// these defaults stand, here and nowhere else.
constexpr const char* kDebugOnCode = "mivok up";
constexpr const char* kDebugOffCode = "mivok dwn";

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

    engine_ = std::make_unique<monitor::MonitorEngine>(state, scheduler, apdComPort1, *this);
    binder_ = std::make_unique<ViewBinder>(engine_->view());
    binder_->setScale(scale_);

    rampSoak_ = new RampSoakWindow(*engine_, scheduler, this);
    menuEditor_ = new MenuWindow(*engine_, this);
    WindowBuilder build(this, *binder_, scale_);
    build.build(monitor::MonitorControls());
    arrange(build);
    connectEvents(build);
    frontPanel_ = build.get<FrontPanel>("RX11");

    engine_->view().setOnChange([this] {
        if (renderQueued_) return;
        renderQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            renderQueued_ = false;
            binder_->render();
        });
    });
    binder_->renderAll();
}

MonitorWindow::~MonitorWindow() { engine_->view().setOnChange({}); }

int MonitorWindow::px(double designUnits) const { return std::max(1, static_cast<int>(designUnits * scale_ + 0.5)); }

void MonitorWindow::arrange(const WindowBuilder& build) {
    // Debug line on top, the stations and the big panel below it, the parameter panel and the
    // trend graph taking the rest, the status line at the bottom.
    QGridLayout* body = build.grid("PMonitor");
    body->setContentsMargins(px(6), px(4), px(6), px(4));
    body->setSpacing(px(4));
    body->setHorizontalSpacing(px(8));
    body->setRowStretch(1, 1);
    body->setColumnStretch(2, 1);
    body->setAlignment(build.get<QWidget>("StationsPL"), Qt::AlignTop);
    body->setAlignment(build.get<QWidget>("FrontPL"), Qt::AlignTop);

    QGridLayout* stations = build.grid("StationsPL");
    stations->setContentsMargins(0, 0, 0, 0);
    stations->setSpacing(px(4));
    for (int i = 0; i < monitor::kStationCount; ++i) {
        QGridLayout* view = build.grid(Indexed("SelPanel", i));
        view->setHorizontalSpacing(px(6));
        view->setVerticalSpacing(px(3));
        view->setColumnStretch(6, 1);
        for (const char* row : {"AlarmPl", "StatusPl"}) {
            QGridLayout* parts = build.grid(Indexed(row, i));
            parts->setContentsMargins(0, 0, 0, 0);
            parts->setHorizontalSpacing(px(4));
        }
        view->setAlignment(build.get<QWidget>(Indexed("StatusPl", i)), Qt::AlignLeft);
        QLabel* address = build.get<QLabel>("Adr" + std::to_string(i) + "Lb");
        address->setProperty("tag", i);
        address->setCursor(Qt::PointingHandCursor);
        address->installEventFilter(this);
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
    auto* status = build.get<QLabel>("ErrMessage");
    status->setFrameShape(QFrame::Panel);
    status->setFrameShadow(QFrame::Sunken);
    status->setMargin(px(2));
}

void MonitorWindow::connectEvents(const WindowBuilder& build) {
    for (int i = 0; i < monitor::kStationCount; ++i) {
        auto* spin = build.get<QSpinBox>(Indexed("ComAddr", i));
        spin->setRange(kMinAddress, kMaxAddress);
        connect(spin, &QSpinBox::valueChanged, this, [this, i](int value) { engine_->ComAddr0Change(i, value); });
        connect(build.get<QPushButton>(Indexed("RunBt", i)), &QPushButton::clicked, this,
                [this, i] { engine_->RunBt0Click(i); });
        connect(build.get<QPushButton>(Indexed("ClrBt", i)), &QPushButton::pressed, this,
                [this, i] { engine_->ClrBt0MouseDown(i); });
        // The station's menu item, also on Ctrl+F1..F4, connects and disconnects it.
        QAction* device = build.get<QAction>(monitor::DeviceItem(i));
        device->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_F1 + i)));
        device->setShortcutContext(Qt::WindowShortcut);
        connect(device, &QAction::triggered, this, [this, i] { engine_->RunBt0Click(i); });
    }
    connect(build.get<QAction>("Close2"), &QAction::triggered, this, [this] { engine_->Close2Click(); });
    connect(build.get<QAction>("PassEditStandIn"), &QAction::triggered, this, &MonitorWindow::askForCode);
    connect(build.get<QAction>("RampSoakprogram1"), &QAction::triggered, this, [this] { rampSoak_->open(); });
    connect(build.get<QAction>("MenuLevelHide"), &QAction::triggered, this, [this] { menuEditor_->open(); });
}

void MonitorWindow::open() {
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

void MonitorWindow::askForCode() {
    auto* dialog = new QInputDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Password"));
    dialog->setLabelText(QStringLiteral("Password"));
    dialog->setTextEchoMode(QLineEdit::Password);
    connect(dialog, &QInputDialog::textValueSelected, this, &MonitorWindow::enterCode);
    dialog->open();
}

void MonitorWindow::enterCode(const QString& code) {
    if (code == QString::fromUtf8(kDebugOnCode)) engine_->setDebugView(true);
    else if (code == QString::fromUtf8(kDebugOffCode)) engine_->setDebugView(false);
}

void MonitorWindow::showMessage(const std::string& text) {
    // Fire and forget: the engine goes on at once, the box stays until the user closes it.
    auto* box = new QMessageBox(QMessageBox::NoIcon, QApplication::applicationName(), qs(text), QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

void MonitorWindow::closeWindow() {
    if (inCloseEvent_) {
        closeAllowed_ = true;  // the close event under way goes through
        return;
    }
    closeAllowed_ = true;
    close();
    closeAllowed_ = false;
}

void MonitorWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A window coming back from the task bar is not shown anew.
    if (event->spontaneous()) return;
    engine_->FormShow();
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
    if (closeAllowed_) {
        closeAllowed_ = false;
        event->accept();
    } else {
        event->ignore();
    }
}

bool MonitorWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        const QVariant tag = watched->property("tag");
        if (tag.isValid()) {
            engine_->Adr0LbClick(tag.toInt());
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace korvan::gui
