#pragma once
// "Korvan控制器通讯协议设定": the PC's line settings, and the detection panel over them.
#include <QDialog>
#include <functional>
#include <memory>

#include "comset/protocol_dialog.hpp"
#include "gui/view_binder.hpp"

namespace korvan::gui {

class ProtocolDialog : public QDialog {
    Q_OBJECT
public:
    ProtocolDialog(shell::AppState& state, shell::MessageHost& host, shell::MainPort& mainPort,
                   std::function<std::string(int)> describePort, QWidget* parent = nullptr);
    ~ProtocolDialog() override;

    comset::ProtocolDialogLogic& logic() { return *logic_; }
    const ViewBinder& binder() const { return *binder_; }

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;  // Esc: the same as the cancel button

private:
    void keepDetectionPanelOnTop();

    std::unique_ptr<comset::ProtocolDialogLogic> logic_;
    std::unique_ptr<ViewBinder> binder_;
};

}  // namespace korvan::gui
