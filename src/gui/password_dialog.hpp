#pragma once
// The RX5 password dialog: a small window on top of the monitor that does not block it (polling
// goes on while it is open). It renders the dialog logic's view model and tells the protection
// logic when it closes.
#include <QDialog>
#include <memory>

#include "gui/view_binder.hpp"
#include "parameters/protection.hpp"

namespace korvan::gui {

class PasswordDialogWindow : public QDialog {
    Q_OBJECT
public:
    PasswordDialogWindow(parameters::Protection& protection, QWidget* parent);
    // Shows it centred on its owner, the edit focused.
    void ask();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void finish(bool cancel);

    parameters::Protection& protection_;
    std::unique_ptr<ViewBinder> binder_;
};

}  // namespace korvan::gui
