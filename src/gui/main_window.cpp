#include "gui/main_window.hpp"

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
#include "gui/product_picture.hpp"
#include "gui/protocol_dialog.hpp"
#include "protocol/messages.hpp"

namespace korvan::gui {
namespace {

// Edits that force upper case as the user types, like the tester's hexadecimal fields.
QLineEdit* upperCaseEdit(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            const int cursor = edit->cursorPosition();
            edit->setText(upper);
            edit->setCursorPosition(cursor);
        }
    });
    return edit;
}

QIcon commandIcon(QStyle* style, const std::string& toolButton) {
    static const std::map<std::string, QStyle::StandardPixmap> kIcons = {
        {"ToolButton1", QStyle::SP_ComputerIcon},      {"ToolButton11", QStyle::SP_DriveNetIcon},
        {"ToolButton2", QStyle::SP_DesktopIcon},       {"ToolButton3", QStyle::SP_DialogSaveButton},
        {"ToolButton4", QStyle::SP_FileDialogDetailedView}, {"ToolButton10", QStyle::SP_ArrowUp},
        {"ToolButton5", QStyle::SP_DialogCloseButton}, {"ToolButton6", QStyle::SP_MessageBoxInformation}};
    auto it = kIcons.find(toolButton);
    return it == kIcons.end() ? QIcon() : style->standardIcon(it->second);
}

}  // namespace

MainWindow::MainWindow(shell::AppState& state, serial::Scheduler& scheduler, serial::SerialPort& apdComPortMain,
                       serial::SerialPort& apdComPort1, PortDescriber describePort, QWidget* parent)
    : QMainWindow(parent), state_(state), scheduler_(scheduler), describePort_(std::move(describePort)) {
    setObjectName("MainForm");
    logic_ = std::make_unique<shell::MainWindowLogic>(state, *this, scheduler, apdComPortMain, apdComPort1);
    binder_ = std::make_unique<ViewBinder>(logic_->view());

    setWindowTitle(qs(shell::kMainCaption));
    setToolTip(qs(shell::kMainHint));
    setStyleSheet("QMainWindow { background: white; }");

    buildMenusAndToolBar();

    auto* central = new QWidget(this);
    central->setObjectName("MainBody");
    central->setStyleSheet("#MainBody { background: white; }");
    auto* layout = new QHBoxLayout(central);
    auto* picture = new ProductPicture(central);
    picture->setMinimumSize(220, 220);
    picture->setMaximumSize(420, 420);
    layout->addWidget(picture, 1);
    layout->addWidget(buildTesterPanel(), 0, Qt::AlignTop);
    setCentralWidget(central);

    // Render after every change, once per event-loop turn.
    logic_->view().setOnChange([this] {
        if (renderQueued_) return;
        renderQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            renderQueued_ = false;
            binder_->render();
        });
    });
    binder_->renderAll();
}

MainWindow::MainWindow(shell::AppState& state, serial::Scheduler& scheduler, serial::SerialPort& apdComPortMain,
                       serial::SerialPort& apdComPort1, serial::SerialPort& monitorPort, PortDescriber describePort,
                       QWidget* parent)
    : MainWindow(state, scheduler, apdComPortMain, apdComPort1, std::move(describePort), parent) {
    monitor_ = std::make_unique<MonitorWindow>(state, scheduler, monitorPort);
}

MainWindow::~MainWindow() {
    // Boxes and dialogs still open go first: their answers and "closed" notifications must not
    // reach the logic while it is being taken down.
    for (QDialog* dialog : findChildren<QDialog*>(Qt::FindDirectChildrenOnly)) {
        dialog->disconnect(this);
        delete dialog;
    }
    monitor_.reset();
    logic_->view().setOnChange({});
}

