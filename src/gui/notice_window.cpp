/*
 * Builds the notice dialog from its controls, fills its view model for the given mode and renders
 * it through the view binder. Both the button and an optional timer end it through accept.
 * openNotice wraps it as a window-modal dialog that deletes itself when closed.
 */
#include "gui/notice_window.hpp"

#include <QPushButton>
#include <QTimer>

#include "gui/window_builder.hpp"

namespace korvan::gui {

NoticeWindow::NoticeWindow(shell::NoticeMode mode, QWidget* parent)
    : QDialog(parent), view_(shell::NoticeControls()) {
    setObjectName("DISPUPDATE");
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setStyleSheet("QDialog#DISPUPDATE { background: #FFFBF0; border: 1px solid gray; }"
                  "QLabel#PWRLB1, QLabel#PWRLB2 { font-weight: bold; }");
    binder_ = std::make_unique<ViewBinder>(view_);
    WindowBuilder build(this, *binder_);
    build.build(shell::NoticeControls());
    // The mode's content goes into the view model before renderAll, so the very first render
    // already shows it.
    shell::ShowNotice(view_, mode);
    binder_->renderAll();
    auto* button = build.get<QPushButton>("Button1");
    connect(button, &QPushButton::clicked, this, &QDialog::accept);
    const std::int64_t closeAfter = shell::NoticeFor(mode).closeAfterMs;
    // A closeAfterMs of zero or less leaves the notice open until the button is pressed, so the
    // button takes focus. A positive value such as 5000 accepts it after five seconds. The timer
    // is tied to this dialog, so it does not fire once the dialog is gone.
    if (closeAfter > 0) QTimer::singleShot(static_cast<int>(closeAfter), this, &QDialog::accept);
    else button->setFocus();
}

NoticeWindow::~NoticeWindow() = default;

NoticeWindow* NoticeWindow::openNotice(shell::NoticeMode mode, QWidget* parent) {
    auto* notice = new NoticeWindow(mode, parent);
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->setWindowModality(Qt::WindowModal);
    notice->QDialog::open();
    return notice;
}

}  // namespace korvan::gui
