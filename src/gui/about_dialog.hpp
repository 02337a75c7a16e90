#pragma once
#include <QDialog>

namespace korvan::gui {

// "关于本程序": program name, the families it serves, its version.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace korvan::gui
