#pragma once
// The traffic log of a command's run and its --trace output: every frame the command sends and
// receives, one line each, to a file or (with "-") to standard error.
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "cli/command.hpp"
#include "traffic/trace_writer.hpp"
#include "traffic/traffic_log.hpp"

namespace korvan::cli {

// --trace FILE|-
void AddTraceOption(CLI::App& app, std::optional<std::string>& trace);

class TrafficSession {
public:
    // Throws cmdline::UsageError when the trace file cannot be created.
    TrafficSession(const std::optional<std::string>& trace, Io& io);
    traffic::TrafficLog& log() { return log_; }

private:
    traffic::TrafficLog log_;
    std::ofstream file_;
    std::unique_ptr<traffic::TraceWriter> writer_;
};

}  // namespace korvan::cli
