#pragma once
// The RX7 menu editor's window, built from the logic's control table. Not modal; one instance
// lives for the run.
#include <QWidget>
#include <memory>

#include "gui/qt_file_host.hpp"
#include "gui/view_binder.hpp"
#include "menusetup/menu_window.hpp"

namespace korvan::gui {

class MenuWindow : public QWidget {
    Q_OBJECT
public:
    explicit MenuWindow(monitor::MonitorEngine& engine, QWidget* parent = nullptr);
    ~MenuWindow() override;
    menusetup::MenuLogic& logic() { return *logic_; }
    void open();

private:
    void render();
    QtFileHost files_{this};
    std::unique_ptr<menusetup::MenuLogic> logic_;
    std::unique_ptr<ViewBinder> binder_;
};

}  // namespace korvan::gui