void MainWindow::buildMenusAndToolBar() {
    const auto& view = logic_->view();
    std::map<std::string, QMenu*> menus;
    for (const std::string& top : view["MainMenu1"].items) {
        if (view[top].items.empty()) continue;  // a command of its own, added below
        QMenu* menu = menuBar()->addMenu(qs(view[top].text));
        menu->setObjectName(qs(top));
        menus[top] = menu;
    }
    std::map<std::string, QAction*> toolActions;
    for (const shell::CommandEntry& entry : shell::Commands()) {
        const std::string item = entry.menuItem;
        const std::string tool = entry.toolButton;
        auto* menuAction = new QAction(qs(view[item].text), this);
        menuAction->setObjectName(qs(item));
        connect(menuAction, &QAction::triggered, this, [this, item] { logic_->MenuItemClick(item); });
        if (*entry.parentMenu) menus[entry.parentMenu]->addAction(menuAction);
        else menuBar()->addAction(menuAction);
        binder_->bind(item, menuAction);

        auto* toolAction = new QAction(commandIcon(style(), tool), qs(view[tool].hint), this);
        toolAction->setObjectName(qs(tool));
        connect(toolAction, &QAction::triggered, this, [this, tool] { logic_->ToolButtonClick(tool); });
        toolActions[tool] = toolAction;
        binder_->bind(tool, toolAction);
    }
    // The toolbar shows hints, not captions: the view model's text of a tool button is its hint.
    for (const auto& [name, action] : toolActions) logic_->view().setText(name, view[name].hint);

    toolBar_ = addToolBar(QStringLiteral("ToolBar1"));
    toolBar_->setObjectName("ToolBar1");
    toolBar_->setMovable(false);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    for (const std::string& name : view["ToolBar1"].items) {
        if (name == "-") toolBar_->addSeparator();
        else toolBar_->addAction(toolActions[name]);
    }
    binder_->bind("ToolBar1", toolBar_);
}

QGroupBox* MainWindow::buildTesterPanel() {
    auto* panel = new QGroupBox(this);
    panel->setObjectName("TESTPL");
    binder_->bind("TESTPL", panel);
    auto& tester = logic_->tester();
    auto* grid = new QGridLayout(panel);

    auto label = [&](const std::string& name) {
        auto* l = new QLabel(panel);
        l->setObjectName(qs(name));
        binder_->bind(name, l);
        return l;
    };
    auto edit = [&](const std::string& name, std::function<void(const std::string&)> onEdit) {
        QLineEdit* e = upperCaseEdit(panel);
        e->setObjectName(qs(name));
        connect(e, &QLineEdit::textEdited, this, [e, onEdit] { onEdit(ss(e->text())); });
        binder_->bind(name, e);
        return e;
    };

    grid->addWidget(label("SCOMAddrLabel"), 0, 0);
    grid->addWidget(edit("SCOMAddr", [&tester](const std::string& t) { tester.SCOMAddrChange(t); }), 0, 1);
    grid->addWidget(label("SCmdBoxLabel"), 1, 0);
    auto* commandRow = new QHBoxLayout;
    auto* box = new QComboBox(panel);
    box->setObjectName("SCmdBox");
    binder_->bind("SCmdBox", box);
    connect(box, &QComboBox::activated, this, [&tester](int index) { tester.SCmdBoxSelect(index); });
    commandRow->addWidget(box, 1);
    QLineEdit* user = edit("UserCmd", [&tester](const std::string& t) { tester.UserCmdChange(t); });
    user->setMaximumWidth(48);
    commandRow->addWidget(user);
    grid->addLayout(commandRow, 1, 1);
    grid->addWidget(label("SFuncLabel"), 2, 0);
    grid->addWidget(edit("SFunc", [&tester](const std::string& t) { tester.SFuncChange(t); }), 2, 1);
    grid->addWidget(label("DataLenLb"), 3, 0);
    grid->addWidget(edit("SDataLen", [&tester](const std::string& t) { tester.SDataLenChange(t); }), 3, 1);

    auto* words = new QGroupBox(panel);
    words->setObjectName("MutiWrBox");
    binder_->bind("MutiWrBox", words);
    auto* wordGrid = new QGridLayout(words);
    wordGrid->addWidget(label("MutiWrBoxLabel"), 0, 0, 1, 2);
    // Left column Edit1..Edit4; right column, top to bottom, Edit6, Edit7, Edit5, Edit8.
    const int rightColumn[4] = {6, 7, 5, 8};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 2; ++column) {
            const int number = column == 0 ? row + 1 : rightColumn[row];
            wordGrid->addWidget(edit("Edit" + std::to_string(number),
                                     [&tester, number](const std::string& t) { tester.Edit1Change(number, t); }),
                                row + 1, column);
        }
    }
    grid->addWidget(words, 4, 0, 1, 2);

    grid->addWidget(label("SChkSumLabel"), 5, 0);
    grid->addWidget(edit("SChkSum", [](const std::string&) {}), 5, 1);
    grid->addWidget(label("SendEditLabel"), 6, 0);
    QLineEdit* send = edit("SendEdit", [&tester](const std::string& t) { tester.SendEditChange(t); });
    send->setMinimumWidth(320);
    send->setFont(QFont("Monospace"));
    grid->addWidget(send, 6, 1);
    grid->addWidget(label("RcvEditLabel"), 7, 0);
    QLineEdit* receive = edit("RcvEdit", [](const std::string&) {});
    receive->setReadOnly(true);
    grid->addWidget(receive, 7, 1);

    auto* buttons = new QHBoxLayout;
    auto button = [&](const std::string& name, std::function<void()> onClick) {
        auto* b = new QPushButton(panel);
        b->setObjectName(qs(name));
        connect(b, &QPushButton::clicked, this, onClick);
        binder_->bind(name, b);
        buttons->addWidget(b);
    };
    button("SendBt", [&tester] { tester.SendBtClick(); });
    button("RSendBt", [&tester] { tester.RSendBtClick(); });
    button("SClearBt", [&tester] { tester.SClearBtClick(); });
    button("SExitBt", [&tester] { tester.SExitBtClick(); });
    grid->addLayout(buttons, 8, 0, 1, 2);
    return panel;
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    logic_->FormShow(height());
    // Fonts grow with the window, as the controls of the design do.
    const double scale = std::clamp(static_cast<double>(height()) / shell::kDesignHeight, 1.0, 2.0);
    QFont f = QApplication::font();
    f.setPointSizeF(f.pointSizeF() * scale);
    centralWidget()->setFont(f);
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !isActiveWindow() || !activationLoadsSettings_) return;
    // Leave the activation event first: the settings dialog may open from here.
    QTimer::singleShot(0, this, [this] {
        if (isActiveWindow()) logic_->FormActivate();
    });
}

