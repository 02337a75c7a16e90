#pragma once
// The bus statistics as the monitor window shows them, beside its debug counters: one row per
// address the program has talked to, each since the monitor connected it or since the traffic log
// was last cleared.
#include "traffic/traffic_log.hpp"
#include "ui/control_def.hpp"
#include "ui/view_model.hpp"

namespace korvan::traffic {

class StatisticsView {
public:
    explicit StatisticsView(const TrafficLog& log) : log_(log), view_(Controls()) { refresh(); }

    static const ui::ControlTable& Controls();
    ui::ViewModel& view() { return view_; }
    // Shows the statistics as they are now (the window calls it on its clock).
    void refresh() { view_.setItems("BusStatsTable", log_.statistics().rows()); }

private:
    const TrafficLog& log_;
    ui::ViewModel view_;
};

}  // namespace korvan::traffic
