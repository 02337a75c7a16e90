#pragma once
// The monitor window's controls: the four station views, the big front panel of the selected
// station, the debug and status lines, the menus, and the parts of the parameter panel and the
// trend graph that the monitor's logic already writes. One table, read by the logic (its view
// model) and by the GUI (its widgets).
#include <string>

#include "ui/control_def.hpp"

namespace korvan::monitor {

inline constexpr const char* kMonitorCaption = "Korvan温度控制器监控程序";

// "PV0".."PV3" and the like.
std::string Indexed(const char* base, int index);
// The station's menu item "Device01".."Device31".
std::string DeviceItem(int index);

// Run lamp colours.
inline constexpr ui::Rgb kLampGood = ui::colors::kLime;
inline constexpr ui::Rgb kLampFailed = ui::colors::kRed;
inline constexpr ui::Rgb kLampParameters = ui::colors::kYellow;
inline constexpr ui::Rgb kLampFactory = ui::colors::kBlue;
inline constexpr ui::Rgb kLampOff = ui::colors::kGray;

// The big panel's lamps that sit differently on the two front panels; their `position` is the
// horizontal shift from the design position, in design units (negative: to the left).
inline constexpr const char* kShiftedLamps[3] = {"ATLED", "O1LED", "ALM2LED"};

// Every control of the monitor window, in its design state.
const ui::ControlTable& MonitorControls();

}  // namespace korvan::monitor
