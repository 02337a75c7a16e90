// The main window's boxes and modal windows open without waiting for the user: the command
// returns at once, timers and the line go on, and what follows the window runs when it closes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <cstdlib>
#include <vector>

#include "gui/main_window.hpp"
#include "gui/protocol_dialog.hpp"
#include "support/shell_fakes.hpp"
#include "support/gui_rig.hpp"

namespace korvan::testing {
namespace {

class MainWindowRig : public DemoWindows {
public:
    // Finds a message box by its exact text, ignoring hidden ones, so a closed box reads as
    // nullptr.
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
    // While the dialog is open, the main port belongs to the protocol window.
    EXPECT_EQ(rig.app.mainPortClient, shell::MainPortClient::ProtocolWindow);

    // The clock goes on while the dialog is open; the main window takes no commands.
    bool ticked = false;
    rig.clock.schedule(1000, [&] { ticked = true; });
    // Virtual time reaches the scheduled tick, which shows that timers run while the dialog waits
    // for the user.
    rig.clock.advance(1000);
    EXPECT_TRUE(ticked);
    rig.window().logic().MenuItemClick("ABOUT1");
    rig.flush();
    // A second command while the dialog is open adds no dialog: there is still only the protocol
    // dialog.
    EXPECT_EQ(rig.window().findChildren<QDialog*>().size(), 1);
    EXPECT_EQ(rig.app.mainPortClient, shell::MainPortClient::ProtocolWindow);

