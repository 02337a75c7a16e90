#pragma once
// Builds a window from its control table: one widget (or menu action) per control, made by its
// kind, placed on its parent's grid and bound to the view model under its name. The window's own
// code then only styles a few widgets and connects their events, finding them by name.
#include <QPointer>
#include <map>
#include <string>

#include "gui/view_binder.hpp"
#include "ui/control_def.hpp"

class QGridLayout;
class QMainWindow;
class QObject;
class QWidget;

namespace korvan::gui {

// A container that places its parts itself (in design units) instead of on a grid.
class PartPlacer {
public:
    virtual ~PartPlacer() = default;
    virtual void addPart(QWidget* part, const ui::ControlDef& def) = 0;
};

class WindowBuilder {
public:
    // `window` is the window the table's Body control stands for: a QMainWindow gets a central
    // widget for the body, any other window is the body itself. `scale` turns design units into
    // pixels.
    WindowBuilder(QWidget* window, ViewBinder& binder, double scale = 1.0);

    void build(const ui::ControlTable& table);

    // The widget or action of a control; a name the table does not have is reported as unknown
    // and gives null.
    QObject* object(const std::string& name) const;
    template <typename T>
    T* get(const std::string& name) const {
        T* found = qobject_cast<T*>(object(name));
        if (!found) ui::ReportUnknownName(name + " (of another kind)");
        return found;
    }
    // The grid a container lays its children out on (made when its first child was placed).
    QGridLayout* grid(const std::string& container) const;
    int px(double designUnits) const;

private:
    QObject* create(const ui::ControlDef& def, QWidget* parent);
    void place(const ui::ControlDef& def, QWidget* widget, QWidget* parent);
    // Menus and tool bars take their entries in the order of their `items`.
    void assemble(const ui::ControlDef& def);

    QWidget* window_;
    QWidget* body_ = nullptr;  // where the body's children sit
    ViewBinder& binder_;
    double scale_;
    std::map<std::string, QPointer<QObject>> objects_;
    std::map<std::string, QGridLayout*> grids_;
};

}  // namespace korvan::gui
