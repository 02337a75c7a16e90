#pragma once
// The single-command tester's panel "TESTPL": its command kinds and its controls, one table read
// by the tester's logic (its part of the main window's view model) and by the GUI.
#include <span>

#include "ui/control_def.hpp"

namespace korvan::shell {

// One command kind of the tester: its item in SCmdBox, its function code, and what the quantity
// or value field SDataLen takes.
struct TesterKind {
    const char* item;
    const char* functionCode;  // empty: taken from UserCmd
    int dataLenMaxLength;
    const char* dataLenLabel;
};
std::span<const TesterKind> TesterKinds();

// The panel and its controls; the panel sits on the main window's body ("MainForm").
const ui::ControlTable& TesterControls();

}  // namespace korvan::shell
