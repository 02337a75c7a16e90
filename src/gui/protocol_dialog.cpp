/*
 * Builds the protocol settings dialog from the logic's control table and passes every user action
 * to ProtocolDialogLogic, which keeps the state. The ViewBinder writes the logic's view model back
 * onto the widgets. The constructor creates the logic first, then the binder over its view, then
 * the controls, so each get<> lookup finds a built control before it is connected. The dialog
 * renders whenever the view changes and again on each show, and after every render it raises the
 * detection panel above the settings.
 */
#include "gui/protocol_dialog.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedLayout>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "gui/notice_window.hpp"
#include "gui/radio_group.hpp"
#include "gui/window_builder.hpp"

namespace korvan::gui {

ProtocolDialog::ProtocolDialog(shell::AppState& state, shell::MessageHost& host, shell::MainPort& mainPort,
                               std::function<std::string(int)> describePort, QWidget* parent)
    : QDialog(parent) {
    setObjectName("Protocol");
    // The logic must exist before the binder, which is built over the logic's view.
    logic_ = std::make_unique<comset::ProtocolDialogLogic>(state, host, mainPort, std::move(describePort));
    binder_ = std::make_unique<ViewBinder>(logic_->view());
    // The handlers below capture this reference to the object that logic_ owns, rather than the
    // pointer member.
    auto& logic = *logic_;

    // No title-bar buttons: the window closes through its own buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setStyleSheet("QDialog#Protocol { background: #FFFF00; }");

    WindowBuilder build(this, *binder_);
    // Creates the controls listed in the logic's table under this dialog; the get<> lookups below
    // find them by those names.
    build.build(comset::ProtocolDialogLogic::Controls());

    // The COM buttons are named from COM1 to COM<kComButtons>, counting from 1. Each handler gets
    // the button's number, so a click on COM3 calls COM1Click(3).
    for (int n = 1; n <= comset::kComButtons; ++n)
        connect(build.get<QRadioButton>("COM" + std::to_string(n)), &QRadioButton::clicked, this,
                [&logic, n] { logic.COM1Click(n); });
    // The five radio groups share one connection loop. Format has its own handler; the other
    // groups pass their name and the clicked index to RadioGroupClick.
    for (const char* name : {"Baudrate", "Parity", "DataLen", "StopBit", "Format"}) {
        // The name is copied into a std::string so that each lambda holds its own copy to compare
        // against.
        const std::string group = name;
        connect(build.get<RadioGroup>(group), &RadioGroup::indexClicked, this, [&logic, group](int index) {
            if (group == "Format") logic.FormatClick(index);
            else logic.RadioGroupClick(group, index);
        });
    }
    // Each preset combo stores its chosen item through setPreset and then runs AddrPreSetCloseUp,
    // whichever box changed. activated fires only on user choices, so the binder writing a model
    // value into a combo does not come back here.
    for (const char* name : {"AddrPreSet", "BaudPreSet", "LengthPreSet", "ParityPreSet", "StopPreSet", "ProtocolPreSet",
                             "AfterBaud", "AfterParity", "AfterLength", "AfterStop", "AfterProtocol"}) {
        const std::string box = name;
        connect(build.get<QComboBox>(box), &QComboBox::activated, this, [&logic, box](int item) {
            logic.setPreset(box, item);
            logic.AddrPreSetCloseUp();
        });
    }
    for (const char* name : {"BeforeAddr", "AfterAddr"}) {
        const std::string edit = name;
        // textEdited fires only for user edits, unlike textChanged, so text written in by the
        // binder does not reach BeforeAddrChange.
        connect(build.get<QLineEdit>(edit), &QLineEdit::textEdited, this,
                [&logic, edit](const QString& text) { logic.BeforeAddrChange(edit, text.toStdString()); });
    }
    connect(build.get<QCheckBox>("SyncChk"), &QCheckBox::clicked, this, [&logic](bool on) { logic.SyncChkClick(on); });
    // The logic asks for notices through this callback, and each notice opens over this dialog.
    logic.setOnNotice([this](shell::NoticeMode mode) { NoticeWindow::openNotice(mode, this); });
    // The plain push buttons are mapped by object name to a member function of the logic, which
    // the lambda calls through the pointer-to-member.
    const std::pair<const char*, void (comset::ProtocolDialogLogic::*)()> buttons[] = {
        {"OKBt", &comset::ProtocolDialogLogic::OKBtClick},
        {"CancelBt", &comset::ProtocolDialogLogic::CancelBtClick},
        {"AutoDetectBt", &comset::ProtocolDialogLogic::AutoDetectBtClick},
        {"SETBt", &comset::ProtocolDialogLogic::SETBtClick},
        {"SetCloseBt", &comset::ProtocolDialogLogic::SetCloseBtClick},
        {"SetStartBt", &comset::ProtocolDialogLogic::SetStartBtClick},
    };
    for (const auto& [name, handler] : buttons)
        connect(build.get<QPushButton>(name), &QPushButton::clicked, this, [&logic, handler] { (logic.*handler)(); });

    // The detection panel covers the settings: opaque, in the window's colour.
    auto* detect = build.get<QWidget>("DetectPL");
    // A child widget without auto-fill draws no background, and the settings behind it would show
    // through. The yellow matches the dialog's style sheet.
    detect->setAutoFillBackground(true);
    QPalette palette = detect->palette();
    palette.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0x00));
    detect->setPalette(palette);
    auto* table = build.get<QTableWidget>("ResultTable");
    connect(table, &QTableWidget::cellClicked, this, [&logic](int row, int) { logic.ResultTableSelectCell(row); });
    // The result columns take the logic's widths scaled by 3/2, so 60 becomes 90. At most three
    // columns are set, and fewer if the table has fewer.
    for (int c = 0; c < table->columnCount() && c < 3; ++c) table->setColumnWidth(c, comset::kResultColumnWidths[c] * 3 / 2);
    // Row 7 of the detection panel's grid takes all the spare height, so the other rows keep their
    // natural height.
    build.grid("DetectPL")->setRowStretch(7, 1);

    // The zero timer defers accept() until the logic's handler that asked to close has returned.
    logic.setOnClose([this] { QTimer::singleShot(0, this, &QDialog::accept); });
    // Rendering can raise controls over the detection panel, so the panel is raised again after
    // each render.
    binder_->renderOnChange(this, [this] {
        binder_->render();
        keepDetectionPanelOnTop();
    });
}

// The change callback captures this, so it is detached before the binder and the logic are
// destroyed.
ProtocolDialog::~ProtocolDialog() { logic_->view().setOnChange({}); }

void ProtocolDialog::showEvent(QShowEvent* event) {
    // FormShow fills the model before renderAll copies all of it onto the controls; the panel is
    // raised last.
    logic_->FormShow();
    binder_->renderAll();
    keepDetectionPanelOnTop();
    QDialog::showEvent(event);
}

// Rendering raises each control it redraws; the detection panel covers the settings whatever was
// redrawn under it.
void ProtocolDialog::keepDetectionPanelOnTop() {
    if (auto* detect = findChild<QWidget*>("DetectPL"); detect && detect->isVisible()) detect->raise();
}

void ProtocolDialog::reject() {
    // Cancel's logic runs only if the logic does not already report itself closed. A dialog closed
    // through its own buttons therefore does not run cancel on top.
    if (!logic_->closed()) logic_->CancelBtClick();
    QDialog::reject();
}

}  // namespace korvan::gui
