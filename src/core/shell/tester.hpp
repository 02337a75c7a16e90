#pragma once
// The single-command tester: a panel of the main window (TESTPL) that composes one Modbus request
// from a few hexadecimal fields, adds its LRC or CRC, sends it on ApdComPortMain once or every
// 1.5 s (Timer1) and shows the raw reply. Replies are shown as received, never checked.
//
// The panel's controls live in the main window's view model. Edits arrive through the *Change
// setters with the user's text; they force upper case and keep the edit's maximum length.
#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

#include "serial/exchange.hpp"
#include "serial/scheduler.hpp"
#include "shell/app_state.hpp"
#include "shell/main_port.hpp"
#include "ui/view_model.hpp"

namespace korvan::shell {

class TesterLogic {
public:
    static constexpr int kReplyTimeoutTicks = 18;
    static constexpr std::int64_t kRepeatIntervalMs = 1500;
    static constexpr int kKindCount = 6;
    static constexpr int kUserDefinedKind = 5;
    // Edit1..Edit8 carry word numbers in their tag. The right column of the panel holds, top to
    // bottom, Edit6, Edit7, Edit5, Edit8 (words 5..8).
    static constexpr std::array<int, 8> kWordOfEdit = {0, 1, 2, 3, 6, 4, 5, 7};

    TesterLogic(AppState& state, MessageHost& host, ui::ViewModel& view, MainPort& port, serial::IntervalTimer& timer1);
    TesterLogic(const TesterLogic&) = delete;
    TesterLogic& operator=(const TesterLogic&) = delete;

    // How long a reply may take after the request (and the silence that ends a reply of unknown
    // length), in ticks; kReplyTimeoutTicks unless set.
    void setReplyTimeoutTicks(int ticks) { replyTimeoutTicks_ = std::max(1, ticks); }
    int replyTimeoutTicks() const { return replyTimeoutTicks_; }

    // The tester command of the main window: shows the panel and disables ToolBar1.
    void show();

    // Field edits (SCOMAddrChange serves all four fields in the form); each composes.
    void SCOMAddrChange(const std::string& text);
    void UserCmdChange(const std::string& text);
    void SFuncChange(const std::string& text);
    void SDataLenChange(const std::string& text);
    // editNumber 1..8 (Edit1..Edit8).
    void Edit1Change(int editNumber, const std::string& text);
    // The user may change the text to be sent; its check code is not recomputed.
    void SendEditChange(const std::string& text);
    void SCmdBoxSelect(int kind);

    void SendBtClick();
    void RSendBtClick();
    void SClearBtClick();
    void SExitBtClick();

    // Timer1's share for the tester: send again while repeating and the port is open.
    void repeatTick();

    // The device failed while the tester owned the line.
    void deviceFailed(const std::string& message);

    bool busy() const { return busy_; }
    bool repeating() const { return repeat_; }
    int kind() const { return kind_; }
    // Data words 1..8 (index 0..7): empty or four uppercase hex characters.
    const std::array<std::string, 8>& words() const { return words_; }

private:
    void setField(const std::string& name, const std::string& text);
    void compose();
    bool openPort();
    void transmit();
    void replied(const serial::ExchangeResult& result);
    // The reply is complete and no repeat is on: give the line back.
    void releaseLine();
    bool rtu() const { return state_.comm.rtuMode; }

    AppState& state_;
    int replyTimeoutTicks_ = kReplyTimeoutTicks;
    MessageHost& host_;
    ui::ViewModel& view_;
    MainPort& port_;
    serial::IntervalTimer& timer1_;

    int kind_ = -1;
    std::array<std::string, 8> words_{};
    bool busy_ = false;
    bool repeat_ = false;
};

}  // namespace korvan::shell
