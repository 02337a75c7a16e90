#pragma once
// The traffic window's logic: the last frames of the traffic log as a table, the newest at the
// bottom, with pause, clear, a filter by station and by outcome, and saving as text or CSV.
//
// The log tells the view only that something came; the window calls refresh() on its own clock,
// so a busy line costs one table update per refresh, not one per frame.
#include <cstddef>
#include <set>
#include <string>

#include "traffic/traffic_log.hpp"
#include "ui/control_def.hpp"
#include "ui/view_model.hpp"

namespace korvan::traffic {

class TrafficView : public TrafficLog::Listener {
public:
    // The table shows this many of the frames that pass the filters; saving writes them all.
    static constexpr std::size_t kShownRows = 500;
    // The outcome filter's choices, in the order of its items.
    enum class OutcomeFilter { All, Replies, Timeouts, CheckErrors, Exceptions, OtherErrors, AnyError };

    explicit TrafficView(TrafficLog& log);
    ~TrafficView() override;
    TrafficView(const TrafficView&) = delete;
    TrafficView& operator=(const TrafficView&) = delete;

    static const ui::ControlTable& Controls();
    ui::ViewModel& view() { return view_; }

    // ---- window handlers ----
    void PauseBtClick();
    void ClearBtClick();
    void StationFilterSelect(int index);
    void OutcomeFilterSelect(int index);
    // Writes the frames that pass the filters to `path`, as text lines or CSV. Returns what went
    // wrong, in the user's words; empty on success.
    std::string save(const std::string& path, bool csv) const;

    // Renders what came since the last refresh (nothing while paused).
    void refresh();
    bool paused() const { return paused_; }

    // TrafficLog::Listener
    void recorded(const TrafficRecord& record) override;
    void cleared() override { dirty_ = true; }

private:
    bool passes(std::size_t index) const;
    void render();
    void renderStationFilter();

    TrafficLog& log_;
    ui::ViewModel view_;
    bool paused_ = false;
    bool dirty_ = true;
    int station_ = -1;  // -1: every station
    OutcomeFilter outcome_ = OutcomeFilter::All;
    std::set<int> seenStations_;
    bool stationsChanged_ = false;
};

}  // namespace korvan::traffic
