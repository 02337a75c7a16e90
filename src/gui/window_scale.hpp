#pragma once
// How windows fit the screen they open on. The windows were laid out for a screen of a design
// height and scale their geometry by the screen's free height over it; the program's font grows
// with the screen above the height at which the windows fit with the desktop's own font size.
// Every window opens centred on the window that opened it, at most as large as the free screen.
#include <QMargins>
#include <QRect>

class QApplication;
class QWidget;

namespace korvan::gui {

// The screen's height at which every window fits with the program's font at its own size.
inline constexpr int kFontDesignScreenHeight = 800;

// The free area of the primary screen (without panels and task bars); 1280 x 800 without one.
QRect FreeScreenArea();

// The frame the window system puts around `window` (title bar, borders); before the window is
// first shown, what a usual title bar and border take.
QMargins FrameMargins(const QWidget& window);

// What fonts are multiplied by on a screen of `freeHeight` pixels: 1 up to the font design
// height, then in proportion, at most 2.5.
double FontScale(int freeHeight);

// The program's font: one that holds the Chinese texts, at the size the screen calls for.
void ChooseApplicationFont(QApplication& app);

// `pixels` of a size laid out for the text (table columns and rows), grown by what
// ChooseApplicationFont multiplied the font by (1 until it runs).
int FontScaled(int pixels);

// Sizes `window` to what its contents ask for, at most the free screen, centres it on `anchor`
// (the screen when null) within the free screen, and keeps that size: what the window shows
// later (a progress bar, a longer text) does not make it grow.
void PlaceWindow(QWidget& window, const QWidget* anchor);

// Gives `window` the size `size` (at most the free screen) and centres it as above; the user may
// resize it.
void CentreWindow(QWidget& window, const QWidget* anchor, const QSize& size);

// Where a window of `size` goes: centred on `anchor`, moved into `free` where it sticks out.
QRect CentredWithin(const QSize& size, const QRect& anchor, const QRect& free);

}  // namespace korvan::gui
