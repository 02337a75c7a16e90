#pragma once
// The monitor engine on one connected station, for the commands that carry a whole set to or from
// a controller (programs, menus): the port chosen, the station connected and identified, then the
// command hands the engine its pending work and runs the line until that work ends.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cli/port.hpp"
#include "cli/progress_line.hpp"
#include "cli/station_session.hpp"
#include "monitor/transfer_runner.hpp"

namespace korvan::cli {

class OneStation {
public:
    // Throws cmdline::UsageError for a port choice that names no port.
    OneStation(const PortChoice& port, const protocol::LineConfig& line, int address, const std::string& command, Io& io);
    ~OneStation();

    // Connects the station and waits for its identification; false (and said why on standard
    // error) when the port cannot be opened or the controller does not answer.
    bool connect();
    // The model letter of the identified station ('A' RX1, 'B' RX2, 'C' RX5, 'G' RX7).
    std::uint8_t modelCode() const;
    monitor::MonitorEngine& engine() { return session_.engine(); }
    // Runs the line until `done` holds or the station is gone; false in the second case, with the
    // reason on standard error.
    bool runUntil(const std::function<bool()>& done);
    // Hands the engine `transfer` (started on the station already) as its `kind` of work and runs
    // the line until it ends: the exit status of RunTransfer (transfer_run.hpp).
    int carry(monitor::WorkKind kind, monitor::TransferRunner& transfer);
    // True when the port could not be opened (exit 2) rather than the controller staying silent.
    bool portFailed() const { return session_.portFailed(); }

private:
    Io& io_;
    std::string prefix_;
    int address_;
    std::unique_ptr<Rig> rig_;
    StationSession session_;
};

}  // namespace korvan::cli
