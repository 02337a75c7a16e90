#pragma once
// The monitor engine on one station of a command's line, as every command that works on one
// controller uses it: the PC settings of the line, what the window would show on standard error,
// and station 1 of the engine watching the controller's address. The command sets the engine's
// hooks and pending work first, then starts it.
#include <ostream>
#include <set>
#include <string>

#include "cli/monitor_host.hpp"
#include "cli/port.hpp"
#include "monitor/monitor_engine.hpp"
#include "shell/app_state.hpp"

namespace korvan::cli {

// Tells on `err`, one line each, the write transfers to the controller at `address` on `app`'s port
// that did not finish in an earlier run, with the command that repeats each on `line`
// ("9600,7,E,1,ASCII"). `command` names the command telling it.
void TellUnfinished(const shell::AppState& app, const std::string& line, int address, const std::string& command,
                    std::ostream& err);

class StationSession {
public:
    StationSession(Rig& rig, const protocol::LineConfig& line, std::ostream& err, const std::string& command);
    ~StationSession();
    StationSession(const StationSession&) = delete;
    StationSession& operator=(const StationSession&) = delete;

    // Opens the engine's form; stop() (or the destructor) closes it.
    void start();
    void stop();

    // Station 1 watches `address`: the first call connects it, later ones change the address. False
    // when the port could not be opened (the engine said why on standard error). A write transfer
    // to that controller that did not finish in an earlier run is told on standard error, one line
    // each, with the command that repeats it.
    bool watch(int address);
    bool portFailed() const { return portFailed_; }
    bool connected() const { return engine_.state().connected(0); }

    Rig& rig() { return rig_; }
    monitor::MonitorEngine& engine() { return engine_; }
    const monitor::MonitorEngine& engine() const { return engine_; }
    const monitor::StationState& station() const { return engine_.state().stations[0]; }
    StderrMonitorHost& host() { return host_; }

private:
    void tellUnfinished(int address);

    Rig& rig_;
    std::ostream& err_;
    std::string command_;
    std::string line_;
    std::set<int> told_;  // the addresses whose unfinished transfers were told
    shell::AppState app_;
    StderrMonitorHost host_;
    monitor::MonitorEngine engine_;
    bool started_ = false;
    bool watching_ = false;
    bool portFailed_ = false;
};

}  // namespace korvan::cli
