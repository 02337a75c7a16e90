// The program in English on the demo line: every window shows its texts in English, none cut off,
// and the language menu switches the windows and keeps the choice in the user's settings file.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gui/about_dialog.hpp"
#include "gui/key_dialog.hpp"
#include "gui/notice_window.hpp"
#include "gui/password_dialog.hpp"
#include "gui/protocol_dialog.hpp"
#include "gui/qt_translations.hpp"
#include "gui/rampsoak_window.hpp"
#include "gui/menu_window.hpp"
#include "gui/recorder_window.hpp"
#include "gui/traffic_window.hpp"
#include "traffic/traffic_log.hpp"
#include "gui/update_window.hpp"
#include "support/gui_rig.hpp"

namespace korvan::testing {
namespace {

// The windows in English for the test's length; Chinese again after it.
class EnglishScope {
public:
    // The constructor stores what InstallLanguage returns for English in `loaded`, which
    // EnglishDemo expects to be true. The destructor's UninstallLanguage brings the windows back
    // to Chinese, so tests after the scope do not inherit English.
    EnglishScope() { loaded = gui::InstallLanguage(App(), text::Language::English); }
    ~EnglishScope() { gui::UninstallLanguage(); }
    bool loaded = false;
};

// Converts to a UTF-8 std::string and lets text::HasChinese decide, so the test and the program
// use the same check.
bool Chinese(const QString& text) { return text::HasChinese(text.toStdString()); }

// What a reader of `window` sees that is still Chinese, or cut off, one line each.
std::vector<std::string> Faults(QWidget& window) {
    std::vector<std::string> faults;
    // Names the object together with its class, so a fault still points somewhere when the object
    // name is empty.
    auto name = [](const QObject* o) { return o->objectName().toStdString() + " (" + o->metaObject()->className() + ")"; };
    auto chinese = [&](const QObject* o, const QString& text) {
        if (Chinese(text)) faults.push_back(name(o) + " shows \"" + text.toStdString() + "\"");
    };
    // Text wider than the room the widget gives it.
    auto cut = [&](const QWidget* w, const QString& text, int room) {
        // Measured in the widget's own font; a table header passes the header itself so that the
        // header's font is used.
        const int needed = w->fontMetrics().horizontalAdvance(text);
        // Text with a line break is not measured, because the advance of the whole string is the
        // width of no single line.
        if (!text.contains('\n') && needed > room)
            faults.push_back(name(w) + " cuts \"" + text.toStdString() + "\": " + std::to_string(needed) + " px in " +
                             std::to_string(room));
    };
    chinese(&window, window.windowTitle());
    for (QWidget* w : window.findChildren<QWidget*>()) {
        // Skips anything hidden inside the window and anything of zero width: the reader sees none
        // of it, and a zero width would flag every text as cut.
        if (!w->isVisibleTo(&window) || w->width() == 0) continue;
        chinese(w, w->toolTip());
        if (auto* label = qobject_cast<QLabel*>(w)) {
            chinese(w, label->text());
            // Word-wrapped labels wrap rather than cut, and rich text would be measured with its
            // tags, so only plain labels are measured against their contents rectangle.
            if (!label->wordWrap() && label->textFormat() != Qt::RichText) cut(w, label->text(), label->contentsRect().width());
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            chinese(w, button->text());
            // A button's frame takes a few pixels each side; a radio button or check box its mark.
            const int mark = qobject_cast<QRadioButton*>(w) || qobject_cast<QCheckBox*>(w) ? 20 : 6;
            // The '&' only marks the shortcut letter and is not drawn, so "&Open" is measured as
            // "Open". Empty texts, such as icon buttons, are skipped.
            if (!button->text().isEmpty()) cut(w, QString(button->text()).remove('&'), w->width() - mark);
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            chinese(w, group->title());
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            // Every entry is checked for Chinese, not just the one shown, but the entries are not
            // measured.
            for (int i = 0; i < combo->count(); ++i) chinese(w, combo->itemText(i));
        } else if (auto* table = qobject_cast<QTableWidget*>(w)) {
            for (int r = 0; r < table->rowCount(); ++r) {
                for (int c = 0; c < table->columnCount(); ++c) {
                    // Cells that were never filled have no item.
                    if (!table->item(r, c)) continue;
                    chinese(w, table->item(r, c)->text());
                    // Hidden rows and columns are still checked for Chinese but are not measured;
                    // 6 px is allowed for the cell's margins.
                    if (!table->isRowHidden(r) && !table->isColumnHidden(c))
                        cut(w, table->item(r, c)->text(), table->columnWidth(c) - 6);
                }
            }
            for (int c = 0; c < table->columnCount(); ++c) {
                if (!table->horizontalHeaderItem(c) || table->isColumnHidden(c)) continue;
                chinese(w, table->horizontalHeaderItem(c)->text());
                cut(table->horizontalHeader(), table->horizontalHeaderItem(c)->text(),
                    table->horizontalHeader()->sectionSize(c) - 6);
            }
        } else if (w->property("text").isValid()) {
            chinese(w, w->property("text").toString());
        }
    }
    // Actions are not widgets, and closed menus are not visible to the window, so both are checked
    // apart from the loop above, whether or not they are shown.
    for (QAction* action : window.findChildren<QAction*>()) {
        chinese(action, action->text());
        chinese(action, action->toolTip());
    }
    for (QMenu* menu : window.findChildren<QMenu*>()) chinese(menu, menu->title());
    return faults;
}

void ExpectEnglish(QWidget& window, const std::string& shot) {
    // The picture is taken before the checks, so it exists even when they fail. Each fault becomes
    // its own failure, prefixed with the shot's name.
    Screenshot(window, "english-" + shot);
    for (const std::string& fault : Faults(window)) ADD_FAILURE() << shot << ": " << fault;
}

// The windows made in English, as the program makes them when it starts in English.
class EnglishDemo : private EnglishScope, public DemoWindows {
public:
    // EnglishScope is the first base, so it is built before DemoWindows and destroyed after it:
    // the windows are created in English and are gone before the language is uninstalled.
    EnglishDemo() {
        EXPECT_TRUE(loaded) << "the English translation is built into the program";
        window().logic().MenuItemClick("MONITOR1");
        flush();
    }
    void connect(int station, int address) {
        // `station` chooses the panel's address box and start button by number; the loop waits
        // until that station reports a model code, that is, until the controller has answered.
        monitor().findChild<QSpinBox*>(QString("ComAddr%1").arg(station))->setValue(address);
        QTest::mouseClick(monitor().findChild<QPushButton*>(QString("RunBt%1").arg(station)), Qt::LeftButton);
        ASSERT_TRUE(runUntil([&] { return monitor().engine().state().stations[station].modelCode != 0; }));
    }
};

TEST(EnglishWindows, TheMainWindowAndTheMonitorWithEachFamilysPanel) {
    EnglishDemo rig;
    ExpectEnglish(rig.window(), "main");
    // Stations 0 to 3 go to addresses 1 to 4; `families` names them in the same order for the
    // shots and messages.
    for (int station = 0; station < 4; ++station) rig.connect(station, station + 1);
    const char* families[] = {"rx1", "rx2", "rx5", "rx7"};
    for (int station = 0; station < 4; ++station) {
        // A click on a station's address label opens that station's panel in the monitor.
        QTest::mouseClick(rig.monitor().findChild<QLabel*>(QString("Adr%1Lb").arg(station)), Qt::LeftButton);
        // The whole panel read: its last row, the version, shows.
        auto* version = rig.monitor().findChild<QWidget*>("FWVersion");
        ASSERT_TRUE(rig.runUntil([&] { return version->isVisible(); }, 60000)) << families[station];
        // Three more seconds of virtual time before the texts are checked.
        rig.advance(3000);
        ExpectEnglish(rig.monitor(), std::string("monitor-") + families[station]);
    }
}

TEST(EnglishWindows, TheDialogsOfTheMainWindow) {
    EnglishDemo rig;
    // Each menu item opens one dialog. The last visible one is taken, since earlier ones have been
    // rejected by then.
    for (const char* item : {"SET1", "RX5SET1", "RECODER1", "FWUPDATE1", "ABOUT1"}) {
        rig.window().logic().MenuItemClick(item);
        rig.flush();
        QDialog* dialog = nullptr;
        for (QDialog* d : rig.window().findChildren<QDialog*>())
            if (d->isVisible()) dialog = d;
        ASSERT_NE(dialog, nullptr) << item;
        ExpectEnglish(*dialog, item);
        // Closes the dialog so the next search finds only the new one.
        dialog->reject();
        rig.flush();
    }
    // The traffic window is built directly on its own log here rather than opened from a menu.
    traffic::TrafficLog log(traffic::DefaultSecretRules(0x5AA5));
    gui::TrafficWindow traffic(log);
    traffic.show();
    rig.flush();
    ExpectEnglish(traffic, "traffic");
}

TEST(EnglishWindows, TheSmallDialogs) {
    EnglishDemo rig;
    gui::KeyDialog key([](int) {}, &rig.window());
    key.show();
    rig.flush();
    ExpectEnglish(key, "key");
    for (shell::NoticeMode mode : {shell::NoticeMode::UpdateStarts, shell::NoticeMode::SynchronisationSet,
                                   shell::NoticeMode::SettingsChanging, shell::NoticeMode::UpdateDoneRx5,
                                   shell::NoticeMode::UpdateDoneRx2}) {
        // One notice per mode; the shot's name carries the mode's number.
        gui::NoticeWindow notice(mode, &rig.window());
        notice.show();
        rig.flush();
        ExpectEnglish(notice, "notice-" + std::to_string(static_cast<int>(mode)));
    }
    // The password dialog already exists as a child of the monitor; ask() shows it.
    auto* password = rig.monitor().findChild<gui::PasswordDialogWindow*>();
    ASSERT_NE(password, nullptr);
    password->ask();
    rig.flush();
    ExpectEnglish(*password, "rx5-password");
    password->reject();
}

TEST(EnglishWindows, TheEditorsOfTheMonitor) {
    EnglishDemo rig;
    rig.connect(0, 4);
    // The editors' menu items only become enabled after the parameter poll, so the test waits for
    // that first.
    ASSERT_TRUE(rig.runUntil([&] { return rig.monitor().findChild<QAction*>("RampSoakprogram1")->isEnabled(); }, 60000));
    rig.monitor().findChild<QAction*>("RampSoakprogram1")->trigger();
    rig.flush();
    ExpectEnglish(rig.monitor().rampSoakWindow(), "program-editor");
    // Closes the program editor before the menu editor opens, so each shot shows one editor.
    rig.monitor().rampSoakWindow().close();
    rig.flush();
    rig.monitor().findChild<QAction*>("MenuLevelHide")->trigger();
    rig.flush();
    ExpectEnglish(rig.monitor().menuWindow(), "menu-editor");
}

TEST(EnglishWindows, TheLanguageMenuSwitchesTheWindowsAndKeepsTheChoice) {
    DemoWindows rig;
    QTemporaryDir folder;
    // Points the user settings at a temporary file that already holds an unrelated line, so the
    // test can see that switching keeps that line.
    rig.app.userSettingsFile = folder.filePath("settings.conf").toStdString();
    {
        std::ofstream(rig.app.userSettingsFile) << "engineering_code = XYZ\n";
    }
    auto* en = rig.window().findChild<QAction*>("LanguageEn");
    auto* zh = rig.window().findChild<QAction*>("LanguageZh");
    ASSERT_TRUE(en && zh);
    EXPECT_TRUE(zh->isChecked());
    EXPECT_EQ(rig.window().findChild<QAction*>("MONITOR1")->text(), QString::fromUtf8("监控程序"));

    en->trigger();
    rig.flush();
    const QString english = rig.window().findChild<QAction*>("MONITOR1")->text();
    EXPECT_FALSE(Chinese(english)) << english.toStdString();
    EXPECT_TRUE(en->isChecked());
    EXPECT_FALSE(zh->isChecked());
    auto settings = [&] {
        std::ifstream in(rig.app.userSettingsFile);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // The existing line stays first and the language line is appended after it.
    EXPECT_EQ(settings(), "engineering_code = XYZ\nlanguage = en\n");

    zh->trigger();
    rig.flush();
    EXPECT_EQ(rig.window().findChild<QAction*>("MONITOR1")->text(), QString::fromUtf8("监控程序"));
    // Switching back rewrites the same line rather than adding a second one.
    EXPECT_EQ(settings(), "engineering_code = XYZ\nlanguage = zh\n");
    EXPECT_EQ(text::CurrentLanguage(), text::Language::Chinese);
    gui::UninstallLanguage();  // the tests after this one start without Qt's Chinese
}

TEST(EnglishWindows, InChineseEveryTextIsTheSystemsOwn) {
    DemoWindows rig;
    ASSERT_EQ(text::CurrentLanguage(), text::Language::Chinese);
    const ui::ViewModel& view = rig.window().logic().view();
    for (const char* name : {"MONITOR1", "SET1", "TESTER1"})
        EXPECT_EQ(rig.window().findChild<QAction*>(name)->text().toStdString(), view[name].text) << name;
    EXPECT_EQ(rig.window().windowTitle().toStdString(), view["MainForm"].text);
}

}  // namespace
}  // namespace korvan::testing
