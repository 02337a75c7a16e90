// The firmware update window opened from the main window, against simulated RX2 and RX5
// controllers in virtual time: loading and checking files (with the key of a protected one), the
// update on ApdComPort1 with the line owned by it, and closing the window while it runs.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "firmware/update_window.hpp"
#include "protocol/messages.hpp"
#include "recorder/recorder_engine.hpp"
#include "shell/main_window.hpp"
#include "support/shell_fixture.hpp"
#include "support/ku_file.hpp"
#include "support/line_rig.hpp"

namespace korvan::testing {
namespace {

using shell::NoticeMode;

// Every write that goes out on ApdComPort1, loader frames included.
class WirePort : public RecordingPort {
public:
    using RecordingPort::RecordingPort;
    std::vector<Bytes> sent;

protected:
    void writeDevice(std::span<const std::uint8_t> bytes) override {
        sent.emplace_back(bytes.begin(), bytes.end());
        RecordingPort::writeDevice(bytes);
    }
};

// The user at the update window: picks the file it is told to, types the key it is told to, and
// answers the close question when the test says so.
class UpdateUser : public firmware::UpdateWindowHost {
public:
    std::optional<std::string> file;  // none: the open dialog is cancelled
    std::vector<std::string> filters;
    std::vector<std::string> boxes;  // "caption: text"
    std::vector<NoticeMode> notices;
    std::function<void(int)> keyDialog;  // open until the test types a key
    std::function<void(bool)> question;  // open until the test answers
    std::string questionText;
    int closed = 0;

    void chooseOpenFile(const std::string& filter, Chosen chosen) override {
        filters.push_back(filter);
        chosen(file);
    }
    void chooseSaveFile(const std::string&, Chosen chosen) override { chosen(std::nullopt); }
    void confirm(const std::string& text, const std::string&, std::function<void(bool)> answer) override {
        questionText = text;
        question = std::move(answer);
    }
    void showMessage(const std::string& text, const std::string& caption) override { boxes.push_back(caption + ": " + text); }
    void askKey(std::function<void(int)> confirmed) override { keyDialog = std::move(confirmed); }
    void showNotice(NoticeMode mode) override { notices.push_back(mode); }
    void closeWindow() override { ++closed; }

    void typeKey(int key) {
        ASSERT_TRUE(keyDialog) << "no key dialog open";
        std::exchange(keyDialog, {})(key);
    }
    void answer(bool yes) {
        ASSERT_TRUE(question) << "no question open";
        std::exchange(question, {})(yes);
    }
};

std::vector<KuRecord> ImageWithVersion(std::size_t bytes, std::uint8_t major, std::uint8_t minor) {
    std::vector<KuRecord> records = ImageRecords(bytes, 16, 0x0100);
    records.push_back({shell::kVersionImageAddress, {major, minor}});
    return records;
}

// The main window on a line at 9600,7,E,1,ASCII, and its update window when opened.
struct UpdateRig : VirtualLineRig {
    UpdateRig() : VirtualLineRig("9600,7,E,1,ASCII") {}

