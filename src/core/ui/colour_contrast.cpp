/*
 * Computes each colour's sRGB relative luminance, the contrast ratio of two colours from it, and
 * picks black or white text by the higher ratio.
 */
#include "ui/colour_contrast.hpp"

#include <algorithm>
#include <cmath>

namespace korvan::ui {
namespace {

// Undoes the sRGB gamma. Values up to 0.04045 lie on the linear segment, and the rest follow the
// 2.4 power curve.
double Linear(unsigned channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

double RelativeLuminance(Rgb colour) {
    return 0.2126 * Linear((colour >> 16) & 0xFF) + 0.7152 * Linear((colour >> 8) & 0xFF) + 0.0722 * Linear(colour & 0xFF);
}

double Contrast(Rgb a, Rgb b) {
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Rgb TextColourOn(Rgb background) {
    // On a tie, black wins.
    return Contrast(background, colors::kBlack) >= Contrast(background, colors::kWhite) ? colors::kBlack : colors::kWhite;
}

}  // namespace korvan::ui
