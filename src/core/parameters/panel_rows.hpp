#pragma once
// A parameter as the panel of a family shows it: the control that shows it there, the caption
// beside that control and the value's text (a number with the panel's decimals, or the item of
// the family's own choice). Parameter sets, their differences and their reports use it, so that
// a set reads as the panel reads.
#include <cstdint>
#include <string>

#include "family/catalogue.hpp"

namespace korvan::parameters {

struct PanelRow {
    std::string control;  // "SALMode" on RX2 where RX5 has "Out2Sel"
    std::string caption;  // "系统故障警报"; the control's name where the panel has no caption
    std::string text;     // "200.0", "警报一"
};

// The control of the family's panel that shows the parameter.
std::string PanelControl(std::uint8_t modelCode, family::Param id);
// The caption the family's panel shows beside the control (empty when it has none).
std::string PanelCaption(std::uint8_t modelCode, const std::string& control);
// The row of a register word of the parameter, shown with the station's decimals code.
PanelRow ShownRow(std::uint8_t modelCode, family::Param id, std::uint16_t word, int stationDecimals);

}  // namespace korvan::parameters
