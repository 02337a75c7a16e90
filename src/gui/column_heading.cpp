/*
 * Draws each part of the label's text, split at runs of two or more blanks, left-aligned in its
 * own grid cell when the label spans exactly that many columns; otherwise the label paints
 * normally.
 */
#include "gui/column_heading.hpp"

#include <QGridLayout>
#include <QPainter>
#include <QRegularExpression>

namespace korvan::gui {

ColumnHeading::ColumnHeading(QWidget* parent) : QLabel(parent) {}

QStringList ColumnHeading::Parts(const QString& text) {
    static const QRegularExpression kGap(QStringLiteral("\\s{2,}"));
    return text.trimmed().split(kGap, Qt::SkipEmptyParts);
}

void ColumnHeading::paintEvent(QPaintEvent* event) {
    auto* grid = parentWidget() ? qobject_cast<QGridLayout*>(parentWidget()->layout()) : nullptr;
    const int index = grid ? grid->indexOf(this) : -1;
    const QStringList parts = Parts(text());
    int row = 0, column = 0, rows = 0, columns = 0;
    if (index >= 0) grid->getItemPosition(index, &row, &column, &rows, &columns);
    // Falls back when the label is not in a grid layout, spans one column, or the counts differ
    // (e.g. three parts over two columns).
    if (index < 0 || columns < 2 || parts.size() != columns) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    for (int i = 0; i < columns; ++i) {
        const QRect cell = grid->cellRect(row, column + i);
        // cellRect is in the parent's coordinates, so subtracting x() moves each cell into the
        // label's own.
        const QRect over(cell.left() - x(), 0, cell.width(), height());
        painter.drawText(over, Qt::AlignLeft | Qt::AlignVCenter, parts[i]);
    }
}

}  // namespace korvan::gui
