// The program and menu editors opened from the monitor window's menu on the demo line, in virtual
// time: read from the controller, shown in the table and the curve. With KORVAN_SCREENSHOT_DIR set
// each editor is also saved there as a picture.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <cstdlib>
#include <string>

#include "gui/curve_painter.hpp"
#include "gui/menu_window.hpp"
#include "gui/monitor_window.hpp"
#include "gui/rampsoak_window.hpp"
#include "gui/window_scale.hpp"
#include "support/gui_rig.hpp"
#include "support/qt_app.hpp"
#include "support/shell_fakes.hpp"

namespace korvan::testing {
namespace {

class EditorsOnDemoLine : public DemoWindows {
public:
    EditorsOnDemoLine() {
        window().logic().MenuItemClick("MONITOR1");
        flush();
    }
    void connect(int address) {
        monitor().findChild<QSpinBox*>("ComAddr0")->setValue(address);
        QTest::mouseClick(monitor().findChild<QPushButton*>("RunBt0"), Qt::LeftButton);
        ASSERT_TRUE(runUntil([&] { return monitor().engine().state().stations[0].modelCode != 0; }));
        // The parameter poll enables the editors' menu items.
        ASSERT_TRUE(runUntil([&] { return monitor().findChild<QAction*>("RampSoakprogram1")->isEnabled(); }, 60000));
    }
    void screenshot(QWidget& widget, const std::string& name) { Screenshot(widget, "editors-" + name); }
};

struct Station {
    int address;
    const char* name;
    int programs;
};

class ProgramEditorOnDemo : public ::testing::TestWithParam<Station> {};

TEST_P(ProgramEditorOnDemo, OpensFromTheMonitorReadsAndShowsTheSetAndItsCurve) {
    EditorsOnDemoLine rig;
    rig.connect(GetParam().address);
    rig.monitor().findChild<QAction*>("RampSoakprogram1")->trigger();
    rig.flush();
    gui::RampSoakWindow& editor = rig.monitor().rampSoakWindow();
    ASSERT_TRUE(editor.isVisible());
    EXPECT_FALSE(editor.isModal());
    const QSize opened = editor.size();
    QTest::mouseClick(editor.findChild<QPushButton*>("ReadSBt"), Qt::LeftButton);
    ASSERT_TRUE(rig.runUntil([&] { return editor.logic().loaded() && !editor.logic().busy(); }, 600000));
    rig.flush();
    // On the screen, whatever its height, with the save button in the window; a read does not
    // make the window grow.
    EXPECT_EQ(editor.size(), opened);
    const QRect g = editor.geometry(), f = gui::FreeScreenArea();
    EXPECT_TRUE(f.contains(g)) << "window " << g.x() << "," << g.y() << " " << g.width() << "x" << g.height() << " screen "
                               << f.x() << "," << f.y() << " " << f.width() << "x" << f.height();
    auto* savePicture = editor.findChild<QPushButton*>("SaveCurveBt");
    EXPECT_TRUE(editor.rect().contains(QRect(savePicture->mapTo(&editor, QPoint(0, 0)), savePicture->size())));
    auto* table = editor.findChild<QTableWidget*>("ProgTable");
    EXPECT_EQ(table->columnCount(), GetParam().programs + 1);
    EXPECT_EQ(table->item(0, 1)->text(), QString::fromUtf8("程序 0"));
    // The demo program has steps with time: the curve is drawn.
    EXPECT_TRUE(editor.findChild<QWidget*>("ProgCurve")->isVisible());
    const QImage curve = editor.curveImage();
    // Inside the plot area: the legend has the colours too.
    const rampsoak::CurvePlotArea area = rampsoak::CurvePlotArea::ForView(curve.width(), curve.height());
    const QRect plot(area.left, area.top, area.width + 1, area.height);
    bool coloured = false;
    for (int x = plot.left(); x <= plot.right() && !coloured; ++x)
        for (int y = plot.top(); y <= plot.bottom() && !coloured; ++y) coloured = curve.pixelColor(x, y) == QColor(0, 128, 0);
    EXPECT_TRUE(coloured) << "green program path";
    // The demo controller runs its program: a few minutes later the actual PV is over the path,
    // drawn in red, and the window says where the program is.
    rig.advance(3 * 60 * 1000);
    EXPECT_GE(editor.logic().actual().size(), 100u);
    EXPECT_NE(editor.logic().view().text("RunInfo").find("步骤"), std::string::npos) << editor.logic().view().text("RunInfo");
    const QImage withPv = editor.curveImage();
    bool red = false;
    for (int x = plot.left(); x <= plot.right() && !red; ++x)
        for (int y = plot.top(); y <= plot.bottom() && !red; ++y) red = withPv.pixelColor(x, y).red() > 200 && withPv.pixelColor(x, y).green() < 80;
    EXPECT_TRUE(red) << "the actual PV";

    // 另存图档 (PNG): the picture as shown, with the labels of both axes around the plot.
    TempDir dir;
    ChooseInFileDialog(rig, editor, "SaveCurveBt", dir.file("curve").string());
    const QImage saved(QString::fromStdString(dir.file("curve.png").string()));
    ASSERT_FALSE(saved.isNull());
    EXPECT_TRUE(saved.convertToFormat(QImage::Format_RGB32) == editor.curveImage().convertToFormat(QImage::Format_RGB32));
    auto dark = [&](const QRect& r) {
        int n = 0;
        for (int x = r.left(); x <= r.right(); ++x)
            for (int y = r.top(); y <= r.bottom(); ++y) n += saved.pixelColor(x, y).lightness() < 128;
        return n;
    };
    EXPECT_GT(dark(QRect(2, area.top, area.left - 8, area.height)), 20) << "value labels";
    EXPECT_GT(dark(QRect(area.left, area.top + area.height + 6, area.width, saved.height() - area.top - area.height - 8)), 20)
        << "time labels";
    // The mouse over the path: the reading follows it (on screen, not in the picture).
    auto* view = editor.findChild<QWidget*>("ProgCurve");
    const QPointF at(area.left + area.width / 3, area.top + area.height / 2);
    QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    rig.flush();
    EXPECT_FALSE(view->grab().toImage().convertToFormat(QImage::Format_RGB32) == editor.curveImage().convertToFormat(QImage::Format_RGB32));
    rig.screenshot(*view, std::string(GetParam().name) + "-curve-reading");
    QTest::mouseClick(editor.findChild<QPushButton*>("EditPBt"), Qt::LeftButton);
    rig.flush();
    rig.screenshot(editor, std::string(GetParam().name) + "-program");
}

INSTANTIATE_TEST_SUITE_P(Demo, ProgramEditorOnDemo, ::testing::Values(Station{6, "rx7", 16}, Station{5, "rx2", 8}),
                         [](const auto& info) { return std::string(info.param.name); });

// The file dialog of `button` answers `path`, as when the user accepts it; returns the name
// filters the dialog offered.
QStringList AnswerFileDialog(EditorsOnDemoLine& rig, QWidget& window, const char* button, const QString& path) {
    QTest::mouseClick(window.findChild<QPushButton*>(button), Qt::LeftButton);
    rig.flush();
    auto* dialog = window.findChild<QFileDialog*>();
    if (!dialog) return {};
    const QStringList filters = dialog->nameFilters();
    emit dialog->fileSelected(path);
    static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
    rig.flush();
    return filters;
}

// The program editor of the demo RX2 at address 5 with the set read from it.
gui::RampSoakWindow* LoadedProgramEditor(EditorsOnDemoLine& rig) {
    rig.connect(5);
    rig.monitor().findChild<QAction*>("RampSoakprogram1")->trigger();
    rig.flush();
    gui::RampSoakWindow& editor = rig.monitor().rampSoakWindow();
    QTest::mouseClick(editor.findChild<QPushButton*>("ReadSBt"), Qt::LeftButton);
    if (!rig.runUntil([&] { return editor.logic().loaded() && !editor.logic().busy(); }, 600000)) return nullptr;
    return &editor;
}

// A program set saved under a name without an extension gets the program files' extension, so
// that the open dialog's filter lists it.
TEST(ProgramEditorFiles, ANameWithoutExtensionIsSavedWithTheProgramExtension) {
    EditorsOnDemoLine rig;
    gui::RampSoakWindow* loaded = LoadedProgramEditor(rig);
    ASSERT_NE(loaded, nullptr);
    gui::RampSoakWindow& editor = *loaded;
    TempDir dir;
    ASSERT_FALSE(AnswerFileDialog(rig, editor, "SaveFBt", QString::fromStdString(dir.file("oven").string())).isEmpty());
    EXPECT_TRUE(dir.exists("oven.r$s"));
    EXPECT_FALSE(dir.exists("oven"));

    const QStringList offered = AnswerFileDialog(rig, editor, "ReadFBt", QString::fromStdString(dir.file("oven.r$s").string()));
    ASSERT_EQ(offered.size(), 1);
    const QString patterns = offered[0].section('(', 1).chopped(1);
    EXPECT_EQ(QDir(QString::fromStdString(dir.str())).entryList(patterns.split(' '), QDir::Files), QStringList{"oven.r$s"});
}

// A click on a cell of the program grid puts the keyboard focus into that cell's editor: what
// the user types next goes there.
TEST(ProgramEditorGrid, AClickedCellsEditorTakesTheKeyboard) {
    EditorsOnDemoLine rig;
    gui::RampSoakWindow* loaded = LoadedProgramEditor(rig);
    ASSERT_NE(loaded, nullptr);
    gui::RampSoakWindow& editor = *loaded;
    QTest::mouseClick(editor.findChild<QPushButton*>("EditPBt"), Qt::LeftButton);
    rig.flush();
    auto* table = editor.findChild<QTableWidget*>("ProgTable");
    struct CellCase {
        int row;
        const char* editor;
    };
    for (const CellCase& c : {CellCase{2, "SPEdit"}, CellCase{3, "TimeHour"}, CellCase{1, "MaxStep"}, CellCase{4, "SPEdit"}}) {
        SCOPED_TRACE(c.row);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(c.row, 1)).center());
        ASSERT_NE(editor.focusWidget(), nullptr);
        EXPECT_EQ(editor.focusWidget()->objectName(), c.editor);
        rig.flush();
        EXPECT_TRUE(editor.focusWidget()->isVisible());
    }
    // Typing replaces the set point shown.
    QTest::keyClicks(editor.focusWidget(), "123");
    EXPECT_EQ(editor.findChild<QLineEdit*>("SPEdit")->text(), "123");
}

