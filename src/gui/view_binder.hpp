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

class ViewBinder {
public:
    explicit ViewBinder(ui::ViewModel& model) : model_(model) {}

    void bind(const std::string& name, QWidget* widget);
    void bind(const std::string& name, QAction* action);
    // Renders the controls that changed since the last call (all of them the first time).
    void render();
    void renderAll();
    // How much the window grew over its design size; fonts are scaled by it.
    void setScale(double scale) { scale_ = scale; }

private:
    void apply(const std::string& name, const ui::ControlState& state);
    ui::ViewModel& model_;
    std::map<std::string, QPointer<QObject>> bound_;
    double scale_ = 1.0;
};

}  // namespace korvan::gui
