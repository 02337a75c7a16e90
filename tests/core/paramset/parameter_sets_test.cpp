// The File and 参数 menus of the monitor window: upload, Save As, Open, download and broadcast with
// their questions, messages, menus and progress, against simulated controllers in virtual time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "journal/transfer_journal.hpp"
#include "support/monitor_rig.hpp"
#include "paramset/par_file.hpp"
#include "paramset/parameter_sets.hpp"
#include "paramset/unfinished_transfers.hpp"

namespace korvan::monitortest {
namespace {

namespace cat = korvan::family;
namespace fs = std::filesystem;
using paramset::ParameterSetsHost;

// Records what the window would show; answers questions and dialogs from a script (Yes / the
// path given), or leaves them open when the script is empty.
class ScriptedHost : public ParameterSetsHost {
public:
    // Holds one shown message or question as its text and its window caption.
    struct Shown {
        std::string text, caption;
    };
    std::vector<Shown> messages;
    std::vector<Shown> questions;
    // Answers are used front first, one per question. Paths work the same way, one per file
    // dialog.
    std::deque<bool> answers;
    std::deque<std::string> paths;
    std::vector<std::string> filters;

    void message(const std::string& text, const std::string& caption) override { messages.push_back({text, caption}); }
    // The question is recorded before it is answered, so a test can check it even when the script
    // has run out.
    void ask(const std::string& text, const std::string& caption, Buttons, std::function<void(bool)> answer) override {
        questions.push_back({text, caption});
        // With no answer left the callback is never called, so the operation waits as if the
        // question were still open.
        if (answers.empty()) return;
        const bool yes = answers.front();
        answers.pop_front();
        answer(yes);
    }
    void chooseFile(Dialog, const std::string& filter, std::function<void(const std::string&)> chosen) override {
        filters.push_back(filter);
        // With no path left the callback is never called, so the operation behaves as though the
        // dialog had been cancelled.
        if (paths.empty()) return;  // cancelled
        const std::string path = paths.front();
        paths.pop_front();
        chosen(path);
    }
    std::string last() const { return messages.empty() ? std::string() : messages.back().text; }
};

// host must be declared before sets, because sets keeps a reference to it from its constructor and
// members are built in declaration order. The folder name includes the process id, so separate
// test processes do not share a folder.
struct SetsRig : LineRig {
    SetsRig() : LineRig("9600,7,E,1,ASCII"), sets(*engine, clock, host), dir(fs::temp_directory_path() / ("korvan-sets-" + std::to_string(::getpid()))) {
        fs::create_directories(dir);
    }
    ~SetsRig() { fs::remove_all(dir); }
    std::string file(const std::string& name) const { return (dir / name).string(); }

    void watch(int station, int address) {
        connect(station, address);
        // A non-zero firmware version is taken as the sign that the station has been identified.
        ASSERT_TRUE(runUntil([&] { return state().stations[static_cast<std::size_t>(station)].firmwareVersion != 0; }));
    }
    // Runs until the number of messages grows.
    bool untilMessage(std::int64_t limitMs = 600'000) {
        // The count is taken first, so a message shown before the call cannot end the wait. The
        // limit is in virtual milliseconds.
        const std::size_t n = host.messages.size();
        return runUntil([&] { return host.messages.size() > n; }, limitMs);
    }
    bool enabled(const char* name) const { return control(name).enabled; }

