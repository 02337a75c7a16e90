/*
 * Drives the menu-setup window. One item is read through a typed code, and changing its combos
 * writes at once through the engine. All 93 items are read or written by a MenuTransfer registered
 * with the engine, and its results land in the window's own set_. The table shows set_ and is
 * edited by a table click, the radio buttons and the OK button, and set_ is loaded from or saved
 * to a "*.m$s" file. Whole-set writing, saving and editing become possible only after loaded has
 * run once.
 */
#include "menusetup/menu_window.hpp"

#include <algorithm>
#include <filesystem>
#include <span>
#include <system_error>
#include <vector>

#include "files/outside_file.hpp"
#include "files/save_file.hpp"
#include "monitor/transfer_bar.hpp"
#include "protocol/messages.hpp"
#include "protocol/text_conv.hpp"

namespace korvan::menusetup {
namespace {

using ui::Kind;

// These are indexed by level and hide value, so button i stands for value i.
constexpr const char* kLevelButtons[kLevelCount] = {"LevelChooseBtn1", "LevelChooseBtn2", "LevelChooseBtn3"};
constexpr const char* kHideButtons[2] = {"HideChooseBtn1", "HideChooseBtn2"};
const std::vector<std::string> kLevelItems = {"运转阶层", "调整阶层", "设定阶层"};
const std::vector<std::string> kHideItems = {"隐藏", "显示"};

// Builds the window's layout. The write-all, save, edit and cancel controls start disabled or
// hidden until there is something to act on.
ui::ControlTable MakeTable() {
    ui::ControlTable t;
    ui::Add(t, "LevelAndHide", Kind::Body, "", {}, kMenuCaption);
    ui::Add(t, "MenuInfoBox", Kind::Group, "LevelAndHide", {0, 0}, "单一选单设定");
    ui::Add(t, "MenuNumberLb", Kind::Label, "MenuInfoBox", {0, 0}, "选单编号");
    ui::Add(t, "MenuNumberP", Kind::Label, "MenuInfoBox", {1, 0}, "P");
    // The field takes up to four characters, but typedCode accepts only three.
    ui::Add(t, "MenuNumber", Kind::Edit, "MenuInfoBox", {2, 0}).initial.maxLength = 4;
    ui::ControlDef& load = ui::Add(t, "LoadMenuInfoBtn", Kind::Button, "MenuInfoBox", {3, 0}, "读取");
    load.initial.enabled = false;
    ui::Add(t, "MenuLevelLb", Kind::Label, "MenuInfoBox", {4, 0}, "选单阶层");
    ui::ControlDef& level = ui::Add(t, "MenuLevelBox", Kind::Combo, "MenuInfoBox", {5, 0});
    level.initial.items = kLevelItems;
    level.initial.enabled = false;
    ui::Add(t, "MenuHideLb", Kind::Label, "MenuInfoBox", {6, 0}, "属性");
    ui::ControlDef& hide = ui::Add(t, "MenuHideBox", Kind::Combo, "MenuInfoBox", {7, 0});
    hide.initial.items = kHideItems;
    hide.initial.enabled = false;

    ui::Add(t, "MenuListInfoBox", Kind::Group, "LevelAndHide", {0, 1}, "全选单设定");
    ui::Add(t, "MenuTable", Kind::Table, "MenuListInfoBox", {0, 0, 1, 8});
    ui::Add(t, "LoadAllMenuInfoBtn", Kind::Button, "MenuListInfoBox", {1, 0}, "读取全部");
    ui::Add(t, "MReadFBtn", Kind::Button, "MenuListInfoBox", {1, 1}, "读取档案");
    ui::Add(t, "MSaveFBtn", Kind::Button, "MenuListInfoBox", {1, 2}, "另存新檔").initial.enabled = false;
    ui::Add(t, "UploadAllMenuBtn", Kind::Button, "MenuListInfoBox", {1, 3}, "写入全部").initial.enabled = false;
    ui::Add(t, "RetBtn", Kind::Button, "MenuListInfoBox", {1, 4}, "返回");
    ui::Add(t, "MenuEditBox", Kind::Group, "MenuListInfoBox", {1, 5}, "编辑").initial.visible = false;
    ui::Add(t, "LevelChoose", Kind::Panel, "MenuEditBox", {0, 0});
    for (int i = 0; i < kLevelCount; ++i) ui::Add(t, kLevelButtons[i], Kind::RadioButton, "LevelChoose", {0, i}, kLevelItems[static_cast<std::size_t>(i)]);
    ui::Add(t, "HideChoose", Kind::Panel, "MenuEditBox", {0, 1});
    for (int i = 0; i < 2; ++i) ui::Add(t, kHideButtons[i], Kind::RadioButton, "HideChoose", {0, i}, kHideItems[static_cast<std::size_t>(i)]);
    ui::Add(t, "MEditOKBtn", Kind::Button, "MenuEditBox", {0, 2}, "输入");
    ui::ControlDef& label = ui::Add(t, "MenuBarLabel", Kind::Label, "MenuListInfoBox", {1, 6}, "正在读取");
    label.initial.visible = false;
    label.initial.color = ui::colors::kGreen;
    label.initial.fontColor = ui::colors::kWhite;
    ui::Add(t, "MenuBar", Kind::Progress, "MenuListInfoBox", {1, 7}).initial.visible = false;
    ui::ControlDef& cancel = ui::Add(t, "MenuCancelBtn", Kind::Button, "MenuListInfoBox", {1, 8}, msg::kCancel);
    cancel.initial.visible = false;
    cancel.initial.enabled = false;
    return t;
}

constexpr monitor::TransferBar kMenuTransferBar{"MenuBarLabel", "MenuBar", "MenuCancelBtn"};

// Rejects an empty string, so a blank field never reaches std::stoi.
bool Decimal(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

const ui::ControlTable& MenuLogic::Controls() {
    // Built once and shared by every window.
    static const ui::ControlTable table = MakeTable();
    return table;
}

MenuLogic::MenuLogic(monitor::MonitorEngine& engine, files::FileHost& host)
    : engine_(engine),
      host_(host),
      view_(Controls()),
      transfer_({[this](int percent) { view_.setPosition("MenuBar", std::min(percent, 100)); },
                 [this](int level, int hide) {
                     // A value outside the combo's range clears the selection with -1 rather than
                     // showing a wrong entry.
                     view_.setIndex("MenuLevelBox", level >= 0 && level < kLevelCount ? level : -1);
                     view_.setIndex("MenuHideBox", hide == 0 || hide == 1 ? hide : -1);
                 },
                 [this](int item, int level, int hide) {
                     const auto i = static_cast<std::size_t>(item);
                     // The bound check keeps a stray item index from writing outside the arrays.
                     if (i >= set_.level.size()) return;
                     set_.level[i] = level;
                     set_.hide[i] = hide;
                     set_.known[i] = true;
                     refreshItem(item);
                 },
                 [this](const MenuSet& read) {
                     showEnd();
                     loaded(read);
                 },
                 [this] {
                     showEnd();
                     // A completed write has no data to show, so only the transfer's outcome is
                     // reported.
                     host_.showMessage(monitor::OutcomeReport(transfer_.outcome()), kMenuCaption);
                 },
                 [this](const monitor::TransferOutcome& outcome) {
                     showEnd();
                     host_.showMessage(monitor::OutcomeReport(outcome), kTransferStoppedCaption);
                 }}) {
    // The engine keeps a pointer to transfer_, so the destructor below must unregister it before
    // the window goes.
    engine_.setWork(monitor::WorkKind::MenuTransfer, &transfer_);
    refreshTable();
}

MenuLogic::~MenuLogic() { engine_.setWork(monitor::WorkKind::MenuTransfer, nullptr); }

void MenuLogic::FormShow() {
    view_.setHint("LoadMenuInfoBtn", "Enter menu number first");
    view_.setHint("LoadAllMenuInfoBtn", "Load from RX7");
    view_.setHint("UploadAllMenuBtn", "Write to RX7");
    refreshTable();
}

// ---- one item -----------------------------------------------------------------------------------

std::optional<int> MenuLogic::typedCode() const {
    const std::string& text = view_.text("MenuNumber");
    // Accepts "205" and rejects "2A5" through Decimal. It also rejects "127", which is no item
    // code.
    if (text.size() > 3) return std::nullopt;
    const std::string padded = protocol::PadHexField(text, 3);
    if (padded.size() != 3 || !Decimal(padded)) return std::nullopt;
    const int code = std::stoi(padded);
    if (!ItemOfCode(code)) return std::nullopt;
    return code;
}

void MenuLogic::MenuNumberChange(const std::string& text) {
    // The combos are cleared and disabled because their values belonged to the previous code; they
    // are re-enabled only after a read starts.
    view_.setText("MenuNumber", text);
    for (const char* box : {"MenuLevelBox", "MenuHideBox"}) {
        view_.setEnabled(box, false);
        view_.setIndex(box, -1);
    }
    view_.setEnabled("LoadMenuInfoBtn", typedCode().has_value());
}

bool MenuLogic::rx7Ready() {
    const auto& state = engine_.state();
    // The selected station must be connected and report model code 'G'; otherwise the user is told
    // and nothing is sent.
    if (state.hasSelection() && state.connected(state.selectedStation) &&
        state.stations[static_cast<std::size_t>(state.selectedStation)].modelCode == 'G')
        return true;
    host_.showMessage(kNoRx7Text, kMenuCaption);
    return false;
}

void MenuLogic::LoadMenuInfoBtnClick() {
    const auto code = typedCode();
    if (!code || busy() || !rx7Ready()) return;
    // The combos unlock only once the transfer accepts the read.
    if (!transfer_.startSingleRead(*monitor::SelectedTarget(engine_.state()), *code, engine_.transferRetries())) return;
    view_.setEnabled("MenuLevelBox", true);
    view_.setEnabled("MenuHideBox", true);
}

void MenuLogic::writeSingle(std::uint16_t reg, int value) {
    const auto code = typedCode();
    if (!code || value < 0 || !rx7Ready()) return;
    // This is a direct engine write, not a transfer. Level 1 for code 205 gives (1 << 12) | 205 =
    // 0x10CD.
    engine_.queueWrite(reg, static_cast<std::uint16_t>(value << 12 | *code));
}

void MenuLogic::MenuLevelBoxChange(int index) {
    view_.setIndex("MenuLevelBox", index);
    // An index of -1, meaning no selection, is dropped in writeSingle by its value < 0 check.
    if (index < kLevelCount) writeSingle(kLevelRegister, index);
}

void MenuLogic::MenuHideBoxChange(int index) {
    view_.setIndex("MenuHideBox", index);
    if (index < 2) writeSingle(kHideRegister, index);
}

// ---- all items ----------------------------------------------------------------------------------

void MenuLogic::showBar(const char* caption, ui::Rgb color) { monitor::ShowTransferStart(view_, kMenuTransferBar, caption, color); }

void MenuLogic::showEnd() { monitor::ShowTransferEnd(view_, kMenuTransferBar, transfer_.outcome()); }

void MenuLogic::MenuCancelBtnClick() { transfer_.cancel(); }

void MenuLogic::LoadAllMenuInfoBtnClick() {
    if (busy() || !rx7Ready()) return;
    if (!transfer_.startReadAll(*monitor::SelectedTarget(engine_.state()), engine_.transferRetries())) return;
    showBar("正在读取", ui::colors::kGreen);
}

void MenuLogic::UploadAllMenuBtnClick() {
    // The enabled check stops a write-all before any set has been read or loaded.
    if (busy() || !view_["UploadAllMenuBtn"].enabled || !rx7Ready()) return;
    // The editor's settings may differ from any file: the journal names no file.
    monitor::RecordOn(engine_, transfer_, journal::Kind::MenuWrite, {});
    // The window's set_ is passed here, and the transfer keeps its own copy.
    if (!transfer_.startWriteAll(*monitor::SelectedTarget(engine_.state()), set_, engine_.transferRetries())) return;
    showBar("正在写入", ui::colors::kRed);
}

void MenuLogic::loaded(const MenuSet& set) {
    set_ = set;
    // Every item is marked known, so the whole table shows texts.
    set_.known.fill(true);
    refreshTable();
    view_.setEnabled("UploadAllMenuBtn", true);
    view_.setEnabled("MSaveFBtn", true);
    view_.setVisible("MenuEditBox", true);
    // Re-running the click updates the radios to the new values. CellOfItem cannot fail here,
    // since selected_ came from EditableItemAt.
    if (selected_) MenuTableClick(CellOfItem(*selected_)->levelColumn, CellOfItem(*selected_)->row);
}

// ---- table and edit box -------------------------------------------------------------------------

void MenuLogic::refreshTable() {
    // Each row is its ten cell texts joined by tabs, giving 36 rows in all.
    std::vector<std::string> rows;
    for (int row = 0; row < kTableRows; ++row) {
        std::string line;
        for (int column = 0; column < kTableColumns; ++column) {
            if (column > 0) line += '\t';
            line += CellText(set_, column, row);
        }
        rows.push_back(std::move(line));
    }
    view_.setItems("MenuTable", std::move(rows));
}

// The whole table is redrawn, whatever the item.
void MenuLogic::refreshItem(int /*item*/) { refreshTable(); }

void MenuLogic::checkRadios(std::optional<int> level, std::optional<int> hide) {
    // Comparing an empty optional with i is false, so nullopt unchecks every button.
    for (int i = 0; i < kLevelCount; ++i) view_.setChecked(kLevelButtons[i], level == i);
    for (int i = 0; i < 2; ++i) view_.setChecked(kHideButtons[i], hide == i);
}

void MenuLogic::MenuTableClick(int column, int row) {
    const auto item = EditableItemAt(column, row);
    // A header or blank cell disables the edit box but keeps the previous selected_;
    // MEditOKBtnClick then refuses because the box is disabled.
    if (!item) {
        view_.setEnabled("MenuEditBox", false);
        return;
    }
    view_.setEnabled("MenuEditBox", true);
    selected_ = item;
    const auto i = static_cast<std::size_t>(*item);
    if (set_.known[i]) checkRadios(set_.level[i], set_.hide[i]);
    else checkRadios(std::nullopt, std::nullopt);
}

void MenuLogic::LevelChooseBtnClick(int level) {
    // Values outside the range are ignored; otherwise exactly one button ends up checked.
    if (level >= 0 && level < kLevelCount) for (int i = 0; i < kLevelCount; ++i) view_.setChecked(kLevelButtons[i], i == level);
}

void MenuLogic::HideChooseBtnClick(int hide) {
    if (hide == 0 || hide == 1) for (int i = 0; i < 2; ++i) view_.setChecked(kHideButtons[i], i == hide);
}

void MenuLogic::MEditOKBtnClick() {
    if (!selected_ || !view_["MenuEditBox"].enabled) return;
    const auto i = static_cast<std::size_t>(*selected_);
    // If no button is checked, the stored value stays as it was. The box becomes visible only
    // after loaded, so the item is already known.
    for (int l = 0; l < kLevelCount; ++l)
        if (view_[kLevelButtons[l]].checked) set_.level[i] = l;
    for (int h = 0; h < 2; ++h)
        if (view_[kHideButtons[h]].checked) set_.hide[i] = h;
    refreshItem(*selected_);
}

// ---- files --------------------------------------------------------------------------------------

void MenuLogic::MReadFBtnClick() {
    host_.chooseOpenFile(msg::kMenuFileFilter, [this](const std::optional<std::string>& path) {
        if (!path) return;
        // The size limit is kFileSize, so a longer file comes back as TooLarge and counts as bad
        // data rather than a file error.
        const files::OutsideFile file = files::ReadOutsideFile(*path, kFileSize);
        if (file.status == files::ReadStatus::TooLarge) {
            host_.showMessage(msg::kDataErrorText, msg::kDataErrorCaption);
            return;
        }
        if (file.status != files::ReadStatus::Ok) {
            host_.showMessage(std::string(msg::kFileErrorText) + "\n" + file.message, msg::kFileErrorCaption);
            return;
        }
        // DecodeFile still checks the exact size, the signature and the value ranges.
        const auto read = DecodeFile(std::span(reinterpret_cast<const std::uint8_t*>(file.bytes.data()), file.bytes.size()));
        if (!read) {
            host_.showMessage(msg::kDataErrorText, msg::kDataErrorCaption);
            return;
        }
        // The file's set replaces set_ the same way a read-all does.
        loaded(*read);
    });
}

void MenuLogic::MSaveFBtnClick() {
    if (!view_["MSaveFBtn"].enabled) return;
    auto write = [this](const std::string& path) {
        // The write lambda encodes set_ when it runs, so edits made while a dialog is open are
        // included.
        if (const auto failed = files::SaveWholeFile(path, EncodeFile(set_)))
            host_.showMessage(std::string(msg::kSaveFailed) + "\n" + *failed, msg::kFileErrorCaption);
    };
    host_.chooseSaveFile(msg::kMenuFileFilter, [this, write](const std::optional<std::string>& chosen) {
        if (!chosen) return;
        const std::string path = files::WithExtension(*chosen, msg::kMenuFileExtension);
        std::error_code error;
        // The error_code overload does not throw; on error it returns false, and the file is then
        // written without asking.
        if (!std::filesystem::exists(path, error)) return write(path);
        // The write lambda and path are captured by value, since the confirm callback may run
        // after this lambda has returned.
        host_.confirm(msg::kOverwriteFile + files::BareName(path), "另存新檔", [write, file = path](bool ok) {
            if (ok) write(file);
        });
    });
}

void MenuLogic::RetBtnClick() {
    // onClose may be empty, in which case the button does nothing.
    if (onClose) onClose();
}

}  // namespace korvan::menusetup
