/*
 * Hosts the firmware update logic in a Qt dialog: the constructor creates the UpdateWindow logic
 * on the main window's first port, registers it with the main window, and wires each button and
 * field to a logic handler. The logic calls back through the host methods for dialogs, and each
 * change of its view re-renders the widgets. Closing goes through the logic: the title bar's close
 * and Escape call CloseBtClick, and only closeWindow() sets the flag that lets the dialog really
 * close.
 */
#include "gui/update_window.hpp"

#include <QCheckBox>
#include <QCloseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include "gui/key_dialog.hpp"
#include "gui/notice_window.hpp"
#include "gui/window_builder.hpp"

namespace korvan::gui {

UpdateDialog::UpdateDialog(shell::AppState& state, serial::Scheduler& scheduler, shell::MainWindowLogic& main,
                           shell::MessageHost& app, QWidget* parent)
    : QDialog(parent), main_(main) {
    setObjectName("FWUpdate");
    logic_ = std::make_unique<firmware::UpdateWindow>(state, scheduler, main.apdComPort1(), *this, app,
                                                      state.panelSettings.loader);
    // Cleared again in the destructor, so the main window does not keep a pointer to a destroyed
    // logic.
    main_.setFirmwareUpdate(logic_.get());
    binder_ = std::make_unique<ViewBinder>(logic_->view());
    WindowBuilder build(this, *binder_);
    build.build(firmware::UpdateWindow::Controls());
    auto& logic = *logic_;
    // The lambdas hold the logic by reference; logic_ lives as long as the dialog.
    connect(build.get<QPushButton>("OpenBt"), &QPushButton::clicked, this, [&logic] { logic.OpenBtClick(); });
    connect(build.get<QPushButton>("UpDateBt"), &QPushButton::clicked, this, [&logic] { logic.UpDateBtClick(); });
    connect(build.get<QPushButton>("StopBt"), &QPushButton::clicked, this, [&logic] { logic.StopBtClick(); });
    connect(build.get<QPushButton>("CloseBt"), &QPushButton::clicked, this, [&logic] { logic.CloseBtClick(); });
    auto* address = build.get<QSpinBox>("Addr1");
    address->setRange(1, 247);
    connect(address, &QSpinBox::valueChanged, this, [&logic](int value) { logic.Addr1Change(value); });
    connect(build.get<QCheckBox>("RecoverChk"), &QCheckBox::clicked, this, [&logic](bool on) { logic.RecoverChkClick(on); });
    // With no auto-default button, Enter does not click whichever button has the focus.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);

    binder_->renderOnChange(this);
    binder_->renderAll();
}

UpdateDialog::~UpdateDialog() {
    // Detached first, so nothing the logic does while closing re-renders widgets that are being
    // destroyed.
    logic_->view().setOnChange({});
    logic_->FormClose();
    main_.setFirmwareUpdate(nullptr);
}

void UpdateDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    logic_->FormShow();
}

void UpdateDialog::closeEvent(QCloseEvent* event) {
    // The title bar's close goes through the close button's logic: during an update it asks.
    if (!closing_) {
        event->ignore();
        logic_->CloseBtClick();
        return;
    }
    QDialog::closeEvent(event);
}

void UpdateDialog::closeWindow() {
    closing_ = true;
    logic_->FormClose();
    // The accept waits for the next event-loop turn, so closeWindow returns into the logic before
    // the dialog closes.
    QTimer::singleShot(0, this, &QDialog::accept);
}

void UpdateDialog::askKey(std::function<void(int key)> confirmed) { KeyDialog::ask(std::move(confirmed), this); }

void UpdateDialog::showNotice(shell::NoticeMode mode) { NoticeWindow::openNotice(mode, this); }

}  // namespace korvan::gui
