#pragma once
// The traffic log of a command's run and its --trace output: every frame the command sends and
// receives, one line each, to a file or (with "-") to standard error.
#include <memory>
#include <optional>
#include <string>

#include "cli/command.hpp"
#include "files/save_file.hpp"
#include "traffic/trace_writer.hpp"
#include "traffic/traffic_log.hpp"

namespace korvan::cli {

// --trace FILE|-
void AddTraceOption(CLI::App& app, std::optional<std::string>& trace);

class TrafficSession {
public:
    // Throws cmdline::UsageError when the trace file cannot be created. The file takes the place
    // of an old one at once (a link under its name is replaced, not written through) and grows
    // line by line, so a run that dies still leaves its last frames.
    TrafficSession(const std::optional<std::string>& trace, Io& io);
    // Flushes the trace file to the disk; a write that failed on the way is said on standard error.
    ~TrafficSession();
    TrafficSession(const TrafficSession&) = delete;
    TrafficSession& operator=(const TrafficSession&) = delete;
    traffic::TrafficLog& log() { return log_; }

private:
    traffic::TrafficLog log_;
    std::ostream& err_;
    std::unique_ptr<files::SaveStream> file_;
    std::unique_ptr<traffic::TraceWriter> writer_;
};

}  // namespace korvan::cli
