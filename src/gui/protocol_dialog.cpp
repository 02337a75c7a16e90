#include "gui/protocol_dialog.hpp"

#include <QComboBox>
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

#include "gui/radio_group.hpp"

namespace korvan::gui {

ProtocolDialog::ProtocolDialog(shell::AppState& state, shell::MessageHost& host, shell::MainPort& mainPort,
                               std::function<std::string(int)> describePort, QWidget* parent)
    : QDialog(parent) {
    setObjectName("Protocol");
    logic_ = std::make_unique<comset::ProtocolDialogLogic>(state, host, mainPort, std::move(describePort));
    binder_ = std::make_unique<ViewBinder>(logic_->view());
    auto& logic = *logic_;
    const auto& view = logic.view();

    setWindowTitle(qs(view["Protocol"].text));
    // No title-bar buttons: the window closes through its own buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setStyleSheet("QDialog#Protocol { background: #FFFF00; }");

    auto* stack = new QStackedLayout(this);

    // The settings page.
    auto* settings = new QWidget(this);
    auto* grid = new QGridLayout(settings);
    auto* ports = new QGroupBox(settings);
    ports->setObjectName("COMPort");
    binder_->bind("COMPort", ports);
    auto* portGrid = new QGridLayout(ports);
    for (int n = 1; n <= comset::kComButtons; ++n) {
        const std::string name = "COM" + std::to_string(n);
        auto* button = new QRadioButton(qs(name), ports);
        button->setObjectName(qs(name));
        button->setCheckable(true);
        connect(button, &QRadioButton::clicked, this, [&logic, n] { logic.COM1Click(n); });
        binder_->bind(name, button);
        portGrid->addWidget(button, (n - 1) % 6, (n - 1) / 6);
    }
    grid->addWidget(ports, 0, 0, 2, 1);
    int column = 1;
    for (const char* name : {"Baudrate", "Parity", "DataLen", "StopBit", "Format"}) {
        auto* group = new RadioGroup(settings);
        group->setObjectName(name);
        const std::string groupName = name;
        connect(group, &RadioGroup::indexClicked, this, [&logic, groupName](int index) {
            if (groupName == "Format") logic.FormatClick(index);
            else logic.RadioGroupClick(groupName, index);
        });
        binder_->bind(name, group);
        const bool firstRow = column <= 3;
        grid->addWidget(group, firstRow ? 0 : 1, firstRow ? column : column - 3);
        ++column;
    }
    auto* buttons = new QHBoxLayout;
    auto button = [&](QWidget* parent, QBoxLayout* layout, const std::string& name, std::function<void()> onClick) {
        auto* b = new QPushButton(parent);
        b->setObjectName(qs(name));
        connect(b, &QPushButton::clicked, this, onClick);
        binder_->bind(name, b);
        layout->addWidget(b);
        return b;
    };
    button(settings, buttons, "OKBt", [&logic] { logic.OKBtClick(); });
    button(settings, buttons, "CancelBt", [&logic] { logic.CancelBtClick(); });
    button(settings, buttons, "AutoDetectBt", [&logic] { logic.AutoDetectBtClick(); });
    grid->addLayout(buttons, 2, 0, 1, 4);
    stack->addWidget(settings);

    // The detection panel, covering the settings while shown.
    auto* detect = new QWidget(this);
    detect->setObjectName("DetectPL");
    binder_->bind("DetectPL", detect);
    auto* detectLayout = new QVBoxLayout(detect);
    auto label = [&](const std::string& name) {
        auto* l = new QLabel(detect);
        l->setObjectName(qs(name));
        binder_->bind(name, l);
        detectLayout->addWidget(l);
    };
    label("DetectHead1");
    auto* presetGrid = new QGridLayout;
    int index = 0;
    for (const char* name : {"AddrPreSet", "BaudPreSet", "LengthPreSet", "ParityPreSet", "StopPreSet",
                             "ProtocolPreSet"}) {
        auto* box = new QComboBox(detect);
        box->setObjectName(name);
        const std::string boxName = name;
        connect(box, &QComboBox::activated, this, [&logic, boxName](int item) {
            logic.setPreset(boxName, item);
            logic.AddrPreSetCloseUp();
        });
        binder_->bind(name, box);
        // Headings: address, baud rate, data bits above; parity, stop bits, framing below.
        presetGrid->addWidget(box, index < 3 ? 0 : 2, index % 3);
        ++index;
    }
    auto* head2 = new QLabel(detect);
    head2->setObjectName("DetectHead2");
    binder_->bind("DetectHead2", head2);
    presetGrid->addWidget(head2, 1, 0, 1, 3);
    detectLayout->addLayout(presetGrid);
    label("AutoDetectLb");
    auto* bar = new QProgressBar(detect);
    bar->setObjectName("DetectBar");
    binder_->bind("DetectBar", bar);
    detectLayout->addWidget(bar);
    label("TimeStamp");
    auto* table = new QTableWidget(comset::kResultRows, 3, detect);
    table->setObjectName("ResultTable");
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    for (int c = 0; c < 3; ++c) table->setColumnWidth(c, comset::kResultColumnWidths[c] * 3 / 2);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    binder_->bind("ResultTable", table);
    detectLayout->addWidget(table, 1);
    auto* detectButtons = new QHBoxLayout;
    button(detect, detectButtons, "SetStartBt", [] {});
    button(detect, detectButtons, "SETBt", [&logic] { logic.SETBtClick(); });
    button(detect, detectButtons, "SetCloseBt", [&logic] { logic.SetCloseBtClick(); });
    detectLayout->addLayout(detectButtons);
    stack->addWidget(detect);
    stack->setStackingMode(QStackedLayout::StackAll);

    logic.setOnClose([this] { QTimer::singleShot(0, this, &QDialog::accept); });
    logic.view().setOnChange([this] {
        if (renderQueued_) return;
        renderQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            renderQueued_ = false;
            binder_->render();
        });
    });
}

ProtocolDialog::~ProtocolDialog() { logic_->view().setOnChange({}); }

void ProtocolDialog::showEvent(QShowEvent* event) {
    logic_->FormShow();
    binder_->renderAll();
    QDialog::showEvent(event);
}

void ProtocolDialog::reject() {
    if (!logic_->closed()) logic_->CancelBtClick();
    QDialog::reject();
}

}  // namespace korvan::gui