    void openWindow() {
        main.MenuItemClick("FWUPDATE1");
        ASSERT_TRUE(host.isOpen("firmware"));
        window = std::make_unique<firmware::UpdateWindow>(app, clock, main.apdComPort1(), user, host);
        main.setFirmwareUpdate(window.get());
        window->FormShow();
    }
    // The user closed it (after the logic asked the host to).
    void windowClosed() {
        window->FormClose();
        main.setFirmwareUpdate(nullptr);
        window.reset();
        host.close("firmware");
    }
    std::string writeKu(const std::vector<std::uint8_t>& bytes) {
        const std::string path = (dir.file("update.ku")).string();
        WriteFile(path, bytes);
        return path;
    }
    void open(const std::string& path) {
        user.file = path;
        window->OpenBtClick();
    }
    bool runUpdate() {
        window->UpDateBtClick();
        return runUntil([this] { return !window->updating(); }, 600'000);
    }
    const ui::ViewModel& view() const { return window->view(); }
    std::string text(const char* name) const { return view().text(name); }

    TempDir dir;
    std::unique_ptr<RecordingPort> mainPort = makePort();
    WirePort port1{*line, clock, config.framing};
    shell::MainWindowLogic main{app, host, clock, *mainPort, port1};
    UpdateUser user;
    std::unique_ptr<firmware::UpdateWindow> window;
};

TEST(UpdateWindow, Rx5FileIsShownThenLoadedWithTheLineOwnedUntilItEnds) {
    UpdateRig f;
    sim::Controller& c = f.add(sim::Family::RX5, 3);
    f.openWindow();
    EXPECT_TRUE(f.app.firmwareWindowOpen);
    EXPECT_FALSE(f.view()["UpDateBt"].enabled);
    // Every update identifies the controller at the address first.
    EXPECT_TRUE(f.view()["Addr1"].visible);
    EXPECT_FALSE(f.view()["RecoverChk"].checked);

    const std::string path = f.writeKu(MakeKu(12, ImageWithVersion(256, 4, 0x21), {}, {}, {}, {4, 2, 1}));
    f.open(path);
    EXPECT_EQ(f.user.filters, std::vector<std::string>{"Korvan控制器更新软件档案(*.ku)|*.KU"});
    EXPECT_EQ(f.text("FileName"), path);
    EXPECT_EQ(f.text("ModelN"), "RX5");
    EXPECT_EQ(f.text("FWVER"), "V4.21");
    EXPECT_EQ(f.text("ChecksumN"), f.window->image().checksumText);
    EXPECT_TRUE(f.view()["Addr1"].visible);
    EXPECT_TRUE(f.view()["AddrLb"].visible);
    ASSERT_TRUE(f.view()["UpDateBt"].enabled);
    EXPECT_TRUE(f.port1.sent.empty());

    f.window->Addr1Change(3);
    f.window->UpDateBtClick();
    EXPECT_EQ(f.app.portOwner, shell::kOwnerFirmware);
    EXPECT_FALSE(f.view()["UpDateBt"].enabled);
    EXPECT_FALSE(f.view()["OpenBt"].enabled);

    // While it runs, every other function is refused the line: the recorder, and the main
    // window's commands once this window is no longer in front.
    ASSERT_TRUE(f.runUntil([&] { return f.user.notices.size() == 1; }));
    EXPECT_EQ(f.user.notices[0], NoticeMode::UpdateStarts);
    std::unique_ptr<RecordingPort> recorderPort = f.makePort();
    recorder::RecorderEngine recorder(f.app, f.clock, *recorderPort, f.host);
    EXPECT_FALSE(recorder.start({1}, 1));
    EXPECT_EQ(f.host.messages, std::vector<std::string>{shell::PortInUseText(shell::kOwnerFirmware)});
    EXPECT_FALSE(shell::CommandAllowed(shell::Command::Monitor, f.app.portOwner));
    EXPECT_TRUE(shell::CommandAllowed(shell::Command::FirmwareUpdate, f.app.portOwner));
    ASSERT_TRUE(f.runUntil([&] { return f.view()["ProgressBar"].position > 50; }, 600'000));
    EXPECT_TRUE(f.window->updating());
    EXPECT_EQ(f.text("ErrMess"), "写入资料中 ...");
    EXPECT_EQ(f.view()["ErrMess"].color, ui::colors::kYellow);

    ASSERT_TRUE(f.runUntil([&] { return !f.window->updating(); }, 600'000));
    EXPECT_EQ(f.text("ErrMess"), "软件成功更新");
    EXPECT_EQ(f.view()["ErrMess"].color, ui::colors::kLime);
    EXPECT_EQ(f.view()["ProgressBar"].position, 100);
    EXPECT_EQ(f.user.notices, (std::vector{NoticeMode::UpdateStarts, NoticeMode::UpdateDoneRx5}));
    EXPECT_TRUE(f.view()["UpDateBt"].enabled);
    EXPECT_TRUE(f.view()["OpenBt"].enabled);
    EXPECT_FALSE(f.port1.isOpen());
    EXPECT_EQ(f.app.portOwner, shell::kOwnerNobody);
    // The start requests went to the address chosen, and the controller runs the new version.
    ASSERT_FALSE(f.port1.requests.empty());
    EXPECT_EQ(f.port1.requests[0].address, 3);
    EXPECT_EQ(c.reg(0x472A), 0x0421);

    f.window->CloseBtClick();
    EXPECT_EQ(f.user.closed, 1);
    EXPECT_FALSE(f.user.question);
    f.windowClosed();
    EXPECT_FALSE(f.app.firmwareWindowOpen);
}

TEST(UpdateWindow, ProtectedFileAsksForTheKeyAndOnlyTheRightKeyEnablesTheUpdate) {
    UpdateRig f;
    f.add(sim::Family::RX2, 1);
    f.openWindow();
    const std::string path = f.writeKu(MakeKu(11, ImageRecords(96, 16), 1234));
    f.open(path);
    // The header is shown while the key is asked for; nothing can be sent meanwhile.
    EXPECT_EQ(f.text("ModelN"), "RX2");
    f.window->UpDateBtClick();
    EXPECT_TRUE(f.port1.sent.empty());
    f.user.typeKey(1299);  // the second half's shift is wrong
    EXPECT_EQ(f.text("FileName"), "资料内容或档案长度错误 !");
    EXPECT_FALSE(f.view()["UpDateBt"].enabled);

    f.open(path);
    f.user.typeKey(1234);
    EXPECT_EQ(f.text("FileName"), path);
    ASSERT_TRUE(f.view()["UpDateBt"].enabled);
    ASSERT_TRUE(f.runUpdate());
    EXPECT_EQ(f.text("ErrMess"), "软件成功更新");
    // The RX2 identified, then its loader at 38400 8N1; its notice waits for its button.
    ASSERT_GE(f.port1.sent.size(), 2u);
    EXPECT_EQ(f.port1.requests[0].function, 0x67);
    EXPECT_EQ(f.port1.sent[1], (Bytes{0x01, 0x05, 0x00, 0x06}));
    EXPECT_EQ(f.user.notices, std::vector{NoticeMode::UpdateDoneRx2});
}

TEST(UpdateWindow, RefusedFilesShowWhyAndSendNothing) {
    struct Case {
        const char* what;
        std::function<std::string(UpdateRig&)> make;  // the path the user picks
        std::string fileName;                         // "": the path itself
        std::string box;                              // the box shown, if any
        bool errMessNamesFile;
    };
    const std::string fileBox = std::string(msg::kFileErrorCaption) + ": " + msg::kFileErrorText;
    const Case cases[] = {
        {"checksum differs from the header", [](UpdateRig& f) { return f.writeKu(MakeKu(11, ImageRecords(64, 16), {}, 7)); },
         "程序检查码错误 !", "", false},
        {"record count 0", [](UpdateRig& f) { return f.writeKu(MakeKu(11, {}, {})); }, "资料内容或档案长度错误 !", "", false},
        {"shorter than its header", [](UpdateRig& f) { return f.writeKu({0, 1, 0, 0, 11}); }, "资料内容或档案长度错误 !", "",
         false},
        {"unknown model", [](UpdateRig& f) { return f.writeKu(MakeKu(13, ImageRecords(64, 16))); }, "资料内容或档案长度错误 !", "",
         false},
        {"longer than any update file",
         [](UpdateRig& f) { return f.writeKu(std::vector<std::uint8_t>(firmware::kMaxFileSize + 1, 0)); },
         "资料内容或档案长度错误 !", "", false},
        {"missing", [](UpdateRig& f) { return f.dir.file("none.ku").string(); }, "", fileBox, true},
        {"a directory", [](UpdateRig& f) { return f.dir.str(); }, "", fileBox, true},
#ifndef _WIN32  // Windows has no FIFO in its file system
        {"a FIFO",
         [](UpdateRig& f) {
             const std::string path = f.dir.file("pipe.ku").string();
             ::mkfifo(path.c_str(), 0600);
             return path;
         },
         "", fileBox, true},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateRig f;
        f.add(sim::Family::RX2, 1);
        f.openWindow();
        // A good file first: a refused one must not leave it to be sent under the new name.
        f.open(f.writeKu(MakeKu(11, ImageRecords(64, 16))));
        ASSERT_TRUE(f.view()["UpDateBt"].enabled);
        const std::string path = c.make(f);
        f.open(path);
        EXPECT_EQ(f.text("FileName"), c.fileName.empty() ? path : c.fileName);
        EXPECT_EQ(f.user.boxes, c.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.box});
        if (c.errMessNamesFile) {
            EXPECT_NE(f.text("ErrMess").find(path), std::string::npos) << f.text("ErrMess");
        }
        EXPECT_FALSE(f.view()["UpDateBt"].enabled);
        EXPECT_EQ(f.text("ChecksumN"), "");
        f.window->UpDateBtClick();
        f.clock.advance(5000);
        EXPECT_TRUE(f.port1.sent.empty());
        EXPECT_FALSE(f.port1.isOpen());
        EXPECT_EQ(f.app.portOwner, shell::kOwnerNobody);
    }
}

TEST(UpdateWindow, ClosingDuringAnUpdateAsksAndOnYesAbortsCleanlySoThatTheNextUpdateResumes) {
    UpdateRig f;
    sim::Controller& c = f.add(sim::Family::RX5, 1);
    f.openWindow();
    f.open(f.writeKu(MakeKu(12, ImageWithVersion(8192, 2, 0x07), {}, {}, {}, {2, 0, 7})));
    f.window->UpDateBtClick();
    ASSERT_TRUE(f.runUntil([&] { return f.view()["ProgressBar"].position >= 30; }, 600'000));

    // "No": the update goes on.
    f.window->CloseBtClick();
    EXPECT_EQ(f.user.questionText, msg::kAbortUpdateQuestion);
    EXPECT_TRUE(f.window->updating());
    f.window->CloseBtClick();  // the question is open already: no second one
    f.user.answer(false);
    EXPECT_EQ(f.user.closed, 0);
    const std::size_t before = f.port1.sent.size();
    f.clock.advance(2000);
    EXPECT_GT(f.port1.sent.size(), before);

    // "Yes": nothing more is sent, the port is closed, the line free, the user told, the window closed.
    f.window->CloseBtClick();
    f.user.answer(true);
    EXPECT_FALSE(f.window->updating());
    EXPECT_EQ(f.user.closed, 1);
    EXPECT_FALSE(f.port1.isOpen());
    EXPECT_EQ(f.app.portOwner, shell::kOwnerNobody);
    EXPECT_EQ(f.host.messages, std::vector<std::string>{msg::kUpdateAborted});
    const std::size_t sentAtAbort = f.port1.sent.size();
    f.windowClosed();
    EXPECT_FALSE(f.app.firmwareWindowOpen);
    f.clock.advance(30'000);
    EXPECT_EQ(f.port1.sent.size(), sentAtAbort);
    ASSERT_NE(c.loader(), nullptr);
    EXPECT_TRUE(c.loaderListening()) << "left in its loader";

    // A new window and update: the silent controller is loaded only when the user says it waits
    // in its loader.
    f.openWindow();
    f.open(f.writeKu(MakeKu(12, ImageWithVersion(8192, 2, 0x07), {}, {}, {}, {2, 0, 7})));
    ASSERT_TRUE(f.runUpdate());
    EXPECT_EQ(f.text("ErrMess"), msg::kUpdateNoAnswer);
    EXPECT_EQ(f.view()["ErrMess"].color, ui::colors::kRed);
    EXPECT_TRUE(c.loaderListening());
    f.window->RecoverChkClick(true);
    ASSERT_TRUE(f.runUpdate());
    EXPECT_EQ(f.text("ErrMess"), "软件成功更新");
    EXPECT_FALSE(c.loaderListening());
    EXPECT_EQ(c.reg(0x472A), 0x0207);
}

// Closed while the controller is still being identified: nothing has entered its loader, and the
// user is told that it runs its own program (not that it waits in its loader).
TEST(UpdateWindowClose, AnAbortBeforeTheLoaderSaysTheControllerKeepsItsProgram) {
    UpdateRig f;
    f.add(sim::Family::RX5, 1);
    f.openWindow();
    f.open(f.writeKu(MakeKu(12, ImageWithVersion(8192, 2, 0x07), {}, {}, {}, {2, 0, 7})));
    f.window->UpDateBtClick();
    ASSERT_TRUE(f.window->updating());
    f.window->CloseBtClick();
    f.user.answer(true);
    EXPECT_FALSE(f.window->updating());
    const std::string told = std::string(msg::kUpdateStopped) + msg::kHeldOwnProgram;
    EXPECT_EQ(f.host.messages, std::vector<std::string>{told});
    EXPECT_EQ(f.view()["ErrMess"].text, told);
}

TEST(UpdateWindow, LineTakenElsewhereOrPortMissingStopsBeforeAnythingIsSent) {
    UpdateRig f;
    f.add(sim::Family::RX2, 1);
    f.openWindow();
    f.open(f.writeKu(MakeKu(11, ImageRecords(64, 16))));

    // The monitor (not modal) connected while the window was open.
    f.app.portOwner = shell::kOwnerMonitor;
    f.window->UpDateBtClick();
    EXPECT_EQ(f.host.messages, std::vector<std::string>{shell::PortInUseText(shell::kOwnerMonitor)});
    EXPECT_EQ(f.app.portOwner, shell::kOwnerMonitor);
    EXPECT_TRUE(f.view()["UpDateBt"].enabled);

    f.app.portOwner = shell::kOwnerNobody;
    f.app.comm.comNumber = 3;
    f.line->serveComNumbers({5});  // COM3 is not there
    f.window->UpDateBtClick();
    EXPECT_EQ(f.text("ErrMess"), "通讯端口 COM3 不存在 !");
    EXPECT_FALSE(f.view()["UpDateBt"].enabled);
    EXPECT_TRUE(f.view()["OpenBt"].enabled);
    EXPECT_EQ(f.app.portOwner, shell::kOwnerNobody);
    EXPECT_TRUE(f.port1.sent.empty());
    f.clock.advance(5000);
    EXPECT_TRUE(f.port1.sent.empty());
}

}  // namespace
}  // namespace korvan::testing
