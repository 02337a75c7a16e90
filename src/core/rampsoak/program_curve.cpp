/*
 * Turns a program set into the line segments of its preview and maps between canvas points and
 * minutes or tenths. ProgramCurve makes two passes over the chain. The first walks it once to find
 * the set-point range, the total time and the program where it loops, which fix the scale factors.
 * The second draws the segments, switching pen colour by first run, repetition and loop state.
 * Curve::x and y and their inverses share the factors and the 2-pixel top offset, and ReadCurve
 * combines pathY with the inverses to read a point back.
 */
#include "rampsoak/program_curve.hpp"

#include <algorithm>

namespace korvan::rampsoak {
namespace {

// Any link outside 0..programs-1, whether negative or past the last program, ends the chain.
bool IsEnd(const ProgramSet& set, int link) { return link >= set.shape().programs || link < 0; }

// Scales with an integer factor that divides when the range is larger than the room and
// multiplies otherwise, so that the whole range always fits.
void Factor(int range, int room, int& factor, bool& divides) {
    // E.g. a range of 300 minutes in 170 pixels divides by 2, and a range of 50 in 170 multiplies
    // by 3. Room is at least 1, so no division by zero.
    room = std::max(room, 1);
    divides = room < range;
    factor = divides ? (range + room - 1) / room : std::max(room / std::max(range, 1), 1);
}

}  // namespace

CurvePlotArea CurvePlotArea::ForView(int viewWidth, int viewHeight) {
    CurvePlotArea area;
    // Margins take 58 pixels left, 16 right, 22 top and 26 bottom; a view too small still leaves a
    // 1-pixel area.
    area.width = std::max(viewWidth - area.left - 16, 1);
    area.height = std::max(viewHeight - area.top - 26, 1);
    return area;
}

double Curve::minutesAt(double px) const { return xDivides ? px * xFactor : px / xFactor; }
double Curve::tenthsAt(double py) const {
    // Undoes the 2-pixel offset that y adds.
    const double d = py - 2;
    return maxTenths - (yDivides ? d * yFactor : d / yFactor);
}

std::optional<double> Curve::pathY(double px) const {
    for (const CurveLine& l : lines) {
        // Vertical segments and those not spanning px are skipped, so the first segment over px
        // gives the answer.
        if (l.x1 == l.x0 || px < std::min(l.x0, l.x1) || px > std::max(l.x0, l.x1)) continue;
        return l.y0 + (l.y1 - l.y0) * (px - l.x0) / (l.x1 - l.x0);
    }
    return std::nullopt;
}

int Curve::x(int minutes) const { return xDivides ? minutes / xFactor : minutes * xFactor; }
int Curve::y(int tenths) const {
    // Measured down from the maximum, so the highest set point lands at y = 2 and lower ones sit
    // further down.
    const int d = maxTenths - tenths;
    return (yDivides ? d / yFactor : d * yFactor) + 2;
}

Curve ProgramCurve(const ProgramSet& set, int width, int height) {
    Curve curve;
    const FamilyShape& shape = set.shape();
    // The start program, last step and cycles are clamped, so a bad header cannot index past the
    // tables.
    const int p0 = std::clamp(set.startProgram(), 0, shape.programs - 1);
    auto lastStep = [&](int p) { return std::clamp(set.lastStep(p), 0, shape.steps - 1); };
    auto cycles = [&](int p) { return std::clamp(set.cycles(p), 0, kMaxCycles); };

    // The chain from the start program to its end or to the first program seen twice.
    std::vector<bool> visited(static_cast<std::size_t>(shape.programs), false);
    // The range starts from step 0 of the start program, which is also the curve's first point.
    int hi = set.stepSetPoint(p0, 0);
    int lo = hi;
    long total = 0;
    int loopPoint = -1;
    for (int p = p0;;) {
        visited[static_cast<std::size_t>(p)] = true;
        long runMinutes = 0;
        for (int s = 0; s <= lastStep(p); ++s) {
            runMinutes += set.stepTime(p, s);
            hi = std::max(hi, set.stepSetPoint(p, s));
            curve.decimal = curve.decimal || set.stepSetPoint(p, s) % 10 != 0;
            lo = std::min(lo, set.stepSetPoint(p, s));
        }
        // Each program runs once plus its cycles: 2 cycles of a 30-minute run add 90 minutes.
        total += (cycles(p) + 1) * runMinutes;
        const int next = set.link(p);
        if (IsEnd(set, next) || visited[static_cast<std::size_t>(next)]) {
            // The loop point is the program met again, or -1 when the chain ends.
            loopPoint = IsEnd(set, next) ? -1 : next;
            break;
        }
        p = next;
    }
    curve.maxTenths = hi;
    curve.minTenths = lo;
    // Capped at 2^30 so the int fields and the x factor stay in range.
    curve.totalMinutes = static_cast<int>(std::min<long>(total, 1 << 30));
    // A chain that takes no time stays invisible and has no lines.
    if (total == 0) return curve;
    curve.visible = true;
    // The range is at least 1 tenth, with 5 pixels of vertical slack; 30 pixels of width are kept
    // out of the x scale.
    Factor(std::max(hi - lo, 1), height - 5, curve.yFactor, curve.yDivides);
    Factor(curve.totalMinutes, width - 30, curve.xFactor, curve.xDivides);

    std::uint32_t pen = kCurveGreen;
    int px = 0;
    // The path starts at x = 0 on the first set point.
    int py = curve.y(set.stepSetPoint(p0, 0));
    auto lineTo = [&](int x, int y) {
        curve.lines.push_back({px, py, x, y, pen});
        px = x;
        py = y;
    };
    long t = 0;
    int passes = 0;
    bool closed = false;
    int loopSeen = p0 == loopPoint ? 1 : 0;
    int p = p0;
    while (true) {
        ++passes;
        for (int run = 0; run <= cycles(p) && px < width; ++run) {
            for (int s = 0; s <= lastStep(p) && px < width; ++s) {
                // A zero-time step draws nothing, so the next line starts from the previous point.
                if (set.stepTime(p, s) == 0) continue;
                t += set.stepTime(p, s);
                lineTo(curve.x(static_cast<int>(std::min<long>(t, 1 << 30))), curve.y(set.stepSetPoint(p, s)));
            }
            // After the first run, further cycles of a program are drawn in navy unless the loop
            // has closed.
            if (!closed) pen = kCurveNavy;
        }
        p = set.link(p);
        if (IsEnd(set, p)) break;
        // The loop program must be reached twice (once more if it is the start program) before
        // gray begins. E.g. in the chain 0→1→2→1, the first pass of 1 is green and the second is
        // gray.
        if (p == loopPoint && ++loopSeen >= 2) closed = true;
        pen = closed ? kCurveGray : kCurveGreen;
        // A looping chain never ends, so passes and the width bound the drawing, and it returns
        // without the olive hold.
        if (passes >= width || px >= width) return curve;
    }
    // Only a chain that reaches an end gets the olive hold line, at the last set point, out to two
    // pixels from the edge.
    pen = kCurveOlive;
    lineTo(width - 2, py);
    return curve;
}

std::optional<CurveReading> ReadCurve(const Curve& curve, double x) {
    // A reading needs a drawn curve and an x over its path.
    if (!curve.visible) return std::nullopt;
    const std::optional<double> y = curve.pathY(x);
    if (!y) return std::nullopt;
    return CurveReading{curve.minutesAt(x), curve.tenthsAt(*y)};
}

}  // namespace korvan::rampsoak
