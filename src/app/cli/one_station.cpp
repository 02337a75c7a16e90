#include "cli/one_station.hpp"

#include "cli/transfer_run.hpp"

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
    : io_(io), prefix_("korvan-cli " + command + ": "), address_(address), rig_(MakeRig(port, io)),
      session_(*rig_, line, io.err, command) {
    session_.start();
    if (!rig_->catchSignals()) io_.err << prefix_ << "cannot catch SIGINT and SIGTERM\n";
}

OneStation::~OneStation() = default;

bool OneStation::connect() {
    if (!session_.watch(address_)) return false;
    return runUntil([this] { return modelCode() != 0; });
}

std::uint8_t OneStation::modelCode() const { return session_.station().modelCode; }

bool OneStation::runUntil(const std::function<bool()>& done) {
    rig_->runUntilStopped([&] { return done() || !session_.connected(); });
    if (done()) return true;
    const std::string device = rig_->port().lastError();
    if (!device.empty()) io_.err << prefix_ << device << "\n";
    else if (session_.connected()) io_.err << prefix_ << "interrupted\n";
    else io_.err << prefix_ << "the controller at address " << address_ << " does not answer\n";
    return false;
}

int OneStation::carry(monitor::WorkKind kind, monitor::TransferRunner& transfer) {
    session_.engine().setWork(kind, &transfer);
    const int status = RunTransfer(*rig_, transfer, prefix_, io_.err);
    session_.engine().setWork(kind, nullptr);
    return status;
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
