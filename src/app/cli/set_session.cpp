/*
 * Runs whole-set transfers through a StationSession on one controller. The constructor gives
 * upload_ and download_ to the engine as its pending work before starting it. watch connects and
 * then waits for two status readings of station 0 before any transfer. upload and download each
 * hook progress and completion callbacks onto their work, run it with RunTransfer, and clear the
 * callbacks because they capture locals. status_ keeps the exit status of the last transfer for
 * failureStatus.
 */
#include "cli/set_session.hpp"

#include <cstdio>
#include <ostream>

#include "cli/transfer_run.hpp"
#include "family/catalogue.hpp"


namespace korvan::cli {

namespace cat = korvan::family;

namespace {

// Identification and the first status reads of a station take a few requests; a silent one is
// dropped after four time-outs well within this.
constexpr std::int64_t kWatchLimitMs = 60'000;

}  // namespace

SetSession::SetSession(const PortChoice& port, const protocol::LineConfig& line, const std::string& command, Io& io)
    : io_(io), command_(command), rig_(MakeRig(port, io)), session_(*rig_, line, io.err, command) {
    // The work objects are given to the engine before session_.start(), so the started engine
    // already has them.
    session_.engine().setWork(monitor::WorkKind::ParameterUpload, &upload_);
    session_.engine().setWork(monitor::WorkKind::TransferItems, &download_);
    session_.start();
    // A failure to catch the signals is only reported; the run goes on.
    if (!rig_->catchSignals()) io_.err << prefix() << "cannot catch SIGINT and SIGTERM\n";
}

SetSession::~SetSession() = default;

bool SetSession::watch(int address) {
    if (!session_.watch(address)) return false;
    // The station is identified, then the status loop reads PV and SV (step 3), the version
    // (step 4) and PV and SV again (step 5): two readings from now on follow the version.
    struct Readings : monitor::MonitorObserver {
        int count = 0;
        // Only readings of station 0 are counted; the comparison adds 1 or 0.
        void reading(const monitor::Reading& r) override { count += r.station == 0; }
    } readings;
    const monitor::Subscription subscription = session_.engine().subscribe(readings);
    const auto& s = session_.engine().state();
    // Stops waiting once station 0 drops or two readings have come, and in any case after
    // kWatchLimitMs.
    rig_->runUntil([&] { return !s.connected(0) || readings.count >= 2; }, kWatchLimitMs);
    // A station that dropped is reported with the engine's own error text under the address.
    if (!s.connected(0)) {
        io_.err << "korvan-cli " << command_ << ": address " << address << ": " << session_.engine().errorText() << "\n";
        return false;
    }
    // A controller whose model code maps to no known family is refused, even though it answered.
    if (cat::familyOf(station().modelCode) == cat::Family::Other) {
        io_.err << "korvan-cli " << command_ << ": address " << address << " is no controller of a known family\n";
        return false;
    }
    return true;
}

std::optional<paramset::ParameterImage> SetSession::upload() {
    const auto target = monitor::SelectedTarget(session_.engine().state());
    std::optional<paramset::ParameterImage> result;
    // For example, the label "upload 5" for station address 5.
    ProgressLine progress(io_, "upload " + std::to_string(station().stationAddress));
    upload_.events.progress = [&progress](int p) { progress.update(p); };
    upload_.complete = [&result](const paramset::ParameterImage& image) { result = image; };
    // Without a selected target, or when the work refuses to start, the method returns with
    // nothing before any traffic is run.
    if (!target || !upload_.start(*target, session_.engine().factoryUnlockWord(), session_.engine().transferRetries()))
        return std::nullopt;
    status_ = RunTransfer(*rig_, upload_, prefix(), io_.err);
    // The callbacks capture `progress` and `result`, which end with this call, so they are cleared
    // before returning.
    upload_.events = {};
    upload_.complete = {};
    // result is set only by the completion callback; without it, status_ already holds the exit
    // status that failureStatus reports.
    if (!result) return std::nullopt;
    progress.finish();
    // The image is finished with the station's model code and its firmware version cut to 16 bits.
    paramset::finishUpload(*result, station().modelCode, static_cast<std::uint16_t>(station().firmwareVersion));
    return result;
}

bool SetSession::download(const paramset::ParameterImage& image, bool broadcast, const std::string& file,
                          paramset::StationFacts* factsOut) {
    const auto target = monitor::SelectedTarget(session_.engine().state());
    // facts is shared with the plan made by downloadStart and copied out only after a complete
    // download.
    auto facts = std::make_shared<paramset::StationFacts>();
    bool refused = false;
    auto start = paramset::downloadStart(station().modelCode, static_cast<std::uint16_t>(station().firmwareVersion), image,
                                         broadcast, session_.engine().factoryUnlockWord(),
                                         [&](const std::string& text) {
                                             // A refusal marks the run as failed and shows its
                                             // text through the host, even if the plan still came
                                             // back.
                                             refused = true;
                                             session_.host().showMessage(text);
                                         },
                                         facts);
    // Without a plan or a target, the method returns false before anything goes into the journal
    // or onto the line.
    if (!start || !target) return false;
    bool complete = false;
    ProgressLine progress(io_, broadcast ? std::string("broadcast") : "download " + std::to_string(station().stationAddress));
    download_.events.progress = [&progress](int p) { progress.update(p); };
    download_.complete = [&complete] { complete = true; };
    // The journal record is set up before download_.start, naming the kind (broadcast or download)
    // and the file.
    monitor::RecordOn(session_.engine(), download_, broadcast ? journal::Kind::Broadcast : journal::Kind::Download, file);
    download_.start(*target, std::move(*start), session_.engine().transferRetries());
    status_ = RunTransfer(*rig_, download_, prefix(), io_.err);
    download_.events = {};
    download_.complete = {};
    // A completed transfer still returns false when the plan was refused along the way.
    if (!complete || refused) return false;
    progress.finish();
    // factsOut is optional; a null pointer skips the copy.
    if (factsOut) *factsOut = *facts;
    return true;
}

std::string SetSession::prefix() const { return "korvan-cli " + command_ + ": "; }

}  // namespace korvan::cli
