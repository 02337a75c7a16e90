/*
 * Turns a control table into widgets and menu actions in table order, so a parent must come before
 * its children. For each row, build finds the parent in objects_, lets create make the object by
 * kind, names it, records it, binds it to the ViewBinder and hands widgets in containers to place.
 * place puts a widget on a PartPlacer parent or on a grid made lazily per container name in
 * grids_. The Body row sets body_, which redirects the window's own children onto the central
 * widget. Menus and tool bars get their entries in a second pass, once every entry exists.
 */
#include "gui/window_builder.hpp"
#include "gui/qt_translations.hpp"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QCheckBox>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolBar>
#include <algorithm>

#include "gui/column_heading.hpp"
#include "gui/front_panel.hpp"
#include "gui/product_picture.hpp"
#include "gui/radio_group.hpp"

namespace korvan::gui {
namespace {

using ui::Kind;

// Menus, tool bars and their entries belong to the window's frame; everything else but the body
// sits in a container.
bool SitsInAContainer(Kind kind) {
    // Only these kinds skip placing; every other kind, including ones added to the enum later, is
    // placed.
    switch (kind) {
    case Kind::Body:
    case Kind::MenuBar:
    case Kind::Menu:
    case Kind::MenuItem:
    case Kind::ToolBar:
    case Kind::ToolButton: return false;
    default: return true;
    }
}

// Columns of a table: the cells of its first row.
int ColumnCount(const ui::ControlState& state) {
    // An empty table has one column; a first row "a\tb\tc" gives three.
    if (state.items.empty()) return 1;
    return static_cast<int>(std::count(state.items[0].begin(), state.items[0].end(), '\t')) + 1;
}

}  // namespace

WindowBuilder::WindowBuilder(QWidget* window, ViewBinder& binder, double scale)
    : window_(window), binder_(binder), scale_(scale) {}

// Rounds to the nearest pixel and never below 1: 3 units at scale 1.5 give 4.5 + 0.5, so 5.
int WindowBuilder::px(double designUnits) const { return std::max(1, static_cast<int>(designUnits * scale_ + 0.5)); }

void WindowBuilder::build(const ui::ControlTable& table) {
    for (const ui::ControlDef& def : table) {
        // A row without a parent goes straight onto the window.
        QWidget* parent = window_;
        if (!def.parent.empty()) {
            auto it = objects_.find(def.parent);
            // Parents come before their children in every table.
            parent = it == objects_.end() ? nullptr : qobject_cast<QWidget*>(it->second.data());
            // Menus, menu items and tool buttons are made on window_ anyway, so they go on without
            // a widget parent; any other kind whose parent was not found is reported and skipped,
            // leaving it out of objects_.
            if (!parent && def.kind != Kind::Menu && def.kind != Kind::MenuItem && def.kind != Kind::ToolButton) {
                ui::ReportUnknownName(def.parent + " (parent of " + def.name + ")");
                continue;
            }
        }
        // create gives null for kinds that cannot exist in this window, such as a menu bar outside
        // a QMainWindow; such rows are left out.
        QObject* object = create(def, parent ? parent : window_);
        if (!object) continue;
        object->setObjectName(QString::fromStdString(def.name));
        // A later row with the same name replaces the earlier entry.
        objects_[def.name] = object;
        // A menu is rendered through the action that shows it in its menu bar or menu.
        if (auto* menu = qobject_cast<QMenu*>(object)) binder_.bind(def.name, menu->menuAction());
        else binder_.bind(def.name, object);
        // parent is null here only for a menu kind whose parent was not found, and those kinds are
        // never placed anyway.
        if (auto* widget = qobject_cast<QWidget*>(object); widget && parent && SitsInAContainer(def.kind))
            place(def, widget, parent);
    }
    // A second pass, because a menu's items may name controls that come after it in the table.
    for (const ui::ControlDef& def : table)
        if (def.kind == Kind::MenuBar || def.kind == Kind::Menu || def.kind == Kind::ToolBar) assemble(def);
}

QObject* WindowBuilder::create(const ui::ControlDef& def, QWidget* parent) {
    const ui::ControlState& s = def.initial;
    QWidget* widget = nullptr;
    switch (def.kind) {
    // The Body row returns window_ itself, so its name is bound to the window and apply sets the
    // window's title from it.
    case Kind::Body: {
        auto* main = qobject_cast<QMainWindow*>(window_);
        QWidget* body = window_;
        if (main) {
            body = new QWidget(main);
            body->setObjectName(QString::fromStdString(def.name + "Body"));
            main->setCentralWidget(body);
        }
        // The name stands for the window; its children go onto the body widget.
        body_ = body;
        return window_;
    }
    case Kind::Panel: widget = new QWidget(parent); break;
    case Kind::Group: widget = new QGroupBox(parent); break;
    case Kind::Frame: widget = new RoundFrame(px(3), parent); break;
    case Kind::Label:
        // A heading over several columns whose parts stand over them.
        if (def.place.w > 1 && ColumnHeading::Parts(QString::fromStdString(s.text)).size() == def.place.w)
            widget = new ColumnHeading(parent);
        else
            widget = new QLabel(parent);
        break;
    case Kind::Edit: {
        auto* edit = new QLineEdit(parent);
        edit->setReadOnly(def.readOnly);
        widget = edit;
        break;
    }
    case Kind::ValueField: {
        auto* field = new QLineEdit(parent);
        field->setReadOnly(true);
        field->setFocusPolicy(Qt::NoFocus);
        // The dynamic property makes applyPalette draw this field in the view model's colours.
        field->setProperty(ViewBinder::kViewColors, true);
        field->setFont(QFont("Monospace"));
        widget = field;
        break;
    }
    case Kind::Button: widget = new QPushButton(parent); break;
    case Kind::RadioButton: widget = new QRadioButton(parent); break;
    case Kind::CheckBox: widget = new QCheckBox(parent); break;
    case Kind::RadioGroup: widget = new RadioGroup(parent); break;
    case Kind::Combo: widget = new QComboBox(parent); break;
    case Kind::Spin: widget = new QSpinBox(parent); break;
    case Kind::Table: {
        // The table starts with one row per initial item and as many columns as the first item has
        // cells.
        auto* table = new QTableWidget(static_cast<int>(s.items.size()), ColumnCount(s), parent);
        table->horizontalHeader()->hide();
        table->verticalHeader()->hide();
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        widget = table;
        break;
    }
    case Kind::Progress: widget = new QProgressBar(parent); break;
    case Kind::Picture: widget = new ProductPicture(parent); break;
    // Without a width, the lamp takes 12 design units, turned into pixels by px.
    case Kind::Lamp: widget = new Lamp(Lamp::Shape::Circle, px(def.width > 0 ? def.width : 12), parent); break;
    case Kind::SquareLamp: widget = new Lamp(Lamp::Shape::Square, px(def.width > 0 ? def.width : 12), parent); break;
    case Kind::Gauge: widget = new Gauge(parent); break;
    case Kind::FrontPanel: widget = new FrontPanel(QSize(px(def.width), px(def.height)), parent); break;
    case Kind::FrontPicture:
        // Initial index 0 gives the Rx1 style; any other index gives Others.
        widget = new FrontPicture(s.index == 0 ? FrontPicture::Style::Rx1 : FrontPicture::Style::Others, parent);
        break;
    case Kind::Display: {
        auto* display = new QLabel(parent);
        display->setFont(QFont("Monospace"));
        widget = display;
        break;
    }
    case Kind::MenuBar: {
        auto* main = qobject_cast<QMainWindow*>(window_);
        // Outside a QMainWindow there is no menu bar, and build skips the row.
        return main ? main->menuBar() : nullptr;
    }
    // Menus and actions belong to window_; assemble later puts them into their bars and menus.
    case Kind::Menu: return new QMenu(Shown(s.text), window_);
    case Kind::MenuItem: {
        auto* action = new QAction(Shown(s.text), window_);
        action->setCheckable(def.checkable);
        return action;
    }
    case Kind::ToolBar: {
        auto* main = qobject_cast<QMainWindow*>(window_);
        if (!main) return nullptr;
        QToolBar* bar = main->addToolBar(QString::fromStdString(def.name));
        bar->setMovable(false);
        return bar;
    }
    case Kind::ToolButton: return new QAction(Shown(s.text), window_);
    case Kind::TrackBar: widget = new QSlider(Qt::Horizontal, parent); break;
    case Kind::PaintBox: widget = new QWidget(parent); break;
    }
    if (!widget) return nullptr;
    // Lamps already take their width in their constructor; for other widgets the width is a
    // minimum and the height is fixed.
    if (def.kind != Kind::Lamp && def.kind != Kind::SquareLamp && def.width > 0) widget->setMinimumWidth(px(def.width));
    if (def.height > 0) widget->setFixedHeight(px(def.height));
    // A hidden widget that keeps its room leaves its place in the layout empty instead of letting
    // the others close up.
    if (def.keepsRoom) {
        QSizePolicy policy = widget->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        widget->setSizePolicy(policy);
    }
    return widget;
}

void WindowBuilder::place(const ui::ControlDef& def, QWidget* widget, QWidget* parent) {
    // A container that places its parts itself gets no grid.
    if (auto* placer = dynamic_cast<PartPlacer*>(parent)) {
        placer->addPart(widget, def);
        return;
    }
    // The body's children sit on the body widget (the central widget of a main window).
    if (parent == window_ && body_) parent = body_;
    // The grid is keyed by the parent's name; the reference into the map means only the first
    // child of a container creates it.
    QGridLayout*& grid = grids_[def.parent];
    if (!grid) {
        // Constructed with a parent widget, the layout is installed on that widget.
        grid = new QGridLayout(parent);
        // A lamp that holds a lamp shows it in its middle, edge to edge.
        if (qobject_cast<Lamp*>(parent)) grid->setContentsMargins(0, 0, 0, 0);
    }
    const Qt::Alignment align = qobject_cast<Lamp*>(parent) ? Qt::AlignCenter : Qt::Alignment();
    // place.x and place.y give the column and row, w and h the column and row spans.
    grid->addWidget(widget, def.place.y, def.place.x, def.place.h, def.place.w, align);
}

void WindowBuilder::assemble(const ui::ControlDef& def) {
    QObject* container = object(def.name);
    auto* bar = qobject_cast<QMenuBar*>(container);
    auto* menu = qobject_cast<QMenu*>(container);
    auto* tools = qobject_cast<QToolBar*>(container);
    for (const std::string& item : def.initial.items) {
        // "-" is a separator; a menu bar adds none.
        if (item == "-") {
            if (menu) menu->addSeparator();
            if (tools) tools->addSeparator();
            continue;
        }
        QObject* entry = object(item);
        // A menu entry is added as a submenu, which a tool bar does not take.
        if (auto* sub = qobject_cast<QMenu*>(entry)) {
            if (bar) bar->addMenu(sub);
            if (menu) menu->addMenu(sub);
        } else if (auto* action = qobject_cast<QAction*>(entry)) {
            if (bar) bar->addAction(action);
            if (menu) menu->addAction(action);
            if (tools) tools->addAction(action);
        }
    }
}

// A control destroyed since build counts as unknown, like a name the table lacks.
QObject* WindowBuilder::object(const std::string& name) const {
    auto it = objects_.find(name);
    if (it == objects_.end() || it->second.isNull()) {
        ui::ReportUnknownName(name);
        return nullptr;
    }
    return it->second.data();
}

// A container no child was placed on has no grid.
QGridLayout* WindowBuilder::grid(const std::string& container) const {
    auto it = grids_.find(container);
    if (it == grids_.end()) {
        ui::ReportUnknownName(container + " (holds no controls)");
        return nullptr;
    }
    return it->second;
}

}  // namespace korvan::gui
