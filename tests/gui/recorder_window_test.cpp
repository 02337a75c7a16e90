// The recorder window opened from the real main window, on the demo line in virtual time: a
// recording drawn into the chart's pixmap, and the line given back when the window closes.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QWheelEvent>
#include <cmath>

#include "gui/main_window.hpp"
#include "gui/recorder_window.hpp"
#include "recorder/csv_export.hpp"
#include "recorder/record_file.hpp"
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
    Screenshot(*dialog, "recorder-recording");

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
    ChooseInFileDialog(rig, *dialog, "SaveBt", dir.file("run").string());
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

// A replayed file on screen: the wheel zooms it out to the whole file and in again, a drag pans,
// the mouse shows the time and values under it, and the chart goes into a PNG file as shown.
TEST(RecorderWindow, ReplayedFileZoomsPansReadsAndSavesAsPng) {
    DemoWindows rig;
    TempDir dir;
    const std::string rec = dir.file("ten.rec").string();
    {
        recorder::RecordWriter writer;
        recorder::RecordHeader header;
        header.addresses = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        ASSERT_TRUE(writer.create(rec, header));
        for (int n = 0; n < 36000; ++n) {
            recorder::Sample s;
            for (int k = 0; k < recorder::kPositions; ++k)
                s.words[static_cast<std::size_t>(k)] = static_cast<std::uint16_t>(200 + 40 * k + (n / (60 + 7 * k)) % 30);
            const int second = 8 * 3600 + n;
            s.time = {second / 3600, second / 60 % 60, second % 60, 0};
            ASSERT_TRUE(writer.append(s));
        }
    }
    rig.window().logic().MenuItemClick("RECODER1");
    rig.flush();
    auto* dialog = rig.window().findChild<gui::RecorderDialog*>();
    ASSERT_NE(dialog, nullptr);
    ChooseInFileDialog(rig, *dialog, "RePlayBt", rec);
    ASSERT_TRUE(dialog->logic().inReplay());
    dialog->logic().LoopCntKeyUp("36000", true);
    rig.flush();
    Screenshot(*dialog, "recorder-replay");

    gui::ChartWidget& chart = dialog->chart();
    const recorder::ChartGeometry& g = dialog->logic().chart().geometry();
    auto wheel = [&](int x, int delta) {
        QWheelEvent event(QPointF(x, g.base / 2), chart.mapToGlobal(QPointF(x, g.base / 2)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&chart, &event);
        rig.flush();
    };
    wheel(g.left + g.width / 2, -120 * 8);
    ASSERT_TRUE(dialog->logic().zoomed());
    EXPECT_EQ(dialog->logic().zoom().count(), 36000u) << "out to the whole file";
    Screenshot(*dialog, "recorder-whole-file");
    wheel(g.left, 120 * 2);
    EXPECT_EQ(dialog->logic().zoom().count(), 9000u);
    EXPECT_EQ(dialog->logic().zoom().first(), 0u);
    QTest::mousePress(&chart, Qt::LeftButton, Qt::NoModifier, QPoint(g.left + 300, 100));
    QTest::mouseMove(&chart, QPoint(g.left + 200, 100));
    QTest::mouseRelease(&chart, Qt::LeftButton, Qt::NoModifier, QPoint(g.left + 200, 100));
    rig.flush();
    // Dragged left by 100 columns of 9000 / width samples each.
    EXPECT_EQ(dialog->logic().zoom().first(), static_cast<std::uint64_t>(std::llround(100.0 * 9000 / g.width)));

    // The keys zoom around the middle of the plot.
    QTest::keyClick(&chart, Qt::Key_Minus);
    rig.flush();
    EXPECT_EQ(dialog->logic().zoom().count(), 18000u);
    QTest::keyClick(&chart, Qt::Key_Plus);
    rig.flush();
    EXPECT_EQ(dialog->logic().zoom().count(), 9000u);

    // The reading under the mouse: the time first, then one line per curve, in its colour.
    // A move event of its own: where QTest puts the cursor depends on the window's place on the screen.
    const QPointF at(g.left + 360, 100);
    QMouseEvent move(QEvent::MouseMove, at, chart.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&chart, &move);
    rig.flush();
    const std::optional<recorder::ChartReading> reading = dialog->logic().chart().readAt(g.left + 360);
    ASSERT_TRUE(reading);
    const auto& lines = chart.readout().lines;
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0].first, QString::fromStdString(reading->time));
    EXPECT_EQ(lines[3].first, QString::fromStdString("地址 3  " + recorder::OneDecimal(*reading->values[2])));
    EXPECT_EQ(lines[3].second, QColor(0x80, 0x00, 0x80));
    Screenshot(*dialog, "recorder-zoomed-reading");

    const std::string png = dir.file("chart").string();
    ChooseInFileDialog(rig, *dialog, "PngBt", png);
    QImage saved(QString::fromStdString(png + ".png"));
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), chart.pixmap().size());
    EXPECT_TRUE(saved == chart.pixmap().toImage().convertToFormat(saved.format())) << "the chart as shown";
    dialog->close();
    rig.flush();
}

}  // namespace
}  // namespace korvan::testing