TEST(MenuEditorOnDemo, ReadsAllItemsOfTheRx7) {
    EditorsOnDemoLine rig;
    rig.connect(6);
    rig.monitor().findChild<QAction*>("MenuLevelHide")->trigger();
    rig.flush();
    gui::MenuWindow& editor = rig.monitor().menuWindow();
    ASSERT_TRUE(editor.isVisible());
    QTest::mouseClick(editor.findChild<QPushButton*>("LoadAllMenuInfoBtn"), Qt::LeftButton);
    ASSERT_TRUE(rig.runUntil([&] { return editor.logic().menuSet().known[92] && !editor.logic().busy(); }, 600000));
    rig.flush();
    auto* table = editor.findChild<QTableWidget*>("MenuTable");
    EXPECT_FALSE(table->item(1, 2)->text().isEmpty());
    EXPECT_TRUE(editor.findChild<QPushButton*>("UploadAllMenuBtn")->isEnabled());
    rig.screenshot(editor, "rx7-menu");
}

rampsoak::ProgramSet LargestSet() {
    rampsoak::ProgramSet set;
    for (int p = 0; p < 16; ++p) {
        set.lastStepRef(p) = 15;
        set.cyclesRef(p) = 99;
        set.linkRef(p) = (p + 1) % 16;
    }
    for (int k = 0; k < 256; ++k) {
        set.setPoint[static_cast<std::size_t>(k)] = (k * 397) % 20000 - 10000;
        set.time[static_cast<std::size_t>(k)] = 1;
    }
    return set;
}

