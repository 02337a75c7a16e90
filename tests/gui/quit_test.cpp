// "离开" and the main window's close button: at once when nothing runs; while a recording or a
// parameter transfer runs the user is asked first, "否" keeps the program, "是" quits.
#include <gtest/gtest.h>

#include <QAction>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <functional>

#include "gui/monitor_window.hpp"
#include "gui/recorder_window.hpp"
#include "shell/main_window.hpp"
#include "support/gui_rig.hpp"

namespace korvan::testing {
namespace {

// Unlike the translation test's helper, this matches any visible box, whatever its text.
QMessageBox* VisibleBox(QWidget& parent) {
    for (QMessageBox* box : parent.findChildren<QMessageBox*>())
        if (box->isVisible()) return box;
    return nullptr;
}

// Recording is taken as running only after two samples. An ASSERT failing here returns only from
// this helper, so the test wraps the call in ASSERT_NO_FATAL_FAILURE.
void StartRecording(DemoWindows& rig) {
    rig.window().logic().MenuItemClick("RECODER1");
    rig.flush();
    auto* dialog = rig.window().findChild<gui::RecorderDialog*>();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QSpinBox*>("ComAddr0")->setValue(1);
    QTest::mouseClick(dialog->findChild<QPushButton*>("StartBt"), Qt::LeftButton);
    ASSERT_TRUE(rig.runUntil([&] { return dialog->logic().engine().sampleCounter() >= 2; }));
}

// Station 0 is connected on address 2. The upload is triggered once UPLOAD1 is enabled, and after
// 200 ms the parameter sets must report busy.
void StartUpload(DemoWindows& rig) {
    rig.window().logic().MenuItemClick("MONITOR1");
    rig.flush();
    rig.monitor().findChild<QSpinBox*>("ComAddr0")->setValue(2);
    QTest::mouseClick(rig.monitor().findChild<QPushButton*>("RunBt0"), Qt::LeftButton);
    auto* upload = rig.monitor().findChild<QAction*>("UPLOAD1");
    ASSERT_TRUE(rig.runUntil([&] { return upload->isEnabled(); }));
    upload->trigger();
    rig.advance(200);
    ASSERT_TRUE(rig.monitor().parameterSets().busy());
}

// work is both the text runningWork() reports for the case and the start of the quit question.
struct Running {
    const char* name;
    std::function<void(DemoWindows&)> start;
    const char* work;
};

TEST(Quit, AsksWhileARecordingOrATransferRunsAndQuitsOnYes) {
    const Running cases[] = {{"recording", StartRecording, shell::kRecordingRuns},
                             {"parameter upload", StartUpload, shell::kSetTransferRuns}};
    for (const Running& c : cases) {
        SCOPED_TRACE(c.name);
        DemoWindows rig;
        ASSERT_NO_FATAL_FAILURE(c.start(rig));
        EXPECT_EQ(rig.window().logic().runningWork(), c.work);

        // The title bar's close asks, and "否" keeps everything running.
        rig.window().close();
        rig.flush();
        QMessageBox* question = VisibleBox(rig.window());
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->text().toStdString(), std::string(c.work) + shell::kQuitQuestion);
        EXPECT_TRUE(rig.window().isVisible());
        // "否" must leave both the window and the running work unchanged.
        question->button(QMessageBox::No)->click();
        rig.flush();
        EXPECT_TRUE(rig.window().isVisible());
        EXPECT_EQ(rig.window().logic().runningWork(), c.work);

        // "离开" asks the same; a second close while the question is open asks nothing more.
        rig.window().logic().MenuItemClick("EXIT1");
        rig.window().close();
        rig.flush();
        // EXIT1 opens the question, and the close that follows while it is open must not add a
        // second box.
        EXPECT_EQ(rig.window().findChildren<QMessageBox*>().size(), 1);
        question = VisibleBox(rig.window());
        ASSERT_NE(question, nullptr);
        question->button(QMessageBox::Yes)->click();
        rig.flush();
        EXPECT_FALSE(rig.window().isVisible());
    }
}

TEST(Quit, QuitsAtOnceWhenNothingRuns) {
    DemoWindows rig;
    // The monitor is opened and a station started without a transfer, so runningWork() stays
    // empty.
    rig.window().logic().MenuItemClick("MONITOR1");  // polling is no transfer
    rig.flush();
    QTest::mouseClick(rig.monitor().findChild<QPushButton*>("RunBt0"), Qt::LeftButton);
    rig.advance(500);
    EXPECT_EQ(rig.window().logic().runningWork(), "");
    rig.window().logic().MenuItemClick("EXIT1");
    rig.flush();
    // With nothing running, EXIT1 hides the window without showing any box.
    EXPECT_EQ(VisibleBox(rig.window()), nullptr);
    EXPECT_FALSE(rig.window().isVisible());
}

}  // namespace
}  // namespace korvan::testing
