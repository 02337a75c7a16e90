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
#include "monitor/live_display.hpp"

namespace korvan::gui {
namespace {

using monitor::Indexed;

// The debug codes are settings of the program; until they have their place among the settings
// these defaults stand, here and nowhere else.
constexpr const char* kDebugOnCode = "mivok up";
constexpr const char* kDebugOffCode = "mivok dwn";

constexpr int kMinAddress = 1;
constexpr int kMaxAddress = 247;

// The window's menus. Items whose work comes with later parts of the program are present but
// stay disabled and unbound until their handlers exist.
struct MenuItem {
    const char* name;  // "-": separator
    const char* caption;
    bool checkable = false;
};
struct Menu {
    const char* name;
    const char* caption;
    std::vector<MenuItem> items;
};
const Menu kLaterMenus[] = {
    {"FILE1", "档案", {{"OPEN1", "开启旧档"}, {"SAVE1", "储存档案"}, {"SAVEAS1", "另存新檔"}}},
    {"PARAMETER1",
     "参数",
     {{"UPLOAD1", "读取监控机台设定值"},
      {"DOWNLOAD1", "参数值写入监控机台"},
      {"WRITEALL", "广播写入"},
      {"-", ""},
      {"RampSoakprogram1", "过程控制规划"},
      {"MenuLevelHide", "选单阶层及隐藏设定"}}},
    {"VIEW1", "检视", {{"SETTING1", "参数设定", true}, {"RECORD1", "量测值纪录图形", true}}},
};

// Parts that come and go with the station's outputs and alarms keep their room, so the station
// views do not jump while replies arrive.
template <typename W>
W* keepRoom(W* widget) {
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
    return widget;
}

// A caption panel: its text, colours and alignment come from the view model.
QLabel* captionLabel(QWidget* parent, const std::string& name) {
    auto* label = new QLabel(parent);
    label->setObjectName(qs(name));
    return label;
}

}  // namespace

MonitorWindow::MonitorWindow(shell::AppState& state, serial::Scheduler& scheduler, serial::SerialPort& apdComPort1,
                             QWidget* parent)
    : QMainWindow(parent) {
    setObjectName("PMonitor");
    setWindowTitle(QString::fromUtf8(monitor::kMonitorCaption));
    // The window opens maximized: its height is the screen's, and everything scales by it.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        scale_ = std::clamp(screen->availableGeometry().height() / double(kDesignHeight), 0.75, 3.0);

    engine_ = std::make_unique<monitor::MonitorEngine>(state, scheduler, apdComPort1, *this);
    binder_ = std::make_unique<ViewBinder>(engine_->view());
    binder_->setScale(scale_);

    buildMenus();

    auto* central = new QWidget(this);
    central->setObjectName("MonitorBody");
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(px(6), px(4), px(6), px(4));
    layout->setSpacing(px(4));
    layout->addWidget(buildDebugLine());

    auto* body = new QHBoxLayout;
    body->setSpacing(px(8));
    auto* stations = new QVBoxLayout;
    stations->setSpacing(px(4));
    for (int i = 0; i < monitor::kStationCount; ++i) stations->addWidget(buildStationView(i));
    stations->addStretch(1);
    body->addLayout(stations, 0);
    body->addWidget(buildBigPanel(), 0, Qt::AlignTop);
    // The parameter panel and the trend graph take the rest of the window.
    body->addStretch(1);
    layout->addLayout(body, 1);

    auto* status = new QLabel(central);
    status->setObjectName("ErrMessage");
    status->setFrameShape(QFrame::Panel);
    status->setFrameShadow(QFrame::Sunken);
    status->setMargin(px(2));
    binder_->bind("ErrMessage", status);
    layout->addWidget(status);
    setCentralWidget(central);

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

void MonitorWindow::buildMenus() {
    for (const Menu& m : kLaterMenus) {
        QMenu* menu = menuBar()->addMenu(QString::fromUtf8(m.caption));
        menu->setObjectName(m.name);
        binder_->bind(m.name, menu->menuAction());
        for (const MenuItem& item : m.items) {
            if (std::string_view(item.name) == "-") {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(QString::fromUtf8(item.caption));
            action->setObjectName(item.name);
            action->setCheckable(item.checkable);
            action->setEnabled(false);
        }
        if (std::string_view(m.name) == "VIEW1") {
            // Stands in for the hidden entry field under the firmware version panel until the
            // parameter panels bring it.
            menu->addSeparator();
            QAction* code = menu->addAction(QStringLiteral("Password"));
            code->setObjectName("PassEditStandIn");
            connect(code, &QAction::triggered, this, &MonitorWindow::askForCode);
        }
    }

    QMenu* stations = menuBar()->addMenu(QString::fromUtf8("监控"));
    stations->setObjectName("DeviceMenu");
    for (int i = 0; i < monitor::kStationCount; ++i) {
        const std::string name = monitor::DeviceItem(i);
        QAction* action = stations->addAction(qs(engine_->view().text(name)));
        action->setObjectName(qs(name));
        action->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_F1 + i)));
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [this, i] { engine_->RunBt0Click(i); });
        binder_->bind(name, action);
    }

    QMenu* leave = menuBar()->addMenu(QString::fromUtf8("离开"));
    leave->setObjectName("ExitMenu");
    QAction* close = leave->addAction(qs(engine_->view().text("Close2")));
    close->setObjectName("Close2");
    connect(close, &QAction::triggered, this, [this] { engine_->Close2Click(); });
    binder_->bind("Close2", close);
    // "继续监控" only closes the menu.
    QAction* stay = leave->addAction(qs(engine_->view().text("Cancel1")));
    stay->setObjectName("Cancel1");
    binder_->bind("Cancel1", stay);
}

