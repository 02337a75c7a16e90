/*
 * A widget canvas for the trend graph: each drawing call paints into a cached pixmap and schedules
 * a repaint of only the rectangle it touched, and paintEvent copies that region from the pixmap.
 * Until clear() has made the pixmap, the other drawing calls return without drawing. Each paint
 * event is also added to a tally that takePaintTally hands out and resets.
 */
#include "gui/trend_view.hpp"
#include "gui/qt_translations.hpp"

#include <QPainter>
#include <QPaintEvent>

#include "gui/view_binder.hpp"

namespace korvan::gui {

namespace {

// Unpacks a packed colour: 0xFF8000 gives red 255, green 128, blue 0.
QColor Color(ui::Rgb rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

}  // namespace

TrendView::TrendView(QWidget* parent) : QWidget(parent) {
    // paintEvent fills every pixel it is asked for, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TrendView::clear(int width, int height) {
    // The pixmap is made anew only when the size changes; a clear at the same size reuses it.
    if (picture_.size() != QSize(width, height)) {
        picture_ = QPixmap(width, height);
        setMinimumSize(width, height);
    }
    picture_.fill(Qt::black);
    update();
}

void TrendView::line(int x1, int y1, int x2, int y2, ui::Rgb color, bool dotted) {
    if (picture_.isNull()) return;
    QPainter p(&picture_);
    p.setPen(QPen(Color(color), 1, dotted ? Qt::DotLine : Qt::SolidLine));
    p.drawLine(x1, y1, x2, y2);
    // The update spans both endpoints, one pixel wider on each side, so the pen's pixels at the
    // ends are repainted too.
    update(QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2), std::max(y1, y2))).adjusted(-1, -1, 1, 1));
}

void TrendView::text(int x, int y, const std::string& text, ui::Rgb color) {
    if (picture_.isNull()) return;
    QPainter p(&picture_);
    p.setPen(Color(color));
    // Text is drawn in a box 80 pixels wide and one line high; anything longer is cut off.
    const QRect box(x, y, 80, fontMetrics().height());
    p.drawText(box, Qt::AlignLeft | Qt::AlignTop, Shown(text));
    update(box);
}

void TrendView::scrollLeft(int left, int top, int right, int bottom) {
    if (picture_.isNull()) return;
    const QRect area(QPoint(left, top), QPoint(right, bottom));
    picture_.scroll(-1, 0, area);
    // The scrolled pixels land one pixel left of the area, so the repaint is widened by that
    // column.
    update(area.adjusted(-1, 0, 0, 0));
}

void TrendView::paintEvent(QPaintEvent* event) {
    ++tally_.events;
    for (const QRect& r : event->region()) tally_.pixels += qint64(r.width()) * r.height();
    tally_.bounds |= event->rect();
    QPainter p(this);
    // Black first, so before the first clear the widget shows black.
    p.fillRect(event->rect(), Qt::black);
    if (!picture_.isNull()) p.drawPixmap(event->rect(), picture_, event->rect());
}

void TrendView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (graph_) graph_->paint();  // the whole graph again when it comes into view
}

}  // namespace korvan::gui
