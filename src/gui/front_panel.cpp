/*
 * Self-painting controller parts, plus the panel that lays them out. Lamps, gauges and frames keep
 * their state in Qt properties and repaint only when a setter actually changes it. FrontPanel
 * records each added part with its design place, and place() maps the 260×260 design grid onto the
 * widget with one uniform scale, centred. The front pictures live in a separate child layer that
 * is kept lowered under the displays and lamps. place() runs on every add, on resize, and on the
 * LayoutRequest that Lamp::setPosition posts; lamps are positioned by their centre rather than by
 * their rectangle.
 */
#include "gui/front_panel.hpp"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

namespace korvan::gui {
namespace {

// Legend text size in design units; addPart applies it unscaled, and place() rescales it by the
// panel's scale on every pass.
constexpr int kLegendUnits = 9;
// The display windows the fronts draw behind PVDisp and SVDisp.
const QRect kPvDisplay(52, 24, 186, 66);
const QRect kSvDisplay(72, 100, 166, 46);
const QRect kFace(10, 10, 240, 240);

// Maps a design rect into widget pixels: with s = 2 and origin (10, 0), kPvDisplay (52, 24, 186,
// 66) becomes (114, 48, 372, 132).
QRectF scaled(const QRectF& r, double s, QPointF origin) {
    return QRectF(origin.x() + r.x() * s, origin.y() + r.y() * s, r.width() * s, r.height() * s);
}

}  // namespace

// ---- Lamp ---------------------------------------------------------------------------------------

Lamp::Lamp(Shape shape, int diameter, QWidget* parent) : QWidget(parent), shape_(shape), diameter_(diameter) {}

void Lamp::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    update();
}

// No repaint here: the shift only takes effect when the panel's next place() reads position() and
// moves the lamp.
void Lamp::setPosition(int position) {
    if (position == position_) return;
    position_ = position;
    // Posted, not signalled: the view binder blocks the signals of what it renders.
    if (parentWidget()) QCoreApplication::postEvent(parentWidget(), new QEvent(QEvent::LayoutRequest));
}

// The caption's width feeds sizeHint, so the layout must be told as well as repainted.
void Lamp::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

// Both only on a change: the panel sets them on every layout pass, and a change asks for another.
void Lamp::setDiameter(int diameter) {
    // At least 2 pixels, so a very small panel scale still leaves a visible lamp.
    diameter = std::max(2, diameter);
    if (diameter == diameter_) return;
    diameter_ = diameter;
    updateGeometry();
    update();
}

void Lamp::setTextBelow(int pixelSize) {
    // Legend text is never set below 6 pixels, however far the panel shrinks.
    pixelSize = std::max(6, pixelSize);
    if (pixelSize == belowPixels_) return;
    belowPixels_ = pixelSize;
    updateGeometry();
    update();
}

// The body's centre for a lamp with its legend below: horizontally in the middle, and vertically
// half a diameter plus the 1-pixel border from the top. place() lines this point up with the
// design place.
QPoint Lamp::centre() const { return {width() / 2, diameter_ / 2 + 1}; }

// Three cases: a bare lamp is a square of diameter + 2; a legend below widens the lamp to fit the
// text and adds one line of height; a caption beside adds the text width plus half a diameter of
// gap.
QSize Lamp::sizeHint() const {
    int w = diameter_ + 2;
    int h = diameter_ + 2;
    if (text_.isEmpty()) return {w, h};
    if (belowPixels_ > 0) {
        QFont f = font();
        f.setPixelSize(belowPixels_);
        const QFontMetrics m(f);
        return {std::max(w, m.horizontalAdvance(text_) + 4), h + m.height()};
    }
    // E.g. diameter 10 with a 40-pixel caption: 12 + 40 + 5 + 4 = 61 wide.
    return {w + fontMetrics().horizontalAdvance(text_) + diameter_ / 2 + 4, std::max(h, fontMetrics().height())};
}

void Lamp::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Over its legend the lamp sits at the top; beside a caption at the left; alone in the middle.
    const bool legend = belowPixels_ > 0 && !text_.isEmpty();
    const QPoint c = legend             ? centre()
                     : !text_.isEmpty() ? QPoint(diameter_ / 2 + 1, height() / 2)
                                        : QPoint(width() / 2, height() / 2);
    const QRectF body(c.x() - diameter_ / 2.0, c.y() - diameter_ / 2.0, diameter_, diameter_);
    p.setPen(QPen(color_.darker(160), 1));
    p.setBrush(color_);
    if (shape_ == Shape::Circle) p.drawEllipse(body);
    else p.drawRect(body);
    if (!text_.isEmpty() && !legend) {
        p.setPen(palette().color(QPalette::WindowText));
        // The caption starts half a diameter right of the body, so the gap scales with the lamp.
        p.drawText(QRectF(body.right() + diameter_ / 2.0 + 2, 0, width() - body.right(), height()),
                   Qt::AlignLeft | Qt::AlignVCenter, text_);
    }
    if (legend) {
        QFont f = font();
        f.setPixelSize(belowPixels_);
        p.setFont(f);
        // Light grey, so the legend reads on the dark face of the front picture.
        p.setPen(QColor(215, 215, 220));
        p.drawText(QRectF(0, body.bottom() + 1, width(), height() - body.bottom() - 1), Qt::AlignHCenter | Qt::AlignTop,
                   text_);
    }
}

