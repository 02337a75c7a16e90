#pragma once
// "密码": the small dialog that asks for the key of a protected update file. The user types up to
// four digits into a masked edit and confirms; the dialog does not judge the key (a wrong one
// makes the record checks fail).
#include "ui/control_def.hpp"

namespace korvan::firmware {

inline constexpr const char* kKeyCaption = "密码";
// The edit's mask: two blanks, then four optional digits (nothing else can be typed).
inline constexpr const char* kKeyEditMask = "  9999";

// Controls: PASSWORD (the window), KeyLb1, KeyLb2, PASSEDIT, ConfirmBt ("确定").
const ui::ControlTable& KeyDialogControls();

}  // namespace korvan::firmware
