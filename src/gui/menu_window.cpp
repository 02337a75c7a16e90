/*
 * Builds the menu editor window from the menu logic's control table, sizes its table by the
 * program's font, and routes each button, edit, list, radio button and table click to the matching
 * logic handler. The logic reads and writes files through the window's file host and hides the
 * window through its onClose hook. Each change of the view model re-renders the controls, then
 * unchecks any radio button the model leaves unchecked.
 */
#include "gui/menu_window.hpp"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>

#include "gui/window_builder.hpp"
#include "gui/window_scale.hpp"

namespace korvan::gui {
namespace {

// Indexed by the number passed to the logic: LevelChooseBtn1 is 0, and so on.
const char* const kLevelButtons[] = {"LevelChooseBtn1", "LevelChooseBtn2", "LevelChooseBtn3"};
const char* const kHideButtons[] = {"HideChooseBtn1", "HideChooseBtn2"};

}  // namespace

MenuWindow::MenuWindow(monitor::MonitorEngine& engine, QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("LevelAndHide");
    // files_ is declared before logic_ in the class, so it is already built when the logic
    // receives it.
    logic_ = std::make_unique<menusetup::MenuLogic>(engine, files_);
    binder_ = std::make_unique<ViewBinder>(logic_->view());
    WindowBuilder build(this, *binder_);
    build.build(menusetup::MenuLogic::Controls());
    auto* table = build.get<QTableWidget>("MenuTable");
    table->setColumnCount(menusetup::kTableColumns);
    // The design's cells, grown with the program's font.
    const int column = FontScaled(64), row = FontScaled(24);
    table->horizontalHeader()->setDefaultSectionSize(column);
    table->verticalHeader()->setDefaultSectionSize(row);
    // Wide enough for every column plus a scaled margin, and tall enough for 20 rows.
    table->setMinimumSize(column * menusetup::kTableColumns + FontScaled(20), row * 20);

    using L = menusetup::MenuLogic;
    // The handler is a pointer to a member of the logic that takes no arguments, called on logic_
    // when the named button is clicked.
    auto button = [this](const char* name, void (L::*handler)()) {
        connect(findChild<QPushButton*>(name), &QPushButton::clicked, this, [this, handler] { ((*logic_).*handler)(); });
    };
    button("LoadMenuInfoBtn", &L::LoadMenuInfoBtnClick);
    button("LoadAllMenuInfoBtn", &L::LoadAllMenuInfoBtnClick);
    button("UploadAllMenuBtn", &L::UploadAllMenuBtnClick);
    button("MReadFBtn", &L::MReadFBtnClick);
    button("MSaveFBtn", &L::MSaveFBtnClick);
    button("RetBtn", &L::RetBtnClick);
    button("MEditOKBtn", &L::MEditOKBtnClick);
    button("MenuCancelBtn", &L::MenuCancelBtnClick);
    connect(findChild<QLineEdit*>("MenuNumber"), &QLineEdit::textEdited, this,
            [this](const QString& text) { logic_->MenuNumberChange(ss(text)); });
    connect(findChild<QComboBox*>("MenuLevelBox"), &QComboBox::activated, this, [this](int i) { logic_->MenuLevelBoxChange(i); });
    connect(findChild<QComboBox*>("MenuHideBox"), &QComboBox::activated, this, [this](int i) { logic_->MenuHideBoxChange(i); });
    for (int i = 0; i < 3; ++i)
        connect(findChild<QRadioButton*>(kLevelButtons[i]), &QRadioButton::clicked, this, [this, i] { logic_->LevelChooseBtnClick(i); });
    for (int i = 0; i < 2; ++i)
        connect(findChild<QRadioButton*>(kHideButtons[i]), &QRadioButton::clicked, this, [this, i] { logic_->HideChooseBtnClick(i); });
    // The table gives the row first, while the logic takes the column first.
    connect(table, &QTableWidget::cellClicked, this, [this](int row, int column) { logic_->MenuTableClick(column, row); });
    // The logic's close only hides the window, which lives on for the run.
    logic_->onClose = [this] { hide(); };
    binder_->renderOnChange(this, [this] {
        render();
    });
    binder_->renderAll();
}

// Without this, a later model change would call render on a destroyed window.
MenuWindow::~MenuWindow() { logic_->view().setOnChange({}); }

void MenuWindow::render() {
    // The binder sets text, items and checks. Unchecking a radio button is left to the loop below.
    binder_->render();
    // An exclusive radio button cannot be unchecked on its own: "nothing chosen" needs the
    // exclusivity lifted for a moment.
    for (const char* name : {kLevelButtons[0], kLevelButtons[1], kLevelButtons[2], kHideButtons[0], kHideButtons[1]}) {
        auto* radio = findChild<QRadioButton*>(name);
        // Only a button that is checked on screen and unchecked in the model is touched. One that
        // should be checked is left to the binder.
        if (radio->isChecked() && !logic_->view()[name].checked) {
            radio->setAutoExclusive(false);
            radio->setChecked(false);
            radio->setAutoExclusive(true);
        }
    }
}

void MenuWindow::open() {
    // The logic prepares its data before the first render, so the window shows that data when it
    // appears.
    logic_->FormShow();
    render();
    // Placed relative to the parent only when the window is hidden, so reopening a visible window
    // keeps it where the user put it.
    if (!isVisible()) PlaceWindow(*this, parentWidget());
    show();
    raise();
    activateWindow();
}

}  // namespace korvan::gui
