#pragma once
// The notice window "讯息提醒" that the firmware update and the controller protocol change show:
// two lines by mode, closed by its own time or, after an RX2 update, only by its button.
#include <cstdint>

#include "ui/view_model.hpp"

namespace korvan::shell {

enum class NoticeMode : int {
    UpdateStarts = 0,
    SynchronisationSet = 251,
    SettingsChanging = 252,
    UpdateDoneRx5 = 254,
    UpdateDoneRx2 = 255,
};

struct NoticeText {
    const char* line1;  // blue, bold
    const char* line2;  // red, bold
    std::int64_t closeAfterMs;  // 0: only by the "确定" button, which is then shown and focused
};

NoticeText NoticeFor(NoticeMode mode);

inline constexpr const char* kNoticeCaption = "讯息提醒";
inline constexpr ui::Rgb kCream = 0xF0FBFF;  // the window's own cream (blue-white as the toolkit names it)

// Controls: DISPUPDATE (the window), PWRLB1, PWRLB2, Button1 ("确定").
const ui::ControlTable& NoticeControls();
// The window's view for a mode: the texts, and the button shown only when nothing closes it.
void ShowNotice(ui::ViewModel& view, NoticeMode mode);

}  // namespace korvan::shell
