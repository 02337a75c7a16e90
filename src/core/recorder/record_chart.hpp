#pragma once
// The recorder's chart: the process values of the ten positions as coloured curves, one pixel
// column per sample, scrolling left once the plot is full. The chart keeps a ring of the last
// `width` values of each position, chooses the vertical scale (automatic or fixed), and draws on
// a canvas that keeps its pixels: a new sample draws one column (and, once the plot is full,
// moves the plot one pixel left); only a scale that must grow, a colour or curve change and a
// paint of a fresh canvas redraw everything.
//
// It also writes the value boxes (PV0..PV9), the hidden time label (ErrMess) and, in automatic
// mode, the scale boxes (MaxScale, MinScale) of the window's view model.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "recorder/chart_overview.hpp"
#include "recorder/record_file.hpp"
#include "ui/control_def.hpp"
#include "ui/view_model.hpp"

namespace korvan::recorder {

// What the chart draws on; the GUI keeps the pixels between calls.
class ChartCanvas {
public:
    virtual ~ChartCanvas() = default;
    virtual void fill(int right, int bottom, ui::Rgb color) = 0;
    virtual void line(int x1, int y1, int x2, int y2, ui::Rgb color, int width, bool dotted) = 0;
    virtual void text(int x, int y, const std::string& text, ui::Rgb color) = 0;
    // Moves the pixels of the rectangle (left, top)-(right, bottom) one pixel to the left.
    virtual void scrollLeft(int left, int top, int right, int bottom) = 0;
    // Lines through the points in turn; by default one line() each.
    struct Point {
        int x, y;
        friend bool operator==(const Point&, const Point&) = default;
    };
    virtual void polyline(const std::vector<Point>& points, ui::Rgb color, int width);
};

// What the chart shows under a pixel column: the sample drawn there, its clock time and the
// values of the curves shown (none for a curve hidden, without address, or failed there).
struct ChartReading {
    std::uint64_t sample = 0;
    std::string time;
    std::array<std::optional<std::int16_t>, kPositions> values{};
};

// Curve colours of positions 0..9 (also their caption panels), as 0xRRGGBB.
inline constexpr std::array<ui::Rgb, kPositions> kCurveColors = {0x808000, 0x000080, 0x800080, 0x008080, 0x808080,
                                                                0x0000FF, 0x800000, 0x008000, 0xA0A0A4, 0xA6CAF0};
// The background colours of the colour box, in its order.
struct NamedColor {
    const char* name;
    ui::Rgb rgb;
};
inline constexpr std::array<NamedColor, 16> kBackgroundColors = {{
    {"黑色", 0x000000}, {"栗色", 0x800000}, {"绿色", 0x008000},   {"橄榄色", 0x808000},
    {"深蓝", 0x000080}, {"紫色", 0x800080}, {"蓝绿色", 0x008080}, {"灰色", 0x808080},
    {"银色", 0xC0C0C0}, {"红色", 0xFF0000}, {"亮绿色", 0x00FF00}, {"黄色", 0xFFFF00},
    {"蓝色", 0x0000FF}, {"洋红", 0xFF00FF}, {"青色", 0x00FFFF},   {"白色", 0xFFFFFF},
}};

struct ChartGeometry {
    int left = 35, plotEnd = 755, width = 720, base = 345, top = 5, right = 795, bottom = 365;
    // The geometry of a window of height h (the design's is 600); at most kMaxColumns columns.
    static ChartGeometry ForHeight(int h);
};

class RecordChart {
public:
    static constexpr int kMaxColumns = 1800;
    static constexpr int kTimeMarkEvery = 60;
    // Below this contrast with the background a curve is drawn with a rim of the foreground colour.
    static constexpr double kLeastCurveContrast = 3.0;  // the least for lines and marks to be seen

    RecordChart(ui::ViewModel& view, ChartGeometry geometry = {});

    void setCanvas(ChartCanvas* canvas) { canvas_ = canvas; }
    const ChartGeometry& geometry() const { return g_; }
    void setGeometry(const ChartGeometry& geometry);

    // The chart's copy of the address list: a curve is drawn only for a position with an address;
    // a failure marker shown clears it (the curve ends).
    void setAddresses(const Addresses& addresses) { addresses_ = addresses; }
    const Addresses& addresses() const { return addresses_; }
    void setShown(int position, bool shown) { shown_[position] = shown; }
    bool shown(int position) const { return shown_[position]; }
    // At least one position is shown and has an address.
    bool anythingToDraw() const;