// ---- Gauge --------------------------------------------------------------------------------------

Gauge::Gauge(QWidget* parent) : QWidget(parent) { setMinimumSize(40, 12); }

void Gauge::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    update();
}

void Gauge::setPosition(int position) {
    // Out-of-range positions are clamped to 0..1000 before the change check, so 1200 and 1000
    // count as the same value.
    position = std::clamp(position, 0, kMaximum);
    if (position == position_) return;
    position_ = position;
    update();
}

void Gauge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    p.fillRect(frame, Qt::white);
    const QRect inner = frame.adjusted(1, 1, 0, 0);
    // E.g. an inner width of 100 at position 257 fills 25 pixels and reads "25%": the tenths are
    // truncated by integer division.
    const int filled = inner.width() * position_ / kMaximum;
    p.fillRect(QRect(inner.left(), inner.top(), filled, inner.height()), color_);
    p.setPen(QColor(128, 128, 128));
    p.drawRect(frame);
    p.setPen(Qt::black);
    p.drawText(frame, Qt::AlignCenter, QString::number(position_ / 10) + "%");
}

// ---- RoundFrame ---------------------------------------------------------------------------------

RoundFrame::RoundFrame(int thickness, QWidget* parent) : QWidget(parent), thickness_(std::max(1, thickness)) {
    // The rounded corners need room at the sides; above and below the border is enough.
    setContentsMargins(thickness_ + 3, thickness_ + 1, thickness_ + 3, thickness_ + 1);
}

void RoundFrame::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    update();
}

void RoundFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the path, so insetting by half the thickness keeps the whole stroke
    // inside the widget.
    const double half = thickness_ / 2.0;
    const QRectF r = QRectF(rect()).adjusted(half, half, -half, -half);
    p.setPen(QPen(color_, thickness_));
    p.setBrush(QColor(236, 236, 236));
    p.drawRoundedRect(r, 4.0 * thickness_, 4.0 * thickness_);
}

// ---- FrontPicture -------------------------------------------------------------------------------

FrontPicture::FrontPicture(Style style, QWidget* parent) : QWidget(parent), style_(style) {
    // Safe to declare opaque because paintEvent first fills the whole rect with the window colour.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void FrontPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), palette().color(QPalette::Window));
    // One scale for both axes keeps the square design undistorted; e.g. a 520×400 widget gives s =
    // 400/260 ≈ 1.54 with the picture centred 60 pixels in from the left.
    const double s = std::min(width() / double(FrontPanel::kDesignWidth), height() / double(FrontPanel::kDesignHeight));
    const QPointF origin((width() - FrontPanel::kDesignWidth * s) / 2, (height() - FrontPanel::kDesignHeight * s) / 2);
    auto at = [&](const QRectF& r) { return scaled(r, s, origin); };
    const bool rx1 = style_ == Style::Rx1;

    // Bezel: the RX1 case is plain and squarer, the larger family's bevelled.
    const QRectF body = at(QRectF(0, 0, FrontPanel::kDesignWidth, FrontPanel::kDesignHeight));
    QLinearGradient bezel(body.topLeft(), body.bottomRight());
    bezel.setColorAt(0, rx1 ? QColor(92, 92, 98) : QColor(70, 74, 88));
    bezel.setColorAt(1, rx1 ? QColor(40, 40, 44) : QColor(22, 24, 32));
    p.setPen(Qt::NoPen);
    p.setBrush(bezel);
    p.drawRoundedRect(body, (rx1 ? 4 : 12) * s, (rx1 ? 4 : 12) * s);
    const QRectF face = at(kFace);
    p.setBrush(rx1 ? QColor(28, 28, 30) : QColor(14, 16, 22));
    p.drawRoundedRect(face, (rx1 ? 2 : 8) * s, (rx1 ? 2 : 8) * s);

    // Display windows behind PVDisp and SVDisp.
    p.setPen(QPen(QColor(70, 70, 76), std::max(1.0, s)));
    p.setBrush(Qt::black);
    // Each window frame is drawn 3 design units larger all round than the display it sits behind.
    p.drawRect(at(QRectF(kPvDisplay).adjusted(-3, -3, 3, 3)));
    p.drawRect(at(QRectF(kSvDisplay).adjusted(-3, -3, 3, 3)));

    QFont tag("Sans");
    tag.setBold(true);
    tag.setPixelSize(std::max(7, int(10 * s)));
    p.setFont(tag);
    p.setPen(QColor(255, 90, 80));
    p.drawText(at(QRectF(16, 26, 32, 14)), Qt::AlignLeft | Qt::AlignVCenter, "PV");
    p.setPen(QColor(90, 230, 100));
    p.drawText(at(QRectF(16, 104, 32, 14)), Qt::AlignLeft | Qt::AlignVCenter, "SV");

    // Brand and the family the front belongs to.
    QFont brand("Sans");
    brand.setBold(true);
    brand.setPixelSize(std::max(7, int(11 * s)));
    p.setFont(brand);
    p.setPen(QColor(225, 225, 232));
    p.drawText(at(QRectF(18, 194, 110, 16)), Qt::AlignLeft | Qt::AlignVCenter, "KORVAN");
    QFont model("Sans");
    model.setPixelSize(std::max(6, int(9 * s)));
    p.setFont(model);
    p.setPen(QColor(170, 176, 190));
    p.drawText(at(QRectF(110, 194, 130, 16)), Qt::AlignRight | Qt::AlignVCenter,
               rx1 ? "RX1" : "RX2  RX5  RX7");

    // Keys: four round ones on the RX1, five square ones on the others.
    const int keys = rx1 ? 4 : 5;
    // Keys spread over 220 design units from x = 20. RX1: four 26-wide keys with a gap of (220 −
    // 104)/3 ≈ 38.7; others: five 30-wide keys with a gap of 17.5.
    const double keyWidth = rx1 ? 26 : 30, gap = (220 - keys * keyWidth) / (keys - 1);
    p.setPen(QPen(QColor(120, 120, 128), std::max(1.0, s)));
    p.setBrush(QColor(58, 58, 64));
    for (int k = 0; k < keys; ++k) {
        const QRectF key = at(QRectF(20 + k * (keyWidth + gap), 218, keyWidth, rx1 ? 22 : 18));
        if (rx1) p.drawEllipse(key);
        else p.drawRoundedRect(key, 3 * s, 3 * s);
    }
}

