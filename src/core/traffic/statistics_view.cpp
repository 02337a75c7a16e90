/*
 * Builds the monitor's statistics controls once and shares them with every view; the table starts
 * with the header row that an empty BusStatistics yields.
 */
#include "traffic/statistics_view.hpp"

namespace korvan::traffic {

const ui::ControlTable& StatisticsView::Controls() {
    static const ui::ControlTable table = [] {
        ui::ControlTable t;
        ui::Add(t, "BusStats", ui::Kind::Body, "", {}, "总线统计");
        ui::Add(t, "BusStatsTitle", ui::Kind::Label, "BusStats", {0, 0}, "总线统计 (自连线或清除记录起)");
        ui::ControlDef& table = ui::Add(t, "BusStatsTable", ui::Kind::Table, "BusStats", {0, 1});
        table.initial.items = BusStatistics().rows();
        table.height = 110;
        return t;
    }();
    return table;
}

}  // namespace korvan::traffic
