#pragma once
// One station on the monitor engine with the parameter panel's logic, for the commands that read
// and change parameters without a window: connect, wait for the engine's own parameter reads, and
// describe the panel as JSON.
#include <cstdint>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/port.hpp"
#include "cli/station_session.hpp"
#include "parameters/parameter_panels.hpp"

namespace korvan::cli {

class PanelSession {
public:
    PanelSession(Rig& rig, const protocol::LineConfig& line, int address, std::ostream& err, const std::string& command);
    ~PanelSession();

    // Connects the station; false when the port could not be opened (the engine said why).
    bool connect();
    // Runs until the panel has been read once more; false when the station was dropped or the
    // time ran out.
    bool readPanels();
    bool connected() const { return session_.connected(); }

    monitor::MonitorEngine& engine() { return session_.engine(); }
    parameters::ParameterPanels& panels() { return panels_; }
    const monitor::StationState& station() const { return session_.station(); }

    // Whether the panel shows `control` now (it and every box it sits in are shown).
    bool shown(const std::string& control) const;
    // {"text": …, "register": "0x4701" | null[, "items": …]} of a control.
    nlohmann::ordered_json describe(const std::string& control) const;
    // Every number edit and choice of the panel that the panel shows, by name.
    nlohmann::ordered_json parameters() const;

private:
    int address_;
    StationSession session_;
    parameters::ParameterPanels panels_;
};

}  // namespace korvan::cli