    dialog->findChild<QPushButton*>("CancelBt")->click();
    rig.flush();
    EXPECT_EQ(rig.window().findChild<gui::ProtocolDialog*>(), nullptr) << "closed and deleted";
    // Closing the dialog hands the port back to the tester and clears the modal flag.
    EXPECT_EQ(rig.app.mainPortClient, shell::MainPortClient::Tester);
    EXPECT_FALSE(rig.window().logic().modalOpen());
}

TEST(MainWindowDialogs, TheControllerProtocolCommandOpensTheWindowInItsControllerJob) {
    MainWindowRig rig;
    TempDir dir;
    // The settings directory is a temporary one, so the last check sees only files written during
    // this test.
    rig.app.settingsDirectory = dir.str();
    rig.window().logic().MenuItemClick("RX5SET1");
    rig.flush();
    auto* dialog = rig.window().findChild<gui::ProtocolDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(rig.app.controllerProtocolMode);
    // In the controller job, the after-setting panel is shown and the start button is hidden.
    EXPECT_TRUE(dialog->findChild<QWidget*>("RX5AfterPL")->isVisible());
    EXPECT_FALSE(dialog->findChild<QWidget*>("SetStartBt")->isVisible());
    dialog->findChild<QPushButton*>("SetCloseBt")->click();
    rig.flush();
    EXPECT_EQ(rig.window().findChild<gui::ProtocolDialog*>(), nullptr) << "closed and deleted";
    EXPECT_FALSE(rig.window().logic().modalOpen());
    // Closing clears the controller mode and leaves no SETRX.$$$ file behind.
    EXPECT_FALSE(rig.app.controllerProtocolMode);
    EXPECT_FALSE(dir.exists("SETRX.$$$"));
}

// Where the ink of a painted line of text starts: one position per run of columns with ink,
// runs parted by at least `gap` blank columns.
std::vector<int> InkRuns(const QImage& image, int gap) {
    // The top-right pixel is taken as the background, so the text must not reach that corner.
    const QRgb background = image.pixel(image.width() - 1, 0);
    std::vector<int> starts;
    // `blank` starts at `gap`, so ink in column 0 begins a run. For example, with a gap of 12, ink
    // in columns 0–30, 20 blank columns and ink from column 51 give {0, 51}; a space of 5 columns
    // inside a word starts nothing.
    int blank = gap;
    for (int x = 0; x < image.width(); ++x) {
        bool ink = false;
        for (int y = 0; y < image.height() && !ink; ++y) ink = image.pixel(x, y) != background;
        if (ink && blank >= gap) starts.push_back(x);
        blank = ink ? 0 : blank + 1;
    }
    return starts;
}

TEST(MainWindowDialogs, EachPartOfAHeadingStandsOverItsBox) {
    MainWindowRig rig;
    rig.window().logic().MenuItemClick("RX5SET1");
    rig.flush();
    auto* dialog = rig.window().findChild<gui::ProtocolDialog*>();
    ASSERT_NE(dialog, nullptr);
    // At 900 px the boxes stand far apart, so a heading part that ignores the layout would miss
    // its box by more than the 3 px allowed.
    dialog->resize(900, dialog->height());  // wide boxes: the parts stand far apart
    rig.flush();
    struct Heading {
        const char* name;
        std::vector<const char*> boxes;
    };
    for (const Heading& h : {Heading{"DetectHead2", {"ParityPreSet", "StopPreSet", "ProtocolPreSet"}},
                             Heading{"AfterHead2", {"AfterParity", "AfterStop", "AfterProtocol"}}}) {
        auto* heading = dialog->findChild<QLabel*>(h.name);
        ASSERT_NE(heading, nullptr) << h.name;
        EXPECT_EQ(heading->text(), QString::fromUtf8("同步位        停止位      传输格式")) << "the text stays as it is";
        const std::vector<int> runs = InkRuns(heading->grab().toImage(), 12);
        ASSERT_EQ(runs.size(), h.boxes.size()) << h.name;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            auto* box = dialog->findChild<QWidget*>(h.boxes[i]);
            ASSERT_NE(box, nullptr) << h.boxes[i];
            // The box's left edge in the heading's own coordinates, both mapped through the
            // dialog, to compare with the ink columns.
            const int boxLeft = box->mapTo(dialog, QPoint(0, 0)).x() - heading->mapTo(dialog, QPoint(0, 0)).x();
            EXPECT_NEAR(runs[i], boxLeft, 3) << h.name << " part " << i;
        }
    }
    EXPECT_FALSE(dialog->findChild<QWidget*>("ResultTable")->isVisible()) << "the controller job lists nothing";
}

TEST(MainWindowDialogs, TheSettingsDialogShowsEachPortsDeviceBesideIt) {
    MainWindowRig rig;
    // The port-name function gives only COM3 a device in brackets; the dialog shows the bracketed
    // part in the label and the bare name on the button.
    gui::ProtocolDialog dialog(rig.app, rig.window(), rig.window().logic().mainPort(), [](int n) {
        return "COM" + std::to_string(n) + (n == 3 ? " (/dev/ttyUSB0)" : "");
    });
    dialog.show();
    rig.flush();
    auto* button = dialog.findChild<QRadioButton*>("COM3");
    auto* device = dialog.findChild<QLabel*>("COM3Lb");
    ASSERT_NE(button, nullptr);
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->isVisible());
    EXPECT_EQ(device->text(), "(/dev/ttyUSB0)");
    EXPECT_EQ(button->text(), "COM3");
    // Beside the button, on its line.
    const QRect buttonBox(button->mapTo(&dialog, QPoint(0, 0)), button->size());
    const QRect deviceBox(device->mapTo(&dialog, QPoint(0, 0)), device->size());
    // The device label starts at or after the button's right edge, and its centre is within one
    // button height of the button's centre.
    EXPECT_GE(deviceBox.left(), buttonBox.right());
    EXPECT_LT(std::abs(deviceBox.center().y() - buttonBox.center().y()), buttonBox.height());
    EXPECT_EQ(dialog.findChild<QLabel*>("COM4Lb")->text(), "");
}

TEST(MainWindowDialogs, MessagesAndQuestionsReturnAtOnceAndTheAnswerComesLater) {
    MainWindowRig rig;
    // Both calls return at once, so two boxes are open together; neither waits for the other to
    // close.
    rig.window().showMessage("first");
    rig.window().showMessage("second");
    rig.flush();
    ASSERT_NE(rig.box("first"), nullptr);
    ASSERT_NE(rig.box("second"), nullptr);
    EXPECT_EQ(rig.box("first")->windowModality(), Qt::WindowModal);

    std::vector<bool> answers;
    // ask() returns before any answer. Clicking No calls the callback once with false and closes
    // the box.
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