    // Scale mode: automatic (the scale follows the data) or fixed (MaxScale, MinScale in tenths).
    void setFixedScale(bool fixed) { fixed_ = fixed; }
    bool fixedScale() const { return fixed_; }
    // Background colour (index into kBackgroundColors); the foreground follows it.
    void setBackground(int index);
    ui::Rgb background() const { return background_; }
    ui::Rgb foreground() const { return foreground_; }
    bool cased(int position) const { return cased_[position]; }

    // The store: a value of position p for sample n (recording), with its running extremes.
    void storeValue(int position, std::uint64_t n, std::int16_t value);
    // Replay: the same, with the extremes started anew at sample 0 of the file.
    void storeReplayValue(int position, std::uint64_t n, std::int16_t value);
    void storeMarker(int position, std::uint64_t n);
    void storeTime(std::uint64_t n, const TimeOfDay& time);
    // Forget the extremes of every position (before a jump refills them).
    void resetExtremes();
    void takeIntoExtremes(int position, std::int16_t value);

    // Clears the canvas to the background, with both axes.
    void clear();
    // The newest sample n has been stored: draw it (one column, or everything when the scale must grow).
    void update(std::uint64_t n);
    // Scale, grid and every kept column up to sample n.
    void fullRedraw(std::uint64_t n);
    // Scale and grid for newest sample n, then the columns from..to (inclusive).
    void redrawColumns(std::uint64_t n, std::uint64_t from, std::uint64_t to);

    // A whole recording: `count` samples from `first` over the plot, each pixel column from the
    // lowest to the highest value of its samples, with clock times at round times under the axis.
    // The scale follows what is shown (or the fixed boxes).
    void drawOverview(const Recording& recording, std::uint64_t first, std::uint64_t count);
    bool showsOverview() const { return overview_.has_value(); }
    // The reading at x of the canvas; none off the plot or where nothing is drawn.
    std::optional<ChartReading> readAt(int x) const;

    int cursor() const { return cursor_; }
    int scaleMaximum() const { return max_; }
    int scaleMinimum() const { return min_; }
    int factor() const { return factor_; }
    bool divides() const { return divide_; }
    int offset() const { return offset_; }
    int gridStep() const;
    int valueToY(int value) const;
    // The ring value of position p at index i, or none for the failure marker.
    std::optional<std::int16_t> ringValue(int position, int index) const;

private:
    static constexpr std::int32_t kMarker = INT32_MIN;  // the failure marker's own ring state

    std::size_t index(std::uint64_t n) const { return static_cast<std::size_t>(n % static_cast<std::uint64_t>(g_.width)); }
    void scaleAndGrid(std::uint64_t n);
    bool growScale();
    void column(std::uint64_t n);
    void rescanExtremes();
    std::string timeText(std::size_t i) const;
    int secondOfDay(std::size_t i) const;
    int clampY(int y) const;
    bool drawn(int p) const { return shown_[p] && addresses_[p] != 0; }
    void overviewTimeAxis(const Recording& recording, std::uint64_t first, std::uint64_t count);
    void overviewCurve(int p, const std::vector<ColumnValues>& columns);

    // What the plot shows for the reading under the mouse: the last `drawnColumns_` samples up
    // to `newest_` (one a column), or a part of a whole recording.
    struct Overview {
        const Recording* recording;
        std::uint64_t first, count;
    };
    std::optional<Overview> overview_;
    std::uint64_t newest_ = 0;
    int drawnColumns_ = 0;
    std::array<std::vector<ColumnValues>, kPositions> columns_;

    ui::ViewModel& view_;
    ChartCanvas* canvas_ = nullptr;
    ChartGeometry g_;
    Addresses addresses_{};
    std::array<bool, kPositions> shown_{};
    std::array<std::vector<std::int32_t>, kPositions> ring_;
    std::array<std::vector<std::uint8_t>, 4> timeRing_;
    std::array<int, kPositions> largest_{};
    std::array<int, kPositions> smallest_{};
    std::array<int, kPositions> lastPoint_{};
    std::array<int, kPositions> pointBefore_{};  // the y of the point before the last
    int cursor_ = 0;
    bool fixed_ = false;
    int max_ = 0, min_ = 0, factor_ = 1, offset_ = 0;
    bool divide_ = false;
    ui::Rgb background_ = ui::colors::kWhite;
    ui::Rgb foreground_ = ui::colors::kBlack;
    std::array<bool, kPositions> cased_{};  // drawn with a rim: too pale (or dark) on the background
};

}  // namespace korvan::recorder
