/*
 * Builds the key dialog's control table once, on the first call, and returns that same table
 * afterwards: the PASSWORD window, two labels, the key edit and the confirm button.
 */
#include "firmware/key_dialog.hpp"

namespace korvan::firmware {

const ui::ControlTable& KeyDialogControls() {
    static const ui::ControlTable table = [] {
        ui::ControlTable t;
        ui::Add(t, "PASSWORD", ui::Kind::Body, "", {}, kKeyCaption);
        ui::Add(t, "KeyLb1", ui::Kind::Label, "PASSWORD", {0, 0, 2, 1}, "更新程序有密码保护,请输入密码");
        ui::Add(t, "KeyLb2", ui::Kind::Label, "PASSWORD", {0, 1}, "密码输入");
        // The limit of 6 matches the six characters of kKeyEditMask.
        ui::Add(t, "PASSEDIT", ui::Kind::Edit, "PASSWORD", {1, 1}).initial.maxLength = 6;
        ui::Add(t, "ConfirmBt", ui::Kind::Button, "PASSWORD", {1, 2}, "确定");
        return t;
    }();
    return table;
}

}  // namespace korvan::firmware
