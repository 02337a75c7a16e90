#pragma once
// The recorder window's controls: the chart, the start panel, the file and replay buttons, the
// sample time and counter, the play panel with its track bar, the scale and colour boxes, and
// the ten positions (caption panel in the curve's colour, address, newest value).
#include <string>

#include "ui/control_def.hpp"

namespace korvan::recorder {

inline constexpr const char* kRecorderCaption = "Korvan控制器记录程序";
// Before the name of the file a recording goes into.
inline constexpr const char* kRecordingInto = "纪录档案: ";

const ui::ControlTable& RecorderControls();
std::string Indexed(const char* base, int index);

}  // namespace korvan::recorder
