/*
 * Builds two Qt windows over a traffic log: a traffic table whose buttons and filters call the
 * TrafficView logic, and a small statistics tool window that renders a StatisticsView. In each, a
 * ViewBinder renders the logic's view model into widgets made by WindowBuilder, and the table's
 * first row is then moved into the header. The traffic window polls its logic on a timer started
 * by open() and renders when the model reports a change. The statistics panel refreshes and
 * renders on its own one-second timer, which runs only while the panel is shown.
 */
#include "gui/traffic_window.hpp"
#include "gui/qt_translations.hpp"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>

#include "gui/window_builder.hpp"
#include "gui/window_scale.hpp"

namespace korvan::gui {
namespace {

// A table's first row names the columns: it goes into the header, which stays in sight.
void ShowFirstRowAsHeader(QTableWidget* table) {
    // An empty table has no row to take the names from, so the header is left as it is.
    if (table->rowCount() == 0) return;
    QStringList names;
    for (int column = 0; column < table->columnCount(); ++column)
        names << (table->item(0, column) ? table->item(0, column)->text() : QString());
    table->setHorizontalHeaderLabels(names);
    table->horizontalHeader()->show();
    // Hidden, not removed: the row count still includes it, which is why render() treats a table
    // of one row as one without data.
    table->setRowHidden(0, true);
}

}  // namespace

TrafficWindow::TrafficWindow(traffic::TrafficLog& log, QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("PTraffic");
    logic_ = std::make_unique<traffic::TrafficView>(log);
    binder_ = std::make_unique<ViewBinder>(logic_->view());
    WindowBuilder build(this, *binder_);
    build.build(traffic::TrafficView::Controls());

    // Row 1 of the window's grid takes all spare height, and column 8 of the tool row takes all
    // spare width, so extra room goes there and not to the other controls.
    QGridLayout* body = build.grid("PTraffic");
    body->setRowStretch(1, 1);
    build.grid("TrafficTools")->setColumnStretch(8, 1);
    build.grid("TrafficTools")->setContentsMargins(0, 0, 0, 0);
    table_ = build.get<QTableWidget>("TrafficRows");
    table_->setFont(QFont("Monospace"));
    table_->setWordWrap(false);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->horizontalHeader()->setStretchLastSection(true);
    // Every row is one monospace line plus 4 pixels, with no wrapping.
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);

    connect(build.get<QPushButton>("PauseBt"), &QPushButton::clicked, this, [this] { logic_->PauseBtClick(); });
    connect(build.get<QPushButton>("ClearBt"), &QPushButton::clicked, this, [this] { logic_->ClearBtClick(); });
    connect(build.get<QComboBox>("StationFilter"), &QComboBox::activated, this,
            [this](int index) { logic_->StationFilterSelect(index); });
    connect(build.get<QComboBox>("OutcomeFilter"), &QComboBox::activated, this,
            [this](int index) { logic_->OutcomeFilterSelect(index); });
    connect(build.get<QPushButton>("SaveTextBt"), &QPushButton::clicked, this, [this] { askFileAndSave(false); });
    connect(build.get<QPushButton>("SaveCsvBt"), &QPushButton::clicked, this, [this] { askFileAndSave(true); });

    // The clock only asks the logic to take what came; the model's changes render, once per
    // event-loop turn.
    refresh_ = new QTimer(this);
    connect(refresh_, &QTimer::timeout, this, [this] { logic_->refresh(); });
    // The model's change callback calls render(), which also keeps the header and the scroll
    // position.
    binder_->renderOnChange(this, [this] {
        render();
    });
    // Everything is rendered once at the start, so the columns can be sized to the first contents.
    binder_->renderAll();
    showHeaderRow();
    table_->resizeColumnsToContents();
}

// The change callback captures this, so it is cleared before the window and its logic go away.
TrafficWindow::~TrafficWindow() { logic_->view().setOnChange({}); }

