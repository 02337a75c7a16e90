/*
 * Shows the recorder: a chart widget that keeps its picture in an off-screen pixmap, and a dialog
 * that builds its controls from the recorder's table and passes user actions to
 * recorder::RecorderWindow. The chart logic, given this widget through setCanvas, draws with fill,
 * line, text, scrollLeft and polyline. These paint onto the pixmap and queue one flush per
 * event-loop turn to repaint the widget. The hover readout is drawn over the pixmap only when the
 * widget paints. The dialog also answers the logic's prompts through callbacks, using message
 * boxes and file dialogs that are window-modal and deleted on close. Its height is chosen from the
 * screen at construction, and the chart's geometry follows from it.
 */
#include "gui/recorder_window.hpp"
#include "gui/qt_translations.hpp"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPolygon>
#include <QWheelEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "gui/window_builder.hpp"
#include "protocol/messages.hpp"
#include "recorder/csv_export.hpp"
#include "recorder/recorder_controls.hpp"

namespace korvan::gui {
namespace {

using recorder::Indexed;

// The position whose curve a click into this address box toggles.
constexpr const char* kCurveTag = "curveTag";

// Splits a 0xRRGGBB value into its bytes: 0x00FF80 gives red 0, green 255 and blue 128.
QColor ToColor(ui::Rgb rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// "Description (*.rec)|*.REC" as a Qt file dialog filter: "Description (*.rec *.REC)".
QString QtFilter(const std::string& filter) {
    // The part after the bar goes before the last ')' of the description, so "Record
    // (*.rec)|*.REC" becomes "Record (*.rec *.REC)". Neither part is trimmed, and with no ')'
    // after the first character the pattern is dropped.
    const QString text = Shown(filter);
    const int bar = text.indexOf('|');
    if (bar < 0) return text;
    const QString upper = text.mid(bar + 1);
    QString description = text.left(bar);
    const int close = description.lastIndexOf(')');
    if (close > 0) description.insert(close, " " + upper);
    return description;
}

}  // namespace

// Opaque painting: paintEvent covers the whole widget with the pixmap, so Qt need not clear it
// first.
ChartWidget::ChartWidget(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

// The painter is ended before the pixmap it paints on is destroyed.
ChartWidget::~ChartWidget() { painter_.reset(); }

// The canvas spans 0..right and 0..bottom inclusive, so right 799 and bottom 599 give an 800 by
// 600 pixmap. Any open painter is ended first, because the pixmap is replaced.
void ChartWidget::setCanvasSize(int right, int bottom) {
    painter_.reset();
    pixmap_ = QPixmap(right + 1, bottom + 1);
    pixmap_.fill(Qt::white);
    setFixedSize(pixmap_.size());
}

// Opens one painter on the pixmap when first needed and keeps it across calls. The first call in
// an event-loop turn also queues flush. Drawing calls made together therefore share one painter
// and one repaint.
QPainter& ChartWidget::painter() {
    if (!painter_) {
        painter_ = std::make_unique<QPainter>(&pixmap_);
        painter_->setFont(font());
    }
    if (!flushQueued_) {
        flushQueued_ = true;
        QTimer::singleShot(0, this, &ChartWidget::flush);
    }
    return *painter_;
}

void ChartWidget::flush() {
    // Ends the painter so the pixmap holds everything drawn so far, then asks for a repaint.
    // saveChartImage calls this directly as well.
    flushQueued_ = false;
    painter_.reset();
    update();
}

// The bounds are inclusive, as in setCanvasSize.
void ChartWidget::fill(int right, int bottom, ui::Rgb color) { painter().fillRect(0, 0, right + 1, bottom + 1, ToColor(color)); }

void ChartWidget::line(int x1, int y1, int x2, int y2, ui::Rgb color, int width, bool dotted) {
    QPen pen(ToColor(color), width, dotted ? Qt::DotLine : Qt::SolidLine);
    painter().setPen(pen);
    painter().drawLine(x1, y1, x2, y2);
}

void ChartWidget::text(int x, int y, const std::string& text, ui::Rgb color) {
    QPainter& p = painter();
    p.setPen(ToColor(color));
    // y is the top of the text; adding the ascent gives the baseline that drawText expects.
    p.drawText(QPoint(x, y + p.fontMetrics().ascent()), Shown(text));
}

void ChartWidget::scrollLeft(int left, int top, int right, int bottom) {
    painter_.reset();  // a pixmap scrolls only while nobody paints on it
    // Moves the contents inside the rectangle one pixel to the left, then queues a repaint the
    // same way painter() does.
    pixmap_.scroll(-1, 0, QRect(QPoint(left, top), QPoint(right, bottom)));
    if (!flushQueued_) {
        flushQueued_ = true;
        QTimer::singleShot(0, this, &ChartWidget::flush);
    }
}

void ChartWidget::polyline(const std::vector<Point>& points, ui::Rgb color, int width) {
    QPolygon polygon(static_cast<int>(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i) polygon.setPoint(static_cast<int>(i), points[i].x, points[i].y);
    QPainter& p = painter();
    // A wide pen goes through Qt's path stroker, far slower than its one-pixel lines: a line of
    // width w is drawn as w one-pixel lines, each one pixel right of and below the one before
    // (w pixels thick both along and across the axes).
    p.setPen(QPen(ToColor(color), 0));
    // Width 3 draws at offsets (0,0), (1,1) and (2,2); a width of 0 or less still draws once.
    for (int d = 0; d < std::max(width, 1); ++d) p.drawPolyline(polygon.translated(d, d));
}

void ChartWidget::setReadout(Readout readout) {
    // A readout with no lines hides the overlay at the next paint.
    readout_ = std::move(readout);
    update();
}

void ChartWidget::paintEvent(QPaintEvent*) {
    // Any painter still open on the pixmap is ended before the pixmap is drawn onto the widget.
    painter_.reset();
    QPainter p(this);
    p.drawPixmap(0, 0, pixmap_);
    if (readout_.lines.empty()) return;
    p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1, Qt::DashLine));
    p.drawLine(readout_.x, readout_.top, readout_.x, readout_.bottom);
    const QFontMetrics metrics(font());
    int width = 0;
    for (const auto& line : readout_.lines) width = std::max(width, metrics.horizontalAdvance(line.first));
    // Black texts, each curve's behind a square of its colour: pale colours read badly as text.
    const int swatch = metrics.height() - 6;
    // The box is as wide as the widest text, plus the swatch, plus 18 pixels of padding. Its
    // height is one font height per line plus 6.
    QRect box(0, 0, width + swatch + 18, static_cast<int>(readout_.lines.size()) * metrics.height() + 6);
    // Beside the line, on the side with room.
    const int left = readout_.x + 8 + box.width() < this->width() ? readout_.x + 8 : readout_.x - 8 - box.width();
    box.moveTo(std::max(left, 0), readout_.top + 4);
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.setBrush(QColor(0xFF, 0xFF, 0xFF, 0xE8));
    p.drawRect(box);
    int y = box.top() + 3;
    for (const auto& [text, colour] : readout_.lines) {
        // Black marks a line with no curve colour, such as the time line, which gets no swatch.
        if (colour != QColor(Qt::black)) {
            p.setPen(Qt::black);
            p.setBrush(colour);
            p.drawRect(box.left() + 6, y + 3, swatch, swatch);
        }
        p.setPen(Qt::black);
        p.drawText(QRect(box.left() + swatch + 12, y, width + 2, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
        y += metrics.height();
    }
}

RecorderDialog::RecorderDialog(shell::AppState& state, serial::Scheduler& scheduler, shell::MainWindowLogic& main,
                               QWidget* parent)
    : QDialog(parent), main_(main) {
    setObjectName("PRecord");
    // The logic takes this dialog as its host for messages, questions and file dialogs.
    logic_ = std::make_unique<recorder::RecorderWindow>(state, scheduler, main.apdComPort1(), *this);
    // The main window's logic is given the recorder engine here, and null again in the destructor.
    main_.setRecorder(&logic_->engine());
    binder_ = std::make_unique<ViewBinder>(logic_->view());

    // The window opens as large as the screen allows; the chart's geometry follows its height.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect free = screen->availableGeometry();
        // Beside the chart the commands (about 330 pixels), under it the ten positions (about 200).
        height_ = std::clamp(std::min(free.height() - 200, (free.width() - 330) * 600 / 795), 300, 1500);
    }
    WindowBuilder build(this, *binder_);
    build.build(recorder::RecorderControls());
    // The chart sits in a margin-free layout inside the RecdIme control, so it fills that control.
    chart_ = new ChartWidget(build.get<QWidget>("RecdIme"));
    auto* box = new QVBoxLayout(build.get<QWidget>("RecdIme"));
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(chart_);
    const recorder::ChartGeometry g = recorder::ChartGeometry::ForHeight(height_);
    // The canvas takes the geometry's right and bottom edges before the logic's chart is pointed
    // at it.
    chart_->setCanvasSize(g.right, g.bottom);
    logic_->chart().setCanvas(chart_);
    // The side panel sits at the top of its grid cell rather than centred beside the taller chart.
    build.grid("PRecord")->setAlignment(build.get<QWidget>("SidePL"), Qt::AlignTop);
    connectEvents(build);

    binder_->renderOnChange(this, [this] {
        binder_->render();
        paintStartPanel();
    });
    binder_->renderAll();
    paintStartPanel();
}

void RecorderDialog::paintStartPanel() {
    // Only the panel itself: a plain style sheet would colour its button too.
    const QString sheet = QString("#BackGndP { background: %1; }").arg(ToColor(logic_->view()["BackGndP"].color).name());
    if (startPanel_->styleSheet() != sheet) startPanel_->setStyleSheet(sheet);
}

RecorderDialog::~RecorderDialog() {
    // The logic is closed, then loses its canvas and its change callback, before the child widgets
    // and the logic are destroyed. The main window forgets the engine last.
    logic_->FormClose();
    logic_->chart().setCanvas(nullptr);
    logic_->view().setOnChange({});
    main_.setRecorder(nullptr);
}

void RecorderDialog::connectEvents(const WindowBuilder& build) {
    auto button = [&](const char* name) { return build.get<QPushButton>(name); };
    // Enter belongs to the sample counter (a jump), not to a default button of the dialog.
    for (QPushButton* b : findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(button("StartBt"), &QPushButton::clicked, this, [this] { logic_->StartBtClick(); });
    // These buttons are checkable, so the clicked signal carries whether the button is now down.
    for (const char* name : {"SaveBt", "RePlayBt"}) button(name)->setCheckable(true);
    connect(button("SaveBt"), &QPushButton::clicked, this, [this](bool down) { logic_->SaveBtClick(down); });
    connect(button("RePlayBt"), &QPushButton::clicked, this, [this](bool down) { logic_->RePlayBtClick(down); });
    connect(button("CsvBt"), &QPushButton::clicked, this, [this] { logic_->CsvBtClick(); });
    connect(button("ExitBt3"), &QPushButton::clicked, this, [this] { logic_->ExitBt3Click(); });
    connect(button("PngBt"), &QPushButton::clicked, this, [this] { logic_->PngBtClick(); });
    chart_->setMouseTracking(true);
    // WheelFocus lets a click, Tab or the wheel give the chart focus, so its +, = and - keys reach
    // chartEvent.
    chart_->setFocusPolicy(Qt::WheelFocus);
    chart_->installEventFilter(this);
    const char* play[] = {"PlayBt", "PauseBt", "StopBt"};
    // Play, pause and stop share one handler, with tags 0, 1 and 2 in that order.
    for (int tag = 0; tag < 3; ++tag)
        connect(button(play[tag]), &QPushButton::clicked, this, [this, tag] { logic_->PlayBtClick(tag); });

    // The start panel shows its state in its colour (lime idle, red recording).
    startPanel_ = build.get<QWidget>("BackGndP");
    // Without WA_StyledBackground, a plain QWidget would not draw its style sheet background.
    startPanel_->setAttribute(Qt::WA_StyledBackground);
    auto* loop = build.get<QLineEdit>("LoopCnt");
    loop->setFont(QFont("Monospace"));
    loop->installEventFilter(this);
    loopCnt_ = loop;
    connect(build.get<QSlider>("TrackBar"), &QSlider::valueChanged, this, [this](int v) { logic_->TrackBarChange(v); });

    auto* sample = build.get<QSpinBox>("SampleTime");
    // The sample time runs from 0 to 99 and, further down, each address from 0 to 247.
    sample->setRange(0, 99);
    connect(sample, &QSpinBox::valueChanged, this, [this](int v) { logic_->SampleTimeChange(v); });
    for (int k = 0; k < recorder::kPositions; ++k) {
        auto* spin = build.get<QSpinBox>(Indexed("ComAddr", k));
        spin->setRange(0, 247);
        spin->setProperty(ViewBinder::kViewColors, true);
        connect(spin, &QSpinBox::valueChanged, this, [this, k](int v) { logic_->ComAddrChange(k, v); });
        // A click into the address box toggles the position's curve as a click on its caption
        // does; the box keeps the click (focus, caret), and its arrows only change the number.
        if (auto* edit = spin->findChild<QLineEdit*>()) {
            // The inner line edit carries the position number, which eventFilter reads back on a
            // mouse press.
            edit->setProperty(kCurveTag, k);
            edit->installEventFilter(this);
        }
        auto* caption = build.get<QLabel>(Indexed("DevicePL", k));
        // Captions carry their position in "tag"; eventFilter treats a press on any watched widget
        // with that property as a caption click.
        caption->setProperty("tag", k);
        caption->setCursor(Qt::PointingHandCursor);
        caption->setAutoFillBackground(true);
        caption->installEventFilter(this);
        for (const char* part : {"DevicePL", "ComAddr", "PV"}) build.get<QWidget>(Indexed(part, k))->setMaximumWidth(100);
    }
    connect(build.get<QComboBox>("DisplayMd"), &QComboBox::activated, this, [this](int i) { logic_->DisplayMdChange(i); });
    connect(build.get<QComboBox>("BGColor"), &QComboBox::activated, this, [this](int i) { logic_->BGColorChange(i); });
    for (const char* name : {"MaxScale", "MinScale"}) {
        const std::string control = name;
        // Only user edits reach the logic, together with the control's name.
        connect(build.get<QLineEdit>(name), &QLineEdit::textEdited, this,
                [this, control](const QString& t) { logic_->ScaleTextChange(control, ss(t)); });
    }
}

void RecorderDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Runs once, at the first show: the dialog takes its size and centres on the available screen.
    // Only then does the logic's FormShow get the chart height, and the chart is painted.
    if (shown_) return;
    shown_ = true;
    adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
    logic_->FormShow(height_);
    logic_->RecdImePaint();
}

void RecorderDialog::done(int result) {
    // Escape ends the window as its close button does.
    logic_->FormClose();
    QDialog::done(result);
}

void RecorderDialog::closeEvent(QCloseEvent* event) {
    logic_->FormClose();
    QDialog::closeEvent(event);
}

bool RecorderDialog::saveChartImage(const std::string& path) {
    // Flushing ends the open painter, so all pending drawing is in the pixmap before it is
    // written. The result is false when Qt cannot write the PNG.
    chart_->flush();
    return chart_->pixmap().save(qs(path), "PNG");
}

// Builds the overlay for column x: the time first, then one line for each position that has a
// value there, in its curve's colour. When the chart has no reading at x, the readout stays empty
// and the overlay disappears.
void RecorderDialog::showReadout(int x) {
    ChartWidget::Readout readout;
    const recorder::RecordChart& chart = logic_->chart();
    if (const std::optional<recorder::ChartReading> reading = chart.readAt(x)) {
        readout.x = x;
        readout.top = chart.geometry().top;
        readout.bottom = chart.geometry().base;
        readout.lines.emplace_back(qs(reading->time), QColor(Qt::black));
        for (int k = 0; k < recorder::kPositions; ++k) {
            const std::optional<std::int16_t>& v = reading->values[static_cast<std::size_t>(k)];
            if (!v) continue;
            // The fixed template is translated before the address and the value are filled in, so
            // its translation can be found.
            const QString text = Shown("地址 %1  %2").arg(chart.addresses()[k]).arg(qs(recorder::OneDecimal(*v)));
            readout.lines.emplace_back(text, ToColor(recorder::kCurveColors[static_cast<std::size_t>(k)]));
        }
    }
    chart_->setReadout(std::move(readout));
}

// Returns true only for the events it consumes: the wheel and the +, = and - keys. Presses,
// releases, moves and leaves still go on to the chart widget.
bool RecorderDialog::chartEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // dragX_ holds the last x of a left-button drag, or -1 when there is none.
        if (mouse->button() == Qt::LeftButton) dragX_ = mouse->position().toPoint().x();
        return false;
    }
    case QEvent::MouseButtonRelease:
        dragX_ = -1;
        return false;
    case QEvent::MouseMove: {
        const int x = static_cast<QMouseEvent*>(event)->position().toPoint().x();
        if (dragX_ >= 0 && (static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton)) {
            // Dragging right from 300 to 310 passes -10.
            logic_->ChartDrag(dragX_ - x);  // the picture follows the mouse
            dragX_ = x;
        }
        showReadout(x);
        return false;
    }
    case QEvent::Leave:
        chart_->setReadout({});
        return false;
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const int delta = wheel->angleDelta().y();
        if (delta == 0) return false;
        const int x = wheel->position().toPoint().x();
        // A notch is 120, and smaller deltas still count as one step: 240 gives 2, 60 gives 1 and
        // -60 gives -1.
        logic_->ChartWheel(delta > 0 ? std::max(1, delta / 120) : std::min(-1, delta / 120), x);
        showReadout(x);
        return true;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const recorder::ChartGeometry& g = logic_->chart().geometry();
        if (key != Qt::Key_Plus && key != Qt::Key_Equal && key != Qt::Key_Minus) return false;
        // + or = counts as one wheel notch up at the plot's middle x, and - as one notch down.
        logic_->ChartWheel(key == Qt::Key_Minus ? -1 : 1, g.left + g.width / 2);
        return true;
    }
    default:
        return false;
    }
}

