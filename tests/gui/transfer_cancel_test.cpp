// Every long transfer of the windows on the demo line, in virtual time: started, then stopped with
// the 取消 beside its bar. It ends between two items, the button disables, and the label beside the
// bar says it was cancelled and what the controller holds. A transfer left to run says beside its
// bar that it completed.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <string>

#include "gui/menu_window.hpp"
#include "gui/monitor_window.hpp"
#include "gui/rampsoak_window.hpp"
#include "monitor/transfer_runner.hpp"
#include "protocol/messages.hpp"
#include "support/gui_rig.hpp"

namespace korvan::testing {
namespace {

class TransfersOnDemoLine : public DemoWindows {
public:
    TransfersOnDemoLine() {
        window().logic().MenuItemClick("MONITOR1");
        flush();
    }
    // Connects the monitor's first station to `address` and waits for its parameter poll.
    void connect(int address) {
        monitor().findChild<QSpinBox*>("ComAddr0")->setValue(address);
        QTest::mouseClick(monitor().findChild<QPushButton*>("RunBt0"), Qt::LeftButton);
        ASSERT_TRUE(runUntil([&] { return monitor().findChild<QAction*>("UPLOAD1")->isEnabled(); }, 60000));
    }
    // Presses the button or triggers the menu command `name` of `window`.
    void press(QWidget& window, const char* name) {
        if (auto* action = window.findChild<QAction*>(name)) action->trigger();
        else QTest::mouseClick(window.findChild<QPushButton*>(name), Qt::LeftButton);
        flush();
    }
    // Waits until `transfer` has started (it starts at the engine's next turn) and ended.
    bool runThrough(const monitor::TransferRunner& transfer) {
        return runUntil([&] { return transfer.active(); }) && runUntil([&] { return !transfer.active(); }, 600000);
    }
    // Answers every open question of the monitor's parameter sets with Yes (or OK).
    void answerYes() {
        for (QMessageBox* box : monitor().findChildren<QMessageBox*>()) {
            if (!box->isVisible()) continue;
            if (QAbstractButton* yes = box->button(QMessageBox::Yes)) yes->click();
            else if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->click();
        }
        flush();
    }
};

struct TransferCase {
    const char* name;
    int address;
    const char* editor;   // the monitor's menu command that opens the window; "" for the monitor itself
    const char* prepare;  // the read that gives the window what it writes; "" for none
    const char* start;
    const char* label;
    const char* bar;
    const char* cancel;
    const monitor::TransferRunner& (*runner)(TransfersOnDemoLine&);
    const monitor::TransferRunner& (*preparing)(TransfersOnDemoLine&);  // the runner of `prepare`
};

QWidget& WindowOf(TransfersOnDemoLine& rig, const TransferCase& c) {
    const std::string editor = c.editor;
    if (editor == "RampSoakprogram1") return rig.monitor().rampSoakWindow();
    if (editor == "MenuLevelHide") return rig.monitor().menuWindow();
    return rig.monitor();
}

const monitor::TransferRunner& Upload(TransfersOnDemoLine& rig) { return rig.monitor().parameterSets().upload(); }
const monitor::TransferRunner& Download(TransfersOnDemoLine& rig) { return rig.monitor().parameterSets().download(); }
const monitor::TransferRunner& Program(TransfersOnDemoLine& rig) { return rig.monitor().rampSoakWindow().logic().transfer(); }
const monitor::TransferRunner& Menu(TransfersOnDemoLine& rig) { return rig.monitor().menuWindow().logic().transfer(); }

const TransferCase kCases[] = {
    {"ParameterUpload", 2, "", "", "UPLOAD1", "ProgressLb", "ProgressBar", "ProgressCancel", Upload, Upload},
    {"ParameterDownload", 2, "", "UPLOAD1", "DOWNLOAD1", "ProgressLb", "ProgressBar", "ProgressCancel", Download, Upload},
    {"ParameterBroadcast", 2, "", "UPLOAD1", "WRITEALL", "ProgressLb", "ProgressBar", "ProgressCancel", Download, Upload},
    {"ProgramRead", 6, "RampSoakprogram1", "", "ReadSBt", "UpLoadLabelP", "UpLoadBarP", "CancelBtP", Program, Program},
    {"ProgramWrite", 6, "RampSoakprogram1", "ReadSBt", "WrBt", "UpLoadLabelP", "UpLoadBarP", "CancelBtP", Program, Program},
    {"MenuRead", 6, "MenuLevelHide", "", "LoadAllMenuInfoBtn", "MenuBarLabel", "MenuBar", "MenuCancelBtn", Menu, Menu},
    {"MenuWrite", 6, "MenuLevelHide", "LoadAllMenuInfoBtn", "UploadAllMenuBtn", "MenuBarLabel", "MenuBar", "MenuCancelBtn",
     Menu, Menu},
};

class TransferOnDemo : public ::testing::TestWithParam<TransferCase> {
protected:
    // Opens the case's window on its station and runs its preparing read to the end.
    QWidget& open(TransfersOnDemoLine& rig) {
        const TransferCase& c = GetParam();
        rig.connect(c.address);
        if (*c.editor) {
            // The parameter poll enables the editors' menu items.
            EXPECT_TRUE(rig.runUntil([&] { return rig.monitor().findChild<QAction*>(c.editor)->isEnabled(); }, 60000));
            rig.press(rig.monitor(), c.editor);
        }
        QWidget& window = WindowOf(rig, c);
        if (*c.prepare) {
            rig.press(window, c.prepare);
            EXPECT_TRUE(rig.runThrough(c.preparing(rig))) << "the preparing read ends";
            EXPECT_EQ(c.preparing(rig).outcome().end, monitor::TransferOutcome::End::Complete);
            rig.answerYes();
        }
        return window;
    }
    // Starts the transfer (answering its question) and waits until its bar has moved.
    void start(TransfersOnDemoLine& rig, QWidget& window) {
        const TransferCase& c = GetParam();
        rig.press(window, c.start);
        rig.answerYes();
        ASSERT_TRUE(rig.runUntil([&] { return c.runner(rig).active(); })) << "the transfer runs";
        auto* bar = window.findChild<QProgressBar*>(c.bar);
        ASSERT_TRUE(rig.runUntil([&] { return bar->value() * 20 >= bar->maximum(); }, 600000));
    }
};

TEST_P(TransferOnDemo, CancelStopsBetweenItemsAndSaysSoBesideTheBar) {
    const TransferCase& c = GetParam();
    TransfersOnDemoLine rig;
    QWidget& window = open(rig);
    auto* cancel = window.findChild<QPushButton*>(c.cancel);
    ASSERT_NE(cancel, nullptr);
    EXPECT_FALSE(cancel->isEnabled()) << "no transfer runs yet";
    start(rig, window);
    EXPECT_TRUE(cancel->isVisible());
    EXPECT_TRUE(cancel->isEnabled());
    EXPECT_TRUE(window.findChild<QProgressBar*>(c.bar)->isVisible());
    const int doneAtClick = c.runner(rig).itemsDone();
    QTest::mouseClick(cancel, Qt::LeftButton);
    ASSERT_TRUE(rig.runUntil([&] { return !c.runner(rig).active(); }, 60000));
    rig.flush();

    const monitor::TransferOutcome& outcome = c.runner(rig).outcome();
    EXPECT_EQ(outcome.end, monitor::TransferOutcome::End::Cancelled);
    // The item on the line when 取消 was pressed is finished; none after it is started.
    EXPECT_GE(outcome.itemsDone, doneAtClick);
    EXPECT_LE(outcome.itemsDone, doneAtClick + 1);
    EXPECT_LT(outcome.itemsDone, outcome.itemCount);
    EXPECT_FALSE(cancel->isEnabled());
    const QString said = window.findChild<QLabel*>(c.label)->text();
    EXPECT_TRUE(window.findChild<QLabel*>(c.label)->isVisible());
    EXPECT_EQ(said, QString::fromStdString(monitor::OutcomeText(outcome)));
    EXPECT_TRUE(said.startsWith(QString::fromUtf8(msg::kTransferCancelled))) << said.toStdString();
    EXPECT_TRUE(said.contains(QString::number(outcome.itemsDone))) << said.toStdString();
    Screenshot(window, std::string("cancelled-") + c.name);
}

INSTANTIATE_TEST_SUITE_P(Windows, TransferOnDemo, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A program write left to run shows its progress and, beside the bar, that it completed.
TEST(ProgramWriteOnDemo, ShowsItsProgressAndSaysItCompleted) {
    TransfersOnDemoLine rig;
    rig.connect(6);
    ASSERT_TRUE(rig.runUntil([&] { return rig.monitor().findChild<QAction*>("RampSoakprogram1")->isEnabled(); }, 60000));
    rig.press(rig.monitor(), "RampSoakprogram1");
    gui::RampSoakWindow& editor = rig.monitor().rampSoakWindow();
    const monitor::TransferRunner& transfer = editor.logic().transfer();
    rig.press(editor, "ReadSBt");
    ASSERT_TRUE(rig.runThrough(transfer));
    rig.press(editor, "WrBt");
    ASSERT_TRUE(rig.runUntil([&] { return transfer.active(); }));
    auto* bar = editor.findChild<QProgressBar*>("UpLoadBarP");
    ASSERT_TRUE(rig.runUntil([&] { return transfer.itemsDone() * 2 >= transfer.itemCount(); }, 600000));
    EXPECT_TRUE(bar->isVisible());
    EXPECT_GE(bar->value(), bar->maximum() * 4 / 10) << "halfway through, the bar shows it";
    ASSERT_TRUE(rig.runUntil([&] { return !transfer.active(); }, 600000));
    rig.flush();
    EXPECT_EQ(transfer.outcome().end, monitor::TransferOutcome::End::Complete);
    const QString said = editor.findChild<QLabel*>("UpLoadLabelP")->text();
    EXPECT_TRUE(said.startsWith(QString::fromUtf8(msg::kTransferComplete))) << said.toStdString();
    EXPECT_FALSE(editor.findChild<QPushButton*>("CancelBtP")->isEnabled());
    Screenshot(editor, "program-write-completed");
}

}  // namespace
}  // namespace korvan::testing
