#include "gui/curve_painter.hpp"

#include <QPainter>
#include <QPolygonF>
#include <QLine>
#include <algorithm>
#include <cstdint>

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
        run.emplace_back(line.x0, line.y0, line.x1, line.y1);
    }
    if (!curve.lines.empty()) flush(curve.lines.back().colour);
    if (actual.empty()) return;
    // The PV in red, on the curve's own scale.
    QPolygonF path;
    path.reserve(static_cast<qsizetype>(actual.size()));
    for (const PvPoint& p : actual) {
        const double x = curve.xDivides ? p.minutes / curve.xFactor : p.minutes * curve.xFactor;
        if (x > width) break;
        path << QPointF(x, std::clamp(curve.y(p.tenths), 0, height - 1));
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(Qt::red, 1.5));
    painter.drawPolyline(path);
    painter.setRenderHint(QPainter::Antialiasing, false);
}

}  // namespace korvan::gui
