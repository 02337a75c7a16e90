// The program editor's window logic against the monitor engine on the virtual line: the edit flow
// on the cases that catch faults, the file read and save with their messages, and a read, edit,
// write and read again through the engine, for both families.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/fake_file_host.hpp"
#include "monitor/trend_graph.hpp"
#include "monitor/window_hooks.hpp"
#include "support/monitor_rig.hpp"
#include "protocol/messages.hpp"
#include "rampsoak/rampsoak_window.hpp"
#include "sim/program_memory.hpp"

namespace korvan::monitortest {
namespace {

using rampsoak::ProgramFamily;
using rampsoak::ProgramSet;
using rampsoak::RampSoakLogic;
using sim::Family;

namespace fs = std::filesystem;

struct Editor {
    explicit Editor(Family family, const char* line = "9600,7,E,1,ASCII") : rig(line) {
        rig.add(family, 1);
        rig.connect(0, 1);
        EXPECT_TRUE(rig.runUntil([&] { return rig.state().stations[0].modelCode != 0; }));
        logic = std::make_unique<RampSoakLogic>(*rig.engine, files);
        logic->FormShow();
        dir = fs::temp_directory_path() / ("korvan-rampsoak-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    ~Editor() {
        logic.reset();
        fs::remove_all(dir);
    }
    std::string file(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const fs::path path = dir / name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }
    void open(const std::string& path) {
        files.paths.push_back(path);
        logic->ReadFBtClick();
    }
    std::string cell(int column, int row) const {
        const std::string& line = logic->view()["ProgTable"].items.at(static_cast<std::size_t>(row));
        std::size_t start = 0;
        for (int c = 0; c < column; ++c) start = line.find('\t', start) + 1;
        return line.substr(start, line.find('\t', start) - start);
    }
    const ui::ControlState& control(const char* name) const { return logic->view()[name]; }

    LineRig rig;
    FakeFileHost files;
    std::unique_ptr<RampSoakLogic> logic;
    fs::path dir;
};

ProgramSet SampleSet(ProgramFamily family) {
    ProgramSet set;
    set.family = family;
    for (int k = 0; k < 64; ++k) {
        set.setPoint[static_cast<std::size_t>(k)] = 100 * k;
        set.time[static_cast<std::size_t>(k)] = 10 + k;
    }
    for (int p = 0; p < set.shape().programs; ++p) set.lastStepRef(p) = 3;
    set.linkRef(0) = set.shape().endLink;
    return set;
}

TEST(RampSoakEditor, EditFlowAcceptsRefusesAndClampsAsTheCellKindSays) {
    Editor e(Family::RX7);
    e.open(e.file("a.r$s", rampsoak::EncodeFile(SampleSet(ProgramFamily::Large))));
    ASSERT_TRUE(e.logic->loaded());
    EXPECT_TRUE(e.control("WrBt").enabled);
    e.logic->ProgTableClick(1, 2);  // set point of step 0 of program 0
    e.logic->EditPBtClick();
    EXPECT_EQ(e.control("StepLinkLb").text, "目标设定");
    EXPECT_EQ(e.control("SPEdit").text, "0.0");

    struct Case {
        const char* text;
        int stored;        // the set point afterwards
        const char* shown; // SPEdit afterwards
    };
    const Case cases[] = {
        {"12.34", 123, "12.34"},     // the second decimal dropped
        {"-0.5", -5, "-0.5"},
        {"abc", -5, "-0.5"},         // refused: the present value again
        {"3276.8", -5, "-0.5"},      // beyond the register: refused, never wrapped
        {"-1000.1", -5, "-0.5"},     // below the least set point
        {"3276.7", 32767, "3276.7"},
        {"-1000.0", -10000, "-1000.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        e.logic->SPEditChange(c.text);
        e.logic->SPEditKeyPress('\r');
        EXPECT_EQ(e.logic->programSet().setPoint[0], c.stored);
        EXPECT_EQ(e.control("SPEdit").text, c.shown);
        EXPECT_EQ(e.cell(1, 2), rampsoak::SetPointText(c.stored));
    }

    // The same kind keeps the editor's value: one value into another cell with "输入".
    e.logic->ProgTableClick(2, 4);  // set point of step 1 of program 1
    EXPECT_EQ(e.control("SPEdit").text, "-1000.0");
    e.logic->POKBtClick();
    EXPECT_EQ(e.logic->programSet().stepSetPoint(1, 1), -10000);

    // Cycles: 150 becomes 99, -3 keeps the present value.
    e.logic->ProgTableClick(1, 34);
    EXPECT_EQ(e.control("StepLinkLb").text, "执行循环");
    EXPECT_EQ(e.control("SPEdit").text, "0");  // another kind: loaded from the cell
    for (auto [text, cycles] : {std::pair{"150", 99}, {"-3", 99}, {"x", 99}, {"7", 7}}) {
        e.logic->SPEditChange(text);
        e.logic->POKBtClick();
        EXPECT_EQ(e.logic->programSet().cycles(0), cycles) << text;
    }

    // Time: minute 30, then hour 15 makes it 15:00 with the minute disabled.
    e.logic->ProgTableClick(1, 3);
    EXPECT_EQ(e.control("StepLinkLb").text, "时");
    EXPECT_TRUE(e.control("TimeHour").visible);
    EXPECT_FALSE(e.control("SPEdit").visible);
    e.logic->TimeMinChange("30");
    EXPECT_EQ(e.logic->programSet().time[0], 30);
    e.logic->TimeHourChange(15);
    EXPECT_EQ(e.logic->programSet().time[0], 900);
    EXPECT_EQ(e.cell(1, 3), "15:00");
    EXPECT_FALSE(e.control("TimeMin").enabled);

    // Link and last step take the combo's item.
    e.logic->ProgTableClick(3, 35);
    e.logic->StepLinkChange(17);
    e.logic->POKBtClick();
    EXPECT_EQ(e.cell(3, 35), "停止");
    e.logic->ProgTableClick(3, 1);
    e.logic->MaxStepChange(15);
    e.logic->POKBtClick();
    EXPECT_EQ(e.logic->programSet().lastStep(2), 15);
    // A header cell selects nothing to edit.
    e.logic->ProgTableClick(0, 5);
    e.logic->POKBtClick();
    EXPECT_EQ(e.control("StepLinkLb").text, "");
}

TEST(RampSoakEditor, FilesThatDoNotFitAreRefusedAndNothingChanges) {
    Editor e(Family::RX2);
    const auto good = rampsoak::EncodeFile(SampleSet(ProgramFamily::Small));
    e.open(e.file("small.r$s", good));
    ASSERT_TRUE(e.logic->loaded());
    const ProgramSet before = e.logic->programSet();

    auto badLink = good;
    badLink[16] = 40;  // link of program 0 beyond "end"
    auto unsigned_ = good;
    unsigned_.back() = 0;
    const std::string dataError = std::string(msg::kDataErrorCaption) + ": " + msg::kDataErrorText;
    const std::pair<std::string, std::string> cases[] = {
        {e.file("rx7.r$s", rampsoak::EncodeFile(SampleSet(ProgramFamily::Large))), dataError},  // the other family
        {e.file("short.r$s", std::vector<std::uint8_t>(good.begin(), good.end() - 1)), dataError},
        {e.file("link.r$s", badLink), dataError},
        {e.file("signature.r$s", unsigned_), dataError},
        {e.dir.string(), std::string(msg::kFileErrorCaption) + ": " + msg::kFileErrorText},
        {(e.dir / "missing.r$s").string(), std::string(msg::kFileErrorCaption) + ": " + msg::kFileErrorText},
    };
    for (const auto& [path, message] : cases) {
        SCOPED_TRACE(path);
        e.files.messages.clear();
        e.open(path);
        ASSERT_EQ(e.files.messages.size(), 1u);
        EXPECT_EQ(e.files.messages[0].substr(0, message.size()), message);
        EXPECT_EQ(e.logic->programSet(), before);
    }
    e.files.messages.clear();
    e.files.paths.push_back(std::nullopt);  // cancelled: nothing at all
    e.logic->ReadFBtClick();
    EXPECT_TRUE(e.files.messages.empty());
}

TEST(RampSoakEditor, SaveAsksBeforeOverwritingAndReportsAFailure) {
    Editor e(Family::RX7);
    ProgramSet set = SampleSet(ProgramFamily::Large);
    set.header[0] = 4;
    set.header[1] = 2;
    const std::string path = e.file("p.r$s", rampsoak::EncodeFile(set));
    e.open(path);
    ASSERT_TRUE(e.logic->loaded());
    EXPECT_EQ(e.control("ProgStart").index, 4);
    EXPECT_EQ(e.control("ProgStartStep").index, 2);
    e.logic->ProgStartChange(9, 3);

    // Cancel at the question: the file stays as it was.
    e.files.confirmAnswer = false;
    e.files.paths.push_back(path);
    e.logic->SaveFBtClick();
    ASSERT_EQ(e.files.confirmations, std::vector<std::string>{"覆盖档案 : p.r$s"});
    e.open(path);
    EXPECT_EQ(e.logic->programSet().startProgram(), 4);

    e.logic->ProgStartChange(9, 3);
    e.files.confirmAnswer = true;
    e.files.paths.push_back(path);
    e.logic->SaveFBtClick();
    e.open(path);
    EXPECT_EQ(e.logic->programSet().startProgram(), 9);
    EXPECT_EQ(e.logic->programSet().startStep(), 3);

    // A file that cannot be made.
    e.files.paths.push_back((e.dir / "no-such-folder" / "p.r$s").string());
    e.logic->SaveFBtClick();
    ASSERT_EQ(e.files.messages.size(), 1u);
    EXPECT_NE(e.files.messages[0].find(msg::kSaveFailed), std::string::npos);
}

struct FamilyCase {
    Family family;
    const char* line;
};

class RampSoakThroughEngine : public ::testing::TestWithParam<FamilyCase> {};

// Read, edit a step, write, read again: the change is in the controller; the bar and buttons
// follow each transfer.
TEST_P(RampSoakThroughEngine, ReadEditWriteReadAgain) {
    Editor e(GetParam().family, GetParam().line);
    e.logic->ReadSBtClick();
    EXPECT_EQ(e.control("UpLoadLabelP").text, "读取中...");
    EXPECT_TRUE(e.control("UpLoadBarP").visible);
    for (const char* name : {"ReadSBt", "ReadFBt", "SaveFBt", "WrBt", "ProgStart"}) EXPECT_FALSE(e.control(name).enabled) << name;
    ASSERT_TRUE(e.rig.runUntil([&] { return !e.logic->busy(); }, 600000));
    ASSERT_TRUE(e.logic->loaded());
    EXPECT_EQ(e.control("UpLoadLabelP").text.rfind(msg::kTransferComplete, 0), 0u) << e.control("UpLoadLabelP").text;
    EXPECT_FALSE(e.control("CancelBtP").enabled);
    for (const char* name : {"ReadSBt", "ReadFBt", "SaveFBt", "WrBt", "EditPBt", "ProgStart"}) EXPECT_TRUE(e.control(name).enabled) << name;

    e.logic->ProgTableClick(2, 4);  // set point of step 1 of program 1
    e.logic->EditPBtClick();
    e.logic->SPEditChange("-12.3");
    e.logic->POKBtClick();
    const ProgramSet edited = e.logic->programSet();
    e.logic->WrBtClick();
    EXPECT_EQ(e.control("UpLoadLabelP").text, "写入中...");
    EXPECT_TRUE(e.control("CancelBtP").visible);
    ASSERT_TRUE(e.rig.runUntil([&] { return !e.logic->busy(); }, 600000));
    // The write ends with what the controller holds now: every item.
    ASSERT_EQ(e.files.messages.size(), 1u);
    const std::string all = std::to_string(rampsoak::ProgramTransfer::WriteCount(e.logic->family()));
    EXPECT_EQ(e.files.messages[0], std::string(rampsoak::kRampSoakCaption) + ": 传输完成: 已写入第 1.." + all + " 项, 共 " + all + " 项");
    // Beside the bar too; 取消 disables.
    EXPECT_EQ(e.control("UpLoadLabelP").text, "传输完成: 已写入第 1.." + all + " 项, 共 " + all + " 项");
    EXPECT_FALSE(e.control("CancelBtP").enabled);
    e.files.messages.clear();

    e.logic->SPEditChange("1.0");  // an edit that the controller does not have
    e.logic->POKBtClick();
    e.logic->ReadSBtClick();
    ASSERT_TRUE(e.rig.runUntil([&] { return !e.logic->busy(); }, 600000));
    EXPECT_EQ(e.logic->programSet(), edited);
    EXPECT_EQ(e.cell(2, 4), "-12.3");
}

INSTANTIATE_TEST_SUITE_P(Families, RampSoakThroughEngine,
                         ::testing::Values(FamilyCase{Family::RX7, "38400,8,N,1,RTU"}, FamilyCase{Family::RX2, "9600,7,E,1,ASCII"}),
                         [](const auto& info) { return std::string(info.param.family == Family::RX7 ? "RX7" : "RX2"); });

// A write whose station is disconnected stops with a message; the buttons come back and the bar goes.
TEST(RampSoakEditor, AWriteStoppedByTheStationGoingIsToldAndTheButtonsReturn) {
    Editor e(Family::RX7);
    e.open(e.file("p.r$s", rampsoak::EncodeFile(SampleSet(ProgramFamily::Large))));
    e.logic->WrBtClick();
    ASSERT_TRUE(e.rig.runRequests(20));
    EXPECT_FALSE(e.control("ReadSBt").enabled);
    e.rig.engine->RunBt0Click(0);  // disconnect
    EXPECT_FALSE(e.logic->busy());
    ASSERT_EQ(e.files.messages.size(), 1u);
    // It says why and what the controller holds: the items written before the disconnection.
    EXPECT_NE(e.files.messages[0].find(msg::kTransferStopped), std::string::npos) << e.files.messages[0];
    EXPECT_NE(e.files.messages[0].find(msg::kStationGone), std::string::npos) << e.files.messages[0];
    EXPECT_NE(e.files.messages[0].find("已写入第 1.."), std::string::npos) << e.files.messages[0];
    // The label beside the bar says the same; 取消 disables.
    EXPECT_NE(e.files.messages[0].find(e.control("UpLoadLabelP").text), std::string::npos) << e.control("UpLoadLabelP").text;
    EXPECT_FALSE(e.control("CancelBtP").enabled);
    EXPECT_TRUE(e.control("WrBt").enabled);
    // With no station the next read is refused with a message, not left waiting.
    e.logic->ReadSBtClick();
    EXPECT_FALSE(e.logic->busy());
    EXPECT_EQ(e.files.messages.size(), 2u);
}

// An RX7 whose program began 7 minutes before korvan connected, and an editor opened 3 minutes
// after that: the PV is the monitor's history since the connection, at once, and it lies on the
// curve where the controller says its program is, not where korvan first saw it.
TEST(RampSoakEditor, ActualPvComesFromTheMonitorsHistoryWhereTheControllerSaysItIs) {
    LineRig rig("9600,7,E,1,ASCII");
    sim::Controller& rx7 = rig.add(Family::RX7, 1);
    sim::ProgramMemory& memory = *rx7.programMemory();
    memory.write(sim::Rx7ProgramMemory::kStepBase, 2000);      // program 0, step 0: to 200.0 in 60 minutes
    memory.write(sim::Rx7ProgramMemory::kStepBase + 1, 60);
    memory.write(sim::Rx7ProgramMemory::kLinkBase, 16);         // then the end
    rx7.setReg(0x1120, 2);                                      // SV mode: program
    rx7.updateProcess(rig.clock.nowMs());                       // the program starts now
    const std::int64_t programStart = rig.clock.nowMs();
    rig.clock.advance(7 * 60'000);

    monitor::MonitorHooks panels;
    monitor::TrendGraph trend(*rig.engine, monitor::TrendGeometry::ForHeight(658));
    monitor::WindowHooks hooks(panels, trend);
    rig.engine->setHooks(&hooks);
    rig.connect(0, 1);
    rig.clock.advance(3 * 60'000);

    FakeFileHost files;
    RampSoakLogic editor(*rig.engine, files);
    editor.setHistory(&trend.history());
    editor.FormShow();
    // Opened now, it has the three minutes korvan saw, and the controller's own word on where it is.
    EXPECT_GE(editor.actual().size(), 170u);
    const std::string info = editor.view().text("RunInfo");
    const std::string said = "执行中: 程序 0 步骤 0, 本步骤剩余 ";
    ASSERT_EQ(info.substr(0, said.size()), said);
    const std::string left = info.substr(said.size());  // hh:mm:ss, 50 minutes less the poll's age
    ASSERT_EQ(left.size(), 8u) << info;
    const int seconds = std::stoi(left.substr(0, 2)) * 3600 + std::stoi(left.substr(3, 2)) * 60 + std::stoi(left.substr(6, 2));
    EXPECT_NEAR(seconds, 50 * 60, 3) << info;

    editor.ReadSBtClick();
    ASSERT_TRUE(rig.runUntil([&] { return editor.loaded() && !editor.busy(); }, 600'000));
    rig.clock.advance(2'000);  // the next sample places the trace by the set read
    ASSERT_FALSE(editor.actual().empty());
    const double programMinutes = static_cast<double>(rig.clock.nowMs() - programStart) / 60'000.0;
    const double oneSecond = 1.0 / 60;
    // Where the controller is: the newest sample (the poll's word may be a second old).
    EXPECT_NEAR(editor.actual().back().minutes, programMinutes, 2 * oneSecond);
    // The first sample korvan took, at minute 7 of the program, not at its start.
    EXPECT_NEAR(editor.actual().front().minutes, 7.0, 2 * oneSecond);
    // The samples are a second apart.
    EXPECT_NEAR(editor.actual()[1].minutes - editor.actual()[0].minutes, oneSecond, 0.001);

    // The station's program stops: no trace, no position.
    rx7.setReg(0x1120, 0);
    EXPECT_TRUE(rig.runUntil([&] { return editor.actual().empty(); }, 30'000));
    EXPECT_EQ(editor.view().text("RunInfo"), "");
}

}  // namespace
}  // namespace korvan::monitortest
