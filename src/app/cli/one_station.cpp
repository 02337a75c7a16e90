#include "cli/one_station.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>


namespace korvan::cli {

constexpr std::int64_t kIdentifyLimitMs = 60'000;

OneStation::OneStation(const PortChoice& port, const serial::LineConfig& line, int address, const std::string& command,
                       Io& io)
    : io_(io), prefix_("korvan-cli " + command + ": "), address_(address), rig_(MakeRig(port, io)), host_(io.err, command) {
    UseLine(app_.comm, line, rig_->comNumber());
    engine_ = std::make_unique<monitor::MonitorEngine>(app_, rig_->scheduler(), rig_->port(), host_);
    engine_->FormShow();
    if (!rig_->catchSignals()) io_.err << prefix_ << "cannot catch SIGINT and SIGTERM\n";
}

OneStation::~OneStation() { engine_->FormClose(); }

bool OneStation::connect() {
    engine_->ComAddr0Change(0, address_);
    engine_->RunBt0Click(0);
    if (!engine_->state().connected(0)) {
        portFailed_ = true;  // the engine said why
        return false;
    }
    return runUntil([this] { return modelCode() != 0; });
}

std::uint8_t OneStation::modelCode() const { return engine_->state().stations[0].modelCode; }

bool OneStation::runUntil(const std::function<bool()>& done) {
    rig_->runUntilStopped([&] { return done() || !engine_->state().connected(0); });
    if (done()) return true;
    const std::string device = rig_->port().lastError();
    if (!device.empty()) io_.err << prefix_ << device << "\n";
    else if (engine_->state().connected(0)) io_.err << prefix_ << "interrupted\n";
    else io_.err << prefix_ << "the controller at address " << address_ << " does not answer\n";
    return false;
}

std::optional<std::string> WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path target(path);
    std::filesystem::path temporary = target;
    temporary += ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return path + ": " + std::strerror(errno);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return path + ": cannot write";
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return path + ": " + error.message();
    }
    return std::nullopt;
}

}  // namespace korvan::cli
