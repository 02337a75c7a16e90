#include "gui/curve_painter.hpp"
#include "gui/qt_translations.hpp"

#include <QFontMetrics>
#include <QLine>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <utility>

#include "ui/plot_scale.hpp"

namespace korvan::gui {
namespace {

// The curve's colours are 0xBBGGRR.
QColor FromBgr(std::uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

QString Text(const std::string& s) { return QString::fromStdString(s); }

const QColor kGrid(0xE4, 0xE4, 0xE4);
const QColor kLabel(0x30, 0x30, 0x30);

// The PV sample nearest to `minutes`, when one lies within `within` minutes.
const PvPoint* NearestPv(const std::vector<PvPoint>& actual, double minutes, double within) {
    const PvPoint* best = nullptr;
    for (const PvPoint& p : actual)
        if (std::abs(p.minutes - minutes) <= within && (!best || std::abs(p.minutes - minutes) < std::abs(best->minutes - minutes))) best = &p;
    return best;
}

// Grid, ticks and labels of both axes around the plot area.
void PaintAxes(QPainter& painter, const rampsoak::Curve& curve, const rampsoak::CurvePlotArea& a) {
    const QFontMetrics metrics(painter.font());
    const int bottom = a.top + a.height;
    // Value axis: round set points over the height of the plot area.
    const auto hi = static_cast<std::int64_t>(std::floor(curve.tenthsAt(0)));
    const auto lo = static_cast<std::int64_t>(std::ceil(curve.tenthsAt(a.height)));
    const std::int64_t valueStep = ui::RoundStep(hi - lo, std::max(a.height / 28, 2), curve.decimal ? 1 : 10);
    for (std::int64_t v : ui::Ticks(lo, hi, valueStep)) {
        const int y = a.top + curve.y(static_cast<int>(v));
        if (y < a.top || y > bottom) continue;
        painter.setPen(kGrid);
        painter.drawLine(a.left, y, a.left + a.width, y);
        painter.setPen(kLabel);
        painter.drawLine(a.left - 5, y, a.left - 1, y);
        const QString label = Text(ui::TenthsText(v, curve.decimal || valueStep % 10 != 0));
        painter.drawText(QRect(0, y - 8, a.left - 8, 16), Qt::AlignRight | Qt::AlignVCenter, label);
    }
    // Time axis: round hours and minutes from the start of the program.
    const auto span = static_cast<std::int64_t>(curve.minutesAt(a.width));
    const std::int64_t timeStep = ui::TimeStep(span * 60, std::max(a.width / 70, 2), 60) / 60;
    for (std::int64_t m : ui::Ticks(0, span, timeStep)) {
        const int x = a.left + curve.x(static_cast<int>(m));
        if (x > a.left + a.width) break;
        painter.setPen(kGrid);
        if (m > 0) painter.drawLine(x, a.top, x, bottom - 1);
        painter.setPen(kLabel);
        painter.drawLine(x, bottom, x, bottom + 4);
        const QString label = Text(ui::HoursMinutes(m));
        const int w = metrics.horizontalAdvance(label);
        painter.drawText(QRect(std::clamp(x - w / 2, 0, a.left + a.width - w), bottom + 5, w, 16), Qt::AlignCenter, label);
    }
    painter.setPen(QPen(Qt::black, 1));
    painter.drawLine(a.left - 1, a.top, a.left - 1, bottom);
    painter.drawLine(a.left - 1, bottom, a.left + a.width, bottom);
    painter.setPen(kLabel);
    painter.drawText(QRect(4, 2, a.left, a.top - 4), Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8("°C"));
}

// One legend entry: a short stroke of the colour and its name; returns where the next one goes.
int LegendEntry(QPainter& painter, int x, int y, const QColor& colour, const QString& name) {
    painter.setPen(QPen(colour, 2));
    painter.drawLine(x, y, x + 18, y);
    painter.setPen(kLabel);
    const int w = QFontMetrics(painter.font()).horizontalAdvance(name);
    painter.drawText(QRect(x + 22, y - 8, w + 2, 16), Qt::AlignLeft | Qt::AlignVCenter, name);
    return x + 22 + w + 16;
}

}  // namespace

std::optional<QString> CurveReadout(const rampsoak::Curve& curve, int width, int height, QPointF mouse, const std::vector<PvPoint>& actual) {
    const rampsoak::CurvePlotArea a = rampsoak::CurvePlotArea::ForView(width, height);
    if (mouse.y() < a.top || mouse.y() > a.top + a.height) return std::nullopt;
    const std::optional<rampsoak::CurveReading> r = rampsoak::ReadCurve(curve, mouse.x() - a.left);
    if (!r) return std::nullopt;
    const auto minutes = static_cast<std::int64_t>(std::lround(r->minutes));
    QString text = Text(ui::HoursMinutes(minutes) + "  " + ui::TenthsText(std::lround(r->tenths), curve.decimal) + " °C");
    // The PV drawn in the same pixel column, when there is one.
    const double column = curve.minutesAt(1);
    if (const PvPoint* pv = NearestPv(actual, r->minutes, column))
        text += Text("  PV " + ui::TenthsText(pv->tenths, true) + " °C");
    return text;
}

void PaintCurve(QPainter& painter, const rampsoak::Curve& curve, int width, int height, const std::vector<PvPoint>& actual,
                std::optional<QPointF> mouse) {
    painter.fillRect(0, 0, width, height, Qt::white);
    painter.setPen(QPen(QColor(0xA0, 0xA0, 0xA0), 1));
    painter.drawRect(0, 0, width - 1, height - 1);
    if (!curve.visible) return;
    const rampsoak::CurvePlotArea a = rampsoak::CurvePlotArea::ForView(width, height);
    PaintAxes(painter, curve, a);
    int x = a.left + 40;
    x = LegendEntry(painter, x, a.top / 2, FromBgr(rampsoak::kCurveGreen), Shown("设定曲线"));
    if (!actual.empty()) LegendEntry(painter, x, a.top / 2, Qt::red, Shown("实际 PV"));
    painter.save();
    painter.translate(a.left, a.top);
    PaintCurveLines(painter, curve, a.width, a.height, actual);
    painter.restore();
    if (!mouse) return;
    const std::optional<QString> readout = CurveReadout(curve, width, height, *mouse, actual);
    if (!readout) return;
    const double mx = mouse->x() - a.left;
    const double py = a.top + *curve.pathY(mx);
    painter.setPen(QPen(QColor(0x60, 0x60, 0x60), 1, Qt::DashLine));
    painter.drawLine(QPointF(mouse->x(), a.top), QPointF(mouse->x(), a.top + a.height));
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(mouse->x(), py), 3, 3);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QFontMetrics metrics(painter.font());
    const QRect box(0, 0, metrics.horizontalAdvance(*readout) + 10, metrics.height() + 4);
    // Beside the cursor, on the side with room, inside the plot area.
    int bx = static_cast<int>(mouse->x()) + 10;
    if (bx + box.width() > a.left + a.width) bx = static_cast<int>(mouse->x()) - 10 - box.width();
    const int by = std::clamp(static_cast<int>(py) - box.height() - 6, a.top + 1, a.top + a.height - box.height() - 1);
    const QRect placed = box.translated(std::max(bx, a.left + 1), by);
    painter.setBrush(QColor(0xFF, 0xFF, 0xE8));
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawRect(placed);
    painter.setPen(Qt::black);
    painter.drawText(placed, Qt::AlignCenter, *readout);
    painter.setBrush(Qt::NoBrush);
}

void PaintCurveLines(QPainter& painter, const rampsoak::Curve& curve, int width, int height, const std::vector<PvPoint>& actual) {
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
            if (i == 0 || points[i].first != points[i - 1].first) path << QPointF(columnX + 0.5, points[i].second + 0.5);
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
