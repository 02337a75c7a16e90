#pragma once
// The firmware update window: renders the update logic's view model and is its host for the file
// dialog, the key dialog, the notice window and the close question. The main window opens it
// modally and routes ApdComPort1's events to it while it is open.
#include <QDialog>
#include <memory>

#include "firmware/update_window.hpp"
#include "gui/qt_file_host.hpp"
#include "gui/view_binder.hpp"
#include "shell/main_window.hpp"

namespace korvan::gui {

class UpdateDialog : public QDialog, public firmware::UpdateWindowHost {
    Q_OBJECT
public:
    UpdateDialog(shell::AppState& state, serial::Scheduler& scheduler, shell::MainWindowLogic& main,
                 shell::MessageHost& app, QWidget* parent);
    ~UpdateDialog() override;

    firmware::UpdateWindow& logic() { return *logic_; }
    const ViewBinder& binder() const { return *binder_; }

    // UpdateWindowHost
    void chooseOpenFile(const std::string& filter, Chosen chosen) override { files_.chooseOpenFile(filter, std::move(chosen)); }
    void chooseSaveFile(const std::string& filter, Chosen chosen) override { files_.chooseSaveFile(filter, std::move(chosen)); }
    void confirm(const std::string& text, const std::string& caption, std::function<void(bool ok)> answer) override {
        files_.confirm(text, caption, std::move(answer));
    }
    void showMessage(const std::string& text, const std::string& caption) override { files_.showMessage(text, caption); }
    void askKey(std::function<void(int key)> confirmed) override;
    void showNotice(shell::NoticeMode mode) override;
    void closeWindow() override;

public slots:
    // Escape asks as the close button does.
    void reject() override { logic_->CloseBtClick(); }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    shell::MainWindowLogic& main_;
    std::unique_ptr<firmware::UpdateWindow> logic_;
    std::unique_ptr<ViewBinder> binder_;
    QtFileHost files_{this};
    bool closing_ = false;
};

}  // namespace korvan::gui
