/*
 * Runs the communication-settings dialog over a control table that is built once and a view made
 * from it. The settings side splits the stored comm word into radio groups and saves the word
 * composed back from them. The detection side opens the main port, runs a scan over the preset
 * combinations and lists each hit; picking a hit fills the presets, so that SET can copy them into
 * the groups. In controller-protocol mode, showing the form, SET, closing the panel and preset
 * close-up go to the controller handlers, which drive change_. scan_ and change_ share the main
 * port's exchange and port, and releaseLine() hands the line back when a job ends or the dialog
 * closes.
 */
#include "comset/protocol_dialog.hpp"

#include <algorithm>
#include <vector>

#include "protocol/comm_settings.hpp"
#include "protocol/frame.hpp"
#include "protocol/messages.hpp"

namespace korvan::comset {
namespace {

// The heading over the second row of boxes: parity, stop bits, framing.
constexpr const char* kSecondHeading = "同步位        停止位      传输格式";

std::string ComName(int n) { return "COM" + std::to_string(n); }

// The device part of a port's description: "(/dev/ttyUSB0)" of "COM3 (/dev/ttyUSB0)".
std::string DeviceOf(const std::string& description, int n) {
    // Example: "COM3 (/dev/ttyUSB0)" for n 3 loses "COM3" and then its leading spaces, giving
    // "(/dev/ttyUSB0)". A description that does not start with the COM name is kept whole, minus
    // leading spaces.
    const std::string com = ComName(n);
    std::string device = description.compare(0, com.size(), com) == 0 ? description.substr(com.size()) : description;
    device.erase(0, device.find_first_not_of(' '));
    return device;
}

bool Present(const shell::AppState& state, int n) {
    // Port numbers are 1-based and index portPresent directly, so entry 0 is never consulted; 0 or
    // anything above kComButtons counts as absent.
    return n >= 1 && n <= kComButtons && state.portPresent[static_cast<std::size_t>(n)];
}

// Preset box item indices (0: search every value).
enum { kLength7 = 1, kLength8 = 2 };
// These indices follow the item lists of the preset boxes below, where item 0 searches every
// value.
enum { kParityOdd = 1, kParityEven = 2, kParityNone = 3 };
enum { kStop1 = 1, kStop2 = 2 };
enum { kProtocolRtu = 2 };

ui::ControlTable MakeControls() {
    using ui::ControlDef;
    using ui::Kind;
    ui::ControlTable table;
    // The helpers are layered: choice() adds a control with items and selects the first; group()
    // makes it a radio group on the body, and preset() makes it a combo on the detection panel.
    auto add = [&table](std::string name, Kind kind, std::string parent, ui::Place place, std::string text = {}) -> ControlDef& {
        return ui::Add(table, std::move(name), kind, std::move(parent), place, std::move(text));
    };
    // A radio group or a preset box, the first item chosen.
    auto choice = [&add](Kind kind, const char* name, const char* parent, ui::Place place, const char* caption,
                         std::vector<std::string> items) {
        ControlDef& def = add(name, kind, parent, place, caption);
        def.initial.items = std::move(items);
        def.initial.index = 0;
    };
    auto group = [&choice](const char* name, ui::Place place, const char* caption, std::vector<std::string> items) {
        choice(Kind::RadioGroup, name, "Protocol", place, caption, std::move(items));
    };
    auto preset = [&choice](const char* name, ui::Place place, std::vector<std::string> items) {
        choice(Kind::Combo, name, "DetectPL", place, "", std::move(items));
    };
    add("Protocol", Kind::Body, "", {}, kProtocolCaption).initial.color = ui::colors::kYellow;

    // The settings: ports in two columns on the left, the line's groups beside them, the buttons below.
    add("COMPort", Kind::Group, "Protocol", {0, 0, 1, 2}, "通讯端口");
    // Each port's device beside it (COMnLb), two columns of six.
    for (int n = 1; n <= kComButtons; ++n) {
        // Ports 1-6 go in column 0 and ports 7-12 in column 2, each with its label one column to
        // the right. Example: n 7 gives column 2, row 0, and its label at column 3.
        const int column = (n - 1) / 6 * 2, row = (n - 1) % 6;
        add(ComName(n), Kind::RadioButton, "COMPort", {column, row}, ComName(n));
        add(ComName(n) + "Lb", Kind::Label, "COMPort", {column + 1, row});
    }
    group("Baudrate", {1, 0}, "传输速度", {"2400bps", "4800bps", "9600bps", "19200bps", "38400bps"});
    group("Parity", {2, 0}, "同位位", {"无同位", "偶同位", "奇同位"});
    group("DataLen", {3, 0}, "位长度", {"7 位", "8 位"});
    group("StopBit", {1, 1}, "停止位", {"1 位", "2 位"});
    group("Format", {2, 1}, "通讯格式", {"ASCII", "RTU"});
    add("OKBt", Kind::Button, "Protocol", {1, 2}, "储存");
    add("CancelBt", Kind::Button, "Protocol", {2, 2}, msg::kCancel);
    add("AutoDetectBt", Kind::Button, "Protocol", {3, 2}, "侦测通讯协议");

    // The detection panel covers the settings and is hidden until asked for. Headings over the
    // preset boxes: address, baud rate, data bits; parity, stop bits, framing.
    add("DetectPL", Kind::Panel, "Protocol", {0, 0, 4, 3}).initial.visible = false;
    add("DetectHead1", Kind::Label, "DetectPL", {0, 0, 3, 1}, "通讯地址     传输速率      位长度");
    preset("AddrPreSet", {0, 1},
          {"全部搜尋", "01H~10H", "11H~20H", "21H~30H", "31H~40H", "41H~50H", "51H~60H", "61H~70H", "71H~80H",
           "81H~90H", "91H~A0H", "A1H~B0H", "B1H~C0H", "C1H~D0H", "D1H~E0H", "E1H~F0H", "F1H~F7H"});
    preset("BaudPreSet", {1, 1}, {"全部搜寻", "9600", "19200", "38400", "4800", "2400"});
    preset("LengthPreSet", {2, 1}, {"全部搜寻", "7 位元", "8 位元"});
    add("DetectHead2", Kind::Label, "DetectPL", {0, 2, 3, 1}, kSecondHeading);
    preset("ParityPreSet", {0, 3}, {"全部搜尋", "奇同位Odd", "偶同位Even", "無同位位元"});
    preset("StopPreSet", {1, 3}, {"全部搜寻", "1 停止位", "2 停止位"});
    preset("ProtocolPreSet", {2, 3}, {"全部搜寻", "ASCII", "RTU"});
    add("AutoDetectLb", Kind::Label, "DetectPL", {0, 4, 3, 1}).initial.visible = false;
    add("DetectBar", Kind::Progress, "DetectPL", {0, 5, 3, 1}).initial.visible = false;
    add("TimeStamp", Kind::Label, "DetectPL", {0, 6, 3, 1}).initial.visible = false;
    // Every row starts as two tabs, that is, three empty cells: the row number, the address and
    // the protocol.
    add("ResultTable", Kind::Table, "DetectPL", {0, 7, 3, 1}).initial.items.assign(kResultRows, "\t\t");
    add("SetStartBt", Kind::Button, "DetectPL", {0, 8}, msg::kStart);
    // SET stays disabled until a hit is picked in the result table.
    add("SETBt", Kind::Button, "DetectPL", {1, 8}, "设定").initial.enabled = false;
    add("SetCloseBt", Kind::Button, "DetectPL", {2, 8}, "关闭");
    // The controller-protocol job: the controller's current address in place of the address box,
    // and the panel of its new settings.
    ControlDef& before = add("BeforeAddr", Kind::Edit, "DetectPL", {0, 1}, "1");
    before.initial.visible = false;
    before.initial.maxLength = 3;
    add("RX5AfterPL", Kind::Group, "DetectPL", {0, 9, 3, 1}, "变更 RX5 通讯协议").initial.visible = false;
    auto after = [&choice](const char* name, ui::Place place, std::vector<std::string> items) {
        choice(Kind::Combo, name, "RX5AfterPL", place, "", std::move(items));
    };
    // Headed as the boxes of the current settings are.
    add("AfterAddrLb", Kind::Label, "RX5AfterPL", {0, 0}, "通讯地址");
    add("AfterBaudLb", Kind::Label, "RX5AfterPL", {1, 0}, "传输速率");
    add("AfterLengthLb", Kind::Label, "RX5AfterPL", {2, 0}, "位长度");
    add("AfterAddr", Kind::Edit, "RX5AfterPL", {0, 1}, "1").initial.maxLength = 3;
    // The boxes for the new settings list the values of the matching preset boxes without their
    // search-all item, so index i here is the preset's index i + 1.
    after("AfterBaud", {1, 1}, {"9600", "19200", "38400", "4800", "2400"});
    after("AfterLength", {2, 1}, {"7 位", "8 位"});
    add("AfterHead2", Kind::Label, "RX5AfterPL", {0, 2, 3, 1}, kSecondHeading);
    after("AfterParity", {0, 3}, {"奇同位Odd", "偶同位Even", "无同位位"});
    after("AfterStop", {1, 3}, {"1 停止位", "2 停止位"});
    after("AfterProtocol", {2, 3}, {"ASCII", "RTU"});
    add("SyncChk", Kind::CheckBox, "RX5AfterPL", {0, 4, 3, 1}, "通讯协议及站号自动同步功能开启").initial.hint =
        "連線上RX5設成相同通訊協定,站號依次遞增";

    // Labels take the window's colour.
    for (ControlDef& def : table)
        if (def.kind == Kind::Label) def.initial.color = ui::colors::kYellow;
    return table;
}

}  // namespace

const ui::ControlTable& ProtocolDialogLogic::Controls() {
    // Built on the first call and shared by every dialog instance; each view_ starts from this
    // table.
    static const ui::ControlTable table = MakeControls();
    return table;
}

ProtocolDialogLogic::ProtocolDialogLogic(shell::AppState& state, shell::MessageHost& host, shell::MainPort& mainPort,
                                         PortDescriber describePort)
    : state_(state),
      host_(host),
      mainPort_(mainPort),
      describePort_(std::move(describePort)),
      view_(Controls()),
      scan_(mainPort.exchange(), mainPort.port()),
      change_(mainPort.exchange().scheduler(), mainPort.exchange(), mainPort.port()) {
    // Without a describer the port hints and device labels keep their empty text.
    if (!describePort_) return;
    for (int n = 1; n <= kComButtons; ++n) {
        const std::string description = describePort_(n);
        view_.setHint(ComName(n), description);
        view_.setText(ComName(n) + "Lb", DeviceOf(description, n));
    }
}

// Example: with 5 items, index 7 selects 4 and index -3 becomes -1, which selects nothing.
void ProtocolDialogLogic::setGroupIndex(const std::string& group, int index) {
    // Like a radio group, an index beyond the items selects the last one.
    const int count = static_cast<int>(view_[group].items.size());
    if (index >= count) index = count - 1;
    if (index < -1) index = -1;
    view_.setIndex(group, index);
}

void ProtocolDialogLogic::FormShow() {
    // The word is read as bit 7 framing, bits 4-6 baud, bits 2-3 parity, bit 1 data length, bit 0
    // stop bit, and bits 8 and up the COM number. Example: 0x0392 gives COM 3, RTU, baud index 1,
    // parity 0, 8 data bits and stop index 0. FormatClick comes first, so the stored data length
    // is then set over the one it forces.
    const int word = state_.comm.commSettings;
    FormatClick((word >> 7) & 1);
    setGroupIndex("StopBit", word & 1);
    setGroupIndex("Baudrate", (word >> 4) & 7);
    setGroupIndex("Parity", (word >> 2) & 3);
    setGroupIndex("DataLen", (word >> 1) & 1);

    int& comNumber = state_.comm.comNumber;
    comNumber = word >> 8;
    // A stored port that is absent gives way to the first present one; with none present, the
    // number becomes 0 and the user is told.
    if (!Present(state_, comNumber)) {
        for (int n = 1; n <= kComButtons; ++n) {
            if (Present(state_, n)) {
                comNumber = n;
                break;
            }
        }
    }
    if (!Present(state_, comNumber)) {
        comNumber = 0;
        host_.showMessage(msg::kNoSerialPort);
    }
    // Buttons of absent ports are disabled, so COM1Click ignores them.
    for (int n = 1; n <= kComButtons; ++n) {
        view_.setChecked(ComName(n), n == comNumber);
        view_.setEnabled(ComName(n), Present(state_, n));
    }
    if (state_.controllerProtocolMode) controllerFormShow();
}

void ProtocolDialogLogic::COM1Click(int comNumber) {
    // A click on an absent or disabled port changes nothing.
    if (!Present(state_, comNumber) || !view_[ComName(comNumber)].enabled) return;
    state_.comm.comNumber = comNumber;
    for (int n = 1; n <= kComButtons; ++n) view_.setChecked(ComName(n), n == comNumber);
}

void ProtocolDialogLogic::RadioGroupClick(const std::string& group, int index) {
    // Only the five line groups respond. A Format click goes through FormatClick, so the
    // data-length rule is kept.
    if (group != "Baudrate" && group != "Parity" && group != "DataLen" && group != "StopBit" && group != "Format") return;
    if (index < 0 || index >= static_cast<int>(view_[group].items.size()) || !view_[group].enabled) return;
    if (group == "Format") {
        FormatClick(index);
    } else {
        view_.setIndex(group, index);
    }
}

void ProtocolDialogLogic::FormatClick(int index) {
    setGroupIndex("Format", index);
    // RTU frames are binary: they need 8 data bits.
    if (view_["Format"].index == 1) {
        view_.setIndex("DataLen", 1);
        view_.setEnabled("DataLen", false);
    } else {
        view_.setEnabled("DataLen", true);
    }
}

int ProtocolDialogLogic::chosenWord() const {
    return protocol::ComposeCommWord(state_.comm.comNumber, view_["Baudrate"].index, view_["Parity"].index,
                                     view_["DataLen"].index, view_["StopBit"].index, view_["Format"].index);
}

// settingsSavedThisRun is set and the dialog closes even when saving fails; the failure only shows
// a message.
void ProtocolDialogLogic::OKBtClick() {
    state_.settingsSavedThisRun = true;
    if (!protocol::SaveCommSettings(state_.comm, chosenWord(), state_.settingsDirectory)) {
        host_.showMessage(msg::kSettingsNotSaved);
    }
    close();
}

void ProtocolDialogLogic::CancelBtClick() {
    // Both jobs are aborted before the line is released, so neither is left running on a closed
    // port.
    scan_.abort();
    change_.abort();
    releaseLine();
    close();
}

void ProtocolDialogLogic::releaseLine() {
    // The owner is reset to nobody only when the port was actually open.
    if (!mainPort_.isOpen()) return;
    state_.portOwner = shell::kOwnerNobody;
    mainPort_.close();
}

void ProtocolDialogLogic::close() {
    // closed_ makes onClose_ run at most once, whichever button closes the dialog.
    if (closed_) return;
    closed_ = true;
    if (onClose_) onClose_();
}

void ProtocolDialogLogic::AutoDetectBtClick() {
    view_.setText("AutoDetectLb", msg::kDetectPrompt);
    view_.setVisible("AutoDetectLb", true);
    view_.setVisible("DetectBar", false);
    view_.setVisible("TimeStamp", true);
    view_.setText("TimeStamp", "");
    view_.setVisible("DetectPL", true);
    std::vector<std::string> rows = view_["ResultTable"].items;
    // Row 0 becomes the header, and rows 1-28 get their number in front of whatever follows their
    // first tab. Example: row 3 "\t\t" becomes "3\t\t".
    rows[0] = std::string("\t") + msg::kColumnAddress + "\t" + msg::kColumnProtocol;
    for (int r = 1; r <= 28; ++r) {
        std::string& row = rows[static_cast<std::size_t>(r)];
        row = std::to_string(r) + row.substr(row.find('\t'));
    }
    view_.setItems("ResultTable", std::move(rows));
}

void ProtocolDialogLogic::SetCloseBtClick() {
    // In controller-protocol mode the panel is the whole job: closing it ends the change, leaves
    // the mode and closes the dialog. Otherwise only the panel closes and the settings stay open.
    if (state_.controllerProtocolMode) {
        change_.abort();
        releaseLine();
        state_.controllerProtocolMode = false;
        close();
        return;
    }
    view_.setVisible("DetectPL", false);
    view_.setVisible("AutoDetectLb", false);
    view_.setVisible("DetectBar", false);
    view_.setVisible("TimeStamp", false);
    scan_.abort();
    releaseLine();
    view_.setText("SetStartBt", msg::kStart);
}

void ProtocolDialogLogic::SETBtClick() {
    if (state_.controllerProtocolMode) {
        changeSettings();
        return;
    }
    // Preset and group orders differ, so indices are mapped. BaudPreSet 1-3 (9600, 19200, 38400)
    // become Baudrate 2-4, and 4 (4800) and 5 (2400) become 1 and 0. ParityPreSet 1 (odd), 2
    // (even) and 3 (none) become 2, 1 and 0. Length and stop indices drop by one. Index 0 (search
    // every value) leaves the group as it was.
    const int baud = view_["BaudPreSet"].index;
    if (baud >= 1 && baud <= 3) setGroupIndex("Baudrate", baud + 1);
    if (baud == 4 || baud == 5) setGroupIndex("Baudrate", 5 - baud);
    const int parity = view_["ParityPreSet"].index;
    if (parity >= 1) setGroupIndex("Parity", 3 - parity);
    const int length = view_["LengthPreSet"].index;
    if (length >= 1) setGroupIndex("DataLen", length - 1);
    const int stop = view_["StopPreSet"].index;
    if (stop >= 1) setGroupIndex("StopBit", stop - 1);
    const int framing = view_["ProtocolPreSet"].index;
    if (framing >= 1) FormatClick(framing - 1);
}

void ProtocolDialogLogic::setPreset(const std::string& box, int index) {
    // Boxes outside this list and indices outside their items are ignored without a message.
    static const std::vector<std::string> kBoxes = {"AddrPreSet", "BaudPreSet",  "ParityPreSet", "LengthPreSet",
                                                    "StopPreSet", "ProtocolPreSet", "AfterBaud", "AfterParity",
                                                    "AfterLength", "AfterStop", "AfterProtocol"};
    if (std::find(kBoxes.begin(), kBoxes.end(), box) == kBoxes.end()) return;
    if (index < 0 || index >= static_cast<int>(view_[box].items.size())) return;
    view_.setIndex(box, index);
}

void ProtocolDialogLogic::AddrPreSetCloseUp() {
    if (state_.controllerProtocolMode) controllerCloseUp();
    // The controller-protocol job has its own rules for its boxes; the PC job forgets the
    // result that was picked.
    if (!state_.controllerProtocolMode) view_.setEnabled("SETBt", false);
    // Combinations a controller cannot take are not offered.
    if (view_["ProtocolPreSet"].index == kProtocolRtu) view_.setIndex("LengthPreSet", kLength8);
    const int length = view_["LengthPreSet"].index;
    const int parity = view_["ParityPreSet"].index;
    if (length == kLength8 && (parity == kParityOdd || parity == kParityEven)) view_.setIndex("StopPreSet", kStop1);
    if (length == kLength7 && parity == kParityNone) view_.setIndex("StopPreSet", kStop2);
}

// --- detection scan ------------------------------------------------------------------------------

ScanPresets ProtocolDialogLogic::presets() const {
    // Fields in ScanPresets order: address, baud, parity, length, stop bits, framing; 0 in any
    // field searches every value.
    return {view_["AddrPreSet"].index,   view_["BaudPreSet"].index, view_["ParityPreSet"].index,
            view_["LengthPreSet"].index, view_["StopPreSet"].index, view_["ProtocolPreSet"].index};
}

void ProtocolDialogLogic::clearResults() {
    // Unlike AutoDetectBtClick, this rebuilds the table from scratch, with rows past 28 left
    // blank.
    std::vector<std::string> rows(kResultRows, "\t\t");
    rows[0] = std::string("\t") + msg::kColumnAddress + "\t" + msg::kColumnProtocol;
    for (int r = 1; r <= 28; ++r) rows[static_cast<std::size_t>(r)] = std::to_string(r) + "\t\t";
    view_.setItems("ResultTable", std::move(rows));
}

void ProtocolDialogLogic::showHit(const ScanHit& hit) {
    // Every hit is kept: past the table's rows it grows by one row per hit.
    std::vector<std::string> rows = view_["ResultTable"].items;
    // The row number is the scan's hit count at the time of the call; ResultTableSelectCell reads
    // row n back as hits()[n - 1]. The address is shown in hex followed by "H".
    const std::size_t row = scan_.hits().size();
    if (rows.size() <= row) rows.resize(row + 1, "\t\t");
    rows[row] = std::to_string(row) + "\t" + protocol::ByteToHex(hit.address) + "H\t" + CombinationText(hit.combination);
    view_.setItems("ResultTable", std::move(rows));
}

void ProtocolDialogLogic::SetStartBtClick() {
    // The same button starts and cancels: a running scan is aborted and reported as abandoned.
    if (scan_.running()) {
        scan_.abort();
        scanEnded(false);
        return;
    }
    view_.setEnabled("SETBt", false);
    view_.setVisible("DetectBar", true);
    view_.setPosition("DetectBar", 0);
    view_.setText("TimeStamp", "");
    clearResults();

    const ScanPresets wanted = presets();
    // The COM number and the first combination's line settings are set before opening, so the port
    // opens ready for the first trial.
    mainPort_.port().setComNumber(state_.comm.comNumber);
    const std::vector<int> combinations = ScanCombinations(wanted);
    if (!combinations.empty()) mainPort_.port().setLineSettings(CombinationLine(combinations[0]).line);
    // The protocol window takes ownership before opening and gives it back if the open fails; an
    // empty error message falls back to the no-port text.
    state_.portOwner = shell::kOwnerProtocolWindow;
    const serial::OpenResult opened = mainPort_.openAsSet();
    if (!opened.ok) {
        state_.portOwner = shell::kOwnerNobody;
        host_.showMessage(opened.message.empty() ? std::string(msg::kNoSerialPort) : opened.message);
        return;
    }
    view_.setText("SetStartBt", msg::kCancel);
    scan_.start(wanted, {
        [this](int combination) { view_.setText("AutoDetectLb", TrialText(state_.comm.comNumber, combination)); },
        [this](long sent, long total) {
            view_.setText("TimeStamp", RemainingTimeText(total - sent));
            // Percentage of requests sent: for example, 30 of 120 gives 25, and a total of 0 shows
            // 100.
            view_.setPosition("DetectBar", total > 0 ? static_cast<int>(sent * 100 / total) : 100);
        },
        [this](const ScanHit& hit) { showHit(hit); },
        [this] { scanEnded(true); },
    });
}

void ProtocolDialogLogic::scanEnded(bool finished) {
    view_.setText("SetStartBt", msg::kStart);
    // An abandoned scan leaves the bar where it stood; in both cases the line is released.
    if (finished) view_.setPosition("DetectBar", 100);
    view_.setText("AutoDetectLb", (finished ? msg::kScanFinished : msg::kScanAbandoned) + std::to_string(scan_.hits().size()) + msg::kRecordsFound);
    releaseLine();
}

void ProtocolDialogLogic::ResultTableSelectCell(int row) {
    // Only rows that hold a hit respond, and only once the scan has stopped. Row n takes hit n -
    // 1's line presets; the address box is left as it is.
    if (scan_.running() || row < 1 || row > static_cast<int>(scan_.hits().size())) return;
    const ScanPresets picked = PresetsOf(scan_.hits()[static_cast<std::size_t>(row - 1)].combination);
    view_.setIndex("BaudPreSet", picked.baud);
    view_.setIndex("ParityPreSet", picked.parity);
    view_.setIndex("LengthPreSet", picked.length);
    view_.setIndex("StopPreSet", picked.stop);
    view_.setIndex("ProtocolPreSet", picked.framing);
    view_.setEnabled("SETBt", true);
}

}  // namespace korvan::comset
