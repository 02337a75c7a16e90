/*
 * Tests the tester panel's request composition, sending and receiving, repeat sending, and a run
 * against a simulated controller. A ShellFixture provides the panel logic, a fake main port, a
 * virtual clock and a recorded view. Typing into the address, kind, register, quantity and
 * data-word fields rebuilds the shown request (SendEdit) and its check code (SChkSum). The send
 * buttons then claim the shared line through state.portOwner, open the port, write the request and
 * wait for a reply or a silence time-out before giving the line back. The TesterLine fixture and
 * its idle() check tie these steps together, so each test can assert that the line is free again.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "protocol/frame.hpp"
#include "protocol/messages.hpp"
#include "support/shell_fixture.hpp"
#include "support/line_rig.hpp"
#include "sim/bus.hpp"
#include "virtual/virtual_line.hpp"

namespace korvan::testing {
namespace {

constexpr int kAsciiCom1 = 256 + 36;            // COM1, 9600, even, 7 bits, 1 stop bit, ASCII
constexpr int kRtuCom1 = 256 + 32 + 4 + 2 + 128;  // COM1, 9600, even, 8 bits, 1 stop bit, RTU
// 18 ticks of 55 ms, which is 990 ms. This is the silence after sending, or after the last
// received chunk, that ends a request.
constexpr std::int64_t kTimeoutMs = 18 * 55;

// The kind is chosen first because it sets the quantity field's length limit and label. The
// register and quantity typed after it are then held to that kind's rules, and each change
// rebuilds the request text.
void Compose(shell::TesterLogic& tester, const std::string& address, int kind, const std::string& reg,
             const std::string& dataLen) {
    tester.SCmdBoxSelect(kind);
    tester.SCOMAddrChange(address);
    tester.SFuncChange(reg);
    tester.SDataLenChange(dataLen);
}

// In each row, rtu picks the framing word. sendEdit is the shown request: ':' for ASCII or a space
// for RTU, then hex pairs ending in the check code. checkSum is that check code alone.
struct ComposeCase {
    const char* name;
    bool rtu;
    int kind;
    const char* address;
    const char* reg;
    const char* dataLen;
    std::map<int, std::string> edits;  // Edit number -> text
    const char* sendEdit;
    const char* checkSum;
};

// Lets gtest name each parameter by its row name instead of dumping its bytes.
void PrintTo(const ComposeCase& c, std::ostream* os) { *os << c.name; }

class TesterCompose : public ::testing::TestWithParam<ComposeCase> {};

TEST_P(TesterCompose, BuildsTheRequestText) {
    const ComposeCase& c = GetParam();
    ShellFixture f(c.rtu ? kRtuCom1 : kAsciiCom1);
    // Data words are typed before composing, so kinds that need them find them present.
    for (const auto& [edit, text] : c.edits) f.tester.Edit1Change(edit, text);
    Compose(f.tester, c.address, c.kind, c.reg, c.dataLen);
    EXPECT_EQ(f.text("SendEdit"), c.sendEdit);
    EXPECT_EQ(f.text("SChkSum"), c.checkSum);
}

// ReadAscii ends in the ASCII sum check: 0x01+0x03+0x47+0x00+0x00+0x02 = 0x4D, and 0x100-0x4D =
// 0xB3. WriteValuePadded pads "7f" to 007F, so the sum is 0xCD and the check 0x33. A rejected
// register stops the text after the function code (0x100-0x04 = 0xFC). A rejected RTU address
// leaves no bytes, and the CRC over nothing is FFFF.
INSTANTIATE_TEST_SUITE_P(
    Table, TesterCompose,
    ::testing::Values(
        ComposeCase{"ReadAscii", false, 0, "1", "4700", "2", {}, ":010347000002B3", "B3"},
        ComposeCase{"ReadRtuCrcLowFirst", true, 0, "1", "4700", "2", {}, " 010347000002D0BF", "D0BF"},
        ComposeCase{"WriteValuePadded", false, 1, "1", "4700", "7f", {}, ":01064700007F33", "33"},
        ComposeCase{"BitReadQuantity", false, 3, "01", "4700", "A", {}, ":01024700000AAC", "AC"},
        ComposeCase{"BitWriteAnyTextIsOn", false, 4, "1", "4700", "1", {}, ":01054700FF00B4", "B4"},
        ComposeCase{"BitWriteOtherDigitIsOn", true, 4, "1", "4700", "5", {}, " 01054700FF00988E", "988E"},
        ComposeCase{"BitWriteZeroIsOff", false, 4, "1", "4700", "0", {}, ":010547000000B3", "B3"},
        ComposeCase{"MultiWriteFillsEmptyWords", false, 2, "1", "4700", "3", {{1, "1234"}, {3, "abcd"}},
                    ":0110470000030612340000ABCDE1", "E1"},
        ComposeCase{"UserDefinedStopsAtFirstEmptyWord", false, 5, "1", "4700", "", {{1, "1111"}, {2, "2222"}, {4, "4444"}},
                    ":01034700111122224F", "4F"},
        // Edit6, Edit7 and Edit5 are words 5, 6 and 7: with word 5 empty the request stops at word 4.
        ComposeCase{"UserDefinedWordOrderFollowsTags", false, 5, "1", "4700", "",
                    {{1, "1111"}, {2, "2222"}, {3, "3333"}, {4, "4444"}, {5, "5555"}},
                    ":01034700111122223333444461", "61"},
        ComposeCase{"RejectedRegisterEndsTheText", false, 0, "1", "47G0", "2", {}, ":0103FC", "FC"},
        ComposeCase{"RejectedAddressEndsTheText", true, 0, "G1", "4700", "2", {}, " FFFF", "FFFF"}),
    [](const auto& info) { return std::string(info.param.name); });

// A quantity of 9 still sends only eight words. The quantity field is sent as typed (0009), but
// the byte count is 0x10.
TEST(TesterComposeDetail, MultiWriteQuantityAbove8SendsEightWordsAndByteCount16) {
    ShellFixture f(kAsciiCom1);
    f.tester.Edit1Change(1, "1011");
    Compose(f.tester, "1", 2, "4700", "9");
    // quantity field as typed, byte count 2 x 8, then eight words (the empty ones as 0000)
    const std::string expected = ":01104700000910" "1011" + std::string(7 * 4, '0');
    ASSERT_EQ(f.text("SendEdit").substr(0, expected.size()), expected);
    // The two extra characters are the sum check's hex pair.
    EXPECT_EQ(f.text("SendEdit").size(), expected.size() + 2);
}

TEST(TesterComposeDetail, PreconditionsKeepThePreviousTexts) {
    ShellFixture f(kAsciiCom1);
    Compose(f.tester, "1", 0, "4700", "2");
    ASSERT_EQ(f.text("SendEdit"), ":010347000002B3");
    // Kind 2 needs data word 1; the texts stay as they were.
    f.tester.SCmdBoxSelect(2);
    EXPECT_EQ(f.text("SendEdit"), ":010347000002B3");
    // An emptied field leaves them too.
    f.tester.SCmdBoxSelect(0);
    f.tester.SDataLenChange("");
    f.tester.SFuncChange("4701");
    EXPECT_EQ(f.text("SendEdit"), ":010347000002B3");
}

// Composing as kind 0 first gives the kind-2 request a valid quantity "2": byte count 04, word 1
// as 1234 and the empty word 2 as 0000.
TEST(TesterComposeDetail, MultiWriteQuantityThatIsNotDecimalIsAConversionError) {
    ShellFixture f(kAsciiCom1);
    f.tester.Edit1Change(1, "1234");
    Compose(f.tester, "1", 0, "4700", "2");
    f.tester.SCmdBoxSelect(2);
    ASSERT_EQ(f.text("SendEdit"), ":01104700000204123400005C");
    f.host.messages.clear();
    f.tester.SDataLenChange("b");
    ASSERT_EQ(f.host.messages.size(), 1u);
    // The quantity is upper-cased before the message quotes it, so typing "b" reports 'B'.
    EXPECT_NE(f.host.messages[0].find("'B'"), std::string::npos);
    EXPECT_EQ(f.text("SendEdit"), ":01104700000204123400005C");
}

// The write kind allows four characters, so "1203" is composed first. Each other kind then cuts
// the field to its own limit and builds its request from the shortened text.
TEST(TesterComposeDetail, AKindWithAShorterFieldCutsItsTextAndComposesFromWhatItShows) {
    struct Case {
        int kind;
        const char* field;     // what is left of "1203"
        const char* sendEdit;
    };
    const Case cases[] = {
        {0, "1", ":010347000001B4"},
        {2, "1", ":0110470000010212345F"},  // one register, data word 1
        {3, "12", ":010247000012A4"},
        {4, "1", ":01054700FF00B4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ShellFixture f(kAsciiCom1);
        f.tester.Edit1Change(1, "1234");
        Compose(f.tester, "1", 1, "4700", "1203");
        // A single write sends the field as the value word itself: 1203.
        ASSERT_EQ(f.text("SendEdit"), ":0106470012039D");
        f.tester.SCmdBoxSelect(c.kind);
        EXPECT_EQ(f.text("SDataLen"), c.field);
        EXPECT_EQ(f.text("SendEdit"), c.sendEdit);
    }
    // The case as met: "0003" written, then multiple writes; the field shows "0", and so does the request.
    ShellFixture f(kAsciiCom1);
    f.tester.Edit1Change(1, "1234");
    Compose(f.tester, "1", 1, "4700", "0003");
    f.tester.SCmdBoxSelect(2);
    EXPECT_EQ(f.text("SDataLen"), "0");
    // A quantity of 0 sends byte count 00 and no words. The check is 0x100-(0x01+0x10+0x47) =
    // 0xA8.
    EXPECT_EQ(f.text("SendEdit"), ":01104700000000A8");
}

// The write kind takes "A" or "G" as a value. When the kind switches to multiple writes, the field
// must be a decimal quantity, so one message quotes the text and the request stays unchanged.
TEST(TesterComposeDetail, AMultiWriteQuantityThatIsNotADecimalNumberSendsNothing) {
    for (const char* quantity : {"A", "G"}) {
        SCOPED_TRACE(quantity);
        ShellFixture f(kAsciiCom1);
        f.window.run(shell::Command::Tester);
        f.tester.Edit1Change(1, "1234");
        Compose(f.tester, "1", 1, "4700", quantity);
        const std::string before = f.text("SendEdit");
        f.tester.SCmdBoxSelect(2);
        ASSERT_EQ(f.host.messages.size(), 1u);
        EXPECT_EQ(f.host.messages[0], std::string("'") + quantity + "' 不是有效的整数");
        EXPECT_EQ(f.text("SendEdit"), before);
        f.clock.advance(2000);
        // Two seconds later nothing has been written: choosing a kind never sends.
        EXPECT_TRUE(f.mainPort.writes.empty());
    }
}

TEST(TesterComposeDetail, KindSelectionSetsFieldsAndVisibility) {
    ShellFixture f(kAsciiCom1);
    struct Row {
        int kind;
        int maxLength;
        const char* label;
        bool userCmd;
        bool words;
    };
    // Each row gives the quantity field's length limit, its label text, and whether the
    // user-command box (raised to the front) or the data-word box is shown. The quantity field and
    // its label hide exactly when the user-command box shows.
    const Row rows[] = {{0, 1, "读取资料长度", false, false}, {1, 4, "写入资料内容", false, false},
                        {2, 1, "读取资料长度", false, true},  {3, 2, "读取位长度", false, false},
                        {4, 1, "资料内容", false, false},     {5, 1, "资料", true, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        f.tester.SCmdBoxSelect(r.kind);
        EXPECT_EQ(f.view["SDataLen"].maxLength, r.maxLength);
        EXPECT_EQ(f.text("DataLenLb"), r.label);
        EXPECT_EQ(f.view["UserCmd"].visible, r.userCmd);
        EXPECT_EQ(f.view["UserCmd"].front, r.userCmd);
        EXPECT_EQ(f.view["MutiWrBox"].visible, r.words);
        EXPECT_EQ(f.view["SDataLen"].visible, !r.userCmd);
        EXPECT_EQ(f.view["DataLenLb"].visible, !r.userCmd);
    }
    // Edits force upper case and keep their length; a data word that is not hex counts as empty.
    f.tester.SCOMAddrChange("1ab");
    // The address field holds two characters, so "1ab" becomes "1A".
    EXPECT_EQ(f.text("SCOMAddr"), "1A");
    f.tester.Edit1Change(6, "zz");
    EXPECT_EQ(f.text("Edit6"), "ZZ");
    // Edit6 feeds words()[4], the fifth data word.
    EXPECT_EQ(f.tester.words()[4], "");
    f.tester.Edit1Change(6, "f");
    // A valid hex word is padded to four digits: "f" becomes "000F".
    EXPECT_EQ(f.tester.words()[4], "000F");
}

// --- sending and receiving -----------------------------------------------------------------

struct TesterLine : ShellFixture {
    // Opens the tester panel and composes a two-register read of 4700 at address 1, so SendBtClick
    // has a request ready.
    explicit TesterLine(int word) : ShellFixture(word) {
        window.run(shell::Command::Tester);
        Compose(tester, "1", 0, "4700", "2");
    }
    bool idle() const {
        // Idle means no request is pending, no function owns the line, the port is closed and the
        // toolbar is enabled again.
        return !tester.busy() && state.portOwner == 0 && !mainPort.isOpen() && view["ToolBar1"].enabled;
    }
};

TEST(TesterReception, AsciiReplyInChunksEndsAtLineFeedAndGivesTheLineBack) {
    TesterLine f(kAsciiCom1);
    // The main toolbar stays disabled while the tester panel is open.
    EXPECT_FALSE(f.view["ToolBar1"].enabled);
    f.tester.SendBtClick();
    ASSERT_EQ(f.mainPort.writes.size(), 1u);
    // The ASCII request is written with CR LF after the shown text.
    EXPECT_EQ(f.mainPort.writes[0].bytes, ":010347000002B3\r\n");
    EXPECT_EQ(f.state.portOwner, shell::kOwnerTester);
    EXPECT_TRUE(f.tester.busy());
    // The port was opened with the PC settings.
    EXPECT_EQ(f.mainPort.comNumber(), 1);
    EXPECT_EQ(f.mainPort.lineSettings().dataBits, 7);

    f.clock.advance(500);
    f.mainPort.inject(":010304");
    f.clock.runPending();
    // Each chunk shows as soon as it arrives, even before the reply is complete.
    EXPECT_EQ(f.text("RcvEdit"), ":010304");
    EXPECT_TRUE(f.tester.busy());
    // Each chunk restarts the time-out.
    f.clock.advance(kTimeoutMs - 1);
    // This chunk lands at t = 1489, 989 ms after the first one, so the request would already have
    // timed out had the first chunk not restarted the timer.
    f.mainPort.inject("03E80001\r\n");
    f.clock.runPending();
    // The closing CR LF ends the request and is left out of the shown reply.
    EXPECT_EQ(f.text("RcvEdit"), ":01030403E80001");
    EXPECT_TRUE(f.idle());
    f.clock.advance(5000);
    // No time-out message overwrites a finished reply later.
    EXPECT_EQ(f.text("RcvEdit"), ":01030403E80001");
}

// An RTU reply ends at the length its function gives, a few characters of silence after its last
// byte: a read at its byte count, an exception at its fifth byte. A function whose length is not
// known ends only by the silence of the time-out. Shown as upper-case hex.
TEST(TesterReception, RtuReplyEndsAtItsLengthOrElseAfter18TicksOfSilence) {
    // first and rest arrive 300 ms apart, so the reply has to be put together from two chunks.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> first, rest;
        std::string shown;
        bool endsByTimeOut;
    };
    const Case cases[] = {
        {"read", {0x01, 0x03, 0x04}, {0x03, 0xE8, 0x00, 0x01, 0xab, 0x0c}, "01030403E80001AB0C", false},
        {"exception", {0x01, 0x83}, {0x02, 0xC0, 0xF1}, "018302C0F1", false},
        {"function of unknown length", {0x01, 0x41}, {0x02, 0x03, 0x04}, "0141020304", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TesterLine f(kRtuCom1);
        f.tester.SendBtClick();
        ASSERT_EQ(f.mainPort.writes.size(), 1u);
        // The RTU request is written as raw bytes, with its CRC sent low byte first (D0 BF).
        EXPECT_EQ(f.mainPort.writes[0].bytes, std::string("\x01\x03\x47\x00\x00\x02\xD0\xBF", 8));

        f.clock.advance(100);
        f.mainPort.inject(c.first);
        f.clock.advance(300);
        f.mainPort.inject(c.rest);
        f.clock.runPending();
        const std::int64_t lastChunk = f.clock.nowMs();
        EXPECT_EQ(f.text("RcvEdit"), c.shown);
        f.clock.advance(10);  // the settle window after a frame's end
        // The read ends at 3 + byte count 4 + 2 CRC bytes = 9 bytes, and the exception ends at 5
        // bytes. Both are finished within the settle window. The unknown function is still
        // waiting.
        EXPECT_EQ(f.tester.busy(), c.endsByTimeOut);
        if (c.endsByTimeOut) {
            // Ten milliseconds have already passed, so this leaves it one millisecond short of 990
            // ms since the last chunk.
            f.clock.advance(kTimeoutMs - 11);
            EXPECT_TRUE(f.tester.busy());
            f.clock.advance(1);
            EXPECT_EQ(f.clock.nowMs(), lastChunk + kTimeoutMs);
        }
        // An RTU request that ends by silence keeps the bytes it received rather than showing the
        // time-out message.
        EXPECT_EQ(f.text("RcvEdit"), c.shown);
        EXPECT_TRUE(f.idle());
    }
}

// With no reply at all, both framings show the time-out message at exactly 990 ms, not a
// millisecond earlier.
TEST(TesterReception, SilenceTimesOutAtExactly18Ticks) {
    for (int word : {kAsciiCom1, kRtuCom1}) {
        SCOPED_TRACE(word);
        TesterLine f(word);
        f.tester.SendBtClick();
        f.clock.advance(kTimeoutMs - 1);
        EXPECT_TRUE(f.tester.busy());
        EXPECT_EQ(f.text("RcvEdit"), "");
        f.clock.advance(1);
        EXPECT_EQ(f.text("RcvEdit"), msg::kTesterTimeout);
        EXPECT_TRUE(f.idle());
    }
}

TEST(TesterReception, AsciiReplyWithoutLineFeedIsATimeout) {
    TesterLine f(kAsciiCom1);
    f.tester.SendBtClick();
    // Without a line feed an ASCII reply never ends, and the time-out message replaces the partial
    // text.
    f.mainPort.inject(":0103");
    f.clock.advance(kTimeoutMs);
    EXPECT_EQ(f.text("RcvEdit"), msg::kTesterTimeout);
    EXPECT_TRUE(f.idle());
    // Clear empties the reply.
    f.tester.SClearBtClick();
    EXPECT_EQ(f.text("RcvEdit"), "");
}

TEST(TesterReception, SendingIsIgnoredWhileBusyOrWhileAnotherFunctionOwnsTheLine) {
    TesterLine f(kAsciiCom1);
    f.tester.SendBtClick();
    // A second click while the first request is out writes nothing.
    f.tester.SendBtClick();
    EXPECT_EQ(f.mainPort.writes.size(), 1u);
    f.clock.advance(kTimeoutMs);

    // Another function owning the line makes a click silent: no port is opened, no message appears
    // and the owner is unchanged.
    f.state.portOwner = shell::kOwnerMonitor;
    f.tester.SendBtClick();
    EXPECT_EQ(f.mainPort.writes.size(), 1u);
    EXPECT_FALSE(f.mainPort.isOpen());
    EXPECT_TRUE(f.host.messages.empty());
    EXPECT_EQ(f.state.portOwner, shell::kOwnerMonitor);
}

TEST(TesterReception, PortThatFailsToOpenIsReportedAndTheLineGivenBack) {
    TesterLine f(kAsciiCom1);
    // The open failure's text is shown to the user exactly as the port returned it.
    f.mainPort.openResult = {false, "COM1 (/dev/ttyUSB0): permission denied"};
    f.tester.SendBtClick();
    EXPECT_EQ(f.host.messages, std::vector<std::string>{"COM1 (/dev/ttyUSB0): permission denied"});
    EXPECT_TRUE(f.mainPort.writes.empty());
    EXPECT_TRUE(f.idle());
    // The failed send leaves no time-out pending to write into the reply field.
    f.clock.advance(5000);
    EXPECT_EQ(f.text("RcvEdit"), "");

    f.mainPort.openResult = {true, {}};
    f.tester.SendBtClick();
    EXPECT_EQ(f.mainPort.writes.size(), 1u);
}

TEST(TesterReception, ClosingDuringARequestLeavesTheTesterReadyAfterReopening) {
    TesterLine f(kAsciiCom1);
    f.tester.SendBtClick();
    f.clock.advance(200);
    // Closing 200 ms into a request hides the panel and gives the line back at once.
    f.tester.SExitBtClick();
    EXPECT_FALSE(f.view["TESTPL"].visible);
    EXPECT_TRUE(f.idle());
    // The old request's time-out never fires.
    f.clock.advance(5000);
    EXPECT_EQ(f.text("RcvEdit"), "");

    f.window.run(shell::Command::Tester);
    EXPECT_TRUE(f.view["TESTPL"].visible);
    // The composed fields outlive the panel, so reopening sends the same request.
    EXPECT_EQ(f.text("SendEdit"), ":010347000002B3");  // fields survive the panel
    f.tester.SendBtClick();
    ASSERT_EQ(f.mainPort.writes.size(), 2u);
    f.mainPort.inject(":01030400010002F5\r\n");
    f.clock.runPending();
    EXPECT_EQ(f.text("RcvEdit"), ":01030400010002F5");
    EXPECT_TRUE(f.idle());
}

TEST(TesterReception, EditedSendTextIsSentAsIs) {
    TesterLine f(kRtuCom1);
    // The edited text starts with 'x' where the frame marker would be.
    f.tester.SendEditChange("x0102ab");
    f.tester.SendBtClick();
    ASSERT_EQ(f.mainPort.writes.size(), 1u);
    // The pairs after the first character, whatever it is, without a new check code.
    EXPECT_EQ(f.mainPort.writes[0].bytes, std::string("\x01\x02\xAB", 3));
}

// --- repeat sending -------------------------------------------------------------------------

std::vector<std::int64_t> WriteTimes(const FakePort& port) {
    // Collects when each write happened, to check the repeat schedule.
    std::vector<std::int64_t> times;
    for (const auto& w : port.writes) times.push_back(w.atMs);
    return times;
}

TEST(TesterRepeat, SendsEvery1500MsWhetherOrNotTheReplyCame) {
    TesterLine f(kAsciiCom1);
    // The same button turns repeating on and off, changes its caption and disables the single-send
    // button.
    f.tester.RSendBtClick();
    EXPECT_TRUE(f.tester.repeating());
    EXPECT_EQ(f.text("RSendBt"), "停止");
    EXPECT_FALSE(f.view["SendBt"].enabled);

    f.clock.advance(100);
    f.mainPort.inject(":0103020001F9\r\n");
    f.clock.runPending();
    EXPECT_EQ(f.text("RcvEdit"), ":0103020001F9");
    // The line stays the tester's between requests.
    EXPECT_TRUE(f.mainPort.isOpen());
    EXPECT_EQ(f.state.portOwner, shell::kOwnerTester);
    // Requests go out at 1500 and 3000 too. The one sent at 3000 gets no reply and times out at
    // 3990, which is why the time-out message shows at t = 4000.
    f.clock.advance(1400 + 1500 + 1000);  // t = 4000; the later requests get no reply
    EXPECT_EQ(WriteTimes(f.mainPort), (std::vector<std::int64_t>{0, 1500, 3000}));
    EXPECT_EQ(f.text("RcvEdit"), msg::kTesterTimeout);
    EXPECT_TRUE(f.mainPort.isOpen());

    // Switched off while a request is out (t = 4600): its end gives the line back.
    f.clock.advance(600);
    // The request sent at 4500 is still out at 4600.
    ASSERT_TRUE(f.tester.busy());
    f.tester.RSendBtClick();
    EXPECT_EQ(f.text("RSendBt"), "重复传送");
    EXPECT_TRUE(f.view["SendBt"].enabled);
    // The port stays open until that last request ends.
    EXPECT_TRUE(f.mainPort.isOpen());
    // 4600 + 990 = 5590, past that request's time-out at 5490, so the line is free.
    f.clock.advance(kTimeoutMs);
    EXPECT_TRUE(f.idle());
    f.clock.advance(5000);
    // The four writes are at 0, 1500, 3000 and 4500; nothing follows once repeating stops.
    EXPECT_EQ(f.mainPort.writes.size(), 4u);
}

TEST(TesterRepeat, SwitchedOffWhileIdleClosesAtOnce) {
    TesterLine f(kAsciiCom1);
    f.tester.RSendBtClick();
    // The first request times out at 990, before the next one is due at 1500, so turning repeat
    // off here finds nothing pending.
    f.clock.advance(kTimeoutMs);
    f.tester.RSendBtClick();
    EXPECT_TRUE(f.idle());
    f.clock.advance(5000);
    EXPECT_EQ(f.mainPort.writes.size(), 1u);
}

TEST(TesterRepeat, OnWhileAnotherFunctionOwnsTheLineSendsNothing) {
    TesterLine f(kAsciiCom1);
    f.state.portOwner = shell::kOwnerRecorder;
    // Repeat still turns on while the recorder owns the line, but no timer tick sends anything,
    // and turning it off leaves the owner as it was.
    f.tester.RSendBtClick();
    EXPECT_TRUE(f.tester.repeating());
    f.clock.advance(6000);
    EXPECT_TRUE(f.mainPort.writes.empty());
    EXPECT_EQ(f.state.portOwner, shell::kOwnerRecorder);
    f.tester.RSendBtClick();
    EXPECT_FALSE(f.tester.repeating());
    EXPECT_EQ(f.state.portOwner, shell::kOwnerRecorder);
}

TEST(TesterRepeat, ClosingThePanelStopsTheRepeat) {
    TesterLine f(kAsciiCom1);
    f.tester.RSendBtClick();
    f.clock.advance(1600);
    // By 1600 there were writes at 0 and 1500. Closing the panel also turns the repeat off, stops
    // timer1 and restores the button caption.
    f.tester.SExitBtClick();
    EXPECT_TRUE(f.idle());
    EXPECT_FALSE(f.tester.repeating());
    EXPECT_FALSE(f.window.timer1().enabled());
    EXPECT_EQ(f.text("RSendBt"), "重复传送");
    f.clock.advance(6000);
    EXPECT_EQ(f.mainPort.writes.size(), 2u);
}

// --- against simulated controllers ------------------------------------------------------------

TEST(TesterOnVirtualLine, ReadsARegisterFromASimulatedController) {
    // One line in ASCII framing and one in RTU framing, each with a simulated RX2 controller at
    // address 1.
    for (const char* lineText : {"9600,7,E,1,ASCII", "19200,8,N,1,RTU"}) {
        SCOPED_TRACE(lineText);
        VirtualLineRig rig(lineText);
        rig.add(sim::Family::RX2, 1);
        auto mainPort = rig.makePort();
        auto port1 = rig.makePort();
        shell::AppState& state = rig.app;
        platform::VirtualScheduler& clock = rig.clock;
        shell::MainWindowLogic window(state, rig.host, clock, *mainPort, *port1);
        window.run(shell::Command::Tester);
        Compose(window.tester(), "1", 0, "4701", "1");
        window.tester().SendBtClick();
        // runUntil fails the test if the request is still busy after 5000 ms.
        ASSERT_TRUE(clock.runUntil([&] { return !window.tester().busy(); }, 5000));
        clock.advance(2000);

        const std::string reply = window.view().text("RcvEdit");
        ASSERT_GE(reply.size(), 10u);
        protocol::Bytes received;
        protocol::DecodedReply decoded;
        if (rig.config.framing == protocol::Framing::Ascii) {
            // The shown ASCII reply lacks its CR LF, so they are added back before decoding.
            received.assign(reply.begin(), reply.end());
            received.push_back('\r');
            received.push_back('\n');
            decoded = protocol::DecodeAsciiReply(received);
        } else {
            // The shown RTU reply is hex pairs, turned back into bytes here.
            for (std::size_t i = 0; i + 1 < reply.size(); i += 2)
                received.push_back(static_cast<std::uint8_t>(std::stoi(reply.substr(i, 2), nullptr, 16)));
            decoded = protocol::DecodeRtuReply(received);
        }
        EXPECT_EQ(decoded.check, protocol::FrameCheck::Intact) << reply;
        ASSERT_GE(decoded.bytes.size(), 3u);
        EXPECT_EQ(decoded.bytes[0], 1);
        EXPECT_EQ(decoded.bytes[1], 3);
        // A one-register read gives a byte count of 2.
        EXPECT_EQ(decoded.bytes[2], 2);
        EXPECT_EQ(state.portOwner, 0);
        EXPECT_FALSE(mainPort->isOpen());
    }
}

}  // namespace
}  // namespace korvan::testing
