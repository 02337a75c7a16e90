// The menu editor's window logic against the monitor engine on the virtual line: the number
// check, the table's editable rows, the file, the single write and a read-all, edit, write-all,
// read-all round trip.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/fake_file_host.hpp"
#include "menusetup/menu_window.hpp"
#include "support/monitor_rig.hpp"
#include "protocol/messages.hpp"

namespace korvan::monitortest {
namespace {

using menusetup::MenuLogic;
namespace fs = std::filesystem;

struct MenuEditor {
    // A single RX7 at address 1, connected on an RTU line and identified before the window logic
    // is built and shown. Every test starts from that state.
    MenuEditor() : rig("38400,8,N,1,RTU") {
        rig.add(sim::Family::RX7, 1);
        rig.connect(0, 1);
        EXPECT_TRUE(rig.runUntil([&] { return rig.state().stations[0].modelCode != 0; }));
        logic = std::make_unique<MenuLogic>(*rig.engine, files);
        logic->FormShow();
        // The directory name carries the process id, so parallel test processes do not share
        // files.
        dir = fs::temp_directory_path() / ("korvan-menu-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    ~MenuEditor() {
        // The window logic is destroyed before the directory it read from is removed.
        logic.reset();
        fs::remove_all(dir);
    }
    // Writes the bytes to a file and queues its path on the fake file host, then presses the
    // read-file button, which loads the file through that host.
    void open(const std::vector<std::uint8_t>& bytes) {
        const fs::path path = dir / "m.m$s";
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        files.paths.push_back(path.string());
        logic->MReadFBtnClick();
    }
    std::string cell(int column, int row) const {
        const std::string& line = logic->view()["MenuTable"].items.at(static_cast<std::size_t>(row));
        std::size_t start = 0;
        for (int c = 0; c < column; ++c) start = line.find('\t', start) + 1;
        // For the last column find returns npos, and npos - start still makes substr take the rest
        // of the row.
        return line.substr(start, line.find('\t', start) - start);
    }
    const ui::ControlState& control(const char* name) const { return logic->view()[name]; }

    LineRig rig;
    FakeFileHost files;
    std::unique_ptr<MenuLogic> logic;
    fs::path dir;
};

TEST(MenuEditor, MenuNumberEnablesReadOnlyForItemCodes) {
    MenuEditor e;
    const std::pair<const char*, bool> cases[] = {{"126", true}, {"101", true}, {"235", true}, {"332", true}, {"127", false},
                                                  {"200", false}, {"333", false}, {"12", false}, {"1234", false},
                                                  {"1A0", false}, {"", false}, {"-12", false}};
    // Only texts naming an existing item code enable the single read. The level box stays
    // disabled, since it is enabled only after such a read has completed.
    for (const auto& [text, enabled] : cases) {
        e.logic->MenuNumberChange(text);
        EXPECT_EQ(e.control("LoadMenuInfoBtn").enabled, enabled) << text;
        EXPECT_FALSE(e.control("MenuLevelBox").enabled) << text;
    }
}

TEST(MenuEditor, FileFillsTheTableAndOnlyRowsOfAnItemCanBeEdited) {
    MenuEditor e;
    // Bytes 2i and 2i+1 hold the level and hide flag of item i, so 2 * 92 is PRTY's level.
    std::vector<std::uint8_t> bytes = menusetup::EncodeFile(menusetup::MenuSet{});
    bytes[0] = 2;  // PVSV: setting level, hidden
    bytes[1] = 0;
    bytes[2 * 92] = 1;  // PRTY, the last item of group 3, row 32
    bytes[2 * 92 + 1] = 1;
    // The short file raises the data error message and loads nothing: the table stays empty and
    // the edit box hidden.
    e.open(std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 1));  // 189 bytes
    ASSERT_EQ(e.files.messages, std::vector<std::string>{std::string(msg::kDataErrorCaption) + ": " + msg::kDataErrorText});
    EXPECT_EQ(e.cell(2, 1), "");
    EXPECT_FALSE(e.control("MenuEditBox").visible);

    e.open(bytes);
    EXPECT_EQ(e.cell(2, 1), "设定");
    EXPECT_EQ(e.cell(3, 1), "隐藏");
    // Level 1 shows as "调整". Level 0 shows as "运转" and level 2 as "设定".
    EXPECT_EQ(e.cell(8, 32), "调整");
    // EVT3 keeps the default hide value 0, which shows as "隐藏".
    EXPECT_EQ(e.cell(6, 35), "隐藏");  // EVT3 has its row
    EXPECT_TRUE(e.control("MenuEditBox").visible);
    EXPECT_TRUE(e.control("UploadAllMenuBtn").enabled);