bool RecorderDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == chart_) {
        if (chartEvent(event)) return true;
        return QDialog::eventFilter(watched, event);
    }
    if (watched == loopCnt_ && event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The loop counter passes its whole text on each key release, together with whether the
        // key was Return or Enter.
        logic_->LoopCntKeyUp(ss(static_cast<QLineEdit*>(watched)->text()), key == Qt::Key_Return || key == Qt::Key_Enter);
    } else if (event->type() == QEvent::MouseButtonPress) {
        // A press on a caption is consumed. A press in an address box toggles the curve but still
        // goes on, so the box keeps its focus and caret.
        const QVariant tag = watched->property("tag");
        if (tag.isValid()) {
            logic_->DevicePL0Click(tag.toInt());
            return true;
        }
        if (const QVariant curve = watched->property(kCurveTag); curve.isValid()) logic_->DevicePL0Click(curve.toInt());
    }
    return QDialog::eventFilter(watched, event);
}

void RecorderDialog::openBox(QDialog* box) {
    // Every box and file dialog is opened here: window-modal, without a nested event loop, and
    // deleted when it closes.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

void RecorderDialog::showMessage(const std::string& text) {
    openBox(new QMessageBox(QMessageBox::NoIcon, Shown(recorder::kRecorderCaption), Shown(text), QMessageBox::Ok, this));
}

void RecorderDialog::ask(const std::string& text, const std::string& caption, std::function<void(bool)> answer) {
    auto* box = new QMessageBox(QMessageBox::Question, Shown(caption), Shown(text), QMessageBox::Ok | QMessageBox::Cancel, this);
    connect(box, &QMessageBox::finished, this, [answer = std::move(answer)](int result) { answer(result == QMessageBox::Ok); });
    openBox(box);
}

void RecorderDialog::showFileError() {
    openBox(new QMessageBox(QMessageBox::Critical, Shown(msg::kFileErrorCaption), Shown(msg::kFileErrorText),
                            QMessageBox::Ok | QMessageBox::Cancel, this));
}

void RecorderDialog::chooseSaveFile(const std::string& filter, const std::string& suffix, FileChosen chosen) {
    auto* dialog = new QFileDialog(this, QString(), QString(), QtFilter(filter));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets this suffix.
    dialog->setDefaultSuffix(qs(suffix));
    dialog->setOption(QFileDialog::DontConfirmOverwrite);  // the recorder asks itself
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // Whichever of fileSelected and finished comes first takes the callback out of the shared
    // holder and calls it. A chosen file is therefore not followed by nullopt.
    auto done = std::make_shared<FileChosen>(std::move(chosen));
    connect(dialog, &QFileDialog::fileSelected, this, [done](const QString& file) {
        if (*done) std::exchange(*done, {})(ss(file));
    });
    connect(dialog, &QDialog::finished, this, [done] {
        if (*done) std::exchange(*done, {})(std::nullopt);
    });
    openBox(dialog);
}

void RecorderDialog::chooseOpenFile(const std::string& filter, FileChosen chosen) {
    // Works like chooseSaveFile, but for an existing file and with no default suffix.
    auto* dialog = new QFileDialog(this, QString(), QString(), QtFilter(filter));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    auto done = std::make_shared<FileChosen>(std::move(chosen));
    connect(dialog, &QFileDialog::fileSelected, this, [done](const QString& file) {
        if (*done) std::exchange(*done, {})(ss(file));
    });
    connect(dialog, &QDialog::finished, this, [done] {
        if (*done) std::exchange(*done, {})(std::nullopt);
    });
    openBox(dialog);
}

}  // namespace korvan::gui
