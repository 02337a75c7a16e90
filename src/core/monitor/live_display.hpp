#pragma once
// The monitor window's live view: the four station views, the big front panel of the selected
// station, the debug line and the monitor's menus, written into the window's view model by the
// control names of its table (monitor_controls.hpp). Also the live decoding of the status steps
// (2..10) into the station table, by the family's word layout (family/family.hpp).
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "family/family.hpp"
#include "monitor/display_rules.hpp"
#include "monitor/monitor_controls.hpp"
#include "monitor/monitor_hooks.hpp"
#include "monitor/monitor_state.hpp"
#include "ui/view_model.hpp"

namespace korvan::monitor {

class LiveDisplay {
public:
    // `requestPanelRefresh` has the selected station's parameters read again (a decoded value
    // that asks for it changed).
    LiveDisplay(ui::ViewModel& view, MonitorState& state, std::function<void()> requestPanelRefresh);

    // Gives the view model every control of the monitor window, in its design state.
    void defineControls();

    // Live decoding of a good status reply (steps 2..10) of station s. Returns true when the
    // reply carried PV and SV (steps 3 and 5) and they were shown.
    bool decode(int step, int s, std::span<const std::uint16_t> words, MonitorHooks& hooks);

    // PV and SV of station s as the station record holds them.
    void showPvSv(int s);
    void showOutputs(int s);
    void showLedBits(int s, std::uint8_t rawBits);
    void showProgramInfo(int s, std::span<const std::uint16_t> words);

    void showModelPanel();
    void clearBigPanel();
    void resetStationView(int i);
    void factoryControls(bool visible);

    // Station view states of the connection cycle.
    void showConnected(int i);
    // The station dropped: why, on the station (its reason label and its hints); `neverAnswered`
    // adds that the line settings may not fit the controller.
    void showDropped(int i, const std::string& why, bool neverAnswered);
    void setSelectionFrame(int i, bool selected);
    void setRunLamp(int i, ui::Rgb color);
    void showCounters(int i);
    void setDebugView(bool visible);

    // The station's outputs as the CLI reports them: tenths of a percent, none when hidden.
    OutputLayout outputLayout(int s) const;

private:
    StationState& st(int s) { return state_.stations[static_cast<std::size_t>(s)]; }
    bool selected(int s) const { return state_.selectedStation == s; }
    void showDecodedValues(int s, const family::FamilyEntry& fam, const family::StepValues& values, MonitorHooks& hooks);

    ui::ViewModel& view_;
    MonitorState& state_;
    std::function<void()> requestPanelRefresh_;
};

}  // namespace korvan::monitor
