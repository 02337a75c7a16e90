#pragma once
// "密码": asks for the key of a protected update file. It opens without waiting (window-modal over
// the update window) and hands the key over when "确定" is pressed or Enter typed; it has no other
// way out.
#include <QDialog>
#include <functional>
#include <memory>

#include "gui/view_binder.hpp"
#include "ui/view_model.hpp"

namespace korvan::gui {

class KeyDialog : public QDialog {
    Q_OBJECT
public:
    KeyDialog(std::function<void(int key)> confirmed, QWidget* parent);
    ~KeyDialog() override;

    // Opens a key dialog that deletes itself when closed.
    static KeyDialog* ask(std::function<void(int key)> confirmed, QWidget* parent);

public slots:
    // Escape does not close it: the key is confirmed, or not asked at all.
    void reject() override {}

protected:
    // Nor does the window manager's close.
    void closeEvent(QCloseEvent* event) override;

private:
    void confirm();

    std::function<void(int)> confirmed_;
    ui::ViewModel view_;
    std::unique_ptr<ViewBinder> binder_;
};

}  // namespace korvan::gui
