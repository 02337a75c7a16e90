// Axis ticks of the plots: round steps for a range, the ticks they give, and the tick texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ui/plot_scale.hpp"

namespace korvan::ui {
namespace {

struct ValueAxis {
    std::int64_t lo, hi;
    int most;
    std::int64_t least, step;
    std::vector<std::int64_t> ticks;
};

TEST(PlotScale, ValueTicksAreRoundAndInsideTheRange) {
    const ValueAxis cases[] = {
        {-37, 963, 5, 10, 200, {0, 200, 400, 600, 800}},
        {2000, 2600, 4, 1, 200, {2000, 2200, 2400, 2600}},
        {-55, -5, 5, 1, 10, {-50, -40, -30, -20, -10}},
        {0, 0, 5, 10, 10, {0}},
        {7, 9, 5, 10, 10, {}},
    };
    for (const ValueAxis& c : cases) {
        const std::int64_t step = RoundStep(c.hi - c.lo, c.most, c.least);
        EXPECT_EQ(step, c.step) << c.lo << ".." << c.hi;
        EXPECT_EQ(Ticks(c.lo, c.hi, step), c.ticks) << c.lo << ".." << c.hi;
    }
}

TEST(PlotScale, TimeStepsAreClockRound) {
    struct Case {
        std::int64_t span;
        int most;
        std::int64_t least, step;
    };
    const Case cases[] = {
        {3600, 6, 1, 600},         // an hour: every ten minutes
        {90, 4, 1, 30},            // a minute and a half: every half minute
        {18000, 8, 60, 3600},      // five hours: every hour
        {100, 10, 60, 60},         // never below the least step
        {1728000, 5, 1, 432000},   // twenty days: every five days
    };
    for (const Case& c : cases) {
        const std::int64_t step = TimeStep(c.span, c.most, c.least);
        EXPECT_EQ(step, c.step) << c.span;
        EXPECT_LE(c.span / step, c.most) << c.span;
    }
}

TEST(PlotScale, TickTexts) {
    const std::pair<std::string, std::string> texts[] = {
        {TenthsText(-5, true), "-0.5"},    {TenthsText(123, true), "12.3"}, {TenthsText(-123, false), "-12"},
        {TenthsText(-4, false), "0"},      {TenthsText(25, false), "3"},    {TenthsText(2000, false), "200"},
        {HoursMinutes(5), "0:05"},         {HoursMinutes(750), "12:30"},    {HoursMinutes(6000), "100:00"},
        {ClockText(3723, true), "1:02:03"}, {ClockText(3723, false), "1:02"}, {ClockText(86399, true), "23:59:59"},
        {ClockText(86400 + 61, true), "0:01:01"},
    };
    for (const auto& [text, expected] : texts) EXPECT_EQ(text, expected);
}

}  // namespace
}  // namespace korvan::ui
