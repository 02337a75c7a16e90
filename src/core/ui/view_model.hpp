#pragma once
// The state of a window's named controls, written by the window's logic and rendered by the GUI.
// Tests read the same names. Every setter records the control as changed only when the value
// actually changes, so the GUI re-renders just what moved.
//
// The model knows exactly the controls of its tables. A name it was not given is a fault in the
// caller (a typo): it goes to the unknown-name handler and changes nothing.
#include <functional>
#include <map>
#include <set>
#include <string>

#include "ui/control_def.hpp"

namespace korvan::ui {

// Receives every name asked for that the model (or a GUI binding) does not have. The default
// writes the name to standard error, and in a debug build aborts; tests install one that fails
// the test.
using UnknownNameHandler = std::function<void(const std::string& name)>;
// Installs `handler` and returns the one it replaces.
UnknownNameHandler SetUnknownNameHandler(UnknownNameHandler handler);
void ReportUnknownName(const std::string& name);

class ViewModel {
public:
    ViewModel() = default;
    explicit ViewModel(const ControlTable& table) { define(table); }

    // Adds the table's controls in their initial state; a name defined twice is a fault.
    void define(const ControlTable& table);
    bool has(const std::string& name) const { return controls_.count(name) != 0; }
    // Read access; an unknown name is reported and gives a default state.
    const ControlState& operator[](const std::string& name) const;
    const std::map<std::string, ControlState>& all() const { return controls_; }

    void setText(const std::string& name, const std::string& text);
    void setHint(const std::string& name, const std::string& hint);
    void setVisible(const std::string& name, bool visible);
    void setEnabled(const std::string& name, bool enabled);
    void setChecked(const std::string& name, bool checked);
    void setIndex(const std::string& name, int index);
    void setPosition(const std::string& name, int position);
    void setMaximum(const std::string& name, int maximum);
    void setMaxLength(const std::string& name, int maxLength);
    void setItems(const std::string& name, std::vector<std::string> items);
    void setItemColors(const std::string& name, std::vector<Rgb> colors);
    void setColor(const std::string& name, Rgb color);
    void setFontColor(const std::string& name, Rgb color);
    void setFront(const std::string& name, bool front);
    void setFontSize(const std::string& name, int size);
    void setAlign(const std::string& name, Align align);

    const std::string& text(const std::string& name) const { return (*this)[name].text; }

    // Names changed since the last call, in name order.
    std::set<std::string> takeChanged();
    // Called after a control changed (the GUI uses it to schedule a render).
    void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

private:
    template <typename T>
    void assign(const std::string& name, T ControlState::*field, T value);

    std::map<std::string, ControlState> controls_;
    std::set<std::string> changed_;
    std::function<void()> onChange_;
};

}  // namespace korvan::ui
