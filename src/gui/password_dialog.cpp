/*
 * Builds a non-modal password window above its parent from the password logic's controls. Each
 * user edit goes to the logic, and the window is rendered again afterwards. The Pass button, or
 * Enter when the logic allows it, closes the window. Cancel first tells the logic to cancel. Every
 * close reports to the protection logic through dialogClosed.
 */
#include "gui/password_dialog.hpp"

#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>

#include "gui/window_builder.hpp"

namespace korvan::gui {

PasswordDialogWindow::PasswordDialogWindow(parameters::Protection& protection, QWidget* parent)
    : QDialog(parent), protection_(protection) {
    setObjectName("RX5Password");
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint);
    setModal(false);
    parameters::PasswordDialog& logic = protection_.dialog();
    binder_ = std::make_unique<ViewBinder>(logic.view());
    WindowBuilder build(this, *binder_);
    build.build(parameters::PasswordDialog::Controls());
    auto* edit = build.get<QLineEdit>("PassEdit1");
    edit->setEchoMode(QLineEdit::Password);
    // textEdited fires only on user input, not when rendering sets the text, so a render does not
    // feed back into the logic.
    connect(edit, &QLineEdit::textEdited, this, [this, &logic](const QString& text) {
        logic.PassEdit1Change(ss(text));
        binder_->render();
    });
    connect(edit, &QLineEdit::returnPressed, this, [this, &logic] {
        // Enter closes only when the logic's enterCloses allows it; otherwise it does nothing
        // here.
        if (logic.enterCloses()) finish(false);
    });
    connect(build.get<QPushButton>("PassBt"), &QPushButton::clicked, this, [this] { finish(false); });
    connect(build.get<QPushButton>("CancelBt"), &QPushButton::clicked, this, [this] { finish(true); });
    binder_->renderAll();
}

void PasswordDialogWindow::ask() {
    binder_->renderAll();
    if (QWidget* owner = parentWidget()) move(owner->geometry().center() - rect().center());
    show();
    raise();
    activateWindow();
    if (auto* edit = findChild<QLineEdit*>("PassEdit1")) edit->setFocus();
}

// Rendering before the close lets the view show the logic's final state.
void PasswordDialogWindow::finish(bool cancel) {
    if (cancel) protection_.dialog().cancel();
    binder_->render();
    close();
}

void PasswordDialogWindow::closeEvent(QCloseEvent* event) {
    // This runs for the close() in finish and for the title-bar close alike. The title-bar close
    // skips cancel() but still reports dialogClosed.
    QDialog::closeEvent(event);
    protection_.dialogClosed();
}

}  // namespace korvan::gui
