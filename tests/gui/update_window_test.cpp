// The firmware update window opened from the main window's menu on the demo line in virtual time:
// a protected RX5 file chosen in the file dialog, its key typed into the key dialog, the update
// of the demo RX5 with its notice, and the line given back when the window closes.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "gui/key_dialog.hpp"
#include "gui/notice_window.hpp"
#include "gui/update_window.hpp"
#include "protocol/messages.hpp"
#include "support/shell_fakes.hpp"
#include "support/gui_rig.hpp"
#include "support/ku_file.hpp"

namespace korvan::testing {
namespace {

// 开启档案, and the user picks `path` in the file dialog.
void ChooseFile(DemoWindows& rig, gui::UpdateDialog& dialog, const std::string& path) {
    ChooseInFileDialog(rig, dialog, "OpenBt", path);
}

// The window opened from the main window's menu with the file `path` chosen in it.
gui::UpdateDialog* OpenWithFile(DemoWindows& rig, const std::string& path) {
    rig.window().logic().MenuItemClick("FWUPDATE1");
    rig.flush();
    auto* dialog = rig.window().findChild<gui::UpdateDialog*>();
    if (dialog) ChooseFile(rig, *dialog, path);
    return dialog;
}

TEST(UpdateWindow, UpdatesTheDemoRx5FromAProtectedFileAndGivesTheLineBack) {
    DemoWindows rig;
    TempDir dir;
    std::vector<KuRecord> records = ImageRecords(256, 16, 0x0100);
    records.push_back({shell::kVersionImageAddress, {5, 0x12}});
    const std::string path = dir.file("rx5.ku").string();
    WriteFile(path, MakeKu(12, records, 4321, {}, {}, {5, 1, 2}));

    rig.window().logic().MenuItemClick("FWUPDATE1");
    rig.flush();
    auto* dialog = rig.window().findChild<gui::UpdateDialog*>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("RX2/RX5软件版本更新程序"));
    EXPECT_TRUE(rig.app.firmwareWindowOpen);
    auto* update = dialog->findChild<QPushButton*>("UpDateBt");
    EXPECT_FALSE(update->isEnabled());

    ASSERT_NO_FATAL_FAILURE(ChooseFile(rig, *dialog, path));

    // The key dialog: only digits go into its masked edit.
    auto* key = dialog->findChild<gui::KeyDialog*>();
    EXPECT_EQ(dialog->logic().view().text("FileName"), path);
    ASSERT_NE(key, nullptr);
    ASSERT_TRUE(key->isVisible());
    auto* edit = key->findChild<QLineEdit*>("PASSEDIT");
    edit->setFocus();
    edit->setCursorPosition(0);
    QTest::keyClicks(edit, "43x21");
    EXPECT_EQ(edit->text().trimmed(), "4321");
    // One Enter in the edit confirms.
    QTest::keyClick(edit, Qt::Key_Return);
    rig.flush();
    EXPECT_EQ(dialog->findChild<gui::KeyDialog*>(), nullptr) << "closed and deleted";
    EXPECT_EQ(dialog->findChild<QWidget*>("ModelN")->property("text").toString(), "RX5");
    ASSERT_TRUE(update->isEnabled());

    // The recovery of a controller in its loader is the user's explicit choice, off by default.
    auto* recover = dialog->findChild<QCheckBox*>("RecoverChk");
    ASSERT_NE(recover, nullptr);
    EXPECT_FALSE(recover->isChecked());
    QTest::mouseClick(recover, Qt::LeftButton);
    EXPECT_TRUE(dialog->logic().view()["RecoverChk"].checked);
    QTest::mouseClick(recover, Qt::LeftButton);
    EXPECT_FALSE(dialog->logic().view()["RecoverChk"].checked);

