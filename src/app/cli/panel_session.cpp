#include "cli/panel_session.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "monitor/monitor_controls.hpp"
#include "parameters/catalogue.hpp"
#include "settings_file.hpp"

namespace korvan::cli {

namespace cat = korvan::parameters;
using Json = nlohmann::ordered_json;

namespace {

constexpr std::int64_t kReadLimitMs = 120'000;

const ui::ControlDef* Find(const std::string& name) {
    const ui::ControlTable& table = monitor::MonitorControls();
    const auto it = std::find_if(table.begin(), table.end(), [&name](const ui::ControlDef& d) { return d.name == name; });
    return it == table.end() ? nullptr : &*it;
}

}  // namespace

const char* FamilyName(std::uint8_t modelCode) {
    switch (cat::familyOf(modelCode)) {
        case cat::Family::Rx1: return "RX1";
        case cat::Family::Rx2: return "RX2";
        case cat::Family::Rx5: return "RX5";
        case cat::Family::Rx7: return "RX7";
        case cat::Family::Other: break;
    }
    return "unknown";
}

PanelSession::PanelSession(Rig& rig, const serial::LineConfig& line, int address, std::ostream& err,
                           const std::string& command)
    : rig_(rig), address_(address), host_(err, command), engine_(app_, rig.scheduler(), rig.port(), host_), panels_(engine_) {
    UseLine(app_.comm, line, rig.comNumber());
    engine_.setHooks(&panels_);
    // The factory word for the writes that need the unlock; a warning only when the file is there but bad.
    const std::string path = platform::SettingsFilePath();
    const parameters::SettingsRead settings = platform::ReadSettingsFile(path);
    if (!settings.warning.empty() && std::filesystem::exists(path)) err << "korvan-cli " << command << ": " << settings.warning << "\n";
    panels_.setSettings(settings.settings);
    engine_.FormShow();
}

PanelSession::~PanelSession() {
    engine_.FormClose();
    engine_.setHooks(nullptr);
}

bool PanelSession::connect() {
    engine_.ComAddr0Change(0, address_);
    engine_.RunBt0Click(0);
    return connected();
}

bool PanelSession::readPanels() {
    const int before = panels_.completedReads();
    rig_.runUntil([&] { return panels_.completedReads() > before || !connected(); }, kReadLimitMs);
    return connected() && panels_.completedReads() > before;
}

bool PanelSession::shown(const std::string& control) const {
    std::string name = control;
    for (int depth = 0; depth < 8; ++depth) {
        if (!engine_.view().has(name) || !engine_.view()[name].visible) return false;
        if (name == "ParaPL") return true;
        const ui::ControlDef* def = Find(name);
        if (!def) return false;
        name = def->parent;
    }
    return false;
}

Json PanelSession::describe(const std::string& control) const {
    const ui::ControlState& c = engine_.view()[control];
    Json j;
    const bool choice = !c.items.empty();
    const std::string item = choice && c.index >= 0 && static_cast<std::size_t>(c.index) < c.items.size()
                                 ? c.items[static_cast<std::size_t>(c.index)]
                                 : std::string();
    j["text"] = choice ? item : c.text;
    if (const auto reg = cat::parameterRegister(station().modelCode, control)) {
        char hex[8];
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
        if (def.kind != ui::Kind::Edit && def.kind != ui::Kind::Combo) continue;
        if (!cat::findParameter(def.name) || !shown(def.name)) continue;
        all[def.name] = describe(def.name);
    }
    return all;
}

}  // namespace korvan::cli