// The painter joins the pieces of the path that fall in one pixel column; the picture is the same
// as drawing every line of the curve one by one, for a chain squeezed onto the canvas (tens of
// lines per column) and for one stretched over it.
TEST(ProgramCurvePaint, JoinedColumnsPaintTheSamePixelsAsEveryLine) {
    rampsoak::ProgramSet stretched;
    stretched.lastStepRef(0) = 4;
    stretched.linkRef(0) = 16;
    for (int k = 0; k < 5; ++k) {
        stretched.setPoint[static_cast<std::size_t>(k)] = k % 2 ? 300 : 2000 - 100 * k;
        stretched.time[static_cast<std::size_t>(k)] = k + 1;
    }
    for (const rampsoak::ProgramSet& set : {LargestSet(), stretched}) {
        const rampsoak::Curve curve = rampsoak::ProgramCurve(set, 1000);
        ASSERT_TRUE(curve.visible);
        QImage joined(1000, rampsoak::kCurveHeight, QImage::Format_RGB32);
        QImage each(joined.size(), QImage::Format_RGB32);
        joined.fill(Qt::white);
        each.fill(Qt::white);
        {
            QPainter painter(&joined);
            gui::PaintCurveLines(painter, curve, joined.width(), joined.height());
        }
        {
            QPainter painter(&each);
            for (const rampsoak::CurveLine& line : curve.lines) {
                const std::uint32_t c = line.colour;
                painter.setPen(QPen(QColor(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF)), 2));
                painter.drawLine(line.x0, line.y0, line.x1, line.y1);
            }
        }
        EXPECT_TRUE(joined == each) << curve.lines.size() << " lines";
    }
}

