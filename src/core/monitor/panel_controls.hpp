#pragma once
// The parameter panel of the monitor window (the lower half): its group boxes, their captions and
// controls, the boxes and controls that share one place (stacks), and the names the panel logic
// shows and hides together. One table, read by the panel logic and by the GUI.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/control_def.hpp"

namespace korvan::monitor {

// The captions of the alarm rows ("警报一" for alarm 1).
inline constexpr std::string_view kAlarmCaptions[3] = {"警报一", "警报二", "警报三"};

// Adds the panel "ParaPL" and everything on it to `table` (the panel itself sits at `place` of
// the window body).
void AddParameterPanel(ui::ControlTable& table, ui::Place place);

// The caption on the row of field `name` followed by ": " ("比例带 P: " for "Pb"); empty for a
// field without one.
std::string FieldCaption(std::string_view name);

// Controls that share one place: one of each stack is in front and shown, the others are behind
// and hidden.
std::span<const std::span<const std::string_view>> PanelStacks();
// The stack `name` belongs to (empty when it stands alone).
std::span<const std::string_view> StackOf(std::string_view name);

// The controls of the adjust box itself, without the two panels that lie over its lower part
// (SecurityPL, AddFuncPL): those keep their own enabled state when the box's controls are locked.
const std::vector<std::string>& AdjustBoxOwnControls();

// Option panels of RX7 (clicked to toggle one bit): "ALMX1SbyPL".."ALMX3PeakPL", "Exec8PL"..
// "Exec12PL", "Out1InvPL", "Out2InvPL".
inline constexpr std::string_view kAlarmOptionSuffixes[4] = {"SbyPL", "InvPL", "HoldPL", "PeakPL"};
std::string AlarmOptionPanel(int alarm, int bit);
std::string ExecPanel(int bit);
std::string OutputInversionPanel(int bit);

// Colours of an option panel: purple when its bit is set, button face when clear.
inline constexpr ui::Rgb kOptionSet = 0x800080;
inline constexpr ui::Rgb kOptionClear = 0xF0F0F0;

}  // namespace korvan::monitor
