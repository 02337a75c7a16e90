#pragma once
// The monitor's poll cycle as a pure function: from where the cycle stands and what the stations
// are, the next station and step, and what the window should show on the way.
//
// Steps 0 and 1 identify a station and read its decimals; steps 2..10 go to every connected
// station in index order before the next step (step 8 only to stations that run a program); after
// step 10 the selected station's parameters are read (steps 15..24, RX7 to 32, the factory steps
// 25 and 26 in the engineering view), or a restricted RX5 shows its limited panels.
#include <array>
#include <vector>

#include "monitor/monitor_state.hpp"

namespace korvan::monitor {

// The part of the monitor's state the cycle reads and moves.
struct CycleState {
    int connectedCount = 0;
    int selectedStation = 0;
    int polledStation = 0;
    int pollStep = 0;
    bool restartAtSelected = false;
    bool panelRefresh = false;
    bool factoryView = false;
    bool unlockDone = false;
    bool factoryUnlockPending = false;
    bool factoryPanelShown = false;
    bool parameterPanelShown = false;
    bool graphView = false;
    std::array<bool, kStationCount> connected{};
    std::array<bool, kStationCount> programActive{};
    std::array<bool, kStationCount> identifyPending{};
    bool selectedRx7 = false;
    bool selectedRestricted = false;  // an RX5 whose protection hides its parameters

    bool isConnected(int i) const { return i >= 0 && i < kStationCount && connected[static_cast<std::size_t>(i)]; }
    bool hasSelection() const { return selectedStation >= 0 && selectedStation < kStationCount; }
};

// What the window shows as the cycle moves, in order.
enum class CycleEffect {
    LampParametersOnSelected,  // the selected station's lamp: parameters being read
    LampFactoryOnSelected,     // the engineering view's factory steps
    LampGoodOnSelected,
    HideFactoryControls,
    LimitedPanels,             // a restricted RX5's panels are filled again
    ShowParameterPanel,
};

struct CycleMove {
    CycleState state;
    std::vector<CycleEffect> effects;
};

// The cycle after a request of (polledStation, pollStep) ended.
CycleMove AdvancePoll(CycleState state);

}  // namespace korvan::monitor