// The readout under the mouse: the time and set point of the path at the cursor, with the PV drawn
// there; nothing above the plot area.
TEST(ProgramCurvePaint, ReadoutFollowsTheMouse) {
    rampsoak::ProgramSet set;
    set.family = rampsoak::ProgramFamily::Large;
    set.linkRef(0) = 17;
    set.lastStepRef(0) = 1;
    set.setPoint[0] = 1000;
    set.time[0] = 10;
    set.setPoint[1] = 960;
    set.time[1] = 20;
    const int width = 560, height = rampsoak::kCurveViewHeight;
    const rampsoak::CurvePlotArea area = rampsoak::CurvePlotArea::ForView(width, height);
    const rampsoak::Curve curve = rampsoak::ProgramCurve(set, area.width, area.height);
    ASSERT_FALSE(curve.xDivides);
    ASSERT_FALSE(curve.yDivides);
    const QPointF atTen(area.left + curve.x(10), area.top + area.height / 2);
    const std::vector<gui::PvPoint> pv = {{2.0, 250}, {10.0, 987}};
    EXPECT_EQ(gui::CurveReadout(curve, width, height, atTen), QString::fromUtf8("0:10  100 °C"));
    EXPECT_EQ(gui::CurveReadout(curve, width, height, atTen, pv), QString::fromUtf8("0:10  100 °C  PV 98.7 °C"));
    const QPointF atTwenty(area.left + curve.x(20), area.top + 5);
    EXPECT_EQ(gui::CurveReadout(curve, width, height, atTwenty), QString::fromUtf8("0:20  98 °C"));
    EXPECT_FALSE(gui::CurveReadout(curve, width, height, QPointF(atTen.x(), area.top - 5)));
}

// The largest program set (16 programs of 16 steps, every step timed, a chain that comes round):
// the time one curve takes to paint, printed for the record (rampsoak_benchmark measures it).
TEST(ProgramCurvePaint, LargestSetPaintTime) {
    App();  // the axes' labels need the application's fonts
    const rampsoak::CurvePlotArea area = rampsoak::CurvePlotArea::ForView(1000);
    const rampsoak::Curve curve = rampsoak::ProgramCurve(LargestSet(), area.width, area.height);
    ASSERT_TRUE(curve.visible);
    QImage image(1000, rampsoak::kCurveViewHeight, QImage::Format_RGB32);
    constexpr int kRounds = 50;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kRounds; ++i) {
        QPainter painter(&image);
        gui::PaintCurve(painter, curve, image.width(), image.height());
    }
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6 / kRounds;
    std::printf("curve of the largest set: %zu lines, %.3f ms per paint\n", curve.lines.size(), ms);
    RecordProperty("paint_ms", std::to_string(ms));
}

}  // namespace
}  // namespace korvan::testing