QWidget* MonitorWindow::buildStationView(int i) {
    auto* frame = new RoundFrame(px(3), this);
    frame->setObjectName(qs(Indexed("SelPanel", i)));
    binder_->bind(Indexed("SelPanel", i), frame);
    auto* grid = new QGridLayout(frame);
    grid->setHorizontalSpacing(px(6));
    grid->setVerticalSpacing(px(3));

    auto bind = [this](const std::string& name, QWidget* widget) {
        widget->setObjectName(qs(name));
        binder_->bind(name, widget);
        return widget;
    };

    // Run lamp on its navy square, address, connect button.
    auto* statusBg = new Lamp(Lamp::Shape::Square, px(24), frame);
    bind(Indexed("StatusBG", i), statusBg);
    statusBg->setFixedSize(px(26), px(26));
    auto* lampBox = new QHBoxLayout(statusBg);
    lampBox->setContentsMargins(0, 0, 0, 0);
    auto* runLed = new Lamp(Lamp::Shape::Circle, px(15), statusBg);
    bind(Indexed("RunLED", i), runLed);
    lampBox->addWidget(runLed, 0, Qt::AlignCenter);

    QLabel* address = captionLabel(frame, "Adr" + std::to_string(i) + "Lb");
    binder_->bind("Adr" + std::to_string(i) + "Lb", address);
    address->setProperty("tag", i);
    address->setCursor(Qt::PointingHandCursor);
    address->setMinimumWidth(px(64));
    address->installEventFilter(this);

    auto* spin = new QSpinBox(frame);
    bind(Indexed("ComAddr", i), spin);
    spin->setRange(kMinAddress, kMaxAddress);
    spin->setMinimumWidth(px(56));
    connect(spin, &QSpinBox::valueChanged, this, [this, i](int value) { engine_->ComAddr0Change(i, value); });

    auto* run = new QPushButton(frame);
    bind(Indexed("RunBt", i), run);
    run->setMinimumWidth(px(76));
    connect(run, &QPushButton::clicked, this, [this, i] { engine_->RunBt0Click(i); });

    auto* top = new QHBoxLayout;
    top->setSpacing(px(6));
    top->addWidget(statusBg);
    top->addWidget(address);
    top->addWidget(spin);
    top->addWidget(run);
    top->addStretch(1);

    // Alarm lamps with their labels.
    auto* alarms = keepRoom(new QWidget(frame));
    bind(Indexed("AlarmPl", i), alarms);
    auto* alarmRow = new QHBoxLayout(alarms);
    alarmRow->setContentsMargins(0, 0, 0, 0);
    alarmRow->setSpacing(px(3));
    for (int a = 1; a <= 3; ++a) {
        const std::string n = std::to_string(a);
        auto* lamp = keepRoom(new Lamp(Lamp::Shape::Circle, px(12), alarms));
        bind("ALM" + n + "LED" + std::to_string(i), lamp);
        alarmRow->addWidget(lamp);
        auto* label = keepRoom(new QLabel(alarms));
        bind("ALM" + n + "LB" + std::to_string(i), label);
        alarmRow->addWidget(label);
    }
    top->addWidget(alarms);
    grid->addLayout(top, 0, 0, 1, 2);

    // PV and SV fields.
    auto valueField = [&](const std::string& caption, const std::string& field) {
        auto* box = new QHBoxLayout;
        box->setSpacing(0);
        QLabel* tag = captionLabel(frame, caption);
        binder_->bind(caption, tag);
        tag->setMinimumWidth(px(28));
        box->addWidget(tag);
        auto* edit = new QLineEdit(frame);
        bind(field, edit);
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::NoFocus);
        edit->setProperty(ViewBinder::kViewColors, true);
        edit->setMinimumWidth(px(118));
        edit->setFont(QFont("Monospace"));
        box->addWidget(edit, 1);
        return box;
    };
    auto* pv = valueField(Indexed("PVPL", i), Indexed("PV", i));
    QLabel* unit = captionLabel(frame, Indexed("DegLb", i));
    binder_->bind(Indexed("DegLb", i), unit);
    unit->setMinimumWidth(px(24));
    pv->addWidget(unit);
    grid->addLayout(pv, 1, 0);
    grid->addLayout(valueField(Indexed("SVPL", i), Indexed("SV", i)), 1, 1);

    // Event lamps, heater currents and the remote input (RX7).
    auto* status = keepRoom(new QWidget(frame));
    bind(Indexed("StatusPl", i), status);
    auto* statusRow = new QHBoxLayout(status);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(px(4));
    for (int e = 1; e <= 3; ++e) {
        auto* lamp = new Lamp(Lamp::Shape::Circle, px(11), status);
        bind("EV" + std::to_string(e) + "LED" + std::to_string(i), lamp);
        statusRow->addWidget(lamp);
    }
    for (const char* base : {"CT1Dev", "CT2Dev", "RemoteDev"}) {
        auto* label = new QLabel(status);
        bind(Indexed(base, i), label);
        statusRow->addWidget(label);
    }

    // Output bars.
    auto* outputs = new QHBoxLayout;
    outputs->setSpacing(px(4));
    for (int o = 1; o <= 2; ++o) {
        const std::string n = std::to_string(o);
        QLabel* label = keepRoom(captionLabel(frame, "O" + n + "Lb" + std::to_string(i)));
        binder_->bind("O" + n + "Lb" + std::to_string(i), label);
        label->setMinimumWidth(px(48));
        outputs->addWidget(label);
        auto* gauge = keepRoom(new Gauge(frame));
        bind("OUT" + n + std::to_string(i), gauge);
        gauge->setFixedHeight(px(16));
        gauge->setMinimumWidth(px(110));
        outputs->addWidget(gauge, 1);
    }
    grid->addLayout(outputs, 2, 0, 1, 2);
    grid->addWidget(status, 3, 0, 1, 2, Qt::AlignLeft);
    return frame;
}

