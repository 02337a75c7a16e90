// The communication protocol window in its controller-protocol job: an RX5's current address and
// settings (the preset boxes), its new ones (the After boxes), and the change on the line.
#include <string>

#include "comset/protocol_dialog.hpp"
#include "comset/scan_plan.hpp"
#include "protocol/messages.hpp"

namespace korvan::comset {
namespace {

// After box items in the order of the preset items less the "search all" item.
enum { kAfterLength8 = 1 };
// The After parity items: Odd is 0, Even 1, None 2. Each After index is its preset index minus
// one, so preset parity 3 shows as None.
enum { kAfterOdd = 0, kAfterEven = 1, kAfterNone = 2 };

// This returns true for an empty string, so BeforeAddrChange handles empty text first. Rejecting
// signs and spaces means std::stoi only ever sees plain digits.
bool AllDigits(const std::string& text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

// This decodes the saved commSettings word into 1-based preset indices. For example, 0x93 gives
// Protocol 2 (bit 7), Stop 2 (bit 0), Length 2 (bit 1) and Parity 3 ((0x93>>2)&3 is 0). Its baud
// field is (0x93>>4)&7 = 1, which gives Baud 5-1 = 4.
void ProtocolDialogLogic::controllerFormShow() {
    const int word = state_.comm.commSettings;
    const int baudIndex = (word >> 4) & 7;
    view_.setIndex("ProtocolPreSet", (word & 0x80) ? 2 : 1);
    view_.setIndex("StopPreSet", (word & 1) + 1);
    // Baud field 0 maps to 5, 1 to 4, 2 to 1, 3 to 2, 4 to 3 and 5 to 4. Fields 6 and 7 are both
    // capped at 5.
    view_.setIndex("BaudPreSet", baudIndex <= 1 ? 5 - baudIndex : std::min(baudIndex - 1, 5));
    // Parity field 0 gives 3 and 1 gives 2. Fields 2 and 3 are both held at 1.
    view_.setIndex("ParityPreSet", std::max(1, 3 - ((word >> 2) & 3)));
    view_.setIndex("LengthPreSet", (word & 2) ? 2 : 1);
    for (const char* box : {"Baud", "Parity", "Length", "Stop", "Protocol"})
        view_.setIndex(std::string("After") + box, view_[std::string(box) + "PreSet"].index - 1);
    // Address 1 is set both in the edits and in the fields that changeSettings falls back on when
    // an edit is empty.
    view_.setText("BeforeAddr", "1");
    view_.setText("AfterAddr", "1");
    beforeAddress_ = afterAddress_ = 1;

    view_.setVisible("DetectPL", true);
    view_.setVisible("RX5AfterPL", true);
    // The job finds nothing to list: its empty result grid would only stand in the way.
    view_.setVisible("ResultTable", false);
    view_.setVisible("SetStartBt", false);
    view_.setEnabled("SETBt", true);
    view_.setVisible("AddrPreSet", false);
    view_.setVisible("BeforeAddr", true);
    view_.setVisible("AutoDetectLb", true);
    view_.setVisible("DetectBar", true);
    // This rewinds the progress bar that the change's step hook fills.
    view_.setPosition("DetectBar", 0);
    view_.setText("AutoDetectLb", msg::kControllerProtocolPrompt);
}

// This handles both address edits. Empty text is left in place without touching the kept value, so
// the user can clear the edit and retype. Any other text must be at most three digits and lie in
// 1..highest, otherwise the edit reverts. For example, "0" or "300" in AfterAddr puts back the
// last good number. The three-digit limit also keeps std::stoi from overflowing.
void ProtocolDialogLogic::BeforeAddrChange(const std::string& edit, const std::string& text) {
    if (edit != "BeforeAddr" && edit != "AfterAddr") return;
    int& kept = edit == "BeforeAddr" ? beforeAddress_ : afterAddress_;
    // A controller may be reached at any address up to 255, but is only ever given 1..247: the
    // other functions reach no address above.
    const int highest = edit == "BeforeAddr" ? kHighestCurrentAddress : kHighestNewAddress;
    if (text.empty()) {
        view_.setText(edit, text);
        return;
    }
    if (AllDigits(text) && text.size() <= 3) {
        const int value = std::stoi(text);
        if (value >= 1 && value <= highest) {
            kept = value;
            view_.setText(edit, text);
            return;
        }
    }
    view_.setText(edit, std::to_string(kept));
}

void ProtocolDialogLogic::SyncChkClick(bool checked) { view_.setChecked("SyncChk", checked); }

// SET is enabled only while no preset box sits on index 0, the item that the After boxes lack.
void ProtocolDialogLogic::controllerCloseUp() {
    bool allFixed = true;
    for (const char* box : {"BaudPreSet", "ParityPreSet", "LengthPreSet", "StopPreSet", "ProtocolPreSet"})
        allFixed = allFixed && view_[box].index > 0;
    view_.setEnabled("SETBt", allFixed);
    // The new settings a controller cannot take are not offered.
    if (view_["AfterProtocol"].index == 1) view_.setIndex("AfterLength", kAfterLength8);
    const int length = view_["AfterLength"].index, parity = view_["AfterParity"].index;
    // Eight bits with parity forces stop index 0. Any other length with no parity forces stop
    // index 1.
    if (length == kAfterLength8 && (parity == kAfterOdd || parity == kAfterEven)) view_.setIndex("AfterStop", 0);
    if (length != kAfterLength8 && parity == kAfterNone) view_.setIndex("AfterStop", 1);
}

protocol::LineConfig ProtocolDialogLogic::presetLine() const {
    ScanPresets p;
    p.baud = view_["BaudPreSet"].index;
    p.parity = view_["ParityPreSet"].index;
    p.length = view_["LengthPreSet"].index;
    p.stop = view_["StopPreSet"].index;
    p.framing = view_["ProtocolPreSet"].index;
    // The 1-based preset indices are mixed into one number with radices 5, 3, 2, 2 and 2. Baud 4,
    // Parity 3, Length 2, Stop 2 and Protocol 2 give 3+10+15+30+60 = 118. A box left on index 0
    // can make this negative, and the clamp catches that.
    const int combination = (p.baud - 1) + 5 * (p.parity - 1) + 15 * (p.length - 1) + 30 * (p.stop - 1) + 60 * (p.framing - 1);
    return CombinationLine(std::clamp(combination, 0, kCombinations - 1));
}

protocol::LineConfig ProtocolDialogLogic::afterLine() const {
    // These are the same weights on the 0-based After indices, so the After boxes copied from that
    // preset also give 118.
    const int combination = view_["AfterBaud"].index + 5 * view_["AfterParity"].index + 15 * view_["AfterLength"].index +
                            30 * view_["AfterStop"].index + 60 * view_["AfterProtocol"].index;
    return CombinationLine(std::clamp(combination, 0, kCombinations - 1));
}

void ProtocolDialogLogic::changeSettings() {
    // A second click while a change is running is ignored.
    if (change_.running()) return;
    const std::string& before = view_.text("BeforeAddr");
    const std::string& after = view_.text("AfterAddr");
    // An emptied edit stands for its last good number.
    ChangeOrder order;
    // The edit handler leaves only empty text or at most three digits here.
    order.currentAddress = before.empty() ? beforeAddress_ : std::stoi(before);
    order.newAddress = after.empty() ? afterAddress_ : std::stoi(after);
    order.current = presetLine();
    order.next = afterLine();
    order.synchronise = view_["SyncChk"].checked;

    view_.setEnabled("DetectPL", false);
    view_.setText("AutoDetectLb", msg::kProtocolChanging);
    // The port opens with the preset line, because the controller still listens there until the
    // change is made.
    mainPort_.port().setComNumber(state_.comm.comNumber);
    mainPort_.port().setLineSettings(order.current.line);
    // Ownership is claimed before opening and handed back if the open fails.
    state_.portOwner = shell::kOwnerProtocolWindow;
    const serial::OpenResult opened = mainPort_.openAsSet();
    if (!opened.ok) {
        state_.portOwner = shell::kOwnerNobody;
        view_.setEnabled("DetectPL", true);
        host_.showMessage(opened.message.empty() ? std::string(msg::kNoSerialPort) : opened.message);
        return;
    }
    change_.start(order, {
        [this](int step) { view_.setPosition("DetectBar", step * 100 / 3); },
        [this](ProtocolChange::Notice notice) {
            if (onNotice_)
                onNotice_(notice == ProtocolChange::Notice::SettingsChanging ? shell::NoticeMode::SettingsChanging
                                                                              : shell::NoticeMode::SynchronisationSet);
        },
        [this](const ChangeOrder& changed) {
            // The next request goes to the controller where it is now.
            beforeAddress_ = changed.currentAddress;
            view_.setText("BeforeAddr", std::to_string(changed.currentAddress));
            const int combination = CombinationOf(changed.current);
            const ScanPresets p = PresetsOf(combination);
            view_.setIndex("BaudPreSet", p.baud);
            view_.setIndex("ParityPreSet", p.parity);
            view_.setIndex("LengthPreSet", p.length);
            view_.setIndex("StopPreSet", p.stop);
            view_.setIndex("ProtocolPreSet", p.framing);
        },
        [this](ProtocolChange::Result result) { changeEnded(result); },
    });
}

void ProtocolDialogLogic::changeEnded(ProtocolChange::Result result) {
    view_.setEnabled("DetectPL", true);
    // The panel comes back, the end text is shown and the line is let go on every result that the
    // change reports.
    view_.setText("AutoDetectLb", EndText(result, change_.where()));
    releaseLine();
}

}  // namespace korvan::comset
