#include "cli/set_session.hpp"

#include <cstdio>
#include <ostream>

#include "parameters/catalogue.hpp"


namespace korvan::cli {

namespace cat = korvan::parameters;

namespace {

// Identification and the first status reads of a station take a few requests; a silent one is
// dropped after four time-outs well within this.
constexpr std::int64_t kWatchLimitMs = 60'000;
// An RX2 broadcast at the slowest rate takes a few minutes; a stuck transfer is dropped sooner.
constexpr std::int64_t kTransferLimitMs = 30 * 60'000;

}  // namespace

std::string FamilyText(std::uint8_t modelCode) {
    switch (cat::familyOf(modelCode)) {
        case cat::Family::Rx1: return "RX1";
        case cat::Family::Rx2: return "RX2";
        case cat::Family::Rx5: return "RX5";
        case cat::Family::Rx7: return "RX7";
        case cat::Family::Other: break;
    }
    return "unknown";
}

SetSession::SetSession(const PortChoice& port, const serial::LineConfig& line, const std::string& command, Io& io)
    : io_(io), command_(command), rig_(MakeRig(port, io)), host_(io.err, command) {
    UseLine(app_.comm, line, rig_->comNumber());
    engine_ = std::make_unique<monitor::MonitorEngine>(app_, rig_->scheduler(), rig_->port(), host_);
    engine_->setWork(monitor::WorkKind::ParameterUpload, &upload_);
    engine_->setWork(monitor::WorkKind::TransferItems, &download_);
    engine_->FormShow();
}

SetSession::~SetSession() { engine_->FormClose(); }

bool SetSession::watch(int address) {
    engine_->ComAddr0Change(0, address);
    if (!connected_) {
        engine_->RunBt0Click(0);
        if (!engine_->state().connected(0)) {
            portFailed_ = true;  // the engine said why
            return false;
        }
        connected_ = true;
    }
    // The station is identified, then the status loop reads PV and SV (step 3), the version
    // (step 4) and PV and SV again (step 5): two readings from now on follow the version.
    struct Readings : monitor::MonitorObserver {
        int count = 0;
        void reading(const monitor::Reading& r) override { count += r.station == 0; }
    } readings;
    const monitor::Subscription subscription = engine_->subscribe(readings);
    const auto& s = engine_->state();
    rig_->runUntil([&] { return !s.connected(0) || readings.count >= 2; }, kWatchLimitMs);
    if (!s.connected(0)) {
        io_.err << "korvan-cli " << command_ << ": address " << address << ": " << engine_->errorText() << "\n";
        return false;
    }
    if (cat::familyOf(station().modelCode) == cat::Family::Other) {
        io_.err << "korvan-cli " << command_ << ": address " << address << " is no controller of a known family\n";
        return false;
    }
    return true;
}

std::optional<paramset::ParameterImage> SetSession::upload() {
    std::optional<paramset::ParameterImage> result;
    bool stopped = false;
    ProgressLine progress(io_.err, "upload " + std::to_string(station().stationAddress));
    upload_.events.progress = [&progress](int p) { progress.update(p); };
    upload_.events.stopped = [&stopped] { stopped = true; };
    upload_.complete = [&result](const paramset::ParameterImage& image) { result = image; };
    if (!upload_.start(station().modelCode, engine_->factoryUnlockWord())) return std::nullopt;
    rig_->runUntil([&] { return result || stopped || !upload_.active(); }, kTransferLimitMs);
    upload_.events = {};
    upload_.complete = {};
    if (!result) {
        upload_.abandon();
        io_.err << "korvan-cli " << command_ << ": upload stopped: " << engine_->errorText() << "\n";
        return std::nullopt;
    }
    progress.finish();
    paramset::finishUpload(*result, station().modelCode, static_cast<std::uint16_t>(station().firmwareVersion));
    return result;
}

bool SetSession::download(const paramset::ParameterImage& image, bool broadcast, paramset::StationFacts* factsOut) {
    auto facts = std::make_shared<paramset::StationFacts>();
    bool refused = false;
    auto start = paramset::downloadStart(station().modelCode, static_cast<std::uint16_t>(station().firmwareVersion), image,
                                         broadcast, engine_->factoryUnlockWord(),
                                         [&](const std::string& text) {
                                             refused = true;
                                             host_.showMessage(text);
                                         },
                                         facts);
    if (!start) return false;
    bool complete = false;
    bool stopped = false;
    ProgressLine progress(io_.err, broadcast ? std::string("broadcast") : "download " + std::to_string(station().stationAddress));
    download_.events.progress = [&progress](int p) { progress.update(p); };
    download_.events.stopped = [&stopped] { stopped = true; };
    download_.complete = [&complete] { complete = true; };
    download_.start(std::move(*start));
    rig_->runUntil([&] { return complete || stopped || refused || !download_.active(); }, kTransferLimitMs);
    download_.events = {};
    download_.complete = {};
    if (!complete) {
        download_.abandon();
        if (!refused) io_.err << "korvan-cli " << command_ << ": download stopped: " << engine_->errorText() << "\n";
        return false;
    }
    progress.finish();
    if (factsOut) *factsOut = *facts;
    return true;
}

}  // namespace korvan::cli
