/*
 * Builds the main window's widgets from the main window logic's control table, wires each menu
 * item, tool button and tester control to the logic, and re-renders the logic's view model
 * whenever it changes. As the logic's host it opens message boxes, questions and the other dialogs
 * window-modal without blocking, and reports their results through callbacks. The monitor and
 * traffic windows are made on first use and carry the caption suffix. Closing asks the logic
 * first. The destructor removes open dialogs and child windows before detaching the view model's
 * change hook.
 */
#include "gui/main_window.hpp"

#include "settings_file.hpp"
#include "gui/qt_translations.hpp"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "gui/about_dialog.hpp"
#include "gui/monitor_window.hpp"
#include "gui/protocol_dialog.hpp"
#include "gui/recorder_window.hpp"
#include "gui/traffic_window.hpp"
#include "gui/update_window.hpp"
#include "gui/window_builder.hpp"
#include "protocol/messages.hpp"
#include "shell/tester_controls.hpp"

namespace korvan::gui {
namespace {

// Edits that force upper case as the user types, like the tester's hexadecimal fields.
void ForceUpperCase(QLineEdit* edit) {
    // textEdited fires only for the user's own edits, not for setText, so the rewrite does not
    // call itself again. The cursor is saved because setText moves it to the end: "1fa" with the
    // cursor at 2 becomes "1FA" with the cursor still at 2.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            const int cursor = edit->cursorPosition();
            edit->setText(upper);
            edit->setCursorPosition(cursor);
        }
    });
}

// Appends the suffix to whatever caption the view holds now. An empty suffix leaves the caption as
// it is.
void MarkCaption(ui::ViewModel& view, const std::string& window, const std::string& suffix) {
    if (!suffix.empty()) view.setText(window, view.text(window) + suffix);
}

// Gives each command one of the style's standard icons. A value outside the listed cases gets an
// empty icon.
QIcon CommandIcon(QStyle* style, shell::Command command) {
    switch (command) {
    case shell::Command::PcSettings: return style->standardIcon(QStyle::SP_ComputerIcon);
    case shell::Command::ControllerProtocol: return style->standardIcon(QStyle::SP_DriveNetIcon);
    case shell::Command::Monitor: return style->standardIcon(QStyle::SP_DesktopIcon);
    case shell::Command::Recorder: return style->standardIcon(QStyle::SP_DialogSaveButton);
    case shell::Command::Tester: return style->standardIcon(QStyle::SP_FileDialogDetailedView);
    case shell::Command::FirmwareUpdate: return style->standardIcon(QStyle::SP_ArrowUp);
    case shell::Command::Exit: return style->standardIcon(QStyle::SP_DialogCloseButton);
    case shell::Command::About: return style->standardIcon(QStyle::SP_MessageBoxInformation);
    }
    return {};
}

}  // namespace

MainWindow::MainWindow(shell::AppState& state, serial::Scheduler& scheduler, serial::SerialPort& apdComPortMain,
                       serial::SerialPort& apdComPort1, PortDescriber describePort, QWidget* parent)
    : QMainWindow(parent), state_(state), scheduler_(scheduler), describePort_(std::move(describePort)) {
    setObjectName("MainForm");
    // The logic is made before the binder, which renders the logic's view model.
    logic_ = std::make_unique<shell::MainWindowLogic>(state, *this, scheduler, apdComPortMain, apdComPort1);
    binder_ = std::make_unique<ViewBinder>(logic_->view());
    setStyleSheet("QMainWindow { background: white; }");

    WindowBuilder build(this, *binder_);
    build.build(shell::MainWindowLogic::Controls());
    connectCommands(build);
    connectTester(build);
    auto* trafficTool = build.get<QAction>("TrafficTool");
    trafficTool->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    build.get<QToolBar>("ToolBar2")->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Without a traffic log the tool stays disabled, and showTraffic would find no window to open.
    trafficTool->setEnabled(state.traffic != nullptr);
    connect(trafficTool, &QAction::triggered, this, &MainWindow::showTraffic);

    centralWidget()->setStyleSheet("#MainFormBody { background: white; }");
    auto* picture = build.get<QWidget>("Image1");
    picture->setMinimumSize(220, 220);
    picture->setMaximumSize(420, 420);
    // Column 0 takes the spare width and row 1 the spare height, so the picture and the tester
    // panel keep their sizes.
    QGridLayout* body = build.grid("MainForm");
    body->setColumnStretch(0, 1);
    body->setRowStretch(1, 1);  // under the tester panel

    // Re-renders on every later change of the model, and renderAll fills the widgets once now.
    binder_->renderOnChange(this);
    binder_->renderAll();
}

