#pragma once
// The traffic window: renders the traffic log's view and forwards the user's actions to it. One
// instance lives as long as the main window; the main window and the monitor window show it.
#include <QWidget>
#include <memory>

#include "gui/view_binder.hpp"
#include "traffic/statistics_view.hpp"
#include "traffic/traffic_view.hpp"

class QTableWidget;
class QTimer;

namespace korvan::gui {

class TrafficWindow : public QWidget {
    Q_OBJECT
public:
    // How often the table takes what came (a busy line costs one update per period).
    static constexpr int kRefreshMs = 250;

    explicit TrafficWindow(traffic::TrafficLog& log, QWidget* parent = nullptr);
    ~TrafficWindow() override;

    traffic::TrafficView& logic() { return *logic_; }
    // Shows the window, or brings it to the front.
    void open();
    // Every text shown anew, in the language now in use.
    void showLanguage();

private:
    void askFileAndSave(bool csv);
    void render();
    void showHeaderRow();

    std::unique_ptr<traffic::TrafficView> logic_;
    std::unique_ptr<ViewBinder> binder_;
    QTableWidget* table_ = nullptr;
    QTimer* refresh_ = nullptr;
    bool placed_ = false;  // the first showing centres the window; later ones keep where the user put it
};

// The bus statistics of the monitor window: a panel that renders the statistics view.
// The bus statistics: a small window of its own over the monitor, so that it takes no room
// from the monitor's panels. It counts only while shown.
class StatisticsPanel : public QWidget {
    Q_OBJECT
public:
    explicit StatisticsPanel(const traffic::TrafficLog& log, QWidget* parent = nullptr);
    ~StatisticsPanel() override;

signals:
    // The user closed the window.
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void refresh();

    QTableWidget* table_ = nullptr;
    QTimer* timer_ = nullptr;
    bool placed_ = false;
    std::unique_ptr<traffic::StatisticsView> logic_;
    std::unique_ptr<ViewBinder> binder_;
};

}  // namespace korvan::gui