void MainWindow::closeEvent(QCloseEvent* event) {
    logic_->FormClose();
    event->accept();
    QApplication::closeAllWindows();
}

void MainWindow::showMessage(const std::string& text) {
    auto* box = new QMessageBox(QMessageBox::NoIcon, QApplication::applicationName(), qs(text), QMessageBox::Ok, this);
    openDialog(box, {});
}

void MainWindow::ask(const std::string& text, const std::string& caption, std::function<void(bool yes)> answer) {
    auto* box = new QMessageBox(QMessageBox::Question, qs(caption), qs(text), QMessageBox::Yes | QMessageBox::No, this);
    connect(box, &QMessageBox::finished, this, [answer = std::move(answer)](int result) {
        answer(result == QMessageBox::Yes);
    });
    openDialog(box, {});
}

void MainWindow::openDialog(QDialog* dialog, std::function<void()> closed) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    if (closed) connect(dialog, &QDialog::finished, this, [closed = std::move(closed)] { closed(); });
    dialog->open();
}

void MainWindow::openModal(shell::ModalWindow window, std::function<void()> closed) {
    QDialog* dialog = nullptr;
    switch (window) {
    case shell::ModalWindow::Protocol:
        dialog = new ProtocolDialog(state_, *this, logic_->mainPort(), describePort_, this);
        break;
    case shell::ModalWindow::Recorder:
        dialog = notYetAvailable("纪录程序");
        break;
    case shell::ModalWindow::FirmwareUpdate:
        dialog = notYetAvailable("轫体更新程序");
        break;
    case shell::ModalWindow::About:
        dialog = new AboutDialog(this);
        break;
    }
    openDialog(dialog, std::move(closed));
}

QDialog* MainWindow::notYetAvailable(const char* caption) {
    return new QMessageBox(QMessageBox::Information, QString::fromUtf8(caption),
                           QStringLiteral("此版本尚未提供本功能。\nThis window is not part of this version yet."),
                           QMessageBox::Ok, this);
}

void MainWindow::showMonitor() {
    if (monitor_) monitor_->open();
    else showMessage(msg::kNoSerialPort);
}

void MainWindow::closeMainWindow() { close(); }

}  // namespace korvan::gui