void MainWindow::connectCommands(const WindowBuilder& build) {
    for (const shell::CommandEntry& entry : shell::Commands()) {
        const std::string item = entry.menuItem;
        const std::string tool = entry.toolButton;
        // The item and tool names are captured by value, because the loop's strings end with each
        // pass. The menu item and the tool button reach the logic through different handlers.
        connect(build.get<QAction>(item), &QAction::triggered, this, [this, item] { logic_->MenuItemClick(item); });
        auto* toolAction = build.get<QAction>(tool);
        toolAction->setIcon(CommandIcon(style(), entry.command));
        connect(toolAction, &QAction::triggered, this, [this, tool] { logic_->ToolButtonClick(tool); });
    }
    // The language choices exist only as menu items, with no tool buttons.
    for (const std::string item : {"LanguageZh", "LanguageEn"})
        connect(build.get<QAction>(item), &QAction::triggered, this, [this, item] { logic_->MenuItemClick(item); });
    build.get<QToolBar>("ToolBar1")->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
}

void MainWindow::connectTester(const WindowBuilder& build) {
    // The tester belongs to logic_, which the window owns, so capturing it by reference in the
    // handlers stays valid for the window's life.
    shell::TesterLogic& tester = logic_->tester();
    // Every edit of the panel forces upper case; those the user types into tell the logic.
    for (const ui::ControlDef& def : shell::TesterControls())
        if (def.kind == ui::Kind::Edit) ForceUpperCase(build.get<QLineEdit>(def.name));
    auto onEdit = [&](const std::string& name, std::function<void(const std::string&)> handler) {
        QLineEdit* edit = build.get<QLineEdit>(name);
        // Only user edits are passed on, so text written by a render does not echo back into the
        // logic.
        connect(edit, &QLineEdit::textEdited, this, [edit, handler] { handler(ss(edit->text())); });
    };
    onEdit("SCOMAddr", [&tester](const std::string& t) { tester.SCOMAddrChange(t); });
    onEdit("UserCmd", [&tester](const std::string& t) { tester.UserCmdChange(t); });
    onEdit("SFunc", [&tester](const std::string& t) { tester.SFuncChange(t); });
    onEdit("SDataLen", [&tester](const std::string& t) { tester.SDataLenChange(t); });
    onEdit("SendEdit", [&tester](const std::string& t) { tester.SendEditChange(t); });
    for (int number = 1; number <= 8; ++number)
        onEdit("Edit" + std::to_string(number), [&tester, number](const std::string& t) { tester.Edit1Change(number, t); });
    // activated fires only on the user's choice, not when a render sets the index.
    connect(build.get<QComboBox>("SCmdBox"), &QComboBox::activated, this, [&tester](int index) { tester.SCmdBoxSelect(index); });
    connect(build.get<QPushButton>("SendBt"), &QPushButton::clicked, this, [&tester] { tester.SendBtClick(); });
    connect(build.get<QPushButton>("RSendBt"), &QPushButton::clicked, this, [&tester] { tester.RSendBtClick(); });
    connect(build.get<QPushButton>("SClearBt"), &QPushButton::clicked, this, [&tester] { tester.SClearBtClick(); });
    connect(build.get<QPushButton>("SExitBt"), &QPushButton::clicked, this, [&tester] { tester.SExitBtClick(); });
    build.get<QLineEdit>("SendEdit")->setFont(QFont("Monospace"));
}

MainWindow::MainWindow(shell::AppState& state, serial::Scheduler& scheduler, serial::SerialPort& apdComPortMain,
                       serial::SerialPort& apdComPort1, serial::SerialPort& monitorPort, PortDescriber describePort,
                       QWidget* parent)
    : MainWindow(state, scheduler, apdComPortMain, apdComPort1, std::move(describePort), parent) {
    // Set after the delegated constructor. The monitor() accessor makes a monitor window only when
    // this port is present.
    monitorPort_ = &monitorPort;
    // A monitor not made yet runs no transfer.
    logic_->setTransferProbe([this] { return monitor_ ? monitor_->runningTransfer() : std::string(); });
}

// Made lazily. The caption suffix is applied at creation, so a window made after markCaptions
// still gets the mark.
MonitorWindow* MainWindow::monitor() {
    if (!monitor_ && monitorPort_) {
        monitor_ = std::make_unique<MonitorWindow>(state_, scheduler_, *monitorPort_);
        monitor_->setTrafficOpener([this] { showTraffic(); });
        MarkCaption(monitor_->engine().view(), "PMonitor", captionSuffix_);
    }
    return monitor_.get();
}

TrafficWindow* MainWindow::traffic() {
    if (!traffic_ && state_.traffic) {
        traffic_ = std::make_unique<TrafficWindow>(*state_.traffic);
        MarkCaption(traffic_->logic().view(), "PTraffic", captionSuffix_);
    }
    return traffic_.get();
}