    ScriptedHost host;
    paramset::ParameterSets sets;
    fs::path dir;
};

TEST(ParameterSets, UploadSaveChangeOpenDownloadBringsTheSetBack) {
    SetsRig rig;
    sim::Controller& rx2 = rig.add(sim::Family::RX2, 2);
    rx2.setReg(0x4701, 456);
    rig.watch(0, 2);
    // Save As is disabled while there is no set in memory.
    EXPECT_FALSE(rig.enabled("SAVEAS1"));

    rig.sets.UPLOAD1Click();
    EXPECT_TRUE(rig.control("ProgressBar").visible);
    EXPECT_EQ(rig.text("ProgressLb"), "读取监控机台设定值");
    ASSERT_TRUE(rig.untilMessage());
    EXPECT_EQ(rig.host.messages.back().caption, "上载完成");
    // The version digits come from register 0x0014: the high byte, then the two nibbles of the low
    // byte. For example, 0x0231 gives "V2.31".
    EXPECT_EQ(rig.host.last(), "RXB V" + std::string(1, char('0' + (rx2.reg(0x0014) >> 8))) + "." +
                                   char('0' + ((rx2.reg(0x0014) >> 4) & 0xF)) + char('0' + (rx2.reg(0x0014) & 0xF)) +
                                   "成功将参数上载至计算机内存中");
    // The label beside the bar says the upload completed; 取消 disables.
    EXPECT_EQ(rig.text("ProgressLb").rfind("传输完成: 已读取 ", 0), 0u) << rig.text("ProgressLb");
    EXPECT_FALSE(rig.control("ProgressCancel").enabled);
    for (const char* item : {"SAVEAS1", "DOWNLOAD1", "WRITEALL"}) EXPECT_TRUE(rig.enabled(item)) << item;
    EXPECT_FALSE(rig.enabled("SAVE1")) << "no file is open yet";

    // The dialog returns a name without an extension. The tests after SAVEAS1Click check that
    // set.par is written with 260 bytes.
    rig.host.paths = {rig.file("set")};
    rig.sets.SAVEAS1Click();
    EXPECT_EQ(rig.host.filters.back(), "Korvan控制器设定参数档案(*.par)|*.PAR");
    EXPECT_EQ(rig.host.messages.back().caption, "完成");
    EXPECT_NE(rig.host.last().find("参数存盘完成"), std::string::npos);
    EXPECT_TRUE(fs::exists(rig.file("set.par"))) << "a name without extension gets .par";
    EXPECT_EQ(fs::file_size(rig.file("set.par")), 260u);
    EXPECT_TRUE(rig.enabled("SAVE1"));

    // The controller is changed after the save, so that the download has to bring 456 back from
    // the opened file.
    rx2.setReg(0x4701, 999);
    rig.host.paths = {rig.file("set.par")};
    rig.sets.OPEN1Click();
    EXPECT_NE(rig.host.last().find("参数成功读取完成"), std::string::npos);

    const std::size_t questions = rig.host.questions.size();
    // false asks for a download to the selected station only, not a broadcast.
    rig.sets.DOWNLOAD1Click(false);
    EXPECT_EQ(rig.host.questions.size(), questions) << "same family: nothing to ask";
    EXPECT_EQ(rig.text("ProgressLb"), "参数值写入监控机台");
    ASSERT_TRUE(rig.runUntil([&] { return !rig.sets.busy(); }, 600'000));
    EXPECT_EQ(rx2.reg(0x4701), 456);
    EXPECT_EQ(rig.text("ProgressLb").rfind("传输完成: 已写入第 1..", 0), 0u) << rig.text("ProgressLb");
    EXPECT_FALSE(rig.control("ProgressCancel").enabled);
}

// A download cut short in an earlier run is told when its station is read; Yes opens the same
// file and writes it again, and the completed download takes the entry out of the journal.
TEST(ParameterSets, AnUnfinishedDownloadIsOfferedAgainAndItsRepeatClearsIt) {
    SetsRig rig;
    sim::Controller& rx2 = rig.add(sim::Family::RX2, 2);
    rx2.setReg(0x4701, 456);
    // The journal reads the rig's virtual clock, so its times advance with the simulated run.
    journal::MemoryJournal memory([&rig] { return rig.clock.nowMs(); });
    rig.app.journal = &memory;
    rig.app.portName = "/dev/ttyS3";
    rig.watch(0, 2);
    rig.sets.UPLOAD1Click();
    ASSERT_TRUE(rig.untilMessage());
    rig.sets.saveAs(rig.file("set.par"));
    ASSERT_TRUE(fs::exists(rig.file("set.par")));
    rx2.setReg(0x4701, 999);

    // The entry's port, address and model match the watched station, and its path points at the
    // set just saved.
    journal::Entry cut{journal::Kind::Download, "/dev/ttyS3", 2, 'B', 0, "2026-12-17T07:30:12Z", 40, 90,
                       journal::State::Running, rig.file("set.par"), ""};
    memory.put(cut);
    journal::Entry elsewhere = cut;
    // This entry differs only in its port, so it must be neither offered nor removed.
    elsewhere.port = "COM4";  // the same address on another line: not this controller
    memory.put(elsewhere);
    paramset::UnfinishedTransfers unfinished(*rig.engine, rig.sets, rig.host);
    // The Yes answer is queued before the question can arrive, so the re-download starts as soon
    // as it is asked.
    rig.host.answers = {true};
    ASSERT_TRUE(rig.runUntil([&] { return !rig.host.questions.empty(); }));
    ASSERT_EQ(rig.host.questions.size(), 1u);
    EXPECT_EQ(rig.host.questions[0].text, journal::NoticeText(cut) + "\n是否从该档案重新写入 ?");
    ASSERT_TRUE(rig.runUntil([&] { return !rig.sets.busy() && memory.entries().size() == 1; }, 600'000));
    EXPECT_EQ(rx2.reg(0x4701), 456);
    EXPECT_EQ(memory.entries(), std::vector<journal::Entry>{elsewhere});
    // Five more virtual seconds show that the question is not asked again in the same run.
    rig.runUntil([] { return false; }, 5'000);
    EXPECT_EQ(rig.host.questions.size(), 1u) << "told once a run";
}

// A journal that cannot be saved does not stop a download, but the window says so at its end,
// completed or not, so nobody counts on it to tell an interrupted write.
TEST(ParameterSets, AJournalThatCannotBeSavedIsToldAtTheEndOfTheDownload) {
    struct UnsavedJournal : journal::MemoryJournal {
        using MemoryJournal::MemoryJournal;
        // failure() always reports a save error, so every download in this test has to mention it.
        std::optional<std::string> failure() const override { return "transfers.journal: 设备上没有空间"; }
    };
    const std::string told = "传输记录无法保存: transfers.journal: 设备上没有空间";
    SetsRig rig;
    sim::Controller& rx2 = rig.add(sim::Family::RX2, 2);
    UnsavedJournal unsaved([&rig] { return rig.clock.nowMs(); });
    rig.app.journal = &unsaved;
    rig.watch(0, 2);
    rig.sets.UPLOAD1Click();
    ASSERT_TRUE(rig.untilMessage());

    rig.sets.DOWNLOAD1Click(false);
    ASSERT_TRUE(rig.untilMessage());
    // After a completed download, the journal notice is the only text of the last message, and the
    // download's caption stays.
    EXPECT_EQ(rig.host.last(), told);
    EXPECT_EQ(rig.host.messages.back().caption, "参数值写入监控机台");

    // Moving the controller to address 9 makes the next download stop part way through.
    rx2.setAddress(9);  // nobody answers at 2 any more
    rig.sets.DOWNLOAD1Click(false);
    ASSERT_TRUE(rig.untilMessage());
    const std::string stopped = rig.host.last();
    EXPECT_NE(stopped.find("项, 共 "), std::string::npos) << "says what the controller holds: " << stopped;
    // For a download that stopped, the notice comes after the stop report and is separated from it
    // by a newline.
    EXPECT_EQ(stopped.substr(stopped.size() - told.size() - 1), "\n" + told);
}

TEST(ParameterSets, TheSetAsCsvAndAsAReport) {
    SetsRig rig;
    rig.add(sim::Family::RX2, 2).setReg(0x4701, 456);
    rig.watch(0, 2);
    rig.sets.UPLOAD1Click();
    ASSERT_TRUE(rig.untilMessage());
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // false writes CSV in the spreadsheet form: byte-order mark and \r\n line ends. The raw 456
    // shows as 45.6.
    ASSERT_TRUE(rig.sets.exportTable(rig.file("set.csv"), false, ""));
    const std::string csv = read(rig.file("set.csv"));
    EXPECT_EQ(csv.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(csv.find("\r\n设定值,45.6,SV,0x4701,456\r\n"), std::string::npos) << csv;
    // true writes an HTML report, and the text given is placed in it.
    ASSERT_TRUE(rig.sets.exportTable(rig.file("set.html"), true, "2026-12-16"));
    const std::string html = read(rig.file("set.html"));
    EXPECT_NE(html.find("RXB V"), std::string::npos);
    EXPECT_NE(html.find("2026-12-16"), std::string::npos);
    EXPECT_NE(html.find("<td>设定值</td><td>45.6</td>"), std::string::npos) << html;
    // An export to a directory path fails, returns false and shows the save failure message.
    EXPECT_FALSE(rig.sets.exportTable(rig.dir.string(), false, ""));
    EXPECT_EQ(rig.host.last(), "储存档案失败");
}

TEST(ParameterSets, OpenRefusesBadFilesAndKeepsTheImageAndMenus) {
    SetsRig rig;
    rig.add(sim::Family::RX2, 1);
    rig.watch(0, 1);
    rig.sets.UPLOAD1Click();
    ASSERT_TRUE(rig.untilMessage());
    // The uploaded image is kept so each refusal can be shown to leave it unchanged.
    const auto image = rig.sets.image();
    const auto good = *paramset::encodePar(image);

    auto write = [&](const std::string& name, std::vector<std::uint8_t> bytes) {
        std::ofstream(rig.file(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return rig.file(name);
    };
    std::vector<std::uint8_t> damaged(good.begin(), good.end());
    // Flipping the lowest bit of the sum byte damages only the trailer.
    damaged[259] ^= 1;
    const std::string files[] = {
        write("short.par", std::vector<std::uint8_t>(good.begin(), good.end() - 1)),
        write("long.par", std::vector<std::uint8_t>(261)),
        write("old.par", std::vector<std::uint8_t>(image.begin(), image.begin() + 260)),
        write("damaged.par", damaged),
    };
    for (const std::string& path : files) {
        rig.host.paths = {path};
        rig.sets.OPEN1Click();
        EXPECT_EQ(rig.host.last(), "资料内容或档案长度错误 !") << path;
        EXPECT_EQ(rig.host.messages.back().caption, "档案错误") << path;
        EXPECT_EQ(rig.sets.image(), image) << path;
        EXPECT_TRUE(rig.enabled("DOWNLOAD1")) << path;
    }
    rig.host.paths = {rig.dir.string()};
    rig.sets.OPEN1Click();
    ASSERT_GE(rig.host.messages.size(), 2u);
    // The open failure is not the last message shown, so it is looked up as the second from the
    // end.
    const auto& first = rig.host.messages[rig.host.messages.size() - 2];
    EXPECT_EQ(first.caption, "档案错误");
    EXPECT_NE(first.text.find("无法执行下列动作: 开启档案, 读取或搜寻资料"), std::string::npos);
    EXPECT_NE(first.text.find(rig.dir.string()), std::string::npos) << "names the file";
    EXPECT_EQ(rig.sets.image(), image);
}

TEST(ParameterSets, SaveFailuresAndCancelledOverwrite) {
    SetsRig rig;
    rig.add(sim::Family::RX7, 4);
    rig.watch(0, 4);
    rig.sets.UPLOAD1Click();
    ASSERT_TRUE(rig.untilMessage());

    // The folders in this path do not exist, so the write fails.
    rig.host.paths = {rig.dir.string() + "/no/such/folder/set.par"};
    rig.sets.SAVEAS1Click();
    EXPECT_EQ(rig.host.last(), "储存档案失败");
    EXPECT_FALSE(rig.sets.fileNamed());
    // The failed save keeps the chosen name but does not mark the set as saved to a file.
    EXPECT_EQ(rig.sets.fileName(), rig.dir.string() + "/no/such/folder/set.par") << "the name stays";

    const std::string existing = rig.file("keep.par");
    std::ofstream(existing) << "mine";
    rig.host.paths = {existing};
    // No is the answer to the overwrite question, so the 4-byte file must stay as it is.
    rig.host.answers = {false};
    rig.sets.SAVEAS1Click();
    ASSERT_FALSE(rig.host.questions.empty());
    EXPECT_EQ(rig.host.questions.back().text, "覆盖档案 : keep.par");
    EXPECT_EQ(fs::file_size(existing), 4u) << "Cancel writes nothing";
}

TEST(ParameterSets, DownloadRefusalsAndQuestions) {
    SetsRig rig;
    sim::Controller& rx7 = rig.add(sim::Family::RX7, 4);
    rig.add(sim::Family::RX2, 2);
    rig.watch(0, 4);
    rig.watch(1, 2);
    rig.sets.UPLOAD1Click();  // the RX7 set
    ASSERT_TRUE(rig.untilMessage());

    // Into the RX2: another family, the user says No.
    rig.engine->Adr0LbClick(1);
    rig.host.answers = {false};
    // Only requests after this count are checked. Function 6 is a single-register write, so none
    // may appear after No.
    const std::size_t requests = rig.port->requests.size();
    rig.sets.DOWNLOAD1Click(false);
    ASSERT_FALSE(rig.host.questions.empty());
    EXPECT_EQ(rig.host.questions.back().text, "计算机内存内资料与将写入的机种不同, 是否要继续执行 ?");
    EXPECT_EQ(rig.host.questions.back().caption, "机种确认");
    // Five virtual seconds give any write that was wrongly started time to show up among the
    // requests.
    rig.clock.advance(5000);
    for (std::size_t i = requests; i < rig.port->requests.size(); ++i) EXPECT_NE(rig.port->requests[i].function, 6);
    // A broadcast of it following the RX2: the family question comes before the broadcast's own.
    rig.host.answers = {false};
    // No to the family question ends the broadcast before its own question is asked.
    rig.sets.DOWNLOAD1Click(true);
    EXPECT_EQ(rig.host.questions.back().text, "计算机内存内资料与将写入的机种不同, 是否要继续执行 ?");
    rig.clock.advance(5000);
    for (std::size_t i = requests; i < rig.port->requests.size(); ++i) EXPECT_NE(rig.port->requests[i].function, 6);

    // Back to the RX7, whose SV control mode is a program: refused before any write.
    rig.engine->Adr0LbClick(0);
    // With the SV control mode set to program, the download is refused after reading the station
    // and before any write.
    rx7.setReg(0x1120, 2);
    rig.sets.DOWNLOAD1Click(false);
    ASSERT_TRUE(rig.untilMessage(60'000));
    EXPECT_EQ(rig.host.last(), "请先将【SV控制】切换为固定SV或斜率SV ");
    EXPECT_FALSE(rig.sets.busy());

    // An RX1 without communication writing gives no upload.
    sim::Controller& rx1 = rig.add(sim::Family::RX1, 1);
    // Register 0x471A at 0 turns off communication writing on this RX1, which the rig shows as
    // commWriteEnabled 0.
    rx1.setReg(0x471A, 0);
    rig.watch(2, 1);
    rig.engine->Adr0LbClick(2);
    ASSERT_TRUE(rig.runUntil([&] { return rig.state().stations[2].commWriteEnabled == 0; }));
    rig.sets.UPLOAD1Click();
    EXPECT_EQ(rig.host.last(), "请先将通讯写入功能打开");
    EXPECT_FALSE(rig.sets.busy());
    rig.engine->Adr0LbClick(0);

    // Communication writing off: refused at once.
    rx7.setReg(0x4717, 0);
    ASSERT_TRUE(rig.runUntil([&] { return rig.state().stations[0].commWriteEnabled == 0; }));
    rig.sets.DOWNLOAD1Click(true);
    EXPECT_EQ(rig.host.last(), "请先将通讯写入功能打开");
}

TEST(ParameterSets, BroadcastThenReadBackShowsEveryStationEqual) {
    SetsRig rig;
    sim::Controller& source = rig.add(sim::Family::RX2, 2);
    sim::Controller& other = rig.add(sim::Family::RX2, 5);
    source.setReg(0x4701, 321);
    source.setParameterByte(200, 0x44);
    rig.watch(0, 2);
    rig.watch(1, 5);
    rig.sets.UPLOAD1Click();
    ASSERT_TRUE(rig.untilMessage());

    // The first answer confirms the broadcast and the second asks for the stations to be read
    // back.
    rig.host.answers = {true, true};  // go on with the broadcast; read the stations back
    rig.sets.DOWNLOAD1Click(true);
    EXPECT_EQ(rig.host.questions.back().text, "通讯连接的机台都将被设定,请确定机种及版本,是否要继续 ?");
    EXPECT_EQ(rig.text("ProgressLb"), "广播写入");
    // The wait ends only when both questions have been asked and the work has finished, which
    // covers the read-back as well.
    ASSERT_TRUE(rig.runUntil([&] { return rig.host.questions.size() == 2 && !rig.sets.busy(); }, 900'000));
    EXPECT_EQ(other.reg(0x4701), 321);
    EXPECT_EQ(other.parameterByte(200), 0x44);
    EXPECT_EQ(rig.host.messages.back().caption, "广播写入");
    const std::string report = rig.host.last();
    EXPECT_NE(report.find("监控机台 1"), std::string::npos) << report;
    EXPECT_NE(report.find("监控机台 2"), std::string::npos) << report;
    EXPECT_EQ(report.find("以下参数不同"), std::string::npos) << report;
    // The broadcast and read-back change the selection, and it must return to station 0 at the
    // end.
    EXPECT_EQ(rig.state().selectedStation, 0) << "the selection comes back";

    // A controller that did not take the set shows what differs.
    other.setReg(0x4701, 111);
    std::vector<paramset::StationCheck> result;
    // Results come per station in station order. Only the changed SV differs, with the written and
    // read values.
    rig.sets.verifyStations([&](const auto& c) { result = c; });
    ASSERT_TRUE(rig.runUntil([&] { return !result.empty(); }, 900'000));
    ASSERT_EQ(result.size(), 2u);
    EXPECT_TRUE(result[0].differences.empty());
    ASSERT_EQ(result[1].differences.size(), 1u);
    EXPECT_EQ(result[1].differences[0].name, "SV");
    EXPECT_EQ(result[1].differences[0].caption, "设定值");
    EXPECT_EQ(result[1].differences[0].written, 321);
    EXPECT_EQ(result[1].differences[0].read, 111);
}

// "取消" beside the bar stops an upload: the bar and the button go, the message says how far it
// came, and the image stays as it was.
TEST(ParameterSets, CancelStopsAnUploadAndTellsHowFarItCame) {
    SetsRig rig;
    rig.add(sim::Family::RX7, 4);
    rig.watch(0, 4);
    rig.sets.UPLOAD1Click();
    EXPECT_TRUE(rig.control("ProgressCancel").visible);
    // Thirty requests put the upload part way through before it is cancelled.
    ASSERT_TRUE(rig.runRequests(30));
    rig.sets.ProgressCancelClick();
    ASSERT_TRUE(rig.untilMessage(60'000));
    EXPECT_FALSE(rig.sets.busy());
    EXPECT_EQ(rig.host.messages.back().text.rfind("传输已取消: 已读取 ", 0), 0u) << rig.host.last();
    // The label beside the bar says the same; 取消 disables.
    EXPECT_EQ(rig.text("ProgressLb"), rig.host.messages.back().text);
    EXPECT_FALSE(rig.control("ProgressCancel").enabled);
    EXPECT_FALSE(rig.enabled("SAVEAS1")) << "no set was taken";
    // The cancelled upload leaves the image without a trailer, so setModel finds no model.
    EXPECT_FALSE(paramset::setModel(rig.sets.image()).has_value());
}

}  // namespace
}  // namespace korvan::monitortest
