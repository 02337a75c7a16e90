#pragma once
// "讯息提醒": the notice window of the firmware update and the controller protocol change. It
// closes itself after its mode's time, or only by its button.
#include <QDialog>
#include <memory>

#include "shell/notice.hpp"
#include "gui/view_binder.hpp"

namespace korvan::gui {

class NoticeWindow : public QDialog {
    Q_OBJECT
public:
    NoticeWindow(shell::NoticeMode mode, QWidget* parent);
    ~NoticeWindow() override;

    // Opens a notice that deletes itself when closed.
    static NoticeWindow* openNotice(shell::NoticeMode mode, QWidget* parent);

private:
    ui::ViewModel view_;
    std::unique_ptr<ViewBinder> binder_;
};

}  // namespace korvan::gui
