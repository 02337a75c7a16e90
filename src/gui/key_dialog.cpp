/*
 * Builds the key dialog from the firmware's control table through a view binder, masks its entry,
 * and turns the typed text into an integer key that is handed to the callback. The callback is
 * cleared on the first confirm, so a second Enter or click cannot call it again. While the
 * callback is still set, closeEvent refuses every close, and together with the empty reject this
 * leaves confirm as the only way out.
 */
#include "gui/key_dialog.hpp"

#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>

#include "firmware/key_dialog.hpp"
#include "firmware/update_file.hpp"
#include "gui/window_builder.hpp"

namespace korvan::gui {

KeyDialog::KeyDialog(std::function<void(int key)> confirmed, QWidget* parent)
    : QDialog(parent), confirmed_(std::move(confirmed)), view_(firmware::KeyDialogControls()) {
    setObjectName("PASSWORD");
    // No title-bar buttons, above the update window.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    // The binder must exist before the builder, which ties each built widget to it.
    binder_ = std::make_unique<ViewBinder>(view_);
    WindowBuilder build(this, *binder_);
    build.build(firmware::KeyDialogControls());
    // Fills the widgets from the view model before the two controls are looked up and set up.
    binder_->renderAll();
    auto* edit = build.get<QLineEdit>("PASSEDIT");
    auto* button = build.get<QPushButton>("ConfirmBt");
    edit->setInputMask(QString::fromUtf8(firmware::kKeyEditMask));
    // The default button: Enter in the edit confirms, as a click does.
    button->setDefault(true);
    // Enter in the edit also reaches this slot, because the button is the default.
    connect(button, &QPushButton::clicked, this, &KeyDialog::confirm);
    edit->setFocus();
    edit->setCursorPosition(2);
}

KeyDialog::~KeyDialog() = default;

void KeyDialog::confirm() {
    const int key = firmware::KeyFromText(ss(findChild<QLineEdit*>("PASSEDIT")->text()));
    // std::exchange empties confirmed_ before the call, so a repeated confirm finds it empty and
    // skips it, and closeEvent then lets the dialog close.
    if (auto confirmed = std::exchange(confirmed_, {})) confirmed(key);
    accept();
}

void KeyDialog::closeEvent(QCloseEvent* event) {
    // Until confirm has run, every close request is ignored. Afterwards the close goes on
    // normally.
    if (confirmed_) event->ignore();
    else QDialog::closeEvent(event);
}

KeyDialog* KeyDialog::ask(std::function<void(int key)> confirmed, QWidget* parent) {
    // The dialog is deleted when it closes and opens without blocking, so the returned pointer is
    // only good until the user confirms.
    auto* dialog = new KeyDialog(std::move(confirmed), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    return dialog;
}

}  // namespace korvan::gui
