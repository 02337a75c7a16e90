#pragma once
// The commands on whole parameter sets (upload, download, broadcast, par diff against a controller)
// run the monitor engine with the same upload and download work as the monitor window: station 1
// of the engine watches one address at a time. Progress goes to standard error, as a bar on a
// terminal and as plain lines otherwise; what the window would show in a box goes there too.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/command.hpp"
#include "cli/port.hpp"
#include "cli/progress_line.hpp"
#include "cli/station_session.hpp"
#include "paramset/set_document.hpp"
#include "paramset/transfer_work.hpp"

namespace korvan::cli {

class SetSession {
public:
    // Opens nothing yet; `command` names the messages on standard error.
    SetSession(const PortChoice& port, const protocol::LineConfig& line, const std::string& command, Io& io);
    ~SetSession();

    // Watches `address` (connects at the first call, changes the address after); false when the
    // port cannot be opened or the controller is not identified.
    bool watch(int address);
    bool portFailed() const { return session_.portFailed(); }
    const monitor::StationState& station() const { return session_.station(); }

    // The station's whole set, with its trailer; none when the station went first.
    std::optional<paramset::ParameterImage> upload();
    // Writes the set into the watched station, or broadcasts it; false when it stopped first.
    // `facts` gets what the plan depended on (for the check of a read-back). The writes are
    // recorded in the journal of unfinished transfers as written from `file`.
    bool download(const paramset::ParameterImage& image, bool broadcast, const std::string& file,
                  paramset::StationFacts* facts = nullptr);
    // The exit status the last transfer asks for when it did not complete: 1, or 130 after
    // SIGINT or SIGTERM.
    int failureStatus() const { return status_ == kExitOk ? kExitNoReply : status_; }
    // How the last download ended, as program and menu writes say it.
    const monitor::TransferOutcome& downloadOutcome() const { return download_.outcome(); }

private:
    std::string prefix() const;

    Io& io_;
    std::string command_;
    std::unique_ptr<Rig> rig_;
    // The engine's pending work outlives the engine: declared before the session.
    paramset::UploadWork upload_;
    paramset::DownloadWork download_;
    StationSession session_;
    int status_ = kExitOk;
};

}  // namespace korvan::cli
