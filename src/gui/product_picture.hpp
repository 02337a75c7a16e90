#pragma once
// The controller front shown on the main window and in the About window, drawn rather than
// shipped as an image so it stays sharp at any scale.
#include <QWidget>

namespace korvan::gui {

class ProductPicture : public QWidget {
    Q_OBJECT
public:
    explicit ProductPicture(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {240, 240}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace korvan::gui
