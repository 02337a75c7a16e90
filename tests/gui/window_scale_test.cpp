// Where windows go and how large the program's font is, by the screen.
#include <gtest/gtest.h>

#include <QRect>

#include "gui/window_scale.hpp"

namespace korvan::testing {
namespace {

// FontScale is checked at five free heights: 1.0 at and below 800, then 1.35 at 1080, 2.0 at 1600
// and 2.5 at 4000. EXPECT_DOUBLE_EQ allows only a few ulps of difference.
TEST(WindowScale, FontsGrowOnlyAboveTheScreenTheWindowsWereLaidOutFor) {
    struct Case {
        int freeHeight;
        double scale;
    };
    for (const Case c : {Case{600, 1.0}, Case{800, 1.0}, Case{1080, 1.35}, Case{1600, 2.0}, Case{4000, 2.5}})
        EXPECT_DOUBLE_EQ(gui::FontScale(c.freeHeight), c.scale) << c.freeHeight;
}

TEST(WindowScale, AWindowIsCentredOnItsOwnerAndKeptOnTheFreeScreen) {
    const QRect free(0, 30, 1280, 770);  // a panel on top
    struct Case {
        const char* what;
        QSize size;
        QRect anchor;
        QRect placed;
    };
    // Worked case: a 400×300 window in the free area from y 30, 1280×770, lands at x (1280−400)/2
    // = 440 and y 30+(770−300)/2 = 265. Centred on the owner at 1100..1200, a 600×400 window would
    // end past 1280 and 800, so it is pushed back to 680,400.
    const Case cases[] = {
        {"centred", {400, 300}, {0, 30, 1280, 770}, {440, 265, 400, 300}},
        {"over a small owner at the right edge", {600, 400}, {1100, 600, 100, 100}, {680, 400, 600, 400}},
        {"over an owner above the free area", {300, 200}, {0, -200, 100, 100}, {0, 30, 300, 200}},
        {"larger than the screen", {1500, 1000}, {0, 30, 1280, 770}, {0, 30, 1280, 770}},
    };
    for (const Case& c : cases) EXPECT_EQ(gui::CentredWithin(c.size, c.anchor, free), c.placed) << c.what;
}

}  // namespace
}  // namespace korvan::testing
