/*
 * Fits windows and the application font to the primary screen. FreeScreenArea and FrameMargins
 * give the space and the window frame that CentredWithin works with, and PlaceWindow and
 * CentreWindow add the frame to the contents' size, place the outer rectangle and take the frame
 * off again. ChooseApplicationFont stores the font scale in g_fontScale, which FontScaled reads
 * afterwards.
 */
#include "gui/window_scale.hpp"

#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace korvan::gui {
namespace {

// Stays 1 until ChooseApplicationFont runs.
double g_fontScale = 1.0;

}  // namespace

QRect FreeScreenArea() {
    if (QScreen* screen = QGuiApplication::primaryScreen()) return screen->availableGeometry();
    return {0, 0, 1280, kFontDesignScreenHeight};
}

QMargins FrameMargins(const QWidget& window) {
    if (const QWindow* handle = window.windowHandle(); handle && handle->isVisible()) return handle->frameMargins();
    return {2, 30, 2, 2};
}

// A free height of 1200 gives 1.5; 600 gives 1, and 2400 would give 3 but is held at 2.5.
double FontScale(int freeHeight) { return std::clamp(double(freeHeight) / kFontDesignScreenHeight, 1.0, 2.5); }

void ChooseApplicationFont(QApplication& app) {
    QFont font = app.font();
    // Qt falls back per character anyway; a family with the Chinese texts keeps the look even.
    const QStringList families = QFontDatabase::families();
    // The first of these families that is installed is used at 10 points; when none is, the
    // application's own font is kept.
    for (const char* family : {"WenQuanYi Micro Hei", "Noto Sans CJK SC", "Microsoft YaHei", "SimSun"}) {
        if (families.contains(QString::fromUtf8(family))) {
            font = QFont(QString::fromUtf8(family));
            font.setPointSize(10);
            break;
        }
    }
    g_fontScale = FontScale(FreeScreenArea().height());
    // The scale applies to whichever font was chosen above.
    font.setPointSizeF(font.pointSizeF() * g_fontScale);
    app.setFont(font);
}

// 20 pixels with a font scale of 1.5 give 30.
int FontScaled(int pixels) { return static_cast<int>(pixels * g_fontScale + 0.5); }

QRect CentredWithin(const QSize& size, const QRect& anchor, const QRect& free) {
    // The size is cut to the free area first, so the moves below can always bring it fully inside.
    const QSize fitted = size.boundedTo(free.size());
    QRect placed(QPoint(0, 0), fitted);
    placed.moveCenter(anchor.center());
    // Into the free area: first the right and bottom edges, then the left and top ones win.
    if (placed.right() > free.right()) placed.moveRight(free.right());
    if (placed.bottom() > free.bottom()) placed.moveBottom(free.bottom());
    if (placed.left() < free.left()) placed.moveLeft(free.left());
    if (placed.top() < free.top()) placed.moveTop(free.top());
    return placed;
}

void PlaceWindow(QWidget& window, const QWidget* anchor) {
    // Free first: the contents may ask for less than last time (another family's editor).
    window.setMinimumSize(0, 0);
    window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QMargins frame = FrameMargins(window);
    const QSize contents = window.sizeHint().expandedTo(window.minimumSizeHint());
    const QRect free = FreeScreenArea();
    // The frame is added so the outer window fits the free area and is what gets centred; shrunkBy
    // takes it off again for the contents' size.
    const QRect placed = CentredWithin(contents.grownBy(frame), anchor ? anchor->frameGeometry() : free, free);
    window.setFixedSize(placed.size().shrunkBy(frame));
    window.move(placed.topLeft());
}

void CentreWindow(QWidget& window, const QWidget* anchor, const QSize& size) {
    const QMargins frame = FrameMargins(window);
    const QRect free = FreeScreenArea();
    const QRect placed = CentredWithin(size.grownBy(frame), anchor ? anchor->frameGeometry() : free, free);
    window.resize(placed.size().shrunkBy(frame));
    window.move(placed.topLeft());
}

}  // namespace korvan::gui
