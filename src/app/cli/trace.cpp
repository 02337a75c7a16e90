#include "cli/trace.hpp"

#include "cmdline/options.hpp"
#include "cmdline/usage.hpp"
#include "monitor/monitor_engine.hpp"

namespace korvan::cli {

void AddTraceOption(CLI::App& app, std::optional<std::string>& trace) {
    cmdline::AddValue(app,
                      {"--trace", "FILE",
                       "write every frame sent and received to FILE, one line each (\"-\": standard error); "
                       "password and unlock values appear as ****"},
                      trace, cmdline::NonEmptyText("a file name"));
}

TrafficSession::TrafficSession(const std::optional<std::string>& trace, Io& io)
    : log_(traffic::DefaultSecretRules(monitor::kDefaultFactoryUnlockWord)) {
    if (!trace) return;
    if (*trace == "-") {
        writer_ = std::make_unique<traffic::TraceWriter>(log_, io.err);
        return;
    }
    file_.open(*trace, std::ios::out | std::ios::trunc);
    if (!file_) throw cmdline::UsageError("cannot create the trace file " + *trace);
    writer_ = std::make_unique<traffic::TraceWriter>(log_, file_);
}

}  // namespace korvan::cli
