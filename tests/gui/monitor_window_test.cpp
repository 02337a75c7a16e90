// The monitor window opened from the real main window, on the demo line in virtual time: what a
// user clicks and sees, and that the line is given back when the window closes.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <string>

#include "gui/front_panel.hpp"
#include "gui/main_window.hpp"
#include "gui/monitor_window.hpp"
#include "gui/window_scale.hpp"
#include "protocol/messages.hpp"
#include "support/gui_rig.hpp"

namespace korvan::testing {
namespace {

// A number as the PV field shows it ("35.8", "- 1.0"), not the "0" of a station never read.
bool showsReading(const QString& text) {
    static const QRegularExpression number(QStringLiteral("^(- )?\\d+(\\.\\d+)?$"));
    return number.match(text).hasMatch() && text != "0";
}

// The main window with the monitor on the demo line (RX1, RX2, RX5, RX7 at addresses 1 to 4),
// the monitor opened by its command.
class MonitorOnDemoLine : public DemoWindows {
public:
    MonitorOnDemoLine() {
        window().logic().MenuItemClick("MONITOR1");
        flush();
    }

    template <typename W>
    W* find(const std::string& name) {
        W* widget = monitor().findChild<W*>(QString::fromStdString(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QString text(const std::string& field) { return find<QLineEdit>(field)->text(); }

    void connect(int station, int address) {
        find<QSpinBox>("ComAddr" + std::to_string(station))->setValue(address);
        QTest::mouseClick(find<QPushButton>("RunBt" + std::to_string(station)), Qt::LeftButton);
    }
    shell::AppState& state = app;
};

TEST(MonitorWindow, OpensMaximizedWithItsCaptionAndLaterMenuItemsDisabled) {
    MonitorOnDemoLine rig;
    gui::MonitorWindow& monitor = rig.monitor();
    ASSERT_TRUE(monitor.isVisible());
    EXPECT_TRUE(monitor.isMaximized());
    EXPECT_EQ(monitor.windowTitle(), QString::fromUtf8("Korvan温度控制器监控程序"));
    EXPECT_FALSE(rig.window().isHidden()) << "the monitor is not modal: the main window stays";

    rig.connect(0, 1);
    ASSERT_TRUE(rig.runUntil([&] { return showsReading(rig.text("PV0")); }));
    // The identification enabled the parameter menus in the engine; the items that need a parameter
    // set first stay disabled, and so do those without a handler yet.
    for (const char* name : {"SAVE1", "SAVEAS1", "DOWNLOAD1", "WRITEALL"}) {
        auto* action = monitor.findChild<QAction*>(name);
        ASSERT_NE(action, nullptr) << name;
        EXPECT_FALSE(action->isEnabled()) << name;
    }
    // Opening a file, reading the selected station's set and the view switch between the parameter
    // panel and the trend graph have their handlers.
    for (const char* name : {"OPEN1", "UPLOAD1", "SETTING1", "RECORD1"}) {
        auto* action = monitor.findChild<QAction*>(name);
        ASSERT_NE(action, nullptr) << name;
        EXPECT_TRUE(action->isEnabled()) << name;
    }
    auto* file = monitor.findChild<QMenu*>("FILE1");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->menuAction()->isEnabled()) << "a connected station enables the file menu";
}

TEST(MonitorWindow, ConnectsTwoStationsShowsTheirValuesAndSwitchesTheFrontPanel) {
    MonitorOnDemoLine rig;
    rig.connect(0, 1);  // RX1
    rig.connect(1, 2);  // RX2
    EXPECT_EQ(rig.state.portOwner, shell::kOwnerMonitor);

    ASSERT_TRUE(rig.runUntil([&] { return showsReading(rig.text("PV0")) && showsReading(rig.text("PV1")); }))
        << rig.text("PV0").toStdString() << " / " << rig.text("PV1").toStdString();
    EXPECT_TRUE(showsReading(rig.text("SV0")));
    EXPECT_TRUE(showsReading(rig.text("SV1")));
    EXPECT_EQ(rig.find<QPushButton>("RunBt1")->text(), QString::fromUtf8("取消联机"));
    auto* device = rig.monitor().findChild<QAction*>("Device11");
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->text(), QString::fromUtf8("监控机台 2 (联机中)"));

    // Station 0 is selected: the big panel shows it on the RX1 front, without the lamps that
    // front lacks.
    gui::FrontPanel& panel = rig.monitor().frontPanel();
    EXPECT_EQ(panel.shownStyle(), gui::FrontPicture::Style::Rx1);
    auto* alarm3 = rig.find<QWidget>("ALM3LED");
    EXPECT_FALSE(alarm3->isVisibleTo(&panel));
    EXPECT_TRUE(showsReading(rig.find<QLabel>("PVDisp")->text()));

    // A click on the address label of station 1 selects it: the RX2 front with all six lamps,
    // and the big displays follow station 1 (the demo controllers have set values of their own).
    auto* bigSv = rig.find<QLabel>("SVDisp");
    ASSERT_TRUE(rig.runUntil([&] { return bigSv->text() == rig.text("SV0"); }));
    ASSERT_NE(rig.text("SV0"), rig.text("SV1"));
    auto* o1Lamp = rig.find<QWidget>("O1LED");
    const int o1OnRx1 = o1Lamp->geometry().center().x();
    QTest::mouseClick(rig.find<QLabel>("Adr1Lb"), Qt::LeftButton);
    ASSERT_TRUE(rig.runUntil([&] { return bigSv->text() == rig.text("SV1"); }));
    EXPECT_EQ(panel.shownStyle(), gui::FrontPicture::Style::Others);
    EXPECT_TRUE(alarm3->isVisibleTo(&panel));
    EXPECT_TRUE(rig.runUntil([&] { return o1Lamp->geometry().center().x() < o1OnRx1; }))
        << "OUT1 sits further left on the larger front";
}

TEST(MonitorWindow, AStationRefusedWhileTheLineIsTakenIsReportedWithoutWaiting) {
    MonitorOnDemoLine rig;
    rig.state.portOwner = shell::kOwnerTester;
    rig.connect(0, 1);  // returns: the message box waits for the user, the program does not
    rig.flush();
    QMessageBox* box = rig.monitor().findChild<QMessageBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    // The message names the function that holds the line.
    EXPECT_EQ(box->text(), QString::fromUtf8("通讯端口使用中,请先结束其它程序!!! (使用中: 单一指令测试)"));
    EXPECT_EQ(rig.find<QPushButton>("RunBt0")->text(), QString::fromUtf8("开始联机"));
    rig.advance(2000);
    EXPECT_TRUE(rig.monitorPort->requests.empty()) << "nothing sent for a refused station";
    box->button(QMessageBox::Ok)->click();
    rig.flush();
    EXPECT_EQ(rig.monitor().findChild<QMessageBox*>(), nullptr);
}

TEST(MonitorWindow, CtrlF3ConnectsAndDisconnectsStation3) {
    MonitorOnDemoLine rig;
    rig.monitor().activateWindow();
    rig.flush();
    ASSERT_TRUE(rig.monitor().isActiveWindow());
    rig.find<QSpinBox>("ComAddr2")->setValue(3);

    QTest::keyClick(&rig.monitor(), Qt::Key_F3, Qt::ControlModifier);
    ASSERT_TRUE(rig.runUntil([&] { return showsReading(rig.text("PV2")); }));
    EXPECT_EQ(rig.find<QPushButton>("RunBt2")->text(), QString::fromUtf8("取消联机"));

    QTest::keyClick(&rig.monitor(), Qt::Key_F3, Qt::ControlModifier);
    ASSERT_TRUE(rig.runUntil([&] { return rig.text("PV2") == "0"; }));
    EXPECT_EQ(rig.find<QPushButton>("RunBt2")->text(), QString::fromUtf8("开始联机"));
    ASSERT_TRUE(rig.runUntil([&] { return rig.state.portOwner == shell::kOwnerNobody; }))
        << "the last station gone, the line is given back";
}

TEST(MonitorWindow, DebugCodesShowAndHideTheDebugAndStatusLines) {
    MonitorOnDemoLine rig;
    auto* debugLine = rig.find<QWidget>("DebugPL");
    auto* status = rig.find<QLabel>("ErrMessage");
    EXPECT_FALSE(debugLine->isVisible());
    EXPECT_FALSE(status->isVisible());

    rig.monitor().enterCode("mivok up");
    ASSERT_TRUE(rig.runUntil([&] { return debugLine->isVisible() && status->isVisible(); }));
    EXPECT_EQ(status->text(), QString::fromUtf8("一切正常"));

    rig.connect(0, 4);
    auto* requests = rig.find<QLabel>("ExecCnt0");
    ASSERT_TRUE(rig.runUntil([&] { return requests->text().toInt() >= 3; })) << "the request counter runs";

    rig.monitor().enterCode("Mivok up");  // the codes are exact
    rig.advance(20);
    EXPECT_TRUE(debugLine->isVisible());
    rig.monitor().enterCode("mivok dwn");
    ASSERT_TRUE(rig.runUntil([&] { return !debugLine->isVisible() && !status->isVisible(); }));
}

TEST(MonitorWindow, ClosingWaitsForTheRequestInFlightAndGivesTheLineBack) {
    MonitorOnDemoLine rig;
    gui::MonitorWindow& monitor = rig.monitor();
    rig.connect(0, 2);
    ASSERT_TRUE(rig.runUntil([&] { return showsReading(rig.text("PV0")); }));
    ASSERT_EQ(rig.state.portOwner, shell::kOwnerMonitor);

    // Between events the engine always has its next request out while a station is connected.
    ASSERT_TRUE(monitor.engine().state().requestBusy);
    monitor.close();
    EXPECT_TRUE(monitor.isVisible()) << "the window closes only when the reply or time-out has come";
    ASSERT_TRUE(rig.runUntil([&] { return !monitor.isVisible(); }));
    EXPECT_EQ(rig.state.portOwner, shell::kOwnerNobody);
    EXPECT_FALSE(monitor.engine().portOpen());

    // Opened again, the window starts afresh; with nothing out, "关闭监控程序" closes at once.
    rig.window().logic().MenuItemClick("MONITOR1");
    ASSERT_TRUE(monitor.isVisible());
    rig.flush();
    EXPECT_EQ(rig.find<QPushButton>("RunBt0")->text(), QString::fromUtf8("开始联机"));
    EXPECT_EQ(rig.text("PV0"), "0");
    auto* close = monitor.findChild<QAction*>("Close2");
    ASSERT_NE(close, nullptr);
    close->trigger();
    EXPECT_FALSE(monitor.isVisible());
    EXPECT_EQ(rig.state.portOwner, shell::kOwnerNobody);
}

// The output labels are written in white on their red (heat) or blue (cool), in the station's
// view and under the big front panel.
TEST(MonitorWindow, OutputLabelsAreWhiteOnTheirColour) {
    MonitorOnDemoLine rig;
    rig.connect(0, 1);
    ASSERT_TRUE(rig.runUntil([&] { return rig.find<QLabel>("O1Lb0")->isVisible(); }));
    for (const char* name : {"O1Lb0", "O1Lb"}) {
        SCOPED_TRACE(name);
        auto* label = rig.find<QLabel>(name);
        ASSERT_TRUE(rig.runUntil([&] { return label->isVisible(); }));
        // The colours the label is drawn with.
        EXPECT_EQ(label->styleSheet(), "color: #ffffff; background-color: #ff0000;");
        EXPECT_EQ(rig.monitor().engine().view()[name].fontColor, ui::colors::kWhite);
    }
}

// A station drops after its time-outs: the reason shows on the station and in its hint; a station
// that never answered also points at the line settings.
TEST(MonitorWindow, ADroppedStationSaysWhyOnItself) {
    const struct {
        const char* name;
        int address;
        bool answeredFirst;  // the controller answered, then moved to another address
    } cases[] = {{"never answered", 9, false}, {"fell silent", 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MonitorOnDemoLine rig;
        rig.connect(0, c.address);
        if (c.answeredFirst) {
            ASSERT_TRUE(rig.runUntil([&] { return rig.monitor().engine().state().stations[0].modelCode != 0; }));
            rig.controller(c.address).setAddress(40);
        }
        auto* reason = rig.find<QLabel>("DropWhy0");
        ASSERT_NE(reason, nullptr);
        EXPECT_FALSE(reason->isVisible());
        ASSERT_TRUE(rig.runUntil([&] { return !rig.monitor().engine().state().connected(0); }, 60000));
        rig.flush();
        EXPECT_TRUE(reason->isVisible());
        const std::string said = reason->text().toStdString();
        EXPECT_EQ(said.rfind(std::string(msg::kStationDropped) + msg::kTimeout, 0), 0u) << said;
        EXPECT_EQ(said.find(msg::kCheckLineSettings) != std::string::npos, !c.answeredFirst) << said;
        EXPECT_EQ(rig.find<QWidget>("SelPanel0")->toolTip(), reason->text());
        EXPECT_EQ(rig.find<QWidget>("RunLED0")->toolTip(), reason->text());
        EXPECT_LE(rig.find<QWidget>("SelPanel0")->width(), rig.find<QWidget>("SelPanel1")->width())
            << "the reason does not widen its station";
        Screenshot(rig.monitor(), std::string("dropped-") + (c.answeredFirst ? "after-answers" : "never-answered"));

        // Connected again, the reason goes.
        if (c.answeredFirst) rig.controller(40).setAddress(c.address);
        rig.connect(0, c.address);
        rig.flush();
        EXPECT_FALSE(reason->isVisible());
    }
}

// Enter in a parameter field: a refused entry says why (and the range) beside the fields and in the
// field's hint; an accepted one is written and the reason goes.
TEST(MonitorWindow, ARefusedParameterEntrySaysWhyBesideTheFields) {
    MonitorOnDemoLine rig;
    rig.connect(0, 2);
    auto* pb = rig.find<QLineEdit>("Pb");
    ASSERT_NE(pb, nullptr);
    ASSERT_TRUE(rig.runUntil([&] { return pb->isVisible() && !pb->text().isEmpty(); }, 60000));
    auto* reason = rig.find<QLabel>("EntryWhy");
    ASSERT_NE(reason, nullptr);
    EXPECT_FALSE(reason->isVisible());
    const struct {
        const char* typed;
        const char* why;  // empty: accepted and written
    } cases[] = {{"99999", msg::kEntryOutOfRange}, {"1x", msg::kNotANumber}, {"30.0", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::size_t sent = rig.monitorPort->requests.size();
        // Typed over the whole text, as the user does.
        pb->setFocus();
        pb->selectAll();
        QTest::keyClicks(pb, QString::fromUtf8(c.typed));
        QTest::keyClick(pb, Qt::Key_Return);
        rig.advance(3000);
        bool written = false;
        for (std::size_t i = sent; i < rig.monitorPort->requests.size(); ++i)
            written = written || rig.monitorPort->requests[i].function == 0x06;
        EXPECT_EQ(written, std::string(c.why).empty());
        EXPECT_EQ(reason->isVisible(), !std::string(c.why).empty());
        if (std::string(c.why).empty()) continue;
        const std::string said = reason->text().toStdString();
        EXPECT_EQ(said.rfind("比例带 P: ", 0), 0u) << said;
        EXPECT_NE(said.find(c.why), std::string::npos) << said;
        EXPECT_NE(said.find(" ~ "), std::string::npos) << "the range: " << said;
        EXPECT_EQ(pb->toolTip().toStdString(), said.substr(std::string("比例带 P: ").size()));
        Screenshot(rig.monitor(), std::string("refused-entry-") + c.typed);
    }
}

// The longest parameter panel, an RX7's, fits under the four stations of a maximized monitor on a
// screen 800 pixels high, as on a 1280 x 800 one: the panel's rows do not scroll.
TEST(MonitorWindow, TheLongestParameterPanelFitsUnderTheStationsWithoutScrolling) {
    MonitorOnDemoLine rig;
    rig.connect(0, 4);
    // The version is the panel's last row and shows when the whole panel has been read.
    auto* version = rig.monitor().findChild<QWidget*>("FWVersion");
    ASSERT_TRUE(rig.runUntil([&] { return version->isVisible(); }, 60000));
    rig.advance(20000);
    auto* panel = rig.monitor().findChild<QScrollArea*>();
    ASSERT_NE(panel, nullptr);
    Screenshot(rig.monitor(), "monitor-rx7");
    ASSERT_EQ(gui::FreeScreenArea().size(), QSize(1280, 800)) << "the screen this test is made for";
    EXPECT_EQ(panel->verticalScrollBar()->maximum(), 0) << "the panel scrolls by " << panel->verticalScrollBar()->maximum();
    EXPECT_TRUE(panel->rect().contains(QRect(version->mapTo(panel, QPoint(0, 0)), version->size()))) << "the version in sight";
}

}  // namespace
}  // namespace korvan::testing
