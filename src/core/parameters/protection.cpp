/*
 * Handles the RX5 protection level, the three password switches and the password dialog, and the
 * hidden entry field that opens the engineering and debug views. On each poll step securityChanged
 * first checks whether a protection write it queued has left the engine's pending slot. If so,
 * checkAnswer compares the new protection word with what `asked_` recorded. It then either opens
 * the dialog for a level's password or queues the most restricted level directly, and finally
 * refreshDisplay copies the controller's level and switch bits into the panel unless a list, the
 * dialog or the write is still under way. dialogClosed is the only place a typed password reaches
 * the engine, through queueSecurityWrite with `target_`.
 */
#include "parameters/protection.hpp"

#include <utility>

#include "family/family.hpp"
#include "family/catalogue.hpp"
#include "monitor/panel_controls.hpp"
#include "protocol/messages.hpp"

namespace korvan::parameters {

namespace {

// Indexed by the wanted SLevel item 0..2; the password for that level is written to this register.
constexpr std::uint16_t kLevelRegisters[3] = {0x106B, 0x106C, 0x106D};  // asking for level 0, 1, 2
constexpr std::uint16_t kMostRestrictedRegister = 0x106B;
constexpr std::uint16_t kPasswordSwitchRegister = 0x106E;                // + tag of Pass1..Pass3
// The access code the controller reports at each level; a level is already reached when
// rx5AccessCode equals its entry, e.g. level 1 needs 4.
constexpr std::uint32_t kLevelCodes[4] = {8, 4, 2, 1};                   // access code of level 0..3

// Upper case only: PassEdit1Change converts letters before testing.
bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
// Assumes IsHexDigit held, e.g. 'C' gives 12.
int HexValue(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

}  // namespace

const ui::ControlTable& PasswordDialog::Controls() {
    // The table is built once, on the first call.
    static const ui::ControlTable table = [] {
        ui::ControlTable t;
        ui::Add(t, "RX5Password", ui::Kind::Body, "", {}, "密码");
        ui::Add(t, "Label1", ui::Kind::Label, "RX5Password", {0, 0, 2, 1}, "请输入 4 位密码");
        ui::Add(t, "Label2", ui::Kind::Label, "RX5Password", {0, 1, 2, 1}, "(0~9, A~F)");
        ui::Add(t, "PassEdit1", ui::Kind::Edit, "RX5Password", {0, 2, 2, 1}).initial.maxLength = 4;
        // OK stays disabled until PassEdit1Change sees four characters.
        ui::Add(t, "PassBt", ui::Kind::Button, "RX5Password", {0, 3}, "确定").initial.enabled = false;
        ui::Add(t, "CancelBt", ui::Kind::Button, "RX5Password", {1, 3}, "取消");
        return t;
    }();
    return table;
}

PasswordDialog::PasswordDialog() : view_(Controls()) {}

void PasswordDialog::PassEdit1Change(const std::string& typed) {
    std::string upper;
    for (char c : typed) upper.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    // One character outside 0..9 and A..F leaves the whole text empty, e.g. "12G" gives "".
    for (char c : upper)
        if (!IsHexDigit(c)) upper.clear();
    // Keeps at most four characters, e.g. "ABCDE" becomes "ABCD".
    text_ = upper.substr(0, 4);
    view_.setText("PassEdit1", text_);
    view_.setEnabled("PassBt", okEnabled());
}

std::optional<std::uint16_t> PasswordDialog::value() const {
    if (text_.empty()) return std::nullopt;
    std::uint16_t v = 0;
    // Digits fill from the high nibble and missing ones count as 0, e.g. "12AB" gives 0x12AB and
    // "1A" gives 0x1A00.
    for (std::size_t i = 0; i < 4; ++i) v = static_cast<std::uint16_t>(v * 16 + (i < text_.size() ? HexValue(text_[i]) : 0));
    return v;
}

Protection::Protection(monitor::MonitorEngine& engine, const shell::PanelSettings& settings) : engine_(engine), settings_(settings) {}

// The write only counts while the engine still holds it pending; once it has gone, the next step
// reads its echo.
bool Protection::busy() const { return listOpen_ || dialogOpen_ || (securityQueued_ && engine_.state().securityWritePending); }

void Protection::securityChanged(int s, bool levelCheck) {
    const monitor::MonitorState& m = engine_.state();
    // Only the selected station's protection word drives the panel.
    if (s != m.selectedStation || !m.hasSelection()) return;
    const monitor::StationState& x = m.stations[static_cast<std::size_t>(s)];
    if (!family::flag(x.modelCode, &family::FamilyEntry::hasAccessCode)) return;
    if (securityQueued_ && !m.securityWritePending) {
        // The poll starts again after the write: this step read the protection word anew.
        securityQueued_ = false;
        checkAnswer(x);
    }
    if (levelCheck && !busy()) {
        const int wanted = engine_.view()["SLevel"].index;
        const std::uint32_t flags = x.rx5PasswordFlags;
        // A level 0..2 asks for a password only when its switch bit is set and the controller is
        // not already there, e.g. wanted 1, flags 0b010, code 2 asks at 0x106C.
        if (wanted >= 0 && wanted < 3 && x.rx5AccessCode != kLevelCodes[wanted] && (flags >> wanted & 1) != 0) {
            ask(kLevelRegisters[wanted]);
        } else if (wanted == 3 && x.rx5AccessCode != kLevelCodes[3] && flags != 0) {
            // The most restricted level needs no password: the request count stands in for one.
            engine_.queueSecurityWrite(kMostRestrictedRegister, static_cast<std::uint16_t>(x.execCount));
            // No `asked_` is recorded for this write, so the later checkAnswer returns at once and
            // only the busy flag clears.
            securityQueued_ = true;
        }
    }
    // Runs after every step; it leaves the level and switches alone while busy.
    refreshDisplay();
}

void Protection::refreshDisplay() {
    const monitor::MonitorState& m = engine_.state();
    if (!m.hasSelection()) return;
    const monitor::StationState& x = m.stations[static_cast<std::size_t>(m.selectedStation)];
    if (!family::flag(x.modelCode, &family::FamilyEntry::hasAccessCode)) return;
    ui::ViewModel& v = engine_.view();
    // SLevel can only be changed when at least one password switch is on.
    v.setEnabled("SLevel", x.rx5PasswordFlags != 0);
    if (busy()) return;
    // Skipped while busy so the user's unanswered choice stays shown.
    v.setIndex("SLevel", family::rx5ProtectionLevel(x.rx5AccessCode));
    for (int n = 0; n < 3; ++n) {
        // remembered_ holds the switch state last shown, which Pass1CloseUp compares against.
        remembered_[n] = static_cast<int>(x.rx5PasswordFlags >> n & 1);
        v.setIndex("Pass" + std::to_string(n + 1), remembered_[n]);
    }
}

void Protection::Pass3DropDown() { listOpen_ = true; }

void Protection::Pass1CloseUp(int tag, int index) {
    if (tag < 0 || tag > 2) return;
    listOpen_ = false;
    // Picking the item already shown asks for nothing.
    if (index == remembered_[tag]) return;
    remembered_[tag] = index;
    // Tag 0..2 selects register 0x106E..0x1070.
    ask(static_cast<std::uint16_t>(kPasswordSwitchRegister + tag));
}

void Protection::SLevelClick(int index) { engine_.view().setIndex("SLevel", index); }

void Protection::ask(std::uint16_t reg) {
    target_ = reg;
    // A second request while the dialog is open only changes what the password will be written to.
    if (dialogOpen_) return;  // already shown: it now asks for this register
    dialogOpen_ = true;
    if (showDialog_) showDialog_();
}

void Protection::dialogClosed() {
    dialogOpen_ = false;
    listOpen_ = false;
    const auto value = dialog_.value();
    // Cancel empties the text, so a cancelled dialog writes nothing.
    if (!value) return;  // nothing typed: nothing written
    engine_.queueSecurityWrite(target_, *value);
    securityQueued_ = true;
    // A switch register records switch n and its new item; otherwise the offset from 0x106B is the
    // wanted level, e.g. 0x106D gives 2.
    if (target_ >= kPasswordSwitchRegister && target_ < kPasswordSwitchRegister + 3) {
        const int n = target_ - kPasswordSwitchRegister;
        asked_ = Asked{true, n, remembered_[n]};
    } else {
        asked_ = Asked{false, 0, static_cast<int>(target_ - kLevelRegisters[0])};
    }
}

void Protection::checkAnswer(const monitor::StationState& x) {
    if (!asked_) return;
    // Cleared here so that each answer is checked once.
    const Asked asked = *std::exchange(asked_, std::nullopt);
    const bool done = asked.passwordSwitch
                          ? static_cast<int>(x.rx5PasswordFlags >> asked.n & 1) == asked.wanted
                          : x.rx5AccessCode == kLevelCodes[asked.wanted];
    ui::ViewModel& v = engine_.view();
    if (done) {
        v.setVisible("EntryWhy", false);
        return;
    }
    const std::string control = asked.passwordSwitch ? "Pass" + std::to_string(asked.n + 1) : "SLevel";
    // The same refusal text goes to ErrMessage and to EntryWhy beside the fields.
    const std::string text = monitor::FieldCaption(control) + msg::kPasswordRefused;
    v.setText("ErrMessage", text);
    v.setText("EntryWhy", text);
    v.setVisible("EntryWhy", true);
}

// ---- the hidden entry field ------------------------------------------------------------------------

void Protection::coverEntryField(bool covered) {
    ui::ViewModel& v = engine_.view();
    // Covered shows FWVersion in front; uncovered shows PassEdit and PassLb in its place.
    v.setFront("FWVersion", covered);
    v.setVisible("FWVersion", covered);
    for (const char* name : {"PassEdit", "PassLb"}) {
        v.setFront(name, !covered);
        v.setVisible(name, !covered);
    }
}

void Protection::FWVersionDblClick() { coverEntryField(false); }
void Protection::PassLbClick() { coverEntryField(true); }

bool Protection::engineeringCodeEntered() const {
    return engine_.view().text("PassEdit") == settings_.engineeringCode;
}

void Protection::PassEditKeyPress() {
    const monitor::MonitorState& m = engine_.state();
    ui::ViewModel& v = engine_.view();
    const std::string& text = v.text("PassEdit");
    // 0 without a selection; it is only used to look up family flags.
    const std::uint8_t model = m.hasSelection() ? m.stations[static_cast<std::size_t>(m.selectedStation)].modelCode : 0;
    if (text == settings_.engineeringCode) {
        // The engineering view writes factory registers: like a download, it needs the
        // communication write enabled where the family asks for it.
        const bool allowed = m.hasSelection() &&
                             (!family::transferNeedsCommWrite(model) ||
                              m.stations[static_cast<std::size_t>(m.selectedStation)].commWriteEnabled == 1);
        // When the communication write is off, Enter only covers the field again.
        if (allowed) {
            engine_.showFactoryView(true);
            v.setVisible("SecurityPL", false);
            v.setVisible("AddFuncPL", false);
        }
    } else if (text == settings_.debugOnCode) {
        engine_.setDebugView(true);
    } else if (text == settings_.debugOffCode) {
        engine_.setDebugView(false);
    } else {
        // Any other text leaves the factory view and brings back the panels the family has.
        engine_.showFactoryView(false);
        if (family::flag(model, &family::FamilyEntry::hasAccessCode)) v.setVisible("SecurityPL", true);
        if (family::flag(model, &family::FamilyEntry::extendedPanel)) v.setVisible("AddFuncPL", true);
    }
    // Each Enter covers the entry field again, whatever was typed.
    coverEntryField(true);
}

}  // namespace korvan::parameters
