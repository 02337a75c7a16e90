/*
 * Holds each control's state by name, made from a ControlTable by define(), and records which
 * names changed since the GUI last collected them with takeChanged(). Every setter goes through
 * assign(), which ignores a value equal to the current one, so only real changes are queued and
 * signalled through onChange_. A name that is not defined is never created; it goes to a
 * replaceable handler instead.
 */
#include "ui/view_model.hpp"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace korvan::ui {
namespace {

// The default handler prints the name. In builds without NDEBUG it also aborts, so a misspelt name
// shows at once.
UnknownNameHandler& Handler() {
    static UnknownNameHandler handler = [](const std::string& name) {
        std::fprintf(stderr, "korvan: no control named \"%s\"\n", name.c_str());
#ifndef NDEBUG
        std::abort();
#endif
    };
    return handler;
}

}  // namespace

// Returns the handler it replaces so a caller can restore it. An empty handler silences reports,
// since ReportUnknownName checks it before calling.
UnknownNameHandler SetUnknownNameHandler(UnknownNameHandler handler) { return std::exchange(Handler(), std::move(handler)); }
void ReportUnknownName(const std::string& name) {
    if (Handler()) Handler()(name);
}

// Each defined control is queued as changed, so the first takeChanged() hands the GUI every
// control's initial state. A duplicate name keeps its first state and is reported through the
// unknown-name handler.
void ViewModel::define(const ControlTable& table) {
    for (const ControlDef& def : table) {
        // A second control of one name would leave one of two widgets without its state.
        if (!controls_.try_emplace(def.name, def.initial).second) ReportUnknownName(def.name + " (defined twice)");
        changed_.insert(def.name);
    }
}

// An unknown name is reported and answered with a shared default state, so a caller reading it
// gets empty items and index -1.
const ControlState& ViewModel::operator[](const std::string& name) const {
    static const ControlState kUnknown{};
    auto it = controls_.find(name);
    if (it != controls_.end()) return it->second;
    ReportUnknownName(name);
    return kUnknown;
}

// Compares before writing, so a setter called with the current value, as render() does on each
// pass, queues nothing and fires no onChange_.
template <typename T>
void ViewModel::assign(const std::string& name, T ControlState::*field, T value) {
    auto it = controls_.find(name);
    if (it == controls_.end()) {
        ReportUnknownName(name);
        return;
    }
    ControlState& state = it->second;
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
void ViewModel::setMaximum(const std::string& n, int v) { assign(n, &ControlState::maximum, v); }
void ViewModel::setMaxLength(const std::string& n, int v) { assign(n, &ControlState::maxLength, v); }
void ViewModel::setItems(const std::string& n, std::vector<std::string> v) { assign(n, &ControlState::items, std::move(v)); }
void ViewModel::setItemColors(const std::string& n, std::vector<Rgb> v) {
    assign(n, &ControlState::itemColors, std::move(v));
}
void ViewModel::setColor(const std::string& n, Rgb v) { assign(n, &ControlState::color, v); }
void ViewModel::setFontColor(const std::string& n, Rgb v) { assign(n, &ControlState::fontColor, v); }
void ViewModel::setFront(const std::string& n, bool v) { assign(n, &ControlState::front, v); }
void ViewModel::setFontSize(const std::string& n, int v) { assign(n, &ControlState::fontSize, v); }
void ViewModel::setAlign(const std::string& n, Align v) { assign(n, &ControlState::align, v); }

// Swaps the set out, so the caller gets every name changed since the last call and the next call
// starts empty.
std::set<std::string> ViewModel::takeChanged() {
    std::set<std::string> out;
    out.swap(changed_);
    return out;
}

}  // namespace korvan::ui