QWidget* MonitorWindow::buildBigPanel() {
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(px(4));
    frontPanel_ = new FrontPanel(scale_ * 1.25, column);
    binder_->bind("RX11", frontPanel_);
    for (const auto& [name, widget] : frontPanel_->parts()) binder_->bind(name, widget);
    layout->addWidget(frontPanel_, 0, Qt::AlignHCenter);

    auto* outputs = new QGridLayout;
    outputs->setHorizontalSpacing(px(4));
    for (int o = 1; o <= 2; ++o) {
        const std::string n = std::to_string(o);
        QLabel* label = keepRoom(captionLabel(column, "O" + n + "Lb"));
        binder_->bind("O" + n + "Lb", label);
        label->setMinimumWidth(px(48));
        outputs->addWidget(label, o - 1, 0);
        auto* gauge = keepRoom(new Gauge(column));
        gauge->setObjectName(qs("Out" + n + "Qty"));
        binder_->bind("Out" + n + "Qty", gauge);
        gauge->setFixedHeight(px(18));
        outputs->addWidget(gauge, o - 1, 1);
    }
    outputs->setColumnStretch(1, 1);
    layout->addLayout(outputs);
    return column;
}

QWidget* MonitorWindow::buildDebugLine() {
    auto* line = new QFrame(this);
    line->setObjectName("DebugPL");
    line->setFrameShape(QFrame::Panel);
    line->setFrameShadow(QFrame::Raised);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, QColor(192, 192, 192));
    line->setPalette(palette);
    binder_->bind("DebugPL", line);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(px(4), px(2), px(4), px(2));
    row->setSpacing(px(6));

    auto value = [&](const char* name) {
        auto* label = new QLabel(line);
        label->setObjectName(name);
        label->setMinimumWidth(px(44));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        binder_->bind(name, label);
        return label;
    };
    const std::pair<const char*, const char*> readings[] = {
        {"冷接点温度", "ColdShow"}, {"输入电压", "UV"}, {"冷接点电压", "ColdmVShow"}};
    for (const auto& [caption, name] : readings) {
        auto* label = new QLabel(QString::fromUtf8(caption), line);
        label->setObjectName(QString(name) + "Lb");
        row->addWidget(label);
        row->addWidget(value(name));
    }
    row->addStretch(1);
    for (int i = 0; i < monitor::kStationCount; ++i) {
        row->addWidget(value(Indexed("ExecCnt", i).c_str()));
        row->addWidget(value(Indexed("ErrCnt", i).c_str()));
        auto* clear = new QPushButton(line);
        clear->setObjectName(qs(Indexed("ClrBt", i)));
        clear->setFixedSize(px(16), px(16));
        clear->setStyleSheet(QString("QPushButton { border-radius: %1px; background: #808080; border: 1px solid #404040; }")
                                 .arg(px(8)));
        connect(clear, &QPushButton::pressed, this, [this, i] { engine_->ClrBt0MouseDown(i); });
        binder_->bind(Indexed("ClrBt", i), clear);
        row->addWidget(clear);
    }
    return line;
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
