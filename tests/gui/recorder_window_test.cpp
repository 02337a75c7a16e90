// The recorder window opened from the real main window, on the demo line in virtual time: a
// recording drawn into the chart's pixmap, and the line given back when the window closes.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "gui/main_window.hpp"
#include "gui/recorder_window.hpp"
#include "recorder/recorder_controls.hpp"
#include "support/gui_rig.hpp"
#include "support/shell_fakes.hpp"

namespace korvan::testing {
namespace {

// Pixels of the plot in a curve's colour.
int PixelsOf(const QPixmap& pixmap, ui::Rgb rgb) {
    const QImage image = pixmap.toImage();
    const QColor color((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) == color;
    return n;
}

TEST(RecorderWindow, RecordsTheDemoLineIntoTheChartAndGivesTheLineBack) {
    DemoWindows rig;
    rig.window().logic().MenuItemClick("RECODER1");
    rig.flush();
    auto* dialog = rig.window().findChild<gui::RecorderDialog*>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("Korvan控制器记录程序"));

    dialog->findChild<QSpinBox*>("ComAddr1")->setValue(4);
    dialog->findChild<QSpinBox*>("SampleTime")->setValue(0);
    QTest::mouseClick(dialog->findChild<QPushButton*>("StartBt"), Qt::LeftButton);
    rig.flush();
    EXPECT_EQ(rig.app.portOwner, shell::kOwnerRecorder);
    EXPECT_EQ(dialog->findChild<QPushButton*>("StartBt")->text(), QString::fromUtf8("停止"));
    ASSERT_TRUE(rig.runUntil([&] { return dialog->logic().engine().sampleCounter() >= 10; }));

    // Both curves are in the pixmap, in their colours.
    EXPECT_GT(PixelsOf(dialog->chart().pixmap(), recorder::kCurveColors[0]), 10);
    EXPECT_GT(PixelsOf(dialog->chart().pixmap(), recorder::kCurveColors[1]), 10);
    EXPECT_EQ(PixelsOf(dialog->chart().pixmap(), recorder::kCurveColors[2]), 0);

    dialog->close();
    rig.flush();
    EXPECT_EQ(rig.app.portOwner, shell::kOwnerNobody);
    EXPECT_FALSE(rig.port1->isOpen());
    EXPECT_FALSE(rig.window().logic().modalOpen());
}

// A record file named without an extension is written with the record files' extension.
TEST(RecorderWindow, ARecordFileNamedWithoutExtensionGetsTheRecordExtension) {
    DemoWindows rig;
    TempDir dir;
    rig.window().logic().MenuItemClick("RECODER1");
    rig.flush();
    auto* dialog = rig.window().findChild<gui::RecorderDialog*>();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->findChild<QPushButton*>("SaveBt"), Qt::LeftButton);
    rig.flush();
    auto* files = dialog->findChild<QFileDialog*>();
    ASSERT_NE(files, nullptr);
    emit files->fileSelected(QString::fromStdString(dir.file("run").string()));
    static_cast<QDialog*>(files)->done(QDialog::Accepted);
    rig.flush();
    ASSERT_TRUE(dialog->logic().armed());

    dialog->findChild<QSpinBox*>("ComAddr0")->setValue(1);
    QTest::mouseClick(dialog->findChild<QPushButton*>("StartBt"), Qt::LeftButton);
    ASSERT_TRUE(rig.runUntil([&] { return dialog->logic().engine().sampleCounter() >= 2; }));
    // While it records, the window names the file.
    auto* name = dialog->findChild<QLabel*>("RecFileLb");
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->isVisible());
    EXPECT_EQ(name->text(), QString::fromUtf8("纪录档案: run.rec"));
    QTest::mouseClick(dialog->findChild<QPushButton*>("StartBt"), Qt::LeftButton);
    rig.flush();
    EXPECT_FALSE(name->isVisible());
    EXPECT_TRUE(dir.exists("run.rec"));
    EXPECT_FALSE(dir.exists("run"));
    dialog->close();
    rig.flush();
}

// A click into a position's address box toggles that position's curve, as a click on its caption
// does, for each of the ten; the box is silver while the curve is hidden, white again when shown.
TEST(RecorderWindow, ClickIntoEachAddressBoxTogglesItsCurve) {
    DemoWindows rig;
    rig.window().logic().MenuItemClick("RECODER1");
    rig.flush();
    auto* dialog = rig.window().findChild<gui::RecorderDialog*>();
    ASSERT_NE(dialog, nullptr);
    const recorder::RecordChart& chart = dialog->logic().chart();
    auto box = [&](int k) { return dialog->findChild<QSpinBox*>(QString::fromStdString(recorder::Indexed("ComAddr", k))); };
    for (int k = 0; k < recorder::kPositions; ++k) box(k)->setValue(k + 1);
    rig.flush();

    for (int k = 0; k < recorder::kPositions; ++k) {
        SCOPED_TRACE(k);
        auto* edit = box(k)->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        const std::string name = recorder::Indexed("ComAddr", k);
        QTest::mouseClick(edit, Qt::LeftButton);
        rig.flush();
        for (int j = 0; j < recorder::kPositions; ++j) EXPECT_EQ(chart.shown(j), j != k) << j;
        EXPECT_EQ(dialog->logic().view()[name].color, ui::colors::kSilver);
        QTest::mouseClick(edit, Qt::LeftButton);
        rig.flush();
        EXPECT_TRUE(chart.shown(k));
        EXPECT_EQ(dialog->logic().view()[name].color, ui::colors::kWhite);
    }
    dialog->close();
    rig.flush();
}

}  // namespace
}  // namespace korvan::testing
