#pragma once
// The preview curve of a program chain: from the start program through its links, each step a
// line to its set point at the end of its time, on a canvas of width W and height 95. Green is the
// first run of a program, navy its repetitions, gray what follows once the chain has come round to
// where it loops, olive the hold after the end. Pure geometry: the window only draws the lines.
#include <cstdint>
#include <optional>
#include <vector>

#include "rampsoak/program_set.hpp"

namespace korvan::rampsoak {

inline constexpr int kCurveHeight = 95;

// The curve's view: the curve on a plot area inside margins that hold the value axis (left), the
// legend (top) and the time axis (bottom), so that no point of the curve sits on the border. The
// axes are drawn just outside the area: x = 0 of the curve is the first column right of the value axis.
inline constexpr int kCurveViewHeight = 175;
struct CurvePlotArea {
    int left = 58, top = 22, width = 0, height = 0;
    // The plot area of a view of this size.
    static CurvePlotArea ForView(int viewWidth, int viewHeight = kCurveViewHeight);
};

// Colours as 0xBBGGRR, as the design gives them.
inline constexpr std::uint32_t kCurveGreen = 0x008000;
inline constexpr std::uint32_t kCurveNavy = 0x800000;
inline constexpr std::uint32_t kCurveGray = 0x808080;
inline constexpr std::uint32_t kCurveOlive = 0x008080;

struct CurveLine {
    int x0, y0, x1, y1;
    std::uint32_t colour;
    friend bool operator==(const CurveLine&, const CurveLine&) = default;
};

struct Curve {
    bool visible = false;        // false: the chain takes no time, the canvas stays blank
    std::vector<CurveLine> lines;
    // How set points and minutes map onto the canvas, for drawing other things over the curve.
    int maxTenths = 0;
    int minTenths = 0;
    int totalMinutes = 0;
    int x(int minutes) const;
    int y(int tenths) const;
    // The other way: the minutes and the tenths a point of the canvas stands for.
    double minutesAt(double x) const;
    double tenthsAt(double y) const;
    // The y of the drawn path at x (the first line over x), none beyond the path.
    std::optional<double> pathY(double x) const;
    bool decimal = false;  // a set point of the chain has tenths: the axis shows one decimal
    int yFactor = 1;
    bool yDivides = false;
    int xFactor = 1;
    bool xDivides = false;
};

Curve ProgramCurve(const ProgramSet& set, int width, int height = kCurveHeight);

// What the curve shows at x of its canvas: the time and the set point of the path drawn there.
struct CurveReading {
    double minutes;
    double tenths;
};
std::optional<CurveReading> ReadCurve(const Curve& curve, double x);

}  // namespace korvan::rampsoak
