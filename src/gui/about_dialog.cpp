#include "gui/about_dialog.hpp"
#include "gui/qt_translations.hpp"

#include <QLabel>
#include <QVBoxLayout>

#include "gui/product_picture.hpp"

namespace korvan::gui {

namespace {
constexpr int kDesignWidth = 282;
}

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("ABOUT");
    setWindowTitle(Shown("关于本程序"));
    // Only the close button of the title bar, and on top of the main window.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(this);
    auto* picture = new ProductPicture(this);
    picture->setFixedSize(120, 120);
    layout->addWidget(picture, 0, Qt::AlignHCenter);
    for (const char* text : {"Korvan数字控制器通讯程序", "仅供RX1,RX2,RX5.RX7系列使用", "软件版本 1.0.0.16",
                             "建议使用最佳屏幕分辨率 800 x 600"}) {
        auto* label = new QLabel(Shown(text), this);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    resize(kDesignWidth, 260);
}

void AboutDialog::showEvent(QShowEvent* event) {
    // Scale the fonts by the width over the design width.
    const double scale = static_cast<double>(width()) / kDesignWidth;
    QFont f = font();
    if (scale > 1.0) {
        f.setPointSizeF(f.pointSizeF() * scale);
        setFont(f);
    }
    if (parentWidget()) move(parentWidget()->geometry().center() - rect().center());
    QDialog::showEvent(event);
}

}  // namespace korvan::gui
