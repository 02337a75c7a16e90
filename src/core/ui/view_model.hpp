#pragma once
// The state of a window's named controls, written by the window's logic and rendered by the GUI.
// Tests read the same names. Every setter records the control as changed only when the value
// actually changes, so the GUI re-renders just what moved.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace korvan::ui {

// Horizontal alignment of a control's text.
enum class Align { Left, Right, Center };

// Colours as 0xRRGGBB.
using Rgb = std::uint32_t;
namespace colors {
inline constexpr Rgb kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0xFF0000, kLime = 0x00FF00, kYellow = 0xFFFF00,
                     kBlue = 0x0000FF, kNavy = 0x000080, kGray = 0x808080, kSilver = 0xC0C0C0, kGreen = 0x008000,
                     kSkyBlue = 0xA6CAF0, kFuchsia = 0xFF00FF, kAqua = 0x00FFFF, kMaroon = 0x800000;
}

struct ControlState {
    std::string text;               // caption or edit text
    std::string hint;
    bool visible = true;
    bool enabled = true;
    bool checked = false;           // radio buttons, check boxes, lamps that are lit
    int index = -1;                 // selected item of a combo box or radio group
    int position = 0;               // bar gauges, progress, track bars
    int maxLength = 0;              // edits; 0 = unlimited
    std::vector<std::string> items; // combo boxes, radio groups, menus
    Rgb color = colors::kWhite;     // background or lamp colour
    Rgb fontColor = colors::kBlack;
    bool front = true;              // z-order: in front of its siblings
    int fontSize = 0;               // design size in points, scaled with the window; 0: the widget's own
    Align align = Align::Left;
};

class ViewModel {
public:
    // Creates the control with its initial state if it does not exist yet.
    ControlState& define(const std::string& name, ControlState initial = {});
    bool has(const std::string& name) const { return controls_.count(name) != 0; }
    // Read access; an unknown name gives a default state (and is a fault in the caller).
    const ControlState& operator[](const std::string& name) const;
    const std::map<std::string, ControlState>& all() const { return controls_; }

    void setText(const std::string& name, const std::string& text);
    void setHint(const std::string& name, const std::string& hint);
    void setVisible(const std::string& name, bool visible);
    void setEnabled(const std::string& name, bool enabled);
    void setChecked(const std::string& name, bool checked);
    void setIndex(const std::string& name, int index);
    void setPosition(const std::string& name, int position);
    void setMaxLength(const std::string& name, int maxLength);
    void setItems(const std::string& name, std::vector<std::string> items);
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