    const struct {
        int column, row;
        bool editable;
    } clicks[] = {{1, 30, false}, {8, 33, false}, {8, 32, true}, {5, 35, true}, {0, 3, false}, {2, 0, false}, {2, 26, true}};
    for (const auto& c : clicks) {
        e.logic->MenuTableClick(c.column, c.row);
        EXPECT_EQ(e.control("MenuEditBox").enabled, c.editable) << c.column << "," << c.row;
    }
    // Row 32 of group 3 (PRTY) edited through the box.
    e.logic->MenuTableClick(8, 32);
    // Clicking a cell loads that item's current level and hide into the choice buttons.
    EXPECT_TRUE(e.control("LevelChooseBtn2").checked);
    EXPECT_TRUE(e.control("HideChooseBtn2").checked);
    e.logic->LevelChooseBtnClick(0);
    e.logic->HideChooseBtnClick(0);
    // The choice takes effect only on OK, which updates both the table and menuSet.
    e.logic->MEditOKBtnClick();
    EXPECT_EQ(e.cell(8, 32), "运转");
    EXPECT_EQ(e.cell(9, 32), "隐藏");
    EXPECT_EQ(e.logic->menuSet().level[92], 0);
}

TEST(MenuEditor, ReadAllEditWriteAllReadAllThroughTheEngine) {
    MenuEditor e;
    // One setting written at once: level "设定阶层" of item 215 is 0x20D7 to 0x112B.
    e.logic->MenuNumberChange("215");
    e.logic->LoadMenuInfoBtnClick();
    // The single read must finish before the level box is enabled for editing.
    ASSERT_TRUE(e.rig.runUntil([&] { return !e.logic->busy(); }));
    EXPECT_TRUE(e.control("MenuLevelBox").enabled);
    const std::size_t before = e.rig.port->requests.size();
    // Changing the level box sends the write at once, with no OK. Level 2 sits from bit 12 up and
    // code 215 (0xD7) below it: 0x2000 + 0xD7 = 0x20D7.
    e.logic->MenuLevelBoxChange(2);
    auto written = [&] {
        for (std::size_t i = before; i < e.rig.port->requests.size(); ++i)
            if (e.rig.port->requests[i].function == 6) return std::optional<Request>(e.rig.port->requests[i]);
        return std::optional<Request>();
    };
    ASSERT_TRUE(e.rig.runUntil([&] { return written().has_value(); }));
    EXPECT_EQ(written()->reg, 0x112B);
    EXPECT_EQ(written()->value, 0x20D7);
    // Lets two more requests go through, so the single write's exchange is over before the
    // read-all begins.
    ASSERT_TRUE(e.rig.runRequests(2));

    e.logic->LoadAllMenuInfoBtnClick();
    EXPECT_TRUE(e.control("MenuBar").visible);
    // A read-all shows the progress bar labelled for reading, and the write-all later labels it
    // for writing.
    EXPECT_EQ(e.control("MenuBarLabel").text, "正在读取");
    ASSERT_TRUE(e.rig.runUntil([&] { return !e.logic->busy(); }, 600000));
    // The label beside the bar says the read completed; 取消 disables.
    EXPECT_EQ(e.control("MenuBarLabel").text.rfind(msg::kTransferComplete, 0), 0u) << e.control("MenuBarLabel").text;
    EXPECT_FALSE(e.control("MenuCancelBtn").enabled);
    // Code 215 is index 26 + (215 − 201) = 40.
    EXPECT_EQ(e.logic->menuSet().level[40], 2);  // item 215 (index 40) as written above
    // Hide PVSV and write all.
    e.logic->MenuTableClick(3, 1);
    e.logic->HideChooseBtnClick(0);
    e.logic->MEditOKBtnClick();
    const menusetup::MenuSet edited = e.logic->menuSet();
    e.logic->UploadAllMenuBtnClick();
    EXPECT_EQ(e.control("MenuBarLabel").text, "正在写入");
    EXPECT_TRUE(e.control("MenuCancelBtn").visible);
    ASSERT_TRUE(e.rig.runUntil([&] { return !e.logic->busy(); }, 600000));
    // The write ends with what the controller holds now.
    ASSERT_EQ(e.files.messages.size(), 1u);
    EXPECT_EQ(e.files.messages[0], std::string(menusetup::kMenuCaption) + ": 传输完成: 已写入第 1..93 项, 共 93 项");
    e.files.messages.clear();
    e.logic->LoadAllMenuInfoBtnClick();
    ASSERT_TRUE(e.rig.runUntil([&] { return !e.logic->busy(); }, 600000));
    // The second read-all returns exactly the edited set, and unlike the write-all it leaves no
    // message.
    EXPECT_EQ(e.logic->menuSet(), edited);
    EXPECT_EQ(e.cell(3, 1), "隐藏");
    EXPECT_TRUE(e.files.messages.empty());
}

}  // namespace
}  // namespace korvan::monitortest
