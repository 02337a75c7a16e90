#pragma once
// Draws a program's preview curve (and, over it, what the controller actually did) with QPainter:
// the plot area with its value axis (°C), time axis (h:mm), grid and legend around the lines.
#include <QPointF>
#include <QString>
#include <optional>
#include <vector>

#include "rampsoak/program_curve.hpp"

class QPainter;

namespace korvan::gui {

// A point of the actual PV over the curve: minutes since the program started, PV in tenths.
struct PvPoint {
    double minutes;
    int tenths;
};

// Paints the curve's view of width × height from (0, 0): axes, grid and legend around the plot
// area of rampsoak::CurvePlotArea, the curve (computed for that area) inside it, and, when the
// mouse is over the path, the time and set point there.
void PaintCurve(QPainter& painter, const rampsoak::Curve& curve, int width, int height,
                const std::vector<PvPoint>& actual = {}, std::optional<QPointF> mouse = {});
// The lines and the PV alone, on a canvas of the curve's width and height from (0, 0).
void PaintCurveLines(QPainter& painter, const rampsoak::Curve& curve, int width, int height,
                     const std::vector<PvPoint>& actual = {});
// The text the view shows for the mouse at `mouse` (view coordinates): "h:mm  12.3 °C", with the
// actual PV at that time when there is one; none off the path.
std::optional<QString> CurveReadout(const rampsoak::Curve& curve, int width, int height, QPointF mouse,
                                    const std::vector<PvPoint>& actual = {});

}  // namespace korvan::gui
