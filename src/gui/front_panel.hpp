#pragma once
// Drawn parts of the monitor window: lamps, bar gauges, the rounded selection frame of a station,
// and the big front panel of the selected controller with its displays and lamps in place.
//
// The parts carry the view model's state as Qt properties (`color`, `position`, `text`), so the
// view binder renders them like any other widget.
#include <QColor>
#include <QString>
#include <QWidget>
#include <string>
#include <utility>
#include <vector>

#include "gui/window_builder.hpp"
#include "ui/control_def.hpp"

namespace korvan::gui {

// A lamp: a circle or a square in its colour, with an optional caption (`text`) to its right, or,
// on the front panel, printed under it as the front's legend. For lamps of the front panel
// `position` is a horizontal shift from the lamp's design place, in design units.
class Lamp : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor)
    Q_PROPERTY(int position READ position WRITE setPosition)
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    enum class Shape { Circle, Square };
    Lamp(Shape shape, int diameter, QWidget* parent = nullptr);

    QColor color() const { return color_; }
    void setColor(const QColor& color);
    int position() const { return position_; }
    void setPosition(int position);
    QString text() const { return text_; }
    void setText(const QString& text);
    void setDiameter(int diameter);
    // The text goes under the lamp, in pixels of this size (the legend of a front).
    void setTextBelow(int pixelSize);
    // Where the centre of a lamp with its text below is, from its top left.
    QPoint centre() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Shape shape_;
    int diameter_;
    QColor color_{Qt::gray};
    int position_ = 0;
    QString text_;
    int belowPixels_ = 0;  // 0: the text is beside the lamp
};

// A bar gauge over 0..1000 (tenths of a percent) in its fore colour, with the percentage written
// across it.
class Gauge : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor)
    Q_PROPERTY(int position READ position WRITE setPosition)
public:
    static constexpr int kMaximum = 1000;
    explicit Gauge(QWidget* parent = nullptr);

    QColor color() const { return color_; }
    void setColor(const QColor& color);
    int position() const { return position_; }
    void setPosition(int position);

    QSize sizeHint() const override { return {120, 18}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_{Qt::magenta};
    int position_ = 0;
};

// A rounded frame drawn in its colour around its children (the selection frame of a station).
class RoundFrame : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor)
public:
    explicit RoundFrame(int thickness, QWidget* parent = nullptr);
    QColor color() const { return color_; }
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int thickness_;
    QColor color_{Qt::lightGray};
};

// The picture of one controller front: bezel, legends under the lamps, keys and brand. `ImeA1` is
// the RX1 front, `ImeB1` the front shared by RX2, RX5 and RX7.
class FrontPicture : public QWidget {
    Q_OBJECT
public:
    enum class Style { Rx1, Others };
    FrontPicture(Style style, QWidget* parent = nullptr);
    Style style() const { return style_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Style style_;
};

// The big panel `RX11`: both front pictures stacked (the one in front is the selected station's
// family), the PV and SV displays and the lamps, all placed on one design grid that scales with
// the panel. Its parts come from the window's control table, placed in the front's design units.
class FrontPanel : public QWidget, public PartPlacer {
    Q_OBJECT
public:
    // The design grid of the panel, in design units.
    static constexpr int kDesignWidth = 260;
    static constexpr int kDesignHeight = 260;

    // `size`: the panel's size as the window shows it.
    explicit FrontPanel(QSize size, QWidget* parent = nullptr);

    // A picture, a display or a lamp of the front, at its design place.
    void addPart(QWidget* part, const ui::ControlDef& def) override;
    // The picture now in front.
    FrontPicture::Style shownStyle() const;

    QSize sizeHint() const override;

protected:
    // A lamp that moved asks for a layout pass.
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    struct Part {
        QWidget* widget;
        ui::Place place;
        int diameter;  // lamps
    };
    QSize size_;
    QWidget* pictures_;
    std::vector<Part> parts_;
};

}  // namespace korvan::gui
