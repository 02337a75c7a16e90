/*
 * Tests the main window's logic against the fake host, view, clock and ports that ShellFixture
 * provides. Each test drives the window through its handlers (MenuItemClick, ToolButtonClick,
 * FormActivate, FormShow, run) and then checks the shared state, the host's recorded calls and
 * messages, and the view's widgets. The areas covered are the port-ownership rule for each
 * command, the menu and toolbar layout and the language menu, modal windows blocking commands, and
 * reading the settings file at each activation. It also covers routing main-port replies to the
 * protocol window's exchange, and routing Port1 data and timers to the recorder or the firmware
 * update, as well as Timer1.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

#include "comset/protocol_dialog.hpp"
#include "protocol/messages.hpp"
#include "support/shell_fixture.hpp"

namespace korvan::testing {
namespace {

using shell::Command;

// --- commands and the ownership rule -------------------------------------------------------

struct CommandRow {
    // The command the row is about; the menu item and the tool button are the two ways the user
    // reaches it.
    Command command;
    const char* menuItem;
    const char* toolButton;
    // A command is allowed when this set is empty or holds the current portOwner. Every row with a
    // set includes owner 0.
    std::set<int> allowedOwners;  // empty: always
    // The one entry the host's call log should hold after an allowed click. An empty string means
    // the command opens the tester panel instead of calling the host.
    std::string call;             // what the host is asked to do ("" : the tester panel)
};

// The Exit and About rows have empty owner sets, so they pass the rule whatever function holds the
// line.
const CommandRow kCommandRows[] = {
    {Command::PcSettings, "SET1", "ToolButton1", {0}, "protocol"},
    {Command::ControllerProtocol, "RX5SET1", "ToolButton11", {0, 2}, "protocol"},
    {Command::Monitor, "MONITOR1", "ToolButton2", {0, 3}, "monitor"},
    {Command::Recorder, "RECODER1", "ToolButton3", {0, 4}, "recorder"},
    {Command::Tester, "TESTER1", "ToolButton4", {0, 1}, ""},
    {Command::FirmwareUpdate, "FWUPDATE1", "ToolButton10", {0, 5}, "firmware"},
    {Command::Exit, "EXIT1", "ToolButton5", {}, "exit"},
    {Command::About, "ABOUT1", "ToolButton6", {}, "about"},
};

TEST(MainWindowCommands, OwnershipRuleRefusesWithAMessageAndChangesNothing) {
    for (const CommandRow& row : kCommandRows) {
        // Owners 0 to 5 are tried for every row, so each command meets every owner, including
        // those not in its set.
        for (int owner = 0; owner <= 5; ++owner) {
            SCOPED_TRACE(std::string(row.menuItem) + " with portOwner " + std::to_string(owner));
            ShellFixture f;
            f.state.portOwner = owner;
            // Derives the expectation from the table, so CommandAllowed and the click path are
            // both held to the same rule.
            const bool allowed = row.allowedOwners.empty() || row.allowedOwners.count(owner) != 0;
            EXPECT_EQ(shell::CommandAllowed(row.command, owner), allowed);

            f.window.MenuItemClick(row.menuItem);
            // The user closes the window the command opened.
            while (!f.host.open.empty()) f.host.close(f.host.open.back().name);
            EXPECT_EQ(f.state.portOwner, owner);
            EXPECT_EQ(f.state.mainPortClient, shell::MainPortClient::Tester);
            if (!allowed) {
                // A refusal yields exactly one message, the text PortInUseText builds for that
                // owner, and no host call.
                EXPECT_EQ(f.host.messages, std::vector<std::string>{shell::PortInUseText(owner)});
                // It names the function that holds the line.
                EXPECT_NE(f.host.messages[0].find(shell::PortOwnerName(owner)), std::string::npos);
                EXPECT_GT(std::string(shell::PortOwnerName(owner)).size(), 0u);
                EXPECT_TRUE(f.host.calls.empty());
                // A refused tester command must not show the panel or disable the toolbar.
                EXPECT_FALSE(f.view["TESTPL"].visible);
                EXPECT_TRUE(f.view["ToolBar1"].enabled);
                continue;
            }
            EXPECT_TRUE(f.host.messages.empty());
            if (row.call.empty()) {
                EXPECT_TRUE(f.view["TESTPL"].visible);
                // Showing the tester panel disables the toolbar, which is the state later tests
                // rely on.
                EXPECT_FALSE(f.view["ToolBar1"].enabled);
            } else {
                EXPECT_EQ(f.host.calls, std::vector<std::string>{row.call});
            }
        }
    }
}

// The language menu: a choice takes effect and is checked; one that cannot be kept for the next
// start says why, and the language still changes for this run.
TEST(MainWindowCommands, TheLanguageMenuChangesTheLanguageAndSaysWhenItCannotKeepIt) {
    ShellFixture f;
    EXPECT_TRUE(f.view["LanguageZh"].checked);
    EXPECT_FALSE(f.view["LanguageEn"].checked);
    // Setting this makes the fake host report that the choice cannot be saved. The window must
    // still switch the language and add the reason to kLanguageNotKept.
    f.host.languageNotKept = "settings.conf: not a regular file, the language is not saved";
    f.window.MenuItemClick("LanguageEn");
    EXPECT_EQ(f.host.calls, std::vector<std::string>{"language:en"});
    EXPECT_TRUE(f.view["LanguageEn"].checked);
    EXPECT_FALSE(f.view["LanguageZh"].checked);
    EXPECT_EQ(f.host.messages, std::vector<std::string>{std::string(shell::kLanguageNotKept) + *f.host.languageNotKept});
    // With the reason cleared the next choice is kept, so the message count stays at one.
    f.host.languageNotKept.reset();
    f.window.MenuItemClick("LanguageZh");
    EXPECT_TRUE(f.view["LanguageZh"].checked);
    EXPECT_EQ(f.host.messages.size(), 1u) << "a language kept says nothing";
    // The language is read back through text::CurrentLanguage, so the menu change reached the text
    // layer as well as the check marks.
    EXPECT_EQ(text::CurrentLanguage(), text::Language::Chinese);
}

TEST(MainWindowCommands, ToolbarAndMenusCarryTheCommandTable) {
    ShellFixture f;
    // A "-" entry is a separator. The order follows the command table except that Exit and About
    // sit after separators of their own.
    EXPECT_EQ(f.view["ToolBar1"].items,
              (std::vector<std::string>{"ToolButton1", "ToolButton11", "-", "ToolButton2", "ToolButton3", "ToolButton4",
                                        "ToolButton10", "-", "ToolButton5", "-", "ToolButton6"}));
    // The language menu stands between the design's menus and its two commands.
    EXPECT_EQ(f.view["MainMenu1"].items,
              (std::vector<std::string>{"PROTOCOL1", "PROGRAM1", "LANGUAGE1", "EXIT1", "ABOUT1"}));
    EXPECT_EQ(f.view["LANGUAGE1"].items, (std::vector<std::string>{"LanguageZh", "LanguageEn"}));
    EXPECT_EQ(f.text("PROTOCOL1"), "通讯设定");
    EXPECT_EQ(f.view["PROTOCOL1"].items, (std::vector<std::string>{"SET1", "RX5SET1"}));
    EXPECT_EQ(f.text("PROGRAM1"), "程序集");
    EXPECT_EQ(f.view["PROGRAM1"].items,
              (std::vector<std::string>{"MONITOR1", "RECODER1", "TESTER1", "FWUPDATE1"}));
    const std::pair<const char*, const char*> hints[] = {
        {"ToolButton1", "计算机通讯协议设定"}, {"ToolButton11", "RX5通讯协议设定"}, {"ToolButton2", "监控程序"},
        {"ToolButton3", "纪录程序"},          {"ToolButton4", "单一指令测试"},     {"ToolButton10", "轫体更新程序"},
        {"ToolButton5", "关闭本程序"},         {"ToolButton6", "关于本程序"}};
    for (const auto& [button, hint] : hints) EXPECT_EQ(f.view[button].hint, hint) << button;
    const std::pair<const char*, const char*> captions[] = {
        {"SET1", "计算机通讯协议"}, {"RX5SET1", "RX5通讯协议"}, {"MONITOR1", "监控程序"}, {"RECODER1", "纪录程序"},
        {"TESTER1", "单一指令测试"}, {"FWUPDATE1", "轫体更新程序"}, {"EXIT1", "离开"}, {"ABOUT1", "关于"}};
    for (const auto& [item, caption] : captions) EXPECT_EQ(f.text(item), caption) << item;
    EXPECT_EQ(f.text("MainForm"), "Korvan控制器通讯程序 1.0016 版");
    EXPECT_FALSE(f.view["TESTPL"].visible);

    // The toolbar is disabled while the tester panel is shown; the menu still works.
    f.window.ToolButtonClick("ToolButton4");
    ASSERT_FALSE(f.view["ToolBar1"].enabled);
    // ToolButton6 is About. With the toolbar disabled, clicking it reaches nothing, but the menu
    // item for the same command still calls the host.
    f.window.ToolButtonClick("ToolButton6");
    EXPECT_TRUE(f.host.calls.empty());
    f.window.MenuItemClick("ABOUT1");
    EXPECT_EQ(f.host.calls, std::vector<std::string>{"about"});
}

TEST(MainWindowCommands, ProtocolWindowServesTheMainPortWhileOpenAndTheWordIsDecodedAfter) {
    for (bool controller : {false, true}) {
        SCOPED_TRACE(controller);
        // The fixture starts with the word 3*256+36, whose high byte gives COM3. That is why
        // comNumber is 3 again after the window closes.
        ShellFixture f(3 * 256 + 36);
        f.state.portOwner = controller ? shell::kOwnerProtocolWindow : shell::kOwnerNobody;
        f.window.run(controller ? Command::ControllerProtocol : Command::PcSettings);
        ASSERT_TRUE(f.host.isOpen("protocol"));
        EXPECT_EQ(f.state.mainPortClient, shell::MainPortClient::ProtocolWindow);
        EXPECT_EQ(f.state.controllerProtocolMode, controller);
        // The window keeps its choices in the decoded values; a scan changes the framing.
        f.state.comm.comNumber = 9;
        f.state.comm.rtuMode = true;
        // Nothing is handed back before the window has closed.
        f.clock.advance(10000);
        EXPECT_EQ(f.state.mainPortClient, shell::MainPortClient::ProtocolWindow);
        EXPECT_EQ(f.state.comm.comNumber, 9);

        f.host.close("protocol");
        EXPECT_EQ(f.state.mainPortClient, shell::MainPortClient::Tester);
        EXPECT_EQ(f.state.comm.comNumber, 3);
        EXPECT_FALSE(f.state.comm.rtuMode);
    }
}

TEST(MainWindowCommands, AfterTheControllerProtocolWindowTimer1GoesOnForTheTester) {
    ShellFixture f;
    f.window.run(Command::ControllerProtocol);
    EXPECT_TRUE(f.state.controllerProtocolMode);
    f.host.close("protocol");
    EXPECT_FALSE(f.state.controllerProtocolMode);
    // The tester's repeat runs on Timer1; nothing stops it now.
    f.window.timer1().setEnabled(true);
    f.clock.advance(3 * shell::MainWindowLogic::kTimer1IntervalMs);
    EXPECT_TRUE(f.window.timer1().enabled());
    EXPECT_EQ(std::count(f.host.calls.begin(), f.host.calls.end(), "notice closed"), 0);
}

TEST(MainWindowCommands, WhileAModalWindowIsOpenTheMainWindowTakesNoCommands) {
    // Each of these opens a window the fake host treats as modal. TESTER1, ABOUT1 and ToolButton2
    // are then tried while it is open.
    const char* const modal[] = {"SET1", "RX5SET1", "RECODER1", "FWUPDATE1", "ABOUT1"};
    for (const char* item : modal) {
        SCOPED_TRACE(item);
        ShellFixture f;
        f.window.MenuItemClick(item);
        ASSERT_EQ(f.host.open.size(), 1u);
        const std::string window = f.host.open[0].name;
        EXPECT_TRUE(f.window.modalOpen());

        f.window.MenuItemClick("TESTER1");
        f.window.MenuItemClick("ABOUT1");
        f.window.ToolButtonClick("ToolButton2");
        // Only the first window's call is logged. The later clicks add no calls and no messages.
        EXPECT_EQ(f.host.calls, std::vector<std::string>{window});
        EXPECT_FALSE(f.view["TESTPL"].visible);
        EXPECT_TRUE(f.host.messages.empty());

        f.host.close(window);
        // Once the window is closed, modalOpen clears and commands work again.
        EXPECT_FALSE(f.window.modalOpen());
        f.window.MenuItemClick("TESTER1");
        EXPECT_TRUE(f.view["TESTPL"].visible);
    }
}

TEST(MainWindowHost, QuestionsWaitForTheUsersAnswer) {
    // The fake answers nothing by itself: an answer arrives only when the test gives it.
    FakeHost host;
    std::vector<bool> answers;
    host.ask("覆盖档案 : a.par", "Korvan", [&](bool yes) { answers.push_back(yes); });
    // The second callback inverts its answer, so the recorded false shows that the second answer
    // reached the second question, in order.
    host.ask("second", "Korvan", [&](bool yes) { answers.push_back(!yes); });
    EXPECT_TRUE(answers.empty());
    ASSERT_EQ(host.questions.size(), 2u);
    EXPECT_EQ(host.questions[0].caption, "Korvan");
    // Each answer goes to the oldest open question.
    host.answer(true);
    EXPECT_EQ(answers, std::vector<bool>{true});
    host.answer(true);
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
}

TEST(MainWindowShow, DesignSizesScaleWithTheWindowHeight) {
    ShellFixture f;
    // 658 is the height at which scaled returns sizes unchanged. At 987 the factor is 1.5, and
    // 13*987/658 = 19.5 truncates to 19.
    f.window.FormShow(658);
    EXPECT_EQ(f.window.scaled(100), 100);
    f.window.FormShow(987);
    EXPECT_EQ(f.window.scaled(100), 150);
    EXPECT_EQ(f.window.scaled(13), 19);  // integer division
}

// --- settings at activation ------------------------------------------------------------------

struct Activation : ShellFixture {
    Activation() {
        // Every activation reads the settings file from a fresh temporary directory. Only COM2 and
        // COM5 are marked present, which makes COM2 the lowest present port.
        state.settingsDirectory = dir.str();
        state.portPresent.fill(false);
        state.portPresent[2] = true;
        state.portPresent[5] = true;
    }
    // The user works in the open settings dialog and closes it with one of its buttons.
    void inDialog(const std::function<void(comset::ProtocolDialogLogic&)>& act) {
        ASSERT_TRUE(host.isOpen("protocol"));
        // The dialog logic is built over the fixture's own state, host and main port. Its close
        // handler closes the host's "protocol" window, so the main window's close handling runs as
        // it would for a real dialog.
        comset::ProtocolDialogLogic dialog(state, host, window.mainPort());
        dialog.setOnClose([this] { host.close("protocol"); });
        dialog.FormShow();
        act(dialog);
    }
    // "储存" after choosing RTU.
    void userSaves() {
        inDialog([](comset::ProtocolDialogLogic& dialog) {
            // FormatClick(1) selects RTU before saving. The saved word then exceeds the default by
            // 128+2, the same amount the fixtures add for RTU.
            dialog.FormatClick(1);
            dialog.OKBtClick();
        });
    }
    void userCancels() {
        inDialog([](comset::ProtocolDialogLogic& dialog) { dialog.CancelBtClick(); });
    }
    // Counts how many times the host was asked to open the protocol dialog.
    int dialogs() const { return static_cast<int>(std::count(host.calls.begin(), host.calls.end(), "protocol")); }
    // As a member, dir is constructed before the constructor body that reads dir.str().
    TempDir dir;
};

TEST(MainWindowActivation, MissingFileOpensTheDialogWithTheDefaultWordUntilTheUserSaves) {
    Activation f;
    f.window.FormActivate();
    EXPECT_EQ(f.dialogs(), 1);
    EXPECT_EQ(f.state.mainPortClient, shell::MainPortClient::ProtocolWindow);
    // With no file, the dialog starts from the default word for the lowest present port: 2*256+36.
    EXPECT_EQ(f.state.comm.commSettings, 2 * 256 + 36);  // lowest present port: COM2
    // Activations while the dialog is open change nothing and open no second one.
    f.window.FormActivate();
    EXPECT_EQ(f.dialogs(), 1);
    f.userCancels();
    EXPECT_EQ(f.state.mainPortClient, shell::MainPortClient::Tester);
    // Cancelling leaves settingsLoaded false. That is what makes the next activation ask again.
    EXPECT_FALSE(f.state.comm.settingsLoaded);
    EXPECT_EQ(f.state.comm.comNumber, 2);

    // Cancelled: asked again at the next activation.
    f.window.FormActivate();
    EXPECT_EQ(f.dialogs(), 2);
    f.userCancels();

    f.window.FormActivate();
    EXPECT_EQ(f.dialogs(), 3);
    f.userSaves();
    // The file holds the word as a decimal string.
    EXPECT_EQ(f.dir.read("SETRX.$$$"), std::to_string(2 * 256 + 36 + 128 + 2));
    EXPECT_TRUE(f.state.comm.rtuMode);
    f.window.FormActivate();
    // Once saved, the file exists, so a further activation loads it and opens no dialog.
    EXPECT_EQ(f.dialogs(), 3);
    EXPECT_TRUE(f.state.comm.settingsLoaded);
    EXPECT_TRUE(f.state.comm.rtuMode);
}

TEST(MainWindowActivation, SaveThatCannotBeWrittenIsNotAskedForAgainAndTheWordStays) {
    Activation f;
    // The folder does not exist, so the save cannot be written. The window reports
    // kSettingsNotSaved and does not create the folder.
    f.state.settingsDirectory = f.dir.str() + "/no-such-folder";
    f.window.FormActivate();
    f.userSaves();
    EXPECT_EQ(f.host.messages, std::vector<std::string>{msg::kSettingsNotSaved});
    EXPECT_FALSE(f.dir.exists("no-such-folder"));
    const int saved = 2 * 256 + 36 + 128 + 2;
    // The chosen word is kept in memory even though it was not written.
    EXPECT_EQ(f.state.comm.commSettings, saved);
    EXPECT_TRUE(f.state.comm.rtuMode);

    // Three more activations open no dialog and add no message: the failed save still counts as an
    // answer for this run.
    for (int i = 0; i < 3; ++i) f.window.FormActivate();
    EXPECT_EQ(f.dialogs(), 1);
    EXPECT_EQ(f.host.messages.size(), 1u);
    EXPECT_EQ(f.state.comm.commSettings, saved);
    EXPECT_EQ(f.state.comm.comNumber, 2);
    EXPECT_TRUE(f.state.comm.rtuMode);
}

TEST(MainWindowActivation, FileIsReadAtEveryActivation) {
    Activation f;
    // 1459 is 5*256+179, so the high byte gives COM5. The other fields follow from the low byte as
    // the assertions below show.
    f.dir.write("SETRX.$$$", "1459");
    f.window.FormActivate();
    EXPECT_EQ(f.dialogs(), 0);
    EXPECT_TRUE(f.state.comm.settingsLoaded);
    EXPECT_EQ(f.state.comm.comNumber, 5);
    EXPECT_EQ(f.state.comm.baudRate, 19200);
    EXPECT_EQ(f.state.comm.parityIndex, 0);
    EXPECT_EQ(f.state.comm.dataBits, 8);
    EXPECT_EQ(f.state.comm.stopBits, 2);
    EXPECT_TRUE(f.state.comm.rtuMode);

    // A hand edit takes effect at the next activation; garbage keeps the word as it was.
    f.dir.write("SETRX.$$$", "804");
    f.window.FormActivate();
    EXPECT_EQ(f.state.comm.comNumber, 3);
    // A file that does not parse leaves the last good word, 804, in place.
    f.dir.write("SETRX.$$$", "garbage");
    f.window.FormActivate();
    EXPECT_EQ(f.dialogs(), 0);
    EXPECT_TRUE(f.state.comm.settingsLoaded);
    EXPECT_EQ(f.state.comm.commSettings, 804);
    EXPECT_EQ(f.state.comm.comNumber, 3);
    // The user hears of the unreadable file once, not at every activation.
    ASSERT_EQ(f.host.messages.size(), 1u);
    EXPECT_EQ(f.host.messages[0], shell::kSettingsGarbageText);
    // The garbage message is not repeated at later activations while the file stays unreadable.
    f.window.FormActivate();
    EXPECT_EQ(f.host.messages.size(), 1u);
}

// Something under the settings file's name that cannot be read (here a directory; a FIFO or a
// file without permission alike) is reported with its name, once, and the dialog for a missing
// file does not open: the file is there.
TEST(MainWindowActivation, SettingsFileThatCannotBeReadIsReportedNotTakenForMissing) {
    Activation f;
    // A directory at the file's path exists but cannot be read as a file.
    std::filesystem::create_directory(f.dir.file("SETRX.$$$"));
    f.window.FormActivate();
    f.window.FormActivate();
    EXPECT_EQ(f.dialogs(), 0);
    ASSERT_EQ(f.host.messages.size(), 1u);
    // The message must contain the file's full path.
    EXPECT_NE(f.host.messages[0].find(f.dir.file("SETRX.$$$").string()), std::string::npos) << f.host.messages[0];
    EXPECT_TRUE(f.state.comm.settingsLoaded);
}

// --- the protocol window's replies on the main port -------------------------------------------

// The scan's probes go through the main port's exchange: an ASCII reply ends with its LF, any
// other after two ticks of silence; nothing is reported when nothing is asked.
TEST(MainPortRouting, ProtocolWindowGetsAsciiRepliesAtLineFeedAndOthersAfterTwoTicksOfSilence) {
    for (bool rtu : {false, true}) {
        SCOPED_TRACE(rtu);
        ShellFixture f(256 + 36 + (rtu ? 130 : 0));
        std::vector<std::pair<std::int64_t, std::string>> replies;
        f.state.mainPortClient = shell::MainPortClient::ProtocolWindow;
        shell::MainPort& port = f.window.mainPort();
        ASSERT_TRUE(port.open().ok);
        // Opening the main port gives its exchange a timer trigger; a handle of 0 would mean none
        // was set.
        EXPECT_NE(port.exchange().trigger(), 0);

        serial::ExchangeRequest probe;
        // The same raw bytes are sent in both framings. Only the completion rule differs: LineFeed
        // for ASCII, Silence for RTU.
        probe.request = protocol::Request::Raw({':', '0', '1', '\r', '\n'});
        probe.framing = rtu ? protocol::Framing::Rtu : protocol::Framing::Ascii;
        probe.completion = rtu ? serial::Completion::Silence : serial::Completion::LineFeed;
        probe.timeoutTicks = 2;
        port.exchange().start(probe, [&](const serial::ExchangeResult& result) {
            // Each result replaces the reply text, so the pair recorded holds only this exchange's
            // reply.
            port.clearReplyText();
            port.appendReply(result.received, rtu);
            replies.emplace_back(f.clock.nowMs(), port.replyText());
        });
        f.clock.runPending();
        ASSERT_EQ(f.mainPort.writes.size(), 1u);
        // The request is written at 0 ms. Nothing was heard earlier, so no silence is owed before
        // it.
        EXPECT_EQ(f.mainPort.writes[0].atMs, 0);

        f.mainPort.inject(":01");
        f.clock.advance(50);
        f.mainPort.inject({'0', '3', '\r', '\n'});
        f.clock.runPending();
        if (!rtu) {
            ASSERT_EQ(replies.size(), 1u);
            // The ASCII reply completes when the LF arrives at 50 ms, and its text is shown
            // without CR LF.
            EXPECT_EQ(replies[0], (std::pair<std::int64_t, std::string>{50, ":0103"}));
        } else {
            EXPECT_TRUE(replies.empty());
            // The last byte came at 50 ms. Silence completion reports nothing at 159 ms and
            // reports at 160, and RTU text is shown as hex bytes.
            f.clock.advance(109);
            EXPECT_TRUE(replies.empty());
            f.clock.advance(1);
            ASSERT_EQ(replies.size(), 1u);
            EXPECT_EQ(replies[0], (std::pair<std::int64_t, std::string>{160, "3A303130330D0A"}));
        }
        // Nothing more arrives, so nothing more is reported.
        f.clock.advance(5000);
        EXPECT_EQ(replies.size(), 1u);
        // Data while nothing is asked (the tester's, or a late answer) reaches no one.
        f.state.mainPortClient = shell::MainPortClient::Tester;
        f.mainPort.inject(":01\r\n");
        f.clock.advance(500);
        EXPECT_EQ(replies.size(), 1u);
    }
}

// --- ApdComPort1 and Timer1 ---------------------------------------------------------------------

class FakeClient : public shell::Port1Client {
public:
    explicit FakeClient(serial::SerialPort& port) : port_(port) {}
    bool awaitingReply() const override { return awaiting; }
    void port1Data(std::size_t count) override {
        for (std::size_t i = 0; i < count; ++i) data += static_cast<char>(port_.readByte());
    }
    bool ownsTrigger(serial::TriggerHandle handle) const override { return handle == trigger; }
    void port1Timer(serial::TriggerHandle handle) override { fired.push_back(handle); }

    bool awaiting = false;
    std::string data;
    serial::TriggerHandle trigger = 0;
    std::vector<serial::TriggerHandle> fired;

private:
    serial::SerialPort& port_;
};

TEST(Port1Routing, DataGoesToTheWaitingRecorderThenTheOpenUpdateElseStaysUnread) {
    ShellFixture f(5 * 256 + 36);
    FakeClient recorder(f.port1);
    FakeClient update(f.port1);
    f.window.setRecorder(&recorder);
    f.window.setFirmwareUpdate(&update);
    f.state.portOwner = shell::kOwnerRecorder;
    // openPort1 opens the port on the COM number from the fixture's word, 5*256+36, so COM5.
    ASSERT_TRUE(f.window.openPort1(shell::kOwnerRecorder));
    EXPECT_EQ(f.port1.comNumber(), 5);
    recorder.trigger = f.port1.addTimerTrigger();
    update.trigger = f.port1.addTimerTrigger();

    f.port1.inject("a");
    f.clock.runPending();
    // Nobody is waiting and no update window is open, so "a" stays unread in the port.
    EXPECT_EQ(f.port1.bytesAvailable(), 1u);
    f.state.firmwareWindowOpen = true;
    f.port1.inject("b");
    f.clock.runPending();
    // Once the update window is open, its client reads both the waiting "a" and the new "b".
    EXPECT_EQ(update.data, "ab");
    recorder.awaiting = true;
    f.port1.inject("c");
    f.clock.runPending();
    // A recorder waiting for a reply takes data ahead of the open update window.
    EXPECT_EQ(recorder.data, "c");
    EXPECT_EQ(update.data, "ab");

    // Two triggers run at once. Each firing goes only to the client whose ownsTrigger claims the
    // handle.
    f.port1.setTimerTrigger(update.trigger, 2, true);
    f.port1.setTimerTrigger(recorder.trigger, 3, true);
    f.clock.advance(200);
    EXPECT_EQ(update.fired, std::vector<serial::TriggerHandle>{update.trigger});
    EXPECT_EQ(recorder.fired, std::vector<serial::TriggerHandle>{recorder.trigger});
}

TEST(Port1Routing, PortThatFailsToOpenIsReportedAndTheLineGivenBack) {
    ShellFixture f;
    f.port1.openResult = {false, "COM1 (/dev/ttyS0): no such device"};
    f.state.portOwner = shell::kOwnerRecorder;
    EXPECT_FALSE(f.window.openPort1(shell::kOwnerRecorder));
    EXPECT_EQ(f.host.messages, std::vector<std::string>{"COM1 (/dev/ttyS0): no such device"});
    // On a failed open the owner goes back to 0 and the port stays closed. The host's open error
    // is shown as it came.
    EXPECT_EQ(f.state.portOwner, 0);
    EXPECT_FALSE(f.port1.isOpen());
}

TEST(Timer1, ClosesTheNoticeWindowOnceWhileTheUpdateWindowIsOpen) {
    ShellFixture f;
    f.state.firmwareWindowOpen = true;
    f.window.timer1().setEnabled(true);
    // Nothing happens at 1499 ms. At 1500 the notice is closed once and Timer1 disables itself, so
    // 5000 ms more add no second call.
    f.clock.advance(1499);
    EXPECT_TRUE(f.host.calls.empty());
    f.clock.advance(1);
    EXPECT_EQ(f.host.calls, std::vector<std::string>{"notice closed"});
    EXPECT_FALSE(f.window.timer1().enabled());
    f.clock.advance(5000);
    EXPECT_EQ(f.host.calls.size(), 1u);
}

}  // namespace
}  // namespace korvan::testing
