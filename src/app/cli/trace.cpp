/*
 * Declares the --trace option and builds each run's TrafficLog, which masks secret values using
 * the default factory unlock word. A TraceWriter attaches to standard error for "-" or to a
 * SaveStream file otherwise. The file is committed in the destructor.
 */
#include "cli/trace.hpp"

#include "cmdline/options.hpp"
#include "cmdline/usage.hpp"
#include "monitor/monitor_engine.hpp"
#include "text/display_text.hpp"

namespace korvan::cli {

void AddTraceOption(CLI::App& app, std::optional<std::string>& trace) {
    cmdline::AddValue(app,
                      {"--trace", "FILE",
                       "write every frame sent and received to FILE, one line each (\"-\": standard error); "
                       "password and unlock values appear as ****"},
                      trace, cmdline::NonEmptyText("a file name"));
}

TrafficSession::TrafficSession(const std::optional<std::string>& trace, Io& io)
    : log_(traffic::DefaultSecretRules(monitor::kDefaultFactoryUnlockWord), traffic::SystemWallClock(),
           traffic::TrafficLog::kLastExchange),
      err_(io.err) {
    // Without --trace, the log is kept but has no writer.
    if (!trace) return;
    if (*trace == "-") {
        writer_ = std::make_unique<traffic::TraceWriter>(log_, io.err);
        return;
    }
    file_ = std::make_unique<files::SaveStream>(*trace);
    // When the file cannot be put in place, the run fails as a usage error naming the failure
    // text, or the path when there is none.
    if (!file_->placeNow())
        throw cmdline::UsageError("cannot create the trace file " + text::EscapeText(file_->failure().value_or(*trace)));
    writer_ = std::make_unique<traffic::TraceWriter>(log_, *file_);
}

TrafficSession::~TrafficSession() {
    if (!file_) return;
    // Only a trace file is committed; a trace on standard error needs nothing at the end.
    if (const auto failed = file_->commit()) err_ << "korvan-cli: the trace file is incomplete: " << text::EscapeText(*failed) << "\n";
}

}  // namespace korvan::cli
