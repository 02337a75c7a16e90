#pragma once
// The preview curve of a program chain: from the start program through its links, each step a
// line to its set point at the end of its time, on a canvas of width W and height 95. Green is the
// first run of a program, navy its repetitions, gray what follows once the chain has come round to
// where it loops, olive the hold after the end. Pure geometry: the window only draws the lines.
#include <cstdint>
#include <vector>

#include "rampsoak/program_set.hpp"

namespace korvan::rampsoak {

inline constexpr int kCurveHeight = 95;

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
    int yFactor = 1;
    bool yDivides = false;
    int xFactor = 1;
    bool xDivides = false;
};

Curve ProgramCurve(const ProgramSet& set, int width, int height = kCurveHeight);

}  // namespace korvan::rampsoak
