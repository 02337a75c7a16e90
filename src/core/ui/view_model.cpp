#include "ui/view_model.hpp"

namespace korvan::ui {

ControlState& ViewModel::define(const std::string& name, ControlState initial) {
    auto [it, inserted] = controls_.try_emplace(name, std::move(initial));
    if (inserted) changed_.insert(name);
    return it->second;
}

const ControlState& ViewModel::operator[](const std::string& name) const {
    static const ControlState kUnknown{};
    auto it = controls_.find(name);
    return it == controls_.end() ? kUnknown : it->second;
}

template <typename T>
void ViewModel::assign(const std::string& name, T ControlState::*field, T value) {
    ControlState& state = controls_[name];
    if (state.*field == value) return;
    state.*field = std::move(value);
    changed_.insert(name);
    if (onChange_) onChange_();
}

void ViewModel::setText(const std::string& n, const std::string& v) { assign(n, &ControlState::text, v); }
void ViewModel::setHint(const std::string& n, const std::string& v) { assign(n, &ControlState::hint, v); }
void ViewModel::setVisible(const std::string& n, bool v) { assign(n, &ControlState::visible, v); }
void ViewModel::setEnabled(const std::string& n, bool v) { assign(n, &ControlState::enabled, v); }
void ViewModel::setChecked(const std::string& n, bool v) { assign(n, &ControlState::checked, v); }
void ViewModel::setIndex(const std::string& n, int v) { assign(n, &ControlState::index, v); }
void ViewModel::setPosition(const std::string& n, int v) { assign(n, &ControlState::position, v); }
void ViewModel::setMaxLength(const std::string& n, int v) { assign(n, &ControlState::maxLength, v); }
void ViewModel::setItems(const std::string& n, std::vector<std::string> v) { assign(n, &ControlState::items, std::move(v)); }
void ViewModel::setColor(const std::string& n, Rgb v) { assign(n, &ControlState::color, v); }
void ViewModel::setFontColor(const std::string& n, Rgb v) { assign(n, &ControlState::fontColor, v); }
void ViewModel::setFront(const std::string& n, bool v) { assign(n, &ControlState::front, v); }
void ViewModel::setFontSize(const std::string& n, int v) { assign(n, &ControlState::fontSize, v); }
void ViewModel::setAlign(const std::string& n, Align v) { assign(n, &ControlState::align, v); }

std::set<std::string> ViewModel::takeChanged() {
    std::set<std::string> out;
    out.swap(changed_);
    return out;
}

}  // namespace korvan::ui
