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

SetSession::SetSession(const PortChoice& port, const serial::LineConfig& line, const std::string& command, Io& io)
    : io_(io), command_(command), rig_(MakeRig(port, io)), session_(*rig_, line, io.err, command) {
    session_.engine().setWork(monitor::WorkKind::ParameterUpload, &upload_);
    session_.engine().setWork(monitor::WorkKind::TransferItems, &download_);
    session_.start();
}

SetSession::~SetSession() = default;

bool SetSession::watch(int address) {
    if (!session_.watch(address)) return false;
    // The station is identified, then the status loop reads PV and SV (step 3), the version
    // (step 4) and PV and SV again (step 5): two readings from now on follow the version.
    struct Readings : monitor::MonitorObserver {
        int count = 0;
        void reading(const monitor::Reading& r) override { count += r.station == 0; }
    } readings;
    const monitor::Subscription subscription = session_.engine().subscribe(readings);
    const auto& s = session_.engine().state();
    rig_->runUntil([&] { return !s.connected(0) || readings.count >= 2; }, kWatchLimitMs);
    if (!s.connected(0)) {
        io_.err << "korvan-cli " << command_ << ": address " << address << ": " << session_.engine().errorText() << "\n";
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
    if (!upload_.start(station().modelCode, session_.engine().factoryUnlockWord())) return std::nullopt;
    rig_->runUntil([&] { return result || stopped || !upload_.active(); }, kTransferLimitMs);
    upload_.events = {};
    upload_.complete = {};
    if (!result) {
        upload_.abandon();
        io_.err << "korvan-cli " << command_ << ": upload stopped: " << session_.engine().errorText() << "\n";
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
                                         broadcast, session_.engine().factoryUnlockWord(),
                                         [&](const std::string& text) {
                                             refused = true;
                                             session_.host().showMessage(text);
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
        if (!refused) io_.err << "korvan-cli " << command_ << ": download stopped: " << session_.engine().errorText() << "\n";
        return false;
    }
    progress.finish();
    if (factsOut) *factsOut = *facts;
    return true;
}

}  // namespace korvan::cli
