/*
 * Paints a stylised controller front: a centred square body, a dark face, two rows of digits, five
 * labelled lamps and a name line at the bottom. All positions and font sizes are fractions of the
 * face, so the picture scales with the widget. Nothing is kept between paints.
 */
#include "gui/product_picture.hpp"

#include <QPainter>
#include <QPainterPath>

namespace korvan::gui {

ProductPicture::ProductPicture(QWidget* parent) : QWidget(parent) { setMinimumSize(120, 120); }

void ProductPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Side is the shorter edge minus 8, leaving a 4 px margin. For example, a 200x150 widget gives
    // side 142 and a body at (29, 4). The 120x120 minimum keeps the side positive.
    const int side = std::min(width(), height()) - 8;
    const QRectF body((width() - side) / 2.0, (height() - side) / 2.0, side, side);

    QLinearGradient bezel(body.topLeft(), body.bottomRight());
    bezel.setColorAt(0, QColor(70, 70, 78));
    bezel.setColorAt(1, QColor(25, 25, 30));
    p.setPen(Qt::NoPen);
    p.setBrush(bezel);
    p.drawRoundedRect(body, side * 0.04, side * 0.04);

    // The face is inset by 6% of the side on each edge. A side of 142 gives an inset of 8.52 and a
    // face 124.96 wide.
    const QRectF face = body.adjusted(side * 0.06, side * 0.06, -side * 0.06, -side * 0.06);
    p.setBrush(QColor(12, 12, 14));
    p.drawRoundedRect(face, side * 0.02, side * 0.02);

    // Digits are right-aligned, and their pixel size is 80% of their box height.
    auto digits = [&](const QRectF& box, const QString& text, const QColor& colour) {
        QFont font("Monospace");
        font.setBold(true);
        font.setPixelSize(static_cast<int>(box.height() * 0.8));
        p.setFont(font);
        p.setPen(colour);
        p.drawText(box, Qt::AlignRight | Qt::AlignVCenter, text);
    };
    const double w = face.width(), h = face.height();
    digits(QRectF(face.left() + w * 0.2, face.top() + h * 0.08, w * 0.72, h * 0.3), "125.0", QColor(255, 40, 30));
    // The lower row's box is 0.2 of the face height against 0.3 for the upper row, so its digits
    // are smaller.
    digits(QRectF(face.left() + w * 0.3, face.top() + h * 0.42, w * 0.62, h * 0.2), "120.0", QColor(40, 230, 60));

    const char* lamps[] = {"OUT1", "OUT2", "AL1", "AL2", "AT"};
    QFont small("Sans");
    // With the 120 minimum the face is about 98.56 px, and h*0.05 truncates to 4. The floor of 6
    // keeps the labels legible.
    small.setPixelSize(std::max(6, static_cast<int>(h * 0.05)));
    for (int i = 0; i < 5; ++i) {
        // Lamp centres fall at 0.12, 0.31, 0.50, 0.69 and 0.88 of the face width, symmetric about
        // the middle. Each label sits in a 0.18-wide box below its lamp.
        const QPointF centre(face.left() + w * (0.12 + i * 0.19), face.top() + h * 0.74);
        p.setPen(Qt::NoPen);
        // Only the first lamp is drawn lit.
        p.setBrush(i == 0 ? QColor(60, 255, 60) : QColor(60, 60, 60));
        p.drawEllipse(centre, w * 0.025, w * 0.025);
        p.setPen(QColor(200, 200, 200));
        p.setFont(small);
        p.drawText(QRectF(centre.x() - w * 0.09, centre.y() + w * 0.03, w * 0.18, h * 0.08), Qt::AlignCenter, lamps[i]);
    }
    p.setPen(QColor(220, 220, 230));
    QFont brand("Sans");
    brand.setBold(true);
    brand.setPixelSize(std::max(7, static_cast<int>(h * 0.07)));
    p.setFont(brand);
    p.drawText(QRectF(face.left(), face.top() + h * 0.86, w, h * 0.12), Qt::AlignCenter, "KORVAN");
}

}  // namespace korvan::gui
