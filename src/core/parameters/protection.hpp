#pragma once
// RX5 protection levels and password switches, the password dialog, and the hidden entry field
// under the firmware version with its engineering and debug views.
//
// The password dialog keeps its own target register: the monitor's pending slot gets the password
// only when the dialog closes with four digits, so neither an edit made meanwhile nor an open
// password list touches a write that is waiting.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "monitor/monitor_engine.hpp"
#include "ui/view_model.hpp"
#include "shell/panel_settings.hpp"

namespace korvan::parameters {

class PasswordDialog {
public:
    // The dialog "TRX5Password": two lines of text, the password edit, OK and Cancel.
    static const ui::ControlTable& Controls();
    PasswordDialog();
    ui::ViewModel& view() { return view_; }

    // PassEdit1Change: any character other than 0..9 and A..F empties the text (letters are
    // taken in upper case); OK needs four characters.
    void PassEdit1Change(const std::string& typed);
    const std::string& text() const { return text_; }
    bool okEnabled() const { return text_.size() == 4; }
    // Enter in the edit: closes only with four digits (fewer do nothing).
    bool enterCloses() const { return okEnabled(); }
    // Cancel empties the text; OK keeps it for the next use.
    void cancel() { PassEdit1Change(""); }
    // The password as one 16-bit value (first two digits the high byte); none when empty.
    std::optional<std::uint16_t> value() const;

private:
    std::string text_;
    ui::ViewModel view_;
};

class Protection {
public:
    Protection(monitor::MonitorEngine& engine, const shell::PanelSettings& settings);

    // Step 1 and 7 of a station: the level check (step 7 only) and the display refresh.
    void securityChanged(int station, bool levelCheck);
    void refreshDisplay();

    // Pass1..Pass3 (tag 0..2): the list opened / closed with item `index`.
    void Pass3DropDown();
    void Pass1CloseUp(int tag, int index);
    // The user picked another level in SLevel (acted on at the next step 7).
    void SLevelClick(int index);

    // The dialog's window: asks for it to be shown; the GUI calls dialogClosed when it closes.
    void setShowDialog(std::function<void()> show) { showDialog_ = std::move(show); }
    PasswordDialog& dialog() { return dialog_; }
    bool dialogOpen() const { return dialogOpen_; }
    std::uint16_t dialogTarget() const { return target_; }
    void dialogClosed();

    // The hidden entry field: FWVersionDblClick uncovers it, PassLbClick covers it again,
    // PassEditKeyPress (Enter) acts on its text.
    void FWVersionDblClick();
    void PassLbClick();
    void PassEditKeyPress();
    bool engineeringCodeEntered() const;

    // A password operation is under way: the level and switches are not refreshed meanwhile.
    bool busy() const;

private:
    void ask(std::uint16_t reg);
    void coverEntryField(bool covered);
    // The controller's protection word after a password: a change it refused is said beside the
    // panel's fields.
    void checkAnswer(const monitor::StationState& x);

    monitor::MonitorEngine& engine_;
    const shell::PanelSettings& settings_;
    PasswordDialog dialog_;
    std::function<void()> showDialog_;
    bool dialogOpen_ = false;
    bool listOpen_ = false;        // a password list is open
    bool securityQueued_ = false;  // our protection write waits for its echo
    // What the password written asks for, checked against the controller's next protection word:
    // a switch (Pass1..Pass3) turned to `wanted`, or level `wanted`.
    struct Asked {
        bool passwordSwitch = false;
        int n = 0;
        int wanted = 0;
    };
    std::optional<Asked> asked_;
    std::uint16_t target_ = 0;
    int remembered_[3] = {-1, -1, -1};
};

}  // namespace korvan::parameters
