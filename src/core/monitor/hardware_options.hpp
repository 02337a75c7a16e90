#pragma once
// The option boards of an RX7 (heater current inputs, event outputs, remote input, retransmission)
// as the controller reports them in its option word, and the controls that exist only with a board
// fitted: on the parameter panel (the mode of each event and heater current, the retransmission
// inversion) and on the station's own view (its status row with the event lamps, the heater
// currents and the remote input).
#include <cstdint>
#include <span>

#include "ui/view_model.hpp"

namespace korvan::monitor {

struct HardwareOption {
    int bit;                        // bit of the option word
    bool notWithAlarmOutput2;       // not when heat/cool mode 4 and above turn output 2 into an alarm
    const char* panelControls[2];   // label and control on the panel (nullptr: none)
    const char* stationControl;     // station view control, the station index appended (nullptr: none)
};

std::span<const HardwareOption> HardwareOptions();

// Whether the option is there on a controller with this option word and heat/cool mode.
bool Fitted(const HardwareOption& option, std::uint32_t optionWord, std::uint32_t heatCoolMode);

// The panel's option controls, for the selected station.
void ShowPanelOptions(ui::ViewModel& view, std::uint32_t optionWord, std::uint32_t heatCoolMode);

// Station `station`'s status row: each option's control, and the row itself while any is fitted.
// An option word of 0 (no board, or a controller that is not an RX7) hides the row.
void ShowStationOptions(ui::ViewModel& view, int station, std::uint32_t optionWord, std::uint32_t heatCoolMode);

}  // namespace korvan::monitor
