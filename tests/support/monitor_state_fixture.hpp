#pragma once
// The monitor engine's station table set by hand, for tests of the parts that read it: what a
// connected controller would have filled in (model, connection, decoded values, the poll's
// place) without a line to read it from. Everything a window itself changes goes through the
// engine's own operations instead.
#include <cstddef>
#include <cstdint>

#include "monitor/monitor_engine.hpp"

namespace korvan::monitor {

struct MonitorStateFixture {
    static MonitorState& state(MonitorEngine& engine) { return engine.state_; }
    static StationState& station(MonitorEngine& engine, int s) {
        return engine.state_.stations[static_cast<std::size_t>(s)];
    }
    // Station s is connected, holds a controller of `model` and is the selected one.
    static StationState& select(MonitorEngine& engine, int s, std::uint8_t model) {
        StationState& x = station(engine, s);
        x.modelCode = model;
        x.stationConnected = true;
        engine.state_.selectedStation = s;
        return x;
    }
    // The front panel and the station values that follow the selected station's family.
    static void showModelPanel(MonitorEngine& engine) { engine.display_.showModelPanel(); }
};

}  // namespace korvan::monitor
