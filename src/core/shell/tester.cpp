/*
 * Drives the single-command tester panel. Field edits are normalised into the view, and compose
 * rebuilds the request text with its LRC (ASCII) or CRC (RTU) into SChkSum and SendEdit. The send
 * buttons take the shared line through AppState::portOwner, open MainPort and run one exchange
 * whose chunks and result fill RcvEdit. busy_ marks an exchange in flight, repeat_ keeps the line
 * across replies while Timer1 calls repeatTick, and releaseLine, SExitBtClick and deviceFailed
 * give the port back. words_ holds the data words by word number, filled from Edit1..Edit8 through
 * kWordOfEdit.
 */
#include "shell/tester.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string_view>
#include <vector>

#include "protocol/frame.hpp"
#include "protocol/messages.hpp"
#include "protocol/text_conv.hpp"
#include "shell/tester_controls.hpp"

namespace korvan::shell {
namespace {

const char* const kRepeatCaption = msg::kRepeatSend;

// The whole text is upper-cased, then cut; a maxLength of 0 or less means no limit. E.g. "1a3"
// with maximum 2 gives "1A".
std::string EditText(const std::string& text, int maxLength) {
    std::string out = text;
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (maxLength > 0 && out.size() > static_cast<std::size_t>(maxLength)) out.resize(static_cast<std::size_t>(maxLength));
    return out;
}

bool IsDecimal(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The bytes of the (length - 1) / 2 hex pairs after the first character of `text`.
protocol::Bytes PairsAfterFirst(const std::string& text) {
    // Fewer than three characters hold no whole pair after the first. E.g. " 0103" asks for (5 -
    // 1) / 2 = 2 pairs, and an odd last digit is dropped by the division; the buffer is cut to the
    // count the conversion returns.
    if (text.size() < 3) return {};
    protocol::Bytes buffer(text.begin(), text.end());
    const std::size_t count = protocol::HexTextToBytes(buffer, (text.size() - 1) / 2);
    buffer.resize(count);
    return buffer;
}

}  // namespace

TesterLogic::TesterLogic(AppState& state, MessageHost& host, ui::ViewModel& view, MainPort& port,
                         serial::IntervalTimer& timer1)
    : state_(state), host_(host), view_(view), port_(port), timer1_(timer1) {
    // The panel's controls join the view model it is given (the main window's).
    view_.define(TesterControls());
    // The panel disables the toolbar of the window it sits on while it drives the line. Used on
    // its own (the command-line tool) it has no such window: a stand-in takes those writes.
    if (!view_.has("ToolBar1")) {
        // Defined only when the window has no toolbar, so a real ToolBar1 is never redefined.
        ui::ControlTable standIn;
        ui::Add(standIn, "ToolBar1", ui::Kind::ToolBar, "");
        view_.define(standIn);
    }
    // Every device failure the port reports goes to deviceFailed, which stops any repeat and gives
    // the line back.
    port_.setDeviceFailedHandler([this](const std::string& message) { deviceFailed(message); });
}

void TesterLogic::show() {
    view_.setVisible("TESTPL", true);
    view_.setEnabled("ToolBar1", false);
}

void TesterLogic::setField(const std::string& name, const std::string& text) {
    // The limit is read from the view at each edit, so a new limit from SCmdBoxSelect applies to
    // later SDataLen edits.
    view_.setText(name, EditText(text, view_[name].maxLength));
}

void TesterLogic::SCOMAddrChange(const std::string& text) {
    setField("SCOMAddr", text);
    compose();
}

void TesterLogic::UserCmdChange(const std::string& text) {
    setField("UserCmd", text);
    compose();
}

void TesterLogic::SFuncChange(const std::string& text) {
    setField("SFunc", text);
    compose();
}

void TesterLogic::SDataLenChange(const std::string& text) {
    setField("SDataLen", text);
    compose();
}

void TesterLogic::Edit1Change(int editNumber, const std::string& text) {
    // Numbers outside 1..8 are ignored and leave words_ as they were.
    if (editNumber < 1 || editNumber > 8) return;
    const std::string name = "Edit" + std::to_string(editNumber);
    setField(name, text);
    const std::string& value = view_.text(name);
    // kWordOfEdit maps edit to word: Edit5 fills index 6 (word 7), Edit6 index 4 (word 5). An
    // emptied edit clears its word, which ends the user-defined word list in compose.
    words_[static_cast<std::size_t>(kWordOfEdit[static_cast<std::size_t>(editNumber - 1)])] =
        value.empty() ? std::string() : protocol::PadHexField(value, 4);
    compose();
}

void TesterLogic::SendEditChange(const std::string& text) { setField("SendEdit", text); }

void TesterLogic::SCmdBoxSelect(int kind) {
    // An out-of-range kind is ignored and kind_ keeps its value.
    if (kind < 0 || kind >= kKindCount) return;
    kind_ = kind;
    view_.setIndex("SCmdBox", kind);
    const TesterKind& info = TesterKinds()[static_cast<std::size_t>(kind)];
    // The limit is set before setField so that setField cuts the current text to it.
    view_.setMaxLength("SDataLen", info.dataLenMaxLength);
    // A shorter field cuts its text, as the edit on the screen does: the request is composed from
    // what the field shows.
    setField("SDataLen", view_.text("SDataLen"));
    view_.setText("DataLenLb", info.dataLenLabel);
    const bool user = kind == kUserDefinedKind;
    view_.setVisible("UserCmd", user);
    view_.setFront("UserCmd", user);
    // The word edits show for the kinds that send words: index 2 (multiple write) and the
    // user-defined kind.
    view_.setVisible("MutiWrBox", kind == 2 || user);
    view_.setVisible("DataLenLb", !user);
    view_.setVisible("SDataLen", !user);
    compose();
}

void TesterLogic::compose() {
    const std::string& address = view_.text("SCOMAddr");
    const std::string& reg = view_.text("SFunc");
    const std::string& dataLen = view_.text("SDataLen");
    // Until the required fields are filled, SendEdit and SChkSum keep their previous text. The
    // address, a chosen kind and the register are always required; kinds that send words need word
    // 1, and the others need SDataLen.
    if (address.empty() || kind_ < 0 || reg.empty()) return;
    if ((kind_ == 2 || kind_ == kUserDefinedKind) && words_[0].empty()) return;
    if (kind_ != kUserDefinedKind && dataLen.empty()) return;

    // Every field takes exactly its width; a field that is not hexadecimal ends the text there.
    std::string text = ":";
    auto field = [&text](std::string_view source, int width) {
        const std::string padded = protocol::PadHexField(source, width);
        if (padded.empty()) return false;
        text += padded.substr(0, static_cast<std::size_t>(width));
        return true;
    };

    // whole chains the fields: after the first field that fails, the rest are skipped, but the
    // text made so far still gets its check code below.
    bool whole = field(address, 2);
    if (whole) {
        if (kind_ == kUserDefinedKind) {
            whole = field(view_.text("UserCmd"), 2);
        } else {
            text += TesterKinds()[static_cast<std::size_t>(kind_)].functionCode;
        }
    }
    if (whole) whole = field(reg, 4);
    if (whole) {
        switch (kind_) {
        case 0:
        case 1:
        case 3:
            // Its result is not needed: nothing follows this field.
            field(dataLen, 4);
            break;
        case 2:
            // stoi below needs digits only; SDataLen allows one character for this kind, so n is
            // 0..9, capped at 8.
            if (!IsDecimal(dataLen)) {
                // Any text that is not a decimal number; the composed texts stay as they were.
                host_.showMessage("'" + dataLen + "'" + msg::kNotAnInteger);
                return;
            }
            field(dataLen, 4);  // decimal digits always make a hexadecimal field
            {
                // E.g. "3" gives the quantity field, byte count ByteToHex(6), then words 1 to 3,
                // an empty word sent as "0000".
                const int n = std::min(std::stoi(dataLen), 8);
                text += protocol::ByteToHex(2 * n);
                for (int i = 0; i < n; ++i) {
                    const std::string& word = words_[static_cast<std::size_t>(i)];
                    text += word.empty() ? std::string("0000") : word.substr(0, 4);
                }
            }
            break;
        case 4:
            // Bit write: "0" sends 0000 (off), any other text FF00 (on).
            text += dataLen == "0" ? "0000" : "FF00";
            break;
        case kUserDefinedKind:
            // Words go out in order up to the first empty one; a filled word after an empty one is
            // not sent.
            for (const std::string& word : words_) {
                if (word.empty()) break;
                text += word.substr(0, 4);
            }
            break;
        default:
            break;
        }
    }

    if (!rtu()) {
        // The LRC covers the text's full length; it is shown alone and appended to the text.
        const int lrc = protocol::LrcOfHexText(text, text.size());
        view_.setText("SChkSum", protocol::ByteToHex(lrc));
        view_.setText("SendEdit", text + protocol::ByteToHex(lrc));
    } else {
        // RTU: the ':' becomes a blank, the first character PairsAfterFirst skips; transmit parses
        // SendEdit the same way. The CRC goes low byte first: 0x840A gives "0A84".
        text[0] = ' ';
        const protocol::Bytes bytes = PairsAfterFirst(text);
        const std::uint16_t crc = protocol::Crc16(bytes);
        const std::string check = protocol::ByteToHex(crc & 0xFF) + protocol::ByteToHex(crc >> 8);
        view_.setText("SChkSum", check);
        view_.setText("SendEdit", text + check);
    }
}

bool TesterLogic::openPort() {
    // While repeating, the port stays open and is not opened again.
    if (port_.isOpen()) return true;
    // The toolbar is disabled before opening; on failure releaseLine enables it again and clears
    // the line's owner.
    view_.setEnabled("ToolBar1", false);
    const serial::OpenResult result = port_.open();
    if (result.ok) return true;
    // An open failure without a message gets the no-serial-port text.
    host_.showMessage(result.message.empty() ? std::string(msg::kNoSerialPort) : result.message);
    releaseLine();
    return false;
}

void TesterLogic::transmit() {
    const std::string& text = view_.text("SendEdit");
    // Each send starts from an empty reply, so a repeat shows only the latest reply.
    port_.clearReplyText();
    view_.setText("RcvEdit", "");
    busy_ = true;
    serial::ExchangeRequest request;
    if (rtu()) {
        // The bytes come from SendEdit, so a text the user edited is sent as typed.
        request.request = protocol::Request::Raw(PairsAfterFirst(text));
        request.framing = protocol::Framing::Rtu;
        // An RTU reply has no end mark: it ends at the length its function gives (an exception at
        // its fifth byte); a function of unknown length ends by the silence after it.
        request.completion = serial::Completion::ReplyLength;
    } else {
        // ASCII requests end with CR LF, and the reply ends at its line feed.
        const std::string line = text + "\r\n";
        request.request = protocol::Request::Raw(protocol::Bytes(line.begin(), line.end()));
        request.framing = protocol::Framing::Ascii;
        request.completion = serial::Completion::LineFeed;
    }
    request.timeoutTicks = replyTimeoutTicks_;
    request.maxReplyBytes = MainPort::kMaxReplyText;
    port_.exchange().start(
        std::move(request), [this](const serial::ExchangeResult& result) { replied(result); },
        [this](std::span<const std::uint8_t> chunk) {
            // Each chunk is added to the port's reply text and shown at once, so a partial reply
            // is visible before the result.
            port_.appendReply(chunk, rtu());
            view_.setText("RcvEdit", port_.replyText());
        });
}

void TesterLogic::replied(const serial::ExchangeResult& result) {
    busy_ = false;
    // A timeout replaces any partial reply with the timeout message.
    view_.setText("RcvEdit", result.outcome == serial::Outcome::Timeout ? std::string(msg::kTesterTimeout)
                                                                          : port_.replyText());
    // While repeating, the line stays with the tester for the next tick.
    if (!repeat_) releaseLine();
}

void TesterLogic::releaseLine() {
    port_.close();
    view_.setEnabled("ToolBar1", true);
    state_.portOwner = kOwnerNobody;
}

void TesterLogic::SendBtClick() {
    // Clicks on a disabled SendBt (it is disabled while repeating) are ignored.
    if (!view_["SendBt"].enabled) return;
    // The tester takes ownership before opening; if openPort fails, releaseLine hands it back.
    if (view_.text("SendEdit").empty() || busy_ || !LineFreeFor(state_.portOwner, kOwnerTester)) return;
    state_.portOwner = kOwnerTester;
    if (!openPort()) return;
    transmit();
}

void TesterLogic::RSendBtClick() {
    // The second click stops the repeat. The port closes here only when no exchange is in flight;
    // otherwise replied finds repeat_ false and releases the line.
    if (repeat_) {
        repeat_ = false;
        timer1_.setEnabled(false);
        view_.setText("RSendBt", kRepeatCaption);
        if (!busy_ && port_.isOpen()) {
            state_.portOwner = kOwnerNobody;
            port_.close();
        }
        view_.setEnabled("ToolBar1", true);
        view_.setEnabled("SendBt", true);
        return;
    }
    if (view_.text("SendEdit").empty()) return;
    // The first send goes at once when possible; repeating starts even if the line was busy or the
    // open failed, and repeatTick then sends only once the port is open.
    if (!busy_ && LineFreeFor(state_.portOwner, kOwnerTester)) {
        state_.portOwner = kOwnerTester;
        if (openPort()) transmit();
    }
    repeat_ = true;
    timer1_.setInterval(kRepeatIntervalMs);
    timer1_.setEnabled(true);
    view_.setText("RSendBt", msg::kStop);
    view_.setEnabled("SendBt", false);
}

void TesterLogic::SClearBtClick() {
    port_.clearReplyText();
    view_.setText("RcvEdit", "");
}

void TesterLogic::SExitBtClick() {
    timer1_.setEnabled(false);
    repeat_ = false;
    busy_ = false;
    view_.setText("RSendBt", kRepeatCaption);
    view_.setEnabled("SendBt", true);
    port_.close();
    view_.setEnabled("ToolBar1", true);
    view_.setVisible("TESTPL", false);
    // The owner is cleared only if it is the tester, so another owner keeps its claim.
    if (state_.portOwner == kOwnerTester) state_.portOwner = kOwnerNobody;
}

void TesterLogic::repeatTick() {
    // A closed port skips the tick, so a stopped or failed line sends nothing.
    if (repeat_ && port_.isOpen()) transmit();
}

void TesterLogic::deviceFailed(const std::string& message) {
    // The exchange is cancelled and busy_ cleared first, so RSendBtClick's "not busy" test passes
    // and it closes the port and clears the owner.
    port_.exchange().cancel();
    busy_ = false;
    if (repeat_) RSendBtClick();  // stops repeating and gives the line back
    // Written after the stop so the failure message stays in RcvEdit.
    view_.setText("RcvEdit", message);
    if (port_.isOpen()) releaseLine();
}

}  // namespace korvan::shell
