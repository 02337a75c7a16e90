#pragma once
// The recorder window: renders the recorder logic's view model, draws its chart into a cached
// pixmap, and is the logic's host for file dialogs and message boxes. The main window opens it
// modally and routes ApdComPort1's events to its engine while it is open.
#include <QDialog>
#include <QPixmap>
#include <memory>

#include "gui/view_binder.hpp"
#include "recorder/recorder_window.hpp"
#include "shell/main_window.hpp"

class QPainter;

namespace korvan::gui {

// The chart's canvas: every drawing goes into a pixmap that lives as long as the window, and a
// paint shows the pixmap. A new sample thus costs one column (and a one-pixel scroll), not a
// redraw of the chart.
class ChartWidget : public QWidget, public recorder::ChartCanvas {
    Q_OBJECT
public:
    explicit ChartWidget(QWidget* parent = nullptr);
    ~ChartWidget() override;
    void setCanvasSize(int right, int bottom);
    const QPixmap& pixmap() const { return pixmap_; }

    void fill(int right, int bottom, ui::Rgb color) override;
    void line(int x1, int y1, int x2, int y2, ui::Rgb color, int width, bool dotted) override;
    void text(int x, int y, const std::string& text, ui::Rgb color) override;
    void scrollLeft(int left, int top, int right, int bottom) override;
    void polyline(const std::vector<Point>& points, ui::Rgb color, int width) override;
    // Ends the drawing of this event and shows it.
    void flush();

    // The reading under the mouse, over the picture (not in it): a line at x from top to bottom
    // and a box of texts, each in its colour. No lines: none.
    struct Readout {
        int x = 0, top = 0, bottom = 0;
        std::vector<std::pair<QString, QColor>> lines;
    };
    void setReadout(Readout readout);
    const Readout& readout() const { return readout_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPainter& painter();
    Readout readout_;
    QPixmap pixmap_;
    std::unique_ptr<QPainter> painter_;
    bool flushQueued_ = false;
};

class RecorderDialog : public QDialog, public recorder::RecorderHost {
    Q_OBJECT
public:
    RecorderDialog(shell::AppState& state, serial::Scheduler& scheduler, shell::MainWindowLogic& main, QWidget* parent);
    ~RecorderDialog() override;

    recorder::RecorderWindow& logic() { return *logic_; }
    ChartWidget& chart() { return *chart_; }

    // RecorderHost
    void showMessage(const std::string& text) override;
    void ask(const std::string& text, const std::string& caption, std::function<void(bool yes)> answer) override;
    void showFileError() override;
    void chooseSaveFile(const std::string& filter, const std::string& suffix, FileChosen chosen) override;
    void chooseOpenFile(const std::string& filter, FileChosen chosen) override;
    void closeWindow() override { close(); }
    bool saveChartImage(const std::string& path) override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectEvents(const class WindowBuilder& build);
    void openBox(QDialog* box);
    void paintStartPanel();
    // The chart's mouse and keys: the reading under the cursor, zoom and pan of a replayed file.
    bool chartEvent(QEvent* event);
    void showReadout(int x);

    shell::MainWindowLogic& main_;
    std::unique_ptr<recorder::RecorderWindow> logic_;
    std::unique_ptr<ViewBinder> binder_;
    ChartWidget* chart_ = nullptr;
    QWidget* loopCnt_ = nullptr;
    QWidget* startPanel_ = nullptr;
    int height_ = 600;
    int dragX_ = -1;  // where the left button went down on the chart, then the last x of the drag
    bool shown_ = false;
};

}  // namespace korvan::gui
