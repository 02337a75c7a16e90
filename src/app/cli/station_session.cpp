#include "cli/station_session.hpp"

namespace korvan::cli {
namespace {

// The world of the engine, complete before the engine is made: it takes the traffic log then.
shell::AppState OnLine(const protocol::LineConfig& line, Rig& rig) {
    shell::AppState app;
    UseLine(app, line, rig);
    return app;
}

}  // namespace

StationSession::StationSession(Rig& rig, const protocol::LineConfig& line, std::ostream& err, const std::string& command)
    : rig_(rig), app_(OnLine(line, rig)), host_(err, command), engine_(app_, rig.scheduler(), rig.port(), host_) {}

StationSession::~StationSession() { stop(); }

void StationSession::start() {
    if (started_) return;
    engine_.FormShow();
    started_ = true;
}

void StationSession::stop() {
    if (!started_) return;
    engine_.FormClose();
    started_ = false;
}

bool StationSession::watch(int address) {
    engine_.ComAddr0Change(0, address);
    if (watching_) return true;
    engine_.RunBt0Click(0);
    if (!connected()) {
        portFailed_ = true;
        return false;
    }
    watching_ = true;
    return true;
}

}  // namespace korvan::cli
