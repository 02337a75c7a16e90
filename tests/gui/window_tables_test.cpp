// Each window is built from its control table: every control of its view model has a widget, and
// every widget bound to the model has a control of that name.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QMenu>
#include <QMenuBar>
#include <set>
#include <string>

#include "comset/protocol_dialog.hpp"
#include "gui/main_window.hpp"
#include "gui/monitor_window.hpp"
#include "gui/protocol_dialog.hpp"
#include "gui/update_window.hpp"
#include "monitor/monitor_engine.hpp"
#include "support/gui_rig.hpp"

namespace korvan::testing {
namespace {

// Collects every control name in the model so the binder's bound names can be compared with the
// table as one set.
std::set<std::string> ModelNames(const ui::ViewModel& model) {
    std::set<std::string> names;
    for (const auto& [name, state] : model.all()) names.insert(name);
    return names;
}

// Passes only if no widget tried to bind a name the model lacks and the bound names equal the
// model's names exactly. A control without a widget fails this check, and so does a widget without
// a control.
void ExpectOneWidgetPerControl(const gui::ViewBinder& binder, const ui::ViewModel& model) {
    EXPECT_EQ(binder.unboundNames(), std::set<std::string>{});
    EXPECT_EQ(binder.boundNames(), ModelNames(model));
}

using Windows = DemoWindows;

TEST(WindowTables, MainWindowWithItsTesterPanel) {
    Windows w;
    ExpectOneWidgetPerControl(w.window().binder(), w.window().logic().view());
    EXPECT_TRUE(ModelNames(w.window().logic().view()).count("SDataLen"));
    EXPECT_TRUE(ModelNames(w.window().logic().view()).count("ToolButton11"));
}

TEST(WindowTables, SettingsDialog) {
    Windows w;
    // The last argument maps an int to a string; here it returns an empty string for every input.
    gui::ProtocolDialog dialog(w.app, w.window(), w.window().logic().mainPort(), [](int) { return std::string(); });
    ExpectOneWidgetPerControl(dialog.binder(), dialog.logic().view());
    EXPECT_TRUE(ModelNames(dialog.logic().view()).count("COM12"));
}

TEST(WindowTables, MonitorWindow) {
    Windows w;
    gui::MonitorWindow& monitor = *w.window().monitor();
    ExpectOneWidgetPerControl(monitor.binder(), monitor.engine().view());
    // The names the monitor's logic writes beyond the station views are in the table too.
    for (const char* name : {"PV3", "ALM3LED", "Device31", "InputG", "PeakLX3", "RemoteTypeX", "ClearBt2"})
        EXPECT_TRUE(ModelNames(monitor.engine().view()).count(name)) << name;
}

TEST(WindowTables, FirmwareUpdateWindow) {
    Windows w;
    gui::UpdateDialog dialog(w.app, w.clock, w.window().logic(), w.window(), &w.window());
    ExpectOneWidgetPerControl(dialog.binder(), dialog.logic().view());
    EXPECT_TRUE(ModelNames(dialog.logic().view()).count("Addr1"));
}

// The monitor is opened first so that its window can be checked along with the main one. Every
// menu must stay hidden, and each menu bar must have no layout.
TEST(WindowTables, MenusStayInTheirMenuBarUntilOpened) {
    Windows w;
    w.window().logic().MenuItemClick("MONITOR1");
    w.flush();
    for (QWidget* window : {static_cast<QWidget*>(&w.window()), static_cast<QWidget*>(&w.monitor())}) {
        const auto menus = window->findChildren<QMenu*>();
        EXPECT_FALSE(menus.empty());
        for (QMenu* menu : menus) EXPECT_FALSE(menu->isVisible()) << menu->objectName().toStdString();
        EXPECT_EQ(window->findChild<QMenuBar*>()->layout(), nullptr);
    }
}

// EXPECT_NONFATAL_FAILURE from gtest-spi catches the failure that setText and bind report for an
// unknown name, so each line passes only if that failure is raised with the quoted text.
// Afterwards the name must not have been added to the model, and the binder must hold no names.
TEST(WindowTables, ANameTheModelDoesNotHaveIsAFault) {
    Windows w;
    ui::ViewModel& view = w.window().logic().view();
    EXPECT_NONFATAL_FAILURE(view.setText("SDataLn", "1"), "no control named \"SDataLn\"");
    EXPECT_FALSE(view.has("SDataLn"));
    gui::ViewBinder binder(view);
    QWidget stray;
    EXPECT_NONFATAL_FAILURE(binder.bind("TESTPL2", &stray), "no control named \"TESTPL2\"");
    EXPECT_EQ(binder.boundNames(), std::set<std::string>{});
}

}  // namespace
}  // namespace korvan::testing
