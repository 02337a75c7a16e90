#pragma once
// Renders a window's view model onto its widgets, by control name. Windows only build widgets,
// register them here under the names the logic uses, and forward user events to the logic.
#include <QPointer>
#include <QString>
#include <map>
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

    void bind(const std::string& name, QWidget* widget);
    void bind(const std::string& name, QAction* action);
    // Renders the controls that changed since the last call (all of them the first time).
    void render();
    void renderAll();
    // How much the window grew over its design size; the design font sizes of the view model are
    // scaled by it.
    void setScale(double scale) { scale_ = scale; }

private:
    void apply(const std::string& name, const ui::ControlState& state);
    ui::ViewModel& model_;
    std::map<std::string, QPointer<QObject>> bound_;
    double scale_ = 1.0;
};

}  // namespace korvan::gui