    auto* address = dialog->findChild<QSpinBox*>("Addr1");
    EXPECT_TRUE(address->isVisible());
    address->setValue(3);
    QTest::mouseClick(update, Qt::LeftButton);
    rig.flush();
    EXPECT_EQ(rig.app.portOwner, shell::kOwnerFirmware);
    EXPECT_TRUE(rig.runUntil([&] { return dialog->findChild<gui::NoticeWindow*>() != nullptr; })) << "the RX5 starts its loader";
    ASSERT_TRUE(rig.runUntil([&] { return !dialog->logic().updating(); }, 60'000));
    rig.flush();
    EXPECT_EQ(dialog->findChild<QWidget*>("ErrMess")->property("text").toString(), QString::fromUtf8("软件成功更新"));
    EXPECT_EQ(dialog->findChild<QProgressBar*>("ProgressBar")->value(), 100);
    EXPECT_EQ(rig.controller(3).reg(0x472A), 0x0512);
    EXPECT_EQ(rig.app.portOwner, shell::kOwnerNobody);
    EXPECT_FALSE(rig.port1->isOpen());

    QTest::mouseClick(dialog->findChild<QPushButton*>("CloseBt"), Qt::LeftButton);
    rig.flush();
    EXPECT_EQ(rig.window().findChild<gui::UpdateDialog*>(), nullptr) << "closed and deleted";
    EXPECT_FALSE(rig.app.firmwareWindowOpen);
    EXPECT_FALSE(rig.window().logic().modalOpen());
}

TEST(UpdateWindow, ClosingItDuringAnUpdateAsksAbortsAndTellsTheUserInTheMainWindow) {
    DemoWindows rig;
    TempDir dir;
    const std::string path = dir.file("rx5.ku").string();
    WriteFile(path, MakeKu(12, ImageRecords(8192, 16, 0x0100)));
    auto* dialog = OpenWithFile(rig, path);
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QSpinBox*>("Addr1")->setValue(3);
    QTest::mouseClick(dialog->findChild<QPushButton*>("UpDateBt"), Qt::LeftButton);
    ASSERT_TRUE(rig.runUntil([&] { return dialog->logic().view()["ProgressBar"].position > 20; }, 60'000));

    // The title bar's close asks as the close button does.
    dialog->close();
    rig.flush();
    QMessageBox* question = nullptr;
    for (QMessageBox* box : dialog->findChildren<QMessageBox*>())
        if (box->isVisible()) question = box;
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text(), QString::fromUtf8(msg::kAbortUpdateQuestion));
    question->button(QMessageBox::Ok)->click();
    rig.flush();
    EXPECT_EQ(rig.window().findChild<gui::UpdateDialog*>(), nullptr) << "closed and deleted";
    EXPECT_EQ(rig.app.portOwner, shell::kOwnerNobody);
    EXPECT_FALSE(rig.port1->isOpen());
    bool told = false;
    for (QMessageBox* box : rig.window().findChildren<QMessageBox*>())
        told = told || (box->isVisible() && box->text() == QString::fromUtf8(msg::kUpdateAborted));
    EXPECT_TRUE(told);
}

// 取消 beside the bar stops a running update after the request on the line: the window says what
// the controller holds, the button disables, and a new start puts the bar back to 0.
TEST(UpdateWindow, CancelBesideTheBarStopsTheUpdateAndSaysWhatTheControllerHolds) {
    DemoWindows rig;
    TempDir dir;
    const std::string path = dir.file("rx5.ku").string();
    WriteFile(path, MakeKu(firmware::kModelRx5, ImageRecords(8192, 16, 0x0100)));
    auto* dialog = OpenWithFile(rig, path);
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QSpinBox*>("Addr1")->setValue(3);
    auto* stop = dialog->findChild<QPushButton*>("StopBt");
    ASSERT_NE(stop, nullptr);
    EXPECT_FALSE(stop->isEnabled()) << "no update runs yet";
    QTest::mouseClick(dialog->findChild<QPushButton*>("UpDateBt"), Qt::LeftButton);
    ASSERT_TRUE(rig.runUntil([&] { return dialog->logic().view()["ProgressBar"].position > 20; }, 60'000));
    EXPECT_TRUE(stop->isEnabled());
    QTest::mouseClick(stop, Qt::LeftButton);
    ASSERT_TRUE(rig.runUntil([&] { return !dialog->logic().updating(); }, 60'000));
    rig.flush();
    const int written = dialog->logic().download().recordsWritten();
    EXPECT_GT(written, 0);
    EXPECT_LT(written, static_cast<int>(dialog->logic().image().records.size()));
    EXPECT_EQ(dialog->findChild<QWidget*>("ErrMess")->property("text").toString(),
              QString::fromUtf8(std::string(msg::kUpdateStopped) + msg::kHeldLoaderPartial));
    EXPECT_FALSE(stop->isEnabled());
    Screenshot(*dialog, "firmware-cancelled");
    const int stoppedAt = dialog->findChild<QProgressBar*>("ProgressBar")->value();
    EXPECT_GT(stoppedAt, 0) << "the bar stays where the update stopped";
    EXPECT_EQ(rig.app.portOwner, shell::kOwnerNobody) << "the line is given back";

    // Started again (the controller waits in its loader), the bar starts from 0.
    dialog->findChild<QCheckBox*>("RecoverChk")->click();
    QTest::mouseClick(dialog->findChild<QPushButton*>("UpDateBt"), Qt::LeftButton);
    rig.flush();
    EXPECT_TRUE(dialog->logic().updating());
    EXPECT_LT(dialog->findChild<QProgressBar*>("ProgressBar")->value(), stoppedAt);
}

// Before an update starts, the window says what the controller must be in for the file's model.
TEST(UpdateWindow, SaysBeforeTheStartWhatTheControllerMustBeIn) {
    const struct {
        int model;
        const char* said;
    } cases[] = {{firmware::kModelRx2, msg::kRx2EnterLoaderFirst}, {firmware::kModelRx5, ""}};
    DemoWindows rig;
    TempDir dir;
    rig.window().logic().MenuItemClick("FWUPDATE1");
    rig.flush();
    auto* dialog = rig.window().findChild<gui::UpdateDialog*>();
    ASSERT_NE(dialog, nullptr);
    for (const auto& c : cases) {
        const std::string path = dir.file(("model" + std::to_string(c.model) + ".ku").c_str()).string();
        WriteFile(path, MakeKu(c.model, ImageRecords(256, 16)));
        ASSERT_NO_FATAL_FAILURE(ChooseFile(rig, *dialog, path));
        EXPECT_TRUE(dialog->findChild<QPushButton*>("UpDateBt")->isEnabled()) << c.model;
        EXPECT_EQ(dialog->findChild<QWidget*>("ErrMess")->property("text").toString(), QString::fromUtf8(c.said)) << c.model;
    }
}

}  // namespace
}  // namespace korvan::testing
