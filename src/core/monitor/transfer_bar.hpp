#pragma once
// The progress line of a transfer in a window: a label, a bar and a "取消" button. While the
// transfer runs the label says what it does, the bar moves and the button is enabled; when it ends
// the label stays beside the bar and says how it ended (completed, cancelled and what the
// controller now holds, or failed and why), and the button disables.
#include <string>

#include "monitor/transfer_runner.hpp"
#include "ui/view_model.hpp"

namespace korvan::monitor {

struct TransferBar {
    const char* label;
    const char* bar;
    const char* cancel;
};

// The transfer starts: `caption` on the label in `color`, the bar at 0, the button enabled.
void ShowTransferStart(ui::ViewModel& view, const TransferBar& line, const std::string& caption, ui::Rgb color);
// The transfer ended: its outcome on the label (and in its hint, with the journal's failure), the
// button disabled; the bar stays where it stood.
void ShowTransferEnd(ui::ViewModel& view, const TransferBar& line, const TransferOutcome& outcome);

}  // namespace korvan::monitor
