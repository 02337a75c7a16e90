/*
 * Wraps a StationSession for one address with panels_ installed as the engine's hooks. The
 * constructor gives the panels the user settings, then starts the session; the destructor stops
 * the session before removing the hooks. readPanels runs the line until one more read completes,
 * the station disconnects, or 120 seconds pass. parameters lists every visible Edit or Combo
 * control that the catalogue knows as a parameter, as JSON with its text and its register in hex.
 */
#include "cli/panel_session.hpp"

#include <algorithm>
#include <cstdio>

#include "cli/user_settings.hpp"
#include "monitor/monitor_controls.hpp"
#include "family/catalogue.hpp"

namespace korvan::cli {

namespace cat = korvan::family;
using Json = nlohmann::ordered_json;

namespace {

constexpr std::int64_t kReadLimitMs = 120'000;

const ui::ControlDef* Find(const std::string& name) {
    const ui::ControlTable& table = monitor::MonitorControls();
    // A linear search by name; null when the table has no such control.
    const auto it = std::find_if(table.begin(), table.end(), [&name](const ui::ControlDef& d) { return d.name == name; });
    return it == table.end() ? nullptr : &*it;
}

}  // namespace

PanelSession::PanelSession(Rig& rig, const protocol::LineConfig& line, int address, std::ostream& err,
                           const std::string& command)
    : address_(address), session_(rig, line, err, command), panels_(session_.engine()) {
    session_.engine().setHooks(&panels_);
    // The factory word for the writes that need the unlock.
    panels_.setSettings(ReadUserSettings(err, command));
    session_.start();
}

PanelSession::~PanelSession() {
    session_.stop();
    session_.engine().setHooks(nullptr);
}

bool PanelSession::connect() { return session_.watch(address_); }

bool PanelSession::readPanels() {
    const int before = panels_.completedReads();
    // Counting from the completed reads before the call means any one new read ends the wait.
    session_.rig().runUntil([&] { return panels_.completedReads() > before || !connected(); }, kReadLimitMs);
    return connected() && panels_.completedReads() > before;
}

bool PanelSession::shown(const std::string& control) const {
    std::string name = control;
    // Walks up the parent chain at most 8 steps. Every control on the way must be in the view and
    // visible, reaching ParaPL means shown, and a control missing from the table or a deeper chain
    // means not shown.
    for (int depth = 0; depth < 8; ++depth) {
        if (!session_.engine().view().has(name) || !session_.engine().view()[name].visible) return false;
        if (name == "ParaPL") return true;
        const ui::ControlDef* def = Find(name);
        if (!def) return false;
        name = def->parent;
    }
    return false;
}

Json PanelSession::describe(const std::string& control) const {
    const ui::ControlState& c = session_.engine().view()[control];
    Json j;
    const bool choice = !c.items.empty();
    // An index out of range, such as -1, gives empty text.
    const std::string item = choice && c.index >= 0 && static_cast<std::size_t>(c.index) < c.items.size()
                                 ? c.items[static_cast<std::size_t>(c.index)]
                                 : std::string();
    j["text"] = choice ? item : c.text;
    if (const auto reg = cat::parameterRegister(station().modelCode, control)) {
        char hex[8];
        // Formats the register as four uppercase hex digits: register 26 becomes "0x001A".
        std::snprintf(hex, sizeof hex, "0x%04X", *reg);
        j["register"] = hex;
    } else {
        j["register"] = nullptr;
    }
    if (choice) j["items"] = item;
    return j;
}

Json PanelSession::parameters() const {
    Json all = Json::object();
    for (const ui::ControlDef& def : monitor::MonitorControls()) {
        // Only edit boxes and combo boxes can be parameters; other kinds of control are skipped.
        if (def.kind != ui::Kind::Edit && def.kind != ui::Kind::Combo) continue;
        if (!cat::findParameter(def.name) || !shown(def.name)) continue;
        all[def.name] = describe(def.name);
    }
    return all;
}

}  // namespace korvan::cli
