#pragma once
// Contrast of two colours as the ratio of their relative luminances (sRGB, 1:1 to 21:1), and the
// text colour that reads best on a panel: black on light colours, white on dark ones.
#include "ui/control_def.hpp"

namespace korvan::ui {

double RelativeLuminance(Rgb colour);
double Contrast(Rgb a, Rgb b);
// Black or white, whichever contrasts more with `background`.
Rgb TextColourOn(Rgb background);

}  // namespace korvan::ui
