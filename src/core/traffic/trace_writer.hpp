#pragma once
// Writes every record of a traffic log as one line of text to a stream (korvan-cli --trace), and
// flushes it, so that a line that dies mid-run still leaves its last frames behind.
#include <ostream>

#include "traffic/traffic_log.hpp"

namespace korvan::traffic {

class TraceWriter : public TrafficLog::Listener {
public:
    TraceWriter(TrafficLog& log, std::ostream& out) : log_(log), out_(out) { log_.addListener(this); }
    ~TraceWriter() override { log_.removeListener(this); }
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;

    void recorded(const TrafficRecord& record) override { out_ << FormatLine(record) << std::endl; }

private:
    TrafficLog& log_;
    std::ostream& out_;
};

}  // namespace korvan::traffic
