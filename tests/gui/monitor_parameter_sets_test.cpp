// The monitor window's 参数 menu on the demo line: an upload from the RX2 at address 2 ends with its
// box and enables the set's menus; a broadcast to the line's two RX2s, confirmed and read back,
// shows both equal.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QSpinBox>
#include <QPushButton>
#include <QTest>

#include "gui/monitor_window.hpp"
#include "gui/parameter_sets_dialogs.hpp"
#include "support/gui_rig.hpp"

namespace korvan::testing {
namespace {

// Fixture for the monitor's parameter-set tests: its constructor opens the monitor through the
// main window's MONITOR1 command and flushes events, so each test starts with the monitor up and
// its widgets findable by object name.
class SetsOnDemoLine : public DemoWindows {
public:
    SetsOnDemoLine() {
        window().logic().MenuItemClick("MONITOR1");
        flush();
    }
    // Sets the station's address box before clicking its run button, so the click connects the
    // station on that address.
    void connect(int station, int address) {
        monitor().findChild<QSpinBox*>(QString("ComAddr%1").arg(station))->setValue(address);
        QTest::mouseClick(monitor().findChild<QPushButton*>(QString("RunBt%1").arg(station)), Qt::LeftButton);
    }
    // Returns null for an unknown object name, and the callers dereference the result without
    // checking it.
    QAction* action(const char* name) { return monitor().findChild<QAction*>(name); }
    // The open box with this caption, once it is there.
    QMessageBox* box(const QString& caption, std::int64_t limitMs = 120'000) {
        // Polls the monitor's children until a visible box with this exact title appears. If
        // several match, the last one found is returned; when the limit passes, the result is
        // null.
        QMessageBox* found = nullptr;
        runUntil(
            [&] {
                for (QMessageBox* b : monitor().findChildren<QMessageBox*>())
                    if (b->isVisible() && b->windowTitle() == caption) found = b;
                return found != nullptr;
            },
            limitMs);
        return found;
    }
    // Clicks the box's standard button and then flushes events so the reaction has run. button()
    // is null when the box lacks that button, which is why the read-back box is checked for Yes
    // before it is pressed.
    void press(QMessageBox* b, QMessageBox::StandardButton which) {
        b->button(which)->click();
        flush();
    }
};

TEST(MonitorParameterSets, UploadThenBroadcastReadBackShowsBothStationsEqual) {
    SetsOnDemoLine rig;
    rig.connect(0, 2);
    rig.connect(1, 5);
    // UPLOAD1 becomes enabled only once the connected station is identified; WRITEALL stays
    // disabled while no parameter set has been loaded.
    ASSERT_TRUE(rig.runUntil([&] { return rig.action("UPLOAD1")->isEnabled(); }));
    EXPECT_FALSE(rig.action("WRITEALL")->isEnabled());

    rig.action("UPLOAD1")->trigger();
    // After half a second the upload is under way, so the progress bar is visible with its range
    // of 1000.
    rig.advance(500);
    auto* bar = rig.monitor().findChild<QProgressBar*>("ProgressBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->maximum(), 1000);
    QMessageBox* done = rig.box(QString::fromUtf8("上载完成"));
    ASSERT_NE(done, nullptr);
    EXPECT_TRUE(done->text().endsWith(QString::fromUtf8("成功将参数上载至计算机内存中"))) << done->text().toStdString();
    // The bar stays; beside it the label says the upload completed, and 取消 is disabled.
    EXPECT_TRUE(rig.monitor().findChild<QLabel*>("ProgressLb")->text().startsWith(QString::fromUtf8("传输完成")))
        << rig.monitor().findChild<QLabel*>("ProgressLb")->text().toStdString();
    EXPECT_FALSE(rig.monitor().findChild<QPushButton*>("ProgressCancel")->isEnabled());
    rig.press(done, QMessageBox::Ok);
    // Only after the completion box is dismissed are the items that need a loaded set expected to
    // be enabled.
    for (const char* name : {"SAVEAS1", "DOWNLOAD1", "WRITEALL", "COMPARE1"}) EXPECT_TRUE(rig.action(name)->isEnabled()) << name;

    rig.action("WRITEALL")->trigger();
    QMessageBox* confirm = rig.box(QString::fromUtf8("机种确认"));
    ASSERT_NE(confirm, nullptr);
    rig.press(confirm, QMessageBox::Yes);
    // Broadcasting and reading back both stations takes longer than the default limit, hence the
    // 300000 ms.
    QMessageBox* readBack = rig.box(QString::fromUtf8("广播写入"), 300'000);
    ASSERT_NE(readBack, nullptr);
    ASSERT_NE(readBack->button(QMessageBox::Yes), nullptr) << "the read-back is offered";
    rig.press(readBack, QMessageBox::Yes);
    QMessageBox* result = nullptr;
    // The result box is matched by its text, not its title. Its text must contain "参数全部相同" exactly
    // twice, once for each station read back.
    ASSERT_TRUE(rig.runUntil(
        [&] {
            for (QMessageBox* b : rig.monitor().findChildren<QMessageBox*>())
                if (b->isVisible() && b->text().contains(QString::fromUtf8("监控机台 2"))) result = b;
            return result != nullptr;
        },
        300'000));
    EXPECT_EQ(result->text().count(QString::fromUtf8("参数全部相同")), 2) << result->text().toStdString();
}

// nameFilter turns the "label|pattern" form into Qt's filter by adding the extra pattern inside
// the parentheses: "(*.par)|*.PAR" becomes "(*.par *.PAR)".
TEST(MonitorParameterSets, FileFilterOfTheDialogs) {
    EXPECT_EQ(gui::ParameterSetsDialogs::nameFilter("Korvan控制器设定参数档案(*.par)|*.PAR"),
              QString::fromUtf8("Korvan控制器设定参数档案(*.par *.PAR)"));
}

}  // namespace
}  // namespace korvan::testing
