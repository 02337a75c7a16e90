#pragma once
// Draws a program's preview curve (and, over it, what the controller actually did) with QPainter.
#include <vector>

#include "rampsoak/program_curve.hpp"

class QPainter;

namespace korvan::gui {

// A point of the actual PV over the curve: minutes since the program started, PV in tenths.
struct PvPoint {
    double minutes;
    int tenths;
};

// Paints on a canvas of the curve's width and height, from (0, 0).
void PaintCurve(QPainter& painter, const rampsoak::Curve& curve, int width, int height,
                const std::vector<PvPoint>& actual = {});

}  // namespace korvan::gui
