/*
 * Moves the poll cycle on by one request. AdvancePoll picks one of three moves: a restart at the
 * selected station, a status step or a parameter step. It then settles on a connected station and
 * returns the new state with the window effects in order. Flags carry work across calls: a station
 * marked identifyPending restarts at step 0 when it is reached. For the selected station that also
 * sets panelRefresh, which sends the next end of the status loop to its parameters, or to the
 * limited panels for a restricted station.
 */
#include "monitor/poll_cycle.hpp"

namespace korvan::monitor {
namespace {

// Status steps are 2..10; reaching this step ends the status loop.
constexpr int kStatusLoopEnd = 11;
constexpr int kProgramStep = 8;
constexpr int kFirstParameterStep = 15;
constexpr int kLastCommonParameterStep = 19;
constexpr int kFirstFactoryStep = 25;
constexpr int kLastFactoryStep = 26;
constexpr int kLastRx7ParameterStep = 32;

// Falls back to 0 when no station is connected.
int FirstConnected(const CycleState& m) {
    for (int i = 0; i < kStationCount; ++i)
        if (m.isConnected(i)) return i;
    return 0;
}

// Forward to the next connected station; none up to the last one ends polling.
bool MoveToConnected(CycleState& m) {
    while (m.polledStation < kStationCount && !m.isConnected(m.polledStation)) ++m.polledStation;
    if (m.polledStation < kStationCount) return true;
    // Zeroing the count sends the next AdvancePoll down its early path, which only searches for a
    // connected station starting from 0.
    m.connectedCount = 0;
    m.polledStation = 0;
    return false;
}

// At the end of the status loop: the selected station's parameters, a restricted RX5's limited panels, or step 2.
void EndOfStatusLoop(CycleMove& move) {
    CycleState& m = move.state;
    // A restricted station goes back to step 2 without its parameters; the parameter panel is
    // shown only if it is not shown already and the graph view is off.
    if (m.selectedRestricted && m.hasSelection()) {
        m.panelRefresh = false;
        m.pollStep = 2;
        move.effects.push_back(CycleEffect::LimitedPanels);
        if (!m.parameterPanelShown && !m.graphView) {
            m.parameterPanelShown = true;
            move.effects.push_back(CycleEffect::ShowParameterPanel);
        }
    } else if (m.panelRefresh && m.hasSelection()) {
        m.panelRefresh = false;
        m.polledStation = m.selectedStation;
        m.pollStep = kFirstParameterStep;
        move.effects.push_back(CycleEffect::LampParametersOnSelected);
    } else {
        m.pollStep = 2;
    }
}

void StatusStep(CycleMove& move) {
    CycleState& m = move.state;
    if (m.pollStep == 0) {
        m.pollStep = 1;
    } else if (m.pollStep == 1) {
        m.pollStep = 2;
        m.polledStation = 0;
    } else {
        ++m.polledStation;
    }
    // Each status step goes to every connected station in index order before the next step.
    for (int guard = 0; !m.isConnected(m.polledStation) && guard < 64; ++guard) {
        if (m.polledStation >= kStationCount - 1) {
            ++m.pollStep;
            m.polledStation = 0;
        } else {
            ++m.polledStation;
        }
    }
    if (m.pollStep == kProgramStep) {
        // The program step only for stations that run a program.
        while (m.polledStation < kStationCount &&
               !(m.isConnected(m.polledStation) && m.programActive[static_cast<std::size_t>(m.polledStation)]))
            ++m.polledStation;
        // No remaining station runs a program, so step 9 starts at the first connected station.
        if (m.polledStation >= kStationCount) {
            m.pollStep = kProgramStep + 1;
            m.polledStation = FirstConnected(m);
        }
    }
    if (m.pollStep >= kStatusLoopEnd) EndOfStatusLoop(move);
}

void ParameterStep(CycleMove& move) {
    CycleState& m = move.state;
    // Sequences: a non-RX7 station runs 15..19 and goes back to 2, or runs 15..19, 25, 26 in the
    // factory view; an RX7 station runs 15..32.
    if (m.pollStep == kLastCommonParameterStep && !m.selectedRx7) {
        if (m.factoryView) {
            m.pollStep = kFirstFactoryStep;
            if (!m.unlockDone) m.factoryUnlockPending = true;
            move.effects.push_back(CycleEffect::LampFactoryOnSelected);
        } else {
            if (m.factoryPanelShown) move.effects.push_back(CycleEffect::HideFactoryControls);
            move.effects.push_back(CycleEffect::LampGoodOnSelected);
            m.pollStep = 2;
            m.polledStation = 0;
        }
    } else if ((m.pollStep >= kLastRx7ParameterStep && m.selectedRx7) ||
               (m.pollStep >= kLastFactoryStep && !m.selectedRx7)) {
        m.pollStep = 2;
        move.effects.push_back(CycleEffect::LampGoodOnSelected);
        m.polledStation = 0;
    } else {
        ++m.pollStep;
    }
}

}  // namespace

CycleMove AdvancePoll(CycleState state) {
    CycleMove move{state, {}};
    CycleState& m = move.state;
    if (m.connectedCount == 0) {
        MoveToConnected(m);
        return move;
    }
    if (m.restartAtSelected && m.hasSelection()) {
        m.restartAtSelected = false;
        m.polledStation = m.selectedStation;
        m.identifyPending[static_cast<std::size_t>(m.polledStation)] = true;
        m.pollStep = 0;
    } else if (m.pollStep <= kStatusLoopEnd) {
        StatusStep(move);
    } else {
        ParameterStep(move);
    }

    // When no station is connected from here to the last one, the state is reset and the pending
    // check is skipped.
    if (!MoveToConnected(m)) return move;
    auto& pending = m.identifyPending[static_cast<std::size_t>(m.polledStation)];
    if (pending) {
        m.pollStep = 0;
        pending = false;
        if (m.polledStation == m.selectedStation) m.panelRefresh = true;
    }
    return move;
}

}  // namespace korvan::monitor
