#pragma once
// Renders a window's view model onto its widgets, by control name. The window builder registers
// here one widget (or action) per control of the window's table; a name the model does not have
// is refused as unknown.
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "ui/view_model.hpp"

class QObject;
class QAction;
class QWidget;

namespace korvan::gui {

inline QString qs(const std::string& text) { return QString::fromStdString(text); }
inline std::string ss(const QString& text) { return text.toStdString(); }

// Besides the standard widgets, any widget that declares the Qt properties `color`, `position` or
// `text` gets the control's colour, position and text through them (lamps, gauges, frames).
class ViewBinder {
public:
    // A dynamic property that a widget other than a label sets to true to be drawn in the view
    // model's colours.
    static constexpr const char* kViewColors = "viewColors";

    explicit ViewBinder(ui::ViewModel& model) : model_(model) {}

    // The widget that shows the model control `name`; an unknown name is reported, not bound.
    void bind(const std::string& name, QObject* object);
    // The names with a widget, and the model's names without one.
    std::set<std::string> boundNames() const;
    std::set<std::string> unboundNames() const;
    // Renders the controls that changed since the last call (all of them the first time).
    void render();
    // From now on renders after every change of the model, once per turn of the event loop however
    // many changes came in it. `renderWindow` replaces the plain render() for a window that draws
    // more than its controls (it calls render() itself). It runs on `context`'s thread and never
    // after `context` is gone.
    void renderOnChange(QObject* context, std::function<void()> renderWindow = {});
    void renderAll();
    // How much the window grew over its design size; the design font sizes of the view model are
    // scaled by it.
    void setScale(double scale) { scale_ = scale; }

private:
    void apply(const std::string& name, const ui::ControlState& state);
    ui::ViewModel& model_;
    std::map<std::string, QPointer<QObject>> bound_;
    double scale_ = 1.0;
    bool renderQueued_ = false;
};

}  // namespace korvan::gui
