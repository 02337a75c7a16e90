// The main window's boxes and modal windows open without waiting for the user: the command
// returns at once, timers and the line go on, and what follows the window runs when it closes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "gui/main_window.hpp"
#include "gui/protocol_dialog.hpp"
#include "support/gui_rig.hpp"

namespace korvan::testing {
namespace {

class MainWindowRig : public DemoWindows {
public:
    QMessageBox* box(const QString& text) {
        for (QMessageBox* b : window().findChildren<QMessageBox*>())
            if (b->text() == text && b->isVisible()) return b;
        return nullptr;
    }
};

TEST(MainWindowDialogs, SettingsDialogOpensWithoutWaitingAndHandsTheLineBackWhenClosed) {
    MainWindowRig rig;
    rig.window().logic().MenuItemClick("SET1");  // returns: nothing waits for the user
    auto* dialog = rig.window().findChild<gui::ProtocolDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(rig.app.mainPortClient, shell::MainPortClient::ProtocolWindow);

    // The clock goes on while the dialog is open; the main window takes no commands.
    bool ticked = false;
    rig.clock.schedule(1000, [&] { ticked = true; });
    rig.clock.advance(1000);
    EXPECT_TRUE(ticked);
    rig.window().logic().MenuItemClick("ABOUT1");
    rig.flush();
    EXPECT_EQ(rig.window().findChildren<QDialog*>().size(), 1);
    EXPECT_EQ(rig.app.mainPortClient, shell::MainPortClient::ProtocolWindow);

    dialog->findChild<QPushButton*>("CancelBt")->click();
    rig.flush();
    EXPECT_EQ(rig.window().findChild<gui::ProtocolDialog*>(), nullptr) << "closed and deleted";
    EXPECT_EQ(rig.app.mainPortClient, shell::MainPortClient::Tester);
    EXPECT_FALSE(rig.window().logic().modalOpen());
}

TEST(MainWindowDialogs, MessagesAndQuestionsReturnAtOnceAndTheAnswerComesLater) {
    MainWindowRig rig;
    rig.window().showMessage("first");
    rig.window().showMessage("second");
    rig.flush();
    ASSERT_NE(rig.box("first"), nullptr);
    ASSERT_NE(rig.box("second"), nullptr);
    EXPECT_EQ(rig.box("first")->windowModality(), Qt::WindowModal);

    std::vector<bool> answers;
    rig.window().ask("Overwrite?", "Korvan", [&](bool yes) { answers.push_back(yes); });
    rig.flush();
    QMessageBox* question = rig.box("Overwrite?");
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(answers.empty()) << "no answer before the user gives one";
    question->button(QMessageBox::No)->click();
    rig.flush();
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_EQ(rig.box("Overwrite?"), nullptr);
}

}  // namespace
}  // namespace korvan::testing
