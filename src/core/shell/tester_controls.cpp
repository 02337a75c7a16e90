/*
 * Defines the tester's six command kinds and builds the TESTPL panel's control table; TesterKinds
 * and TesterControls return them. Order matters: TesterLogic treats index 2 as the multiple write,
 * index 4 as the bit write and 5 (kUserDefinedKind) as user-defined, and kKindCount expects six
 * entries.
 */
#include "shell/tester_controls.hpp"

#include <string>

#include "protocol/messages.hpp"

namespace korvan::shell {
namespace {

using ui::ControlDef;
using ui::Kind;

// Each row gives the SCmdBox item, the function code, SDataLen's maximum length and its label. The
// multiple write allows one digit, which keeps compose's word count to 0..9; the register write
// allows four, a full word.
const TesterKind kKinds[] = {
    {"讀取暫存器", "03", 1, msg::kReadLength},
    {"寫入暫存器", "06", 4, msg::kWriteValue},
    {"多筆寫入", "10", 1, msg::kReadLength},
    {"位元讀取", "02", 2, msg::kReadBitLength},
    {"位元寫入", "05", 1, msg::kBitValue},
    {"使用者定義", "", 1, msg::kUserData},
};

ui::ControlTable MakeTable() {
    ui::ControlTable table;
    // Wraps ui::Add and also sets the hint and the maximum length; 0 means no limit, as EditText
    // reads it.
    auto add = [&table](std::string name, Kind kind, std::string parent, ui::Place place, std::string text,
                        std::string hint = {}, int maxLength = 0) -> ControlDef& {
        ControlDef& def = ui::Add(table, std::move(name), kind, std::move(parent), place, std::move(text));
        def.initial.hint = std::move(hint);
        def.initial.maxLength = maxLength;
        return def;
    };
    // Captions in column 0, fields over columns 1 to 3; the buttons share the last row.
    add("TESTPL", Kind::Group, "MainForm", {1, 0}, "单一指令测试 (十六进制格式)").initial.visible = false;
    add("SCOMAddrLabel", Kind::Label, "TESTPL", {0, 0}, "通讯地址");
    add("SCOMAddr", Kind::Edit, "TESTPL", {1, 0, 3, 1}, "", "設定站號", 2);
    add("SCmdBoxLabel", Kind::Label, "TESTPL", {0, 1}, "通讯指令");
    ControlDef& box = add("SCmdBox", Kind::Combo, "TESTPL", {1, 1, 2, 1}, "", "讀寫命令輸入選項");
    for (const TesterKind& k : kKinds) box.initial.items.emplace_back(k.item);
    // No kind is chosen at first, so compose builds nothing until SCmdBoxSelect.
    box.initial.index = -1;
    // UserCmd starts as "03" but stays hidden until the user-defined kind is chosen.
    ControlDef& user = add("UserCmd", Kind::Edit, "TESTPL", {3, 1}, "03", "使用者自行輸入讀寫命令", 2);
    user.initial.visible = false;
    user.initial.front = false;
    add("SFuncLabel", Kind::Label, "TESTPL", {0, 2}, "功能地址");
    add("SFunc", Kind::Edit, "TESTPL", {1, 2, 3, 1}, "", "暫存器位址", 4);
    add("DataLenLb", Kind::Label, "TESTPL", {0, 3}, msg::kReadLength);
    add("SDataLen", Kind::Edit, "TESTPL", {1, 3, 3, 1}, "", "資料長度或內容", 4);

    add("MutiWrBox", Kind::Group, "TESTPL", {0, 4, 4, 1}, "多笔资料内容").initial.visible = false;
    add("MutiWrBoxLabel", Kind::Label, "MutiWrBox", {0, 0, 2, 1}, "资料1-4     资料 5-8");
    // Left column Edit1..Edit4; right column, top to bottom, Edit6, Edit7, Edit5, Edit8.
    const int rightColumn[4] = {6, 7, 5, 8};
    // Together with kWordOfEdit, the right column holds words 5 to 8 top to bottom: Edit6 is word
    // 5 and Edit5 is word 7.
    for (int row = 0; row < 4; ++row) {
        // Four characters each, one data word.
        add("Edit" + std::to_string(row + 1), Kind::Edit, "MutiWrBox", {0, row + 1}, "", "", 4);
        add("Edit" + std::to_string(rightColumn[row]), Kind::Edit, "MutiWrBox", {1, row + 1}, "", "", 4);
    }

    add("SChkSumLabel", Kind::Label, "TESTPL", {0, 5}, "LRC检查码");
    // Disabled because compose fills the check code.
    add("SChkSum", Kind::Edit, "TESTPL", {1, 5, 3, 1}, "", "檢查碼,根據通訊格式設定自行產生").initial.enabled = false;
    add("SendEditLabel", Kind::Label, "TESTPL", {0, 6}, "传送字符串");
    // Width and readOnly are set on the definition itself, not on its initial state.
    add("SendEdit", Kind::Edit, "TESTPL", {1, 6, 3, 1}, "", "要由電腦傳送的字串,可修改但不會計算檢查碼").width = 320;
    add("RcvEditLabel", Kind::Label, "TESTPL", {0, 7}, "接收字符串");
    add("RcvEdit", Kind::Edit, "TESTPL", {1, 7, 3, 1}, "", "由Korvan溫控器傳回的資料內容").readOnly = true;
    add("SendBt", Kind::Button, "TESTPL", {0, 8}, "传送", "传送单一指令");
    add("RSendBt", Kind::Button, "TESTPL", {1, 8}, msg::kRepeatSend, "重复传送单一数据");
    add("SClearBt", Kind::Button, "TESTPL", {2, 8}, "清除", "清除接收字符串");
    add("SExitBt", Kind::Button, "TESTPL", {3, 8}, "关闭本窗口", "关闭本测试窗口");
    return table;
}

}  // namespace

// A view of the static array, valid for the program's whole run.
std::span<const TesterKind> TesterKinds() { return kKinds; }

const ui::ControlTable& TesterControls() {
    // Built once, on the first call.
    static const ui::ControlTable table = MakeTable();
    return table;
}

}  // namespace korvan::shell
