#include "gui/curve_painter.hpp"

#include <QPainter>
#include <QPolygonF>
#include <QLine>
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

namespace korvan::gui {
namespace {

// The curve's colours are 0xBBGGRR.
QColor FromBgr(std::uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

}  // namespace

void PaintCurve(QPainter& painter, const rampsoak::Curve& curve, int width, int height, const std::vector<PvPoint>& actual) {
    painter.fillRect(0, 0, width, height, Qt::white);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(0, 0, width - 1, height - 1);
    if (!curve.visible) return;
    // One drawLines call per run of one colour: a large set has tens of thousands of lines.
    QPen pen(Qt::black, 2);
    std::vector<QLine> run;
    run.reserve(curve.lines.size());
    auto flush = [&](std::uint32_t colour) {
        if (run.empty()) return;
        pen.setColor(FromBgr(colour));
        painter.setPen(pen);
        painter.drawLines(run.data(), static_cast<int>(run.size()));
        run.clear();
    };
    for (std::size_t i = 0; i < curve.lines.size(); ++i) {
        const rampsoak::CurveLine& line = curve.lines[i];
        if (i > 0 && curve.lines[i - 1].colour != line.colour) flush(curve.lines[i - 1].colour);
        // Time only grows along the path, so the vertical pieces in one pixel column follow each
        // other and cover one span: a long chain squeezed onto the canvas draws one line per span.
        if (line.x0 == line.x1 && !run.empty() && run.back().x1() == line.x0 && run.back().x2() == line.x0) {
            QLine& span = run.back();
            span.setLine(line.x0, std::min({span.y1(), span.y2(), line.y0, line.y1}), line.x0,
                         std::max({span.y1(), span.y2(), line.y0, line.y1}));
            continue;
        }
        run.emplace_back(line.x0, line.y0, line.x1, line.y1);
    }
    if (!curve.lines.empty()) flush(curve.lines.back().colour);
    if (actual.empty()) return;
    // The PV in red, on the curve's own scale. Samples in one pixel column (a long run on a wide
    // scale) keep the column's first, lowest, highest and last values in their order.
    QPolygonF path;
    int columnX = -1;
    double first = 0, low = 0, high = 0, last = 0;
    std::size_t firstAt = 0, lowAt = 0, highAt = 0, lastAt = 0;
    auto endColumn = [&] {
        if (columnX < 0) return;
        std::pair<std::size_t, double> points[] = {{firstAt, first}, {lowAt, low}, {highAt, high}, {lastAt, last}};
        std::sort(std::begin(points), std::end(points));
        for (std::size_t i = 0; i < std::size(points); ++i)
            if (i == 0 || points[i].first != points[i - 1].first) path << QPointF(columnX, points[i].second);
    };
    for (std::size_t i = 0; i < actual.size(); ++i) {
        const PvPoint& p = actual[i];
        const double x = curve.xDivides ? p.minutes / curve.xFactor : p.minutes * curve.xFactor;
        if (x > width) break;
        const double y = std::clamp(curve.y(p.tenths), 0, height - 1);
        const int px = static_cast<int>(x);
        if (px != columnX) {
            endColumn();
            columnX = px;
            first = low = high = y;
            firstAt = lowAt = highAt = i;
        }
        if (y < low) low = y, lowAt = i;
        if (y > high) high = y, highAt = i;
        last = y;
        lastAt = i;
    }
    endColumn();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(Qt::red, 1.5));
    painter.drawPolyline(path);
    painter.setRenderHint(QPainter::Antialiasing, false);
}

}  // namespace korvan::gui
