/*
 * Maps each notice mode to its two text lines and close delay, builds the notice window's control
 * table once, and applies a mode's texts to a view. ShowNotice reads NoticeFor's result, so
 * Button1 is visible exactly when the mode's close delay is 0.
 */
#include "shell/notice.hpp"

#include "protocol/messages.hpp"

namespace korvan::shell {

NoticeText NoticeFor(NoticeMode mode) {
    switch (mode) {
    case NoticeMode::UpdateStarts: return {msg::kUpdateStartsLine1, msg::kUpdateStartsLine2, 3000};
    case NoticeMode::SynchronisationSet: return {msg::kSyncSetLine1, msg::kSyncSetLine2, 3000};
    case NoticeMode::SettingsChanging: return {msg::kSettingsChangingLine1, msg::kSettingsChangingLine2, 500};
    case NoticeMode::UpdateDoneRx5: return {msg::kUpdateDoneLine1, msg::kUpdateDoneRx5Line2, 2500};
    // A delay of 0 means no timed close, so ShowNotice shows Button1 and only that button closes
    // the window.
    case NoticeMode::UpdateDoneRx2: return {msg::kUpdateDoneLine1, msg::kUpdateDoneRx2Line2, 0};
    }
    // Reached only by a value outside the named modes, which the int-based enum allows through a
    // cast; it gives empty lines and delay 0, so the button is shown.
    return {"", "", 0};
}

const ui::ControlTable& NoticeControls() {
    // The lambda runs once, on the first call; every later call returns the same table.
    static const ui::ControlTable table = [] {
        ui::ControlTable t;
        ui::Add(t, "DISPUPDATE", ui::Kind::Body, "", {}, kNoticeCaption).initial.color = kCream;
        ui::Add(t, "PWRLB1", ui::Kind::Label, "DISPUPDATE", {0, 0}).initial.fontColor = ui::colors::kBlue;
        ui::Add(t, "PWRLB2", ui::Kind::Label, "DISPUPDATE", {0, 1}).initial.fontColor = ui::colors::kRed;
        ui::Add(t, "Button1", ui::Kind::Button, "DISPUPDATE", {0, 2}, "确定");
        // The loop runs after every Add, so each label gets the cream background and centred text;
        // the body takes its colour on its own Add line, and the button is left as added.
        for (ui::ControlDef& def : t) {
            if (def.kind != ui::Kind::Label) continue;
            def.initial.color = kCream;
            def.initial.align = ui::Align::Center;
        }
        return t;
    }();
    return table;
}

void ShowNotice(ui::ViewModel& view, NoticeMode mode) {
    const NoticeText text = NoticeFor(mode);
    view.setText("PWRLB1", text.line1);
    view.setText("PWRLB2", text.line2);
    view.setVisible("Button1", text.closeAfterMs == 0);
}

}  // namespace korvan::shell
