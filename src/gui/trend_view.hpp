#pragma once
// The trend graph's picture: the graph logic draws into a cached pixmap, and only the pixels that
// changed are repainted (one pixel of scrolling and one segment a second).
#include <QPixmap>
#include <QRect>
#include <QWidget>
#include <utility>

#include "monitor/trend_graph.hpp"

namespace korvan::gui {

class TrendView : public QWidget, public monitor::TrendCanvas {
    Q_OBJECT
public:
    explicit TrendView(QWidget* parent = nullptr);
    void setGraph(monitor::TrendGraph* graph) { graph_ = graph; }

    void clear(int width, int height) override;
    void line(int x1, int y1, int x2, int y2, ui::Rgb color, bool dotted) override;
    void text(int x, int y, const std::string& text, ui::Rgb color) override;
    void scrollLeft(int left, int top, int right, int bottom) override;

    // What the paint events since the last call covered (a debug count, read by the tests): each
    // second the scrolled plot and its new segment, the whole picture only on a full redraw.
    struct PaintTally {
        int events = 0;
        qint64 pixels = 0;  // summed over the rectangles of each event's region
        QRect bounds;
    };
    PaintTally takePaintTally() { return std::exchange(tally_, {}); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QPixmap picture_;
    monitor::TrendGraph* graph_ = nullptr;
    PaintTally tally_;
};

}  // namespace korvan::gui