// A failed load is reported only for English. Any other language goes on with what is installed.
// The result is the save's error text, or no value when nothing needs saving or saving succeeded.
std::optional<std::string> MainWindow::changeLanguage(text::Language language) {
    if (!InstallLanguage(*QCoreApplication::instance(), language) && language == text::Language::English)
        return std::string("the English translation could not be loaded");
    QApplication::setApplicationName(Shown(shell::kApplicationTitle));
    binder_->renderAll();
    // Windows not made yet need no update, because they render in the current language when they
    // are first made.
    if (monitor_) monitor_->showLanguage();
    if (traffic_) traffic_->showLanguage();
    if (state_.userSettingsFile.empty()) return std::nullopt;
    return platform::SaveLanguageSetting(state_.userSettingsFile, language);
}

void MainWindow::markCaptions(const std::string& suffix) {
    // Kept so that the monitor and traffic windows made later get the same mark.
    captionSuffix_ = suffix;
    MarkCaption(logic_->view(), "MainForm", suffix);
    if (monitor_) MarkCaption(monitor_->engine().view(), "PMonitor", suffix);
    if (traffic_) MarkCaption(traffic_->logic().view(), "PTraffic", suffix);
}

MainWindow::~MainWindow() {
    // Boxes and dialogs still open go first: their answers and "closed" notifications must not
    // reach the logic while it is being taken down.
    for (QDialog* dialog : findChildren<QDialog*>(Qt::FindDirectChildrenOnly)) {
        // Drops every connection from the dialog to this window, including the finished hooks set
        // in openDialog and ask, so deleting the dialog calls no callback into the logic.
        dialog->disconnect(this);
        delete dialog;
    }
    // The child windows go before the logic, whose view model, state and scheduler they use.
    monitor_.reset();
    traffic_.reset();
    // Detaches the render hook, so a change made while the logic is destroyed does not re-render a
    // half-destroyed window.
    logic_->view().setOnChange({});
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Fonts follow the screen through the program's font (see window_scale.hpp).
    logic_->FormShow(height());
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Acts only when the window becomes active, and only when tests have not turned this off.
    if (event->type() != QEvent::ActivationChange || !isActiveWindow() || !activationLoadsSettings_) return;
    // Leave the activation event first: the settings dialog may open from here.
    QTimer::singleShot(0, this, [this] {
        // Checked again: by the time the deferred call runs, the window may no longer be active.
        if (isActiveWindow()) logic_->FormActivate();
    });
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The logic may veto the close, for example while it is waiting on the user, and then the
    // window stays open.
    if (!logic_->FormCloseQuery()) {
        event->ignore();
        return;
    }
    logic_->FormClose();
    event->accept();
    // Closes the other top-level windows as well, such as the monitor and traffic windows, so the
    // program can end.
    QApplication::closeAllWindows();
}

void MainWindow::showMessage(const std::string& text) {
    auto* box = new QMessageBox(QMessageBox::NoIcon, QApplication::applicationName(), Shown(text), QMessageBox::Ok, this);
    // Opens with no callback: the box only informs the user.
    openDialog(box, {});
}

void MainWindow::ask(const std::string& text, const std::string& caption, std::function<void(bool yes)> answer) {
    auto* box = new QMessageBox(QMessageBox::Question, Shown(caption), Shown(text), QMessageBox::Yes | QMessageBox::No, this);
    connect(box, &QMessageBox::finished, this, [answer = std::move(answer)](int result) {
        // Only the Yes button counts as yes. No, Escape or closing the box all give false.
        answer(result == QMessageBox::Yes);
    });
    openDialog(box, {});
}

void MainWindow::openDialog(QDialog* dialog, std::function<void()> closed) {
    // The dialog deletes itself once it is closed. The window-modal, non-blocking open lets the
    // logic go on at once.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // The window is the connection's context, so the destructor's disconnect(this) also removes
    // this hook.
    if (closed) connect(dialog, &QDialog::finished, this, [closed = std::move(closed)] { closed(); });
    dialog->open();
}

void MainWindow::openModal(shell::ModalWindow window, std::function<void()> closed) {
    QDialog* dialog = nullptr;
    switch (window) {
    case shell::ModalWindow::Protocol:
        // Both jobs, the PC settings and the controller protocol (AppState tells which).
        dialog = new ProtocolDialog(state_, *this, logic_->mainPort(), describePort_, this);
        break;
    case shell::ModalWindow::Recorder:
        dialog = new RecorderDialog(state_, scheduler_, *logic_, this);
        break;
    case shell::ModalWindow::FirmwareUpdate:
        dialog = new UpdateDialog(state_, scheduler_, *logic_, *this, this);
        break;
    case shell::ModalWindow::About:
        dialog = new AboutDialog(this);
        break;
    }
    openDialog(dialog, std::move(closed));
}

void MainWindow::showMonitor() {
    // A main window made without a monitor port has no monitor, and tells the user so instead.
    if (MonitorWindow* window = monitor()) window->open();
    else showMessage(msg::kNoSerialPort);
}

void MainWindow::closeMainWindow() { close(); }

void MainWindow::showTraffic() {
    // Does nothing when the program keeps no traffic log.
    if (TrafficWindow* window = traffic()) window->open();
}

}  // namespace korvan::gui
