#pragma once
// The monitor window's parts behind the engine's one hooks pointer: the parameter panel gets the
// parameter steps and the protection reads, the trend graph its resets and ticks.
#include "monitor/monitor_hooks.hpp"
#include "monitor/trend_graph.hpp"

namespace korvan::monitor {

class WindowHooks : public MonitorHooks {
public:
    WindowHooks(MonitorHooks& panels, TrendGraph& trend) : panels_(panels), trend_(trend) {}
    void parameterStep(int step, int station, std::span<const std::uint16_t> words) override {
        panels_.parameterStep(step, station, words);
    }
    void limitedPanels(int station) override { panels_.limitedPanels(station); }
    void securityChanged(int station) override { panels_.securityChanged(station); }
    void trendReset(int station) override { trend_.reset(station); }
    void trendTick() override { trend_.tick(); }

private:
    MonitorHooks& panels_;
    TrendGraph& trend_;
};

}  // namespace korvan::monitor
