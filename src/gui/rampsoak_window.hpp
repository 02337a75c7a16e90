#pragma once
// The ramp/soak program editor's window: built from the logic's control table, the curve drawn
// from the logic's geometry. Not modal; one instance lives for the run and the monitor window
// shows it for its selected station.
#include <QWidget>
#include <memory>
#include <optional>

#include "gui/curve_painter.hpp"
#include "gui/qt_file_host.hpp"
#include "gui/view_binder.hpp"
#include "rampsoak/rampsoak_window.hpp"

class QTableWidget;

namespace korvan::gui {

class RampSoakWindow : public QWidget {
    Q_OBJECT
public:
    RampSoakWindow(monitor::MonitorEngine& engine, QWidget* parent = nullptr);
    ~RampSoakWindow() override;

    rampsoak::RampSoakLogic& logic() { return *logic_; }
    // Lays the window out for the selected station's family and shows it in front.
    void open();
    // The curve with its axes and legend as an image, as the window shows it (without the readout).
    QImage curveImage() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectEvents();
    // Puts the keyboard focus into the editor of the cell just clicked.
    void focusEditor();
    void sizeForFamily();
    void saveCurvePng();
    std::vector<PvPoint> actual() const;

    QtFileHost files_{this};
    std::unique_ptr<rampsoak::RampSoakLogic> logic_;
    std::unique_ptr<ViewBinder> binder_;
    QWidget* curve_ = nullptr;
    std::optional<QPointF> mouse_;  // over the curve: its readout follows the cursor
    QTableWidget* table_ = nullptr;
};

}  // namespace korvan::gui
