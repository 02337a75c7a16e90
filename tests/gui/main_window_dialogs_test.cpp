// The main window's boxes and modal windows open without waiting for the user: the command
// returns at once, timers and the line go on, and what follows the window runs when it closes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <memory>

#include "gui/main_window.hpp"
#include "gui/protocol_dialog.hpp"
#include "protocol/comm_settings.hpp"
#include "support/qt_app.hpp"
#include "virtual/virtual_line.hpp"
#include "virtual/virtual_scheduler.hpp"

namespace korvan::testing {
namespace {

// Runs what is due on the virtual clock and in Qt's queues, without moving the clock.
void Flush(platform::VirtualScheduler& clock) {
    for (int round = 0; round < 5; ++round) {
        clock.runPending();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

struct MainWindowRig {
    MainWindowRig() {
        App();
        state.comm.commSettings = protocol::ComposeCommWord(1, 2, 1, 0, 0, 0);
        protocol::DecodeCommSettings(state.comm);
        state.portPresent = protocol::PortPresentFromNames({"COM1"});
        window = std::make_unique<gui::MainWindow>(state, clock, *main, *port1, [](int) { return std::string(); });
        window->setActivationLoadsSettings(false);
        window->show();
        Flush(clock);
    }
    QMessageBox* box(const QString& text) {
        for (QMessageBox* b : window->findChildren<QMessageBox*>())
            if (b->text() == text && b->isVisible()) return b;
        return nullptr;
    }

    platform::VirtualScheduler clock;
    std::unique_ptr<platform::VirtualLine> line = platform::MakeDemoLine(clock);
    std::unique_ptr<platform::VirtualSerialPort> main = line->makePort();
    std::unique_ptr<platform::VirtualSerialPort> port1 = line->makePort();
    shell::AppState state;
    std::unique_ptr<gui::MainWindow> window;
};

TEST(MainWindowDialogs, SettingsDialogOpensWithoutWaitingAndHandsTheLineBackWhenClosed) {
    MainWindowRig rig;
    rig.window->logic().MenuItemClick("SET1");  // returns: nothing waits for the user
    auto* dialog = rig.window->findChild<gui::ProtocolDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(rig.state.mainPortClient, shell::MainPortClient::ProtocolWindow);

    // The clock goes on while the dialog is open; the main window takes no commands.
    bool ticked = false;
    rig.clock.schedule(1000, [&] { ticked = true; });
    rig.clock.advance(1000);
    EXPECT_TRUE(ticked);
    rig.window->logic().MenuItemClick("ABOUT1");
    Flush(rig.clock);
    EXPECT_EQ(rig.window->findChildren<QDialog*>().size(), 1);
    EXPECT_EQ(rig.state.mainPortClient, shell::MainPortClient::ProtocolWindow);

    dialog->findChild<QPushButton*>("CancelBt")->click();
    Flush(rig.clock);
    EXPECT_EQ(rig.window->findChild<gui::ProtocolDialog*>(), nullptr) << "closed and deleted";
    EXPECT_EQ(rig.state.mainPortClient, shell::MainPortClient::Tester);
    EXPECT_FALSE(rig.window->logic().modalOpen());
}

TEST(MainWindowDialogs, MessagesAndQuestionsReturnAtOnceAndTheAnswerComesLater) {
    MainWindowRig rig;
    rig.window->showMessage("first");
    rig.window->showMessage("second");
    Flush(rig.clock);
    ASSERT_NE(rig.box("first"), nullptr);
    ASSERT_NE(rig.box("second"), nullptr);
    EXPECT_EQ(rig.box("first")->windowModality(), Qt::WindowModal);

    std::vector<bool> answers;
    rig.window->ask("Overwrite?", "Korvan", [&](bool yes) { answers.push_back(yes); });
    Flush(rig.clock);
    QMessageBox* question = rig.box("Overwrite?");
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(answers.empty()) << "no answer before the user gives one";
    question->button(QMessageBox::No)->click();
    Flush(rig.clock);
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_EQ(rig.box("Overwrite?"), nullptr);
}

}  // namespace
}  // namespace korvan::testing
