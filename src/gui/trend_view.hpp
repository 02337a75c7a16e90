#pragma once
// The trend graph's picture: the graph logic draws into a cached pixmap, and only the pixels that
// changed are repainted (one pixel of scrolling and one segment a second).
#include <QPixmap>
#include <QWidget>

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

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QPixmap picture_;
    monitor::TrendGraph* graph_ = nullptr;
};

}  // namespace korvan::gui
