/*
 * Picks tick steps for value and time axes and formats tick labels. RoundStep tries 1, 2 and 5
 * times rising powers of ten until both the least step and the most-steps limit hold. TimeStep
 * does the same over a fixed ladder of second steps and falls back to whole days. Ticks lists a
 * step's multiples within a range, and the text helpers render tenths, minutes and times of day.
 */
#include "ui/plot_scale.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

namespace korvan::ui {
namespace {

// Rounds toward minus infinity, where plain division rounds negatives toward zero: FloorTo(-7, 5)
// gives -10, and FloorTo(7, 5) gives 5.
std::int64_t FloorTo(std::int64_t v, std::int64_t step) { return v >= 0 ? v / step * step : -((-v + step - 1) / step) * step; }

// Takes v modulo 100 so the text fits the four-byte buffer. The callers here pass 0 to 59.
std::string TwoDigits(std::int64_t v) {
    char text[4];
    std::snprintf(text, sizeof text, "%02d", static_cast<int>(v % 100));
    return text;
}

}  // namespace

// The clamps keep the loop finite, and a span of 0 returns the least step. For example, with span
// 730 and most 5, every step up to 100 leaves more than 5 steps (100 leaves 7), while 200 leaves 3
// and is returned.
std::int64_t RoundStep(std::int64_t span, int most, std::int64_t least) {
    most = std::max(most, 1);
    span = std::max<std::int64_t>(span, 0);
    least = std::max<std::int64_t>(least, 1);
    for (std::int64_t power = 1;; power *= 10) {
        for (std::int64_t m : {1, 2, 5}) {
            const std::int64_t step = m * power;
            if (step >= least && span / step <= most) return step;
        }
    }
}

std::int64_t TimeStep(std::int64_t span, int most, std::int64_t least) {
    static constexpr std::array<std::int64_t, 17> kSteps = {1,   2,    5,    10,   15,   30,    60,    120,  300,
                                                            600, 900,  1800, 3600, 7200, 10800, 21600, 43200};
    most = std::max(most, 1);
    span = std::max<std::int64_t>(span, 0);
    for (std::int64_t step : kSteps)
        if (step >= least && span / step <= most) return step;
    constexpr std::int64_t kDay = 86400;
    // When no ladder step fits, the step counts whole days. For example, a span of 10 days with
    // most 5 gives RoundStep(11, 5) = 2, a two-day step.
    return RoundStep(span / kDay + 1, most, std::max<std::int64_t>(1, (least + kDay - 1) / kDay)) * kDay;
}

std::vector<std::int64_t> Ticks(std::int64_t lo, std::int64_t hi, std::int64_t step) {
    std::vector<std::int64_t> ticks;
    if (step <= 0 || hi < lo) return ticks;
    // Starts at the first multiple at or above lo. For example, lo -7 with step 5 floors to -10,
    // which lies below lo and is moved up to -5.
    std::int64_t v = FloorTo(lo, step);
    if (v < lo) v += step;
    for (; v <= hi; v += step) ticks.push_back(v);
    return ticks;
}

std::string TenthsText(std::int64_t tenths, bool decimal) {
    const bool negative = tenths < 0;
    std::int64_t a = negative ? -tenths : tenths;
    std::string text;
    if (decimal) {
        text = std::to_string(a / 10) + "." + std::to_string(a % 10);
    } else {
        // Rounds half up on the magnitude, and the sign is added back afterwards: 125 tenths gives
        // 13, and -125 gives -13.
        a = (a + 5) / 10;
        text = std::to_string(a);
    }
    // A value that rounds to zero gets no minus sign, so -4 tenths gives "0" without decimals.
    return negative && text != "0" ? "-" + text : text;
}

std::string HoursMinutes(std::int64_t minutes) {
    const bool negative = minutes < 0;
    if (negative) minutes = -minutes;
    return (negative ? "-" : "") + std::to_string(minutes / 60) + ":" + TwoDigits(minutes % 60);
}

std::string ClockText(std::int64_t secondOfDay, bool withSeconds) {
    // Wraps any second count into one day, negatives included: -60 becomes 86340 and shows as
    // 23:59.
    secondOfDay = ((secondOfDay % 86400) + 86400) % 86400;
    std::string text = std::to_string(secondOfDay / 3600) + ":" + TwoDigits(secondOfDay / 60 % 60);
    if (withSeconds) text += ":" + TwoDigits(secondOfDay % 60);
    return text;
}

}  // namespace korvan::ui
