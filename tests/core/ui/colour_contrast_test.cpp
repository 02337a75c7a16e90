// The contrast rule of panel texts: black on light colours, white on dark ones.
#include <gtest/gtest.h>

#include "ui/colour_contrast.hpp"

namespace korvan::ui {
namespace {

// Contrast gives the same value in either order; it runs from 1 for a colour against itself to 21
// for black against white, and the middle gray against white lands near 3.95.
TEST(ColourContrast, RatiosOfKnownPairs) {
    EXPECT_NEAR(Contrast(colors::kBlack, colors::kWhite), 21.0, 1e-9);
    EXPECT_NEAR(Contrast(colors::kWhite, colors::kBlack), 21.0, 1e-9);
    EXPECT_NEAR(Contrast(0x808080, 0x808080), 1.0, 1e-9);
    EXPECT_NEAR(Contrast(0x808080, colors::kWhite), 3.95, 0.01);  // the middle gray
}

TEST(ColourContrast, TextColourIsTheOneThatStandsOutMore) {
    struct Case {
        Rgb background, text;
    };
    // Each case gives a background and the text colour expected on it; the loop checks that choice
    // against Contrast too.
    const Case cases[] = {
        {0xFFFFFF, colors::kBlack}, {0x000000, colors::kWhite}, {0xA6CAF0, colors::kBlack},  // sky blue
        {0xA0A0A4, colors::kBlack}, {0x808080, colors::kBlack}, {0x000080, colors::kWhite},  // navy
        {0x008080, colors::kWhite},                                                          // teal
        {0xFFFF00, colors::kBlack}, {0x0000FF, colors::kWhite},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextColourOn(c.background), c.text) << std::hex << c.background;
        // The colour not chosen: the chosen one must contrast at least as much, and a tie passes
        // since EXPECT_GE allows equality.
        const Rgb other = c.text == colors::kBlack ? colors::kWhite : colors::kBlack;
        EXPECT_GE(Contrast(c.background, c.text), Contrast(c.background, other)) << std::hex << c.background;
    }
}

}  // namespace
}  // namespace korvan::ui