// ---- FrontPanel ---------------------------------------------------------------------------------

FrontPanel::FrontPanel(QSize size, QWidget* parent) : QWidget(parent), size_(size) {
    // The pictures live in a layer of their own, so that bringing one to the front never covers
    // the displays and lamps.
    pictures_ = new QWidget(this);
    pictures_->setObjectName("FrontPictures");
    setMinimumSize(sizeHint() * 0.8);
}

void FrontPanel::addPart(QWidget* part, const ui::ControlDef& def) {
    // Pictures go into the separate layer so that raising one among themselves cannot cover
    // displays or lamps.
    if (qobject_cast<FrontPicture*>(part)) part->setParent(pictures_);
    if (auto* lamp = qobject_cast<Lamp*>(part)) lamp->setTextBelow(kLegendUnits);
    if (auto* display = qobject_cast<QLabel*>(part)) display->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // For lamps, def.width is kept as the design diameter that place() scales.
    parts_.push_back({part, def.place, def.width});
    part->show();
    place();
}

QSize FrontPanel::sizeHint() const { return size_; }

// Children are walked from the end, because the last child of the layer paints on top.
FrontPicture::Style FrontPanel::shownStyle() const {
    // Siblings paint in the order of the children list: the last one is in front.
    for (auto it = pictures_->children().crbegin(); it != pictures_->children().crend(); ++it)
        if (auto* picture = qobject_cast<FrontPicture*>(*it)) return picture->style();
    // With no picture added, the larger family's style is reported.
    return FrontPicture::Style::Others;
}

bool FrontPanel::event(QEvent* event) {
    // This catches the LayoutRequest posted by Lamp::setPosition; the event is still passed on to
    // QWidget.
    if (event->type() == QEvent::LayoutRequest) place();
    return QWidget::event(event);
}

void FrontPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void FrontPanel::place() {
    pictures_->setGeometry(rect());
    // Lowered on every pass, so the picture layer stays beneath parts added later.
    pictures_->lower();
    const double s = std::min(width() / double(kDesignWidth), height() / double(kDesignHeight));
    const QPointF origin((width() - kDesignWidth * s) / 2, (height() - kDesignHeight * s) / 2);
    for (const Part& part : parts_) {
        const QRectF designRect(part.place.x, part.place.y, part.place.w, part.place.h);
        if (qobject_cast<FrontPicture*>(part.widget)) {
            part.widget->setGeometry(pictures_->rect());
            continue;
        }
        auto* lamp = qobject_cast<Lamp*>(part.widget);
        if (!lamp) {
            part.widget->setGeometry(scaled(designRect, s, origin).toRect());
            continue;
        }
        // Set before sizeHint is read, since both feed it; both setters ignore unchanged values,
        // so these repeated passes do not keep asking for new layouts.
        lamp->setDiameter(static_cast<int>(std::lround(part.diameter * s)));
        lamp->setTextBelow(static_cast<int>(std::lround(kLegendUnits * s)));
        const QSize size = lamp->sizeHint();
        // The design place is the lamp body's centre, shifted by position() in design units; e.g.
        // place x 100, position 10, s = 2, origin (0, 0) gives centre x 220.
        const QPointF centre = origin + QPointF((part.place.x + lamp->position()) * s, part.place.y * s);
        // The widget is centred horizontally on that point and offset so the body's centre, not
        // the widget's top, lands on the design y.
        lamp->setGeometry(static_cast<int>(centre.x()) - size.width() / 2,
                          static_cast<int>(centre.y()) - lamp->centre().y(), size.width(), size.height());
    }
}

}  // namespace korvan::gui
