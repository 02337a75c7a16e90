/*
 * Owns a rig and a station session for one address. The constructor starts the session and
 * installs the signal handlers. connect watches the address, then runs the line until
 * identification gives a nonzero model code. runUntil is the loop that connect uses and that
 * callers may use. carry installs a transfer as engine work only for the length of its run.
 */
#include "cli/one_station.hpp"

#include "cli/transfer_run.hpp"

namespace korvan::cli {

constexpr std::int64_t kIdentifyLimitMs = 60'000;

OneStation::OneStation(const PortChoice& port, const protocol::LineConfig& line, int address, const std::string& command,
                       Io& io)
    : io_(io), prefix_("korvan-cli " + command + ": "), address_(address), rig_(MakeRig(port, io)),
      session_(*rig_, line, io.err, command) {
    session_.start();
    if (!rig_->catchSignals()) io_.err << prefix_ << "cannot catch SIGINT and SIGTERM\n";
}

OneStation::~OneStation() = default;

bool OneStation::connect() {
    if (!session_.watch(address_)) return false;
    // A model code of 0 means the station is not yet identified.
    return runUntil([this] { return modelCode() != 0; });
}

std::uint8_t OneStation::modelCode() const { return session_.station().modelCode; }

bool OneStation::runUntil(const std::function<bool()>& done) {
    // The loop also stops when the session disconnects; checking done() again tells success from
    // that.
    rig_->runUntilStopped([&] { return done() || !session_.connected(); });
    if (done()) return true;
    const std::string device = rig_->port().lastError();
    // The device's own error takes precedence over "interrupted" (still connected) and over "does
    // not answer".
    if (!device.empty()) io_.err << prefix_ << device << "\n";
    else if (session_.connected()) io_.err << prefix_ << "interrupted\n";
    else io_.err << prefix_ << "the controller at address " << address_ << " does not answer\n";
    return false;
}

int OneStation::carry(monitor::WorkKind kind, monitor::TransferRunner& transfer) {
    session_.engine().setWork(kind, &transfer);
    const int status = RunTransfer(*rig_, transfer, prefix_, io_.err);
    // The work slot is cleared again so the engine holds no pointer to the transfer after carry
    // returns.
    session_.engine().setWork(kind, nullptr);
    return status;
}

}  // namespace korvan::cli