void TrafficWindow::render() {
    // The newest frame stays in sight unless the user has scrolled up to read.
    QScrollBar* bar = table_->verticalScrollBar();
    // Measured before rendering, because new rows raise the maximum; a bar one step short of the
    // end still counts as at the end.
    const bool atEnd = bar->value() >= bar->maximum() - 1;
    const int before = table_->rowCount();
    binder_->render();
    showHeaderRow();
    // Columns are sized to their contents once, when the first data row arrives: 1 row before and
    // 5 after resizes, 5 before and 9 after does not.
    if (before <= 1 && table_->rowCount() > 1) table_->resizeColumnsToContents();
    if (atEnd) table_->scrollToBottom();
}

void TrafficWindow::showHeaderRow() { ShowFirstRowAsHeader(table_); }

void TrafficWindow::showLanguage() {
    // The header labels come from row 0, so they must be taken again after every text is rendered
    // anew.
    binder_->renderAll();
    showHeaderRow();
}

void TrafficWindow::open() {
    // A running timer is not restarted, so opening again keeps the period; the refresh right after
    // fills the table without waiting 250 ms.
    if (!refresh_->isActive()) refresh_->start(kRefreshMs);
    logic_->refresh();
    if (!isVisible() && !placed_) {
        placed_ = true;
        CentreWindow(*this, nullptr, QSize(1200, 600));
    }
    show();
    raise();
    activateWindow();
}

void TrafficWindow::askFileAndSave(bool csv) {
    // Opened without waiting: the answer comes as a signal.
    auto* dialog = new QFileDialog(this, csv ? Shown("存为CSV") : Shown("存为文本"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilter(csv ? QStringLiteral("CSV (*.csv)") : Shown("文本 (*.txt)"));
    dialog->setDefaultSuffix(csv ? QStringLiteral("csv") : QStringLiteral("txt"));
    connect(dialog, &QFileDialog::fileSelected, this, [this, csv](const QString& file) {
        // An empty string from save() means success; any other text is shown in a warning box,
        // which is also opened without waiting.
        const std::string problem = logic_->save(ss(file), csv);
        if (problem.empty()) return;
        auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), Shown(problem), QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    });
    dialog->open();
}

// The timer is made but not started here: showEvent starts it and hideEvent stops it.
StatisticsPanel::StatisticsPanel(const traffic::TrafficLog& log, QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName("BusStats");
    logic_ = std::make_unique<traffic::StatisticsView>(log);
    binder_ = std::make_unique<ViewBinder>(logic_->view());
    WindowBuilder build(this, *binder_);
    build.build(traffic::StatisticsView::Controls());
    table_ = build.get<QTableWidget>("BusStatsTable");
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &StatisticsPanel::refresh);
    binder_->renderAll();
    ShowFirstRowAsHeader(table_);
}

StatisticsPanel::~StatisticsPanel() = default;

void StatisticsPanel::refresh() {
    logic_->refresh();
    binder_->render();
    ShowFirstRowAsHeader(table_);
}

void StatisticsPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Refreshed at once, so a newly shown panel does not wait a second for its numbers.
    refresh();
    timer_->start(1000);
    if (placed_) return;
    placed_ = true;
    // As large as its table, at the bottom right of the monitor, where it covers the least.
    const int frame = 2 * table_->frameWidth();
    table_->resizeColumnsToContents();
    table_->resizeRowsToContents();
    // The table's minimum is its headers' full lengths plus the frame on both sides, so the
    // panel's size hint covers the whole table.
    table_->setMinimumSize(table_->horizontalHeader()->length() + frame, table_->verticalHeader()->length() + frame);
    const QRect free = FreeScreenArea();
    const QRect owner = parentWidget() ? parentWidget()->frameGeometry() : free;
    const QSize size = sizeHint().boundedTo(free.size());
    resize(size);
    // A rectangle of the panel's size whose bottom-right corner is the owner's bottom-right corner
    // (the free area's without a parent) goes, with the free area, to CentredWithin to get the
    // top-left.
    move(CentredWithin(size, QRect(owner.bottomRight() - QPoint(size.width(), size.height()), size), free).topLeft());
}

void StatisticsPanel::hideEvent(QHideEvent* event) {
    timer_->stop();
    QWidget::hideEvent(event);
}

void StatisticsPanel::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // closed is emitted after the base handler has run.
    emit closed();
}

}  // namespace korvan::gui
