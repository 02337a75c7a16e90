/*
 * Shows a transfer's start and its end on a window's label, bar and cancel button through the view
 * model.
 */
#include "monitor/transfer_bar.hpp"

namespace korvan::monitor {
namespace {

// Green for completion, maroon for any other end.
ui::Rgb EndColor(const TransferOutcome& outcome) {
    return outcome.end == TransferOutcome::End::Complete ? ui::colors::kGreen : ui::colors::kMaroon;
}

}  // namespace

void ShowTransferStart(ui::ViewModel& view, const TransferBar& line, const std::string& caption, ui::Rgb color) {
    view.setText(line.label, caption);
    view.setHint(line.label, caption);
    view.setColor(line.label, color);
    view.setFontColor(line.label, ui::colors::kWhite);
    view.setPosition(line.bar, 0);
    // All three are made visible at the start; the end touches only the label's visibility, so the
    // bar and button stay as the start left them while the button is disabled.
    for (const char* name : {line.label, line.bar, line.cancel}) view.setVisible(name, true);
    view.setEnabled(line.cancel, true);
}

void ShowTransferEnd(ui::ViewModel& view, const TransferBar& line, const TransferOutcome& outcome) {
    view.setText(line.label, OutcomeText(outcome));
    view.setHint(line.label, OutcomeReport(outcome));
    view.setColor(line.label, EndColor(outcome));
    view.setFontColor(line.label, ui::colors::kWhite);
    view.setVisible(line.label, true);
    view.setEnabled(line.cancel, false);
}

}  // namespace korvan::monitor
