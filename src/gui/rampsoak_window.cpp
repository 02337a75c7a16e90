/*
 * Builds the ramp/soak editor window from RampSoakLogic's control table and passes widget events
 * to that logic, which holds the program and the view model; the ViewBinder writes the model back.
 * The curve area is a plain widget whose painting and mouse handling this window takes over
 * through an event filter, drawing with PaintCurve from the logic's curve and actual samples.
 * open() shows the window in a set order: the logic's FormShow, then sizing for the station's
 * family, then a full render, then placement. files_ serves the logic's file dialogs and also
 * saves the curve as a PNG.
 */
#include "gui/rampsoak_window.hpp"

#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>

#include "files/save_file.hpp"
#include "gui/curve_painter.hpp"
#include "gui/window_builder.hpp"
#include "gui/window_scale.hpp"
#include "protocol/messages.hpp"

namespace korvan::gui {
namespace {

// The least height of the program table: a header and about eight rows.
constexpr int kLeastTableHeight = 180;

}  // namespace

RampSoakWindow::RampSoakWindow(monitor::MonitorEngine& engine, QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName("RampSoak");
    // files_ is declared before logic_, so it is already constructed when it is handed to the
    // logic here.
    logic_ = std::make_unique<rampsoak::RampSoakLogic>(engine, files_);
    binder_ = std::make_unique<ViewBinder>(logic_->view());
    WindowBuilder build(this, *binder_);
    build.build(rampsoak::RampSoakLogic::Controls());
    curve_ = build.get<QWidget>("ProgCurve");
    curve_->installEventFilter(this);
    curve_->setMouseTracking(true);
    table_ = build.get<QTableWidget>("ProgTable");
    // The upload bar runs from 0 to 1000, ten steps per percent.
    build.get<QProgressBar>("UpLoadBarP")->setRange(0, 1000);
    // The minutes of an hour run from 0 to 59; the hours have their own combo.
    build.get<QSpinBox>("TimeMin")->setRange(0, 59);
    connectEvents();
    // The logic closes the window by hiding it. The window lives on for the next open().
    logic_->onClose = [this] { hide(); };
    binder_->renderOnChange(this, [this] {
        // The family may have changed with the selected station: the table's columns first.
        table_->setColumnCount(rampsoak::Shape(logic_->family()).programs + 1);
        binder_->render();
        curve_->update();
    });
    binder_->renderAll();
}

std::vector<PvPoint> RampSoakWindow::actual() const {
    std::vector<PvPoint> points;
    // Converts the logic's samples to the painter's points, minutes against tenths, keeping their
    // order.
    for (const rampsoak::PvSample& s : logic_->actual()) points.push_back({s.minutes, s.tenths});
    return points;
}

void RampSoakWindow::saveCurvePng() {
    // The part after the bar adds the upper-case pattern. A cancelled dialog gives nullopt, and
    // then nothing is saved.
    files_.chooseSaveFile("PNG (*.png)|*.PNG", [this](const std::optional<std::string>& chosen) {
        if (!chosen) return;
        // The path gets the "png" extension through WithExtension before Qt writes it. If the
        // write fails, the save-failed message is shown.
        if (!curveImage().save(qs(files::WithExtension(*chosen, "png")), "PNG")) files_.showMessage(msg::kSaveFailed, msg::kFileErrorCaption);
    });
}

RampSoakWindow::~RampSoakWindow() { logic_->view().setOnChange({}); }

void RampSoakWindow::connectEvents() {
    // Connects a named push button to a logic member that takes no arguments.
    auto button = [this](const char* name, void (rampsoak::RampSoakLogic::*handler)()) {
        auto* b = findChild<QPushButton*>(name);
        connect(b, &QPushButton::clicked, this, [this, handler] { ((*logic_).*handler)(); });
    };
    button("ReadSBt", &rampsoak::RampSoakLogic::ReadSBtClick);
    button("WrBt", &rampsoak::RampSoakLogic::WrBtClick);
    button("ReadFBt", &rampsoak::RampSoakLogic::ReadFBtClick);
    button("SaveFBt", &rampsoak::RampSoakLogic::SaveFBtClick);
    button("EditPBt", &rampsoak::RampSoakLogic::EditPBtClick);
    button("RetBt", &rampsoak::RampSoakLogic::RetBtClick);
    button("POKBt", &rampsoak::RampSoakLogic::POKBtClick);
    button("CancelBtP", &rampsoak::RampSoakLogic::CancelBtPClick);
    connect(findChild<QPushButton*>("SaveCurveBt"), &QPushButton::clicked, this, [this] { saveCurvePng(); });

    auto* start = findChild<QComboBox*>("ProgStart");
    auto* startStep = findChild<QComboBox*>("ProgStartStep");
    // Both start combos send the pair of current indexes, whichever of them was changed.
    for (QComboBox* combo : {start, startStep})
        connect(combo, &QComboBox::activated, this,
                [this, start, startStep] { logic_->ProgStartChange(start->currentIndex(), startStep->currentIndex()); });
    connect(findChild<QComboBox*>("MaxStep"), &QComboBox::activated, this, [this](int i) { logic_->MaxStepChange(i); });
    connect(findChild<QComboBox*>("StepLink"), &QComboBox::activated, this, [this](int i) { logic_->StepLinkChange(i); });
    connect(findChild<QComboBox*>("TimeHour"), &QComboBox::activated, this, [this](int i) { logic_->TimeHourChange(i); });
    auto* minute = findChild<QSpinBox*>("TimeMin");
    connect(minute, &QSpinBox::valueChanged, this, [this](int value) {
        // Rendering the model sets the value too: only the user's changes are events.
        const std::string text = std::to_string(value);
        if (text != logic_->view().text("TimeMin")) logic_->TimeMinChange(text);
    });
    auto* sp = findChild<QLineEdit*>("SPEdit");
    connect(sp, &QLineEdit::textEdited, this, [this](const QString& text) { logic_->SPEditChange(ss(text)); });
    connect(sp, &QLineEdit::returnPressed, this, [this] { logic_->SPEditKeyPress('\r'); });
    connect(table_, &QTableWidget::cellClicked, this, [this](int row, int column) {
        // The logic takes the column first, then the row.
        logic_->ProgTableClick(column, row);
        focusEditor();
    });
}

// The first of the four editors that is visible and enabled gets the focus. A line edit also has
// its text selected, so typing replaces it. If no editor qualifies, the focus stays where it was.
void RampSoakWindow::focusEditor() {
    // The cell's editor shows now, not after the queued render: what the user types next goes there.
    binder_->render();
    for (const char* name : {"SPEdit", "MaxStep", "StepLink", "TimeHour"}) {
        auto* editor = findChild<QWidget*>(name);
        if (!editor || !editor->isVisibleTo(this) || !editor->isEnabled()) continue;
        editor->setFocus(Qt::MouseFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(editor)) edit->selectAll();
        return;
    }
}

void RampSoakWindow::sizeForFamily() {
    const bool large = logic_->family() == rampsoak::ProgramFamily::Large;
    const auto& shape = rampsoak::Shape(logic_->family());
    // The design's sizes, grown with the program's font.
    const int tableWidth = FontScaled(large ? 961 : 515);
    const int tableHeight = FontScaled(large ? 759 : 422);
    table_->setColumnCount(shape.programs + 1);
    table_->setFixedSize(tableWidth, tableHeight);
    // The columns share the width left beside the row captions and a scroll bar, so the rows
    // scroll up and down only.
    const int captionColumn = FontScaled(80);
    // For example, with width 515, a caption column of 80, a 17-pixel scroll bar and a 1-pixel
    // frame, room is 515 - 80 - 17 - 2 = 416. With four programs, each column is then 104 wide.
    const int room = tableWidth - captionColumn - table_->verticalScrollBar()->sizeHint().width() - 2 * table_->frameWidth();
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setColumnWidth(0, captionColumn);
    // Integer division can leave up to programs - 1 pixels unused at the right.
    for (int c = 1; c <= shape.programs; ++c) table_->setColumnWidth(c, room / shape.programs);
    table_->verticalHeader()->setDefaultSectionSize(FontScaled(20));
    curve_->setFixedSize(logic_->curveWidth(), rampsoak::kCurveViewHeight);
    // The curve's room is kept while it is hidden: the window is sized once, for the curve too.
    QSizePolicy keep = curve_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    curve_->setSizePolicy(keep);
    // On a low screen the table's rows scroll, so that the curve, the progress and the buttons
    // under it stay in sight.
    const QMargins frame = FrameMargins(*this);
    const int excess = sizeHint().height() - (FreeScreenArea().height() - frame.top() - frame.bottom());
    // Suppose the window wants 900 pixels of height but the screen leaves 850 inside the frame.
    // The excess is 50, and the table loses 50, though never dropping below FontScaled(180).
    if (excess > 0) table_->setFixedHeight(std::max(FontScaled(kLeastTableHeight), tableHeight - excess));
}

void RampSoakWindow::open() {
    // sizeForFamily reads the family after FormShow, and renderAll runs only once the table has
    // its columns and sizes.
    logic_->FormShow();
    sizeForFamily();
    binder_->renderAll();
    PlaceWindow(*this, parentWidget());
    show();
    raise();
    activateWindow();
}

QImage RampSoakWindow::curveImage() const {
    // The image is the curve view's size and is painted without a mouse position, so it has no
    // readout.
    QImage image(logic_->curveWidth(), rampsoak::kCurveViewHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    PaintCurve(painter, logic_->curve(), image.width(), image.height(), actual());
    return image;
}

bool RampSoakWindow::eventFilter(QObject* watched, QEvent* event) {
    // The curve widget's own painting is replaced here; returning true stops the default paint.
    if (watched == curve_ && event->type() == QEvent::Paint) {
        QPainter painter(curve_);
        PaintCurve(painter, logic_->curve(), curve_->width(), curve_->height(), actual(), mouse_);
        return true;
    }
    if (watched == curve_ && event->type() == QEvent::MouseMove) {
        // The cursor position is kept so the next paint draws the readout there. Leave clears it.
        mouse_ = static_cast<QMouseEvent*>(event)->position();
        curve_->update();
    } else if (watched == curve_ && event->type() == QEvent::Leave) {
        mouse_.reset();
        curve_->update();
    }
    // Mouse moves and leaves still go on to normal processing after the repaint is requested.
    return QWidget::eventFilter(watched, event);
}

}  // namespace korvan::gui
