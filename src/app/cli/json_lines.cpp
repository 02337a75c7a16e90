#include "cli/json_lines.hpp"

#include <nlohmann/json.hpp>
#include <string>

#include "cli/timestamp.hpp"
#include "family/catalogue.hpp"

namespace korvan::cli {
namespace {

// Keys in the order they are written, as the usage text shows them.
using Json = nlohmann::ordered_json;

template <typename T>
Json OrNull(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

const char* EventName(monitor::EventKind kind) {
    switch (kind) {
        case monitor::EventKind::Error: return "error";
        case monitor::EventKind::Dropped: return "dropped";
        case monitor::EventKind::PortFailed: return "port";
        case monitor::EventKind::UnknownModel: return "unknown-model";
    }
    return "error";
}

// One line of JSON. UTF-8 text (the Chinese status texts) is written as it is; a byte that starts
// no valid sequence (a device name or system message in another encoding) becomes U+FFFD, so
// every line stays valid JSON whatever the texts hold.
std::string Line(const Json& object) {
    return object.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace

void JsonLinePrinter::reading(const monitor::Reading& r) {
    Json o;
    o["station"] = r.station + 1;
    o["address"] = r.address;
    o["family"] = family::familyName(r.modelCode);
    o["pv"] = r.pv;
    o["sv"] = r.sv;
    o["lamps"] = r.lamps;
    o["out1"] = OrNull(r.out1);
    o["out2"] = OrNull(r.out2);
    o["error"] = OrNull(r.error);
    o["error_code"] = OrNull(r.errorCode);
    o["time"] = IsoTimestamp(clockMs_());
    print(Line(o));
}

void JsonLinePrinter::event(const monitor::Event& e) {
    Json o;
    o["event"] = EventName(e.kind);
    // An error report's code names the error; every other event is its own code.
    o["code"] = e.kind == monitor::EventKind::Error && !e.code.empty() ? e.code : EventName(e.kind);
    if (e.station >= 0 && e.station < monitor::kStationCount) {
        o["station"] = e.station + 1;
        o["address"] = state_.stations[static_cast<std::size_t>(e.station)].stationAddress;
    } else {
        o["station"] = nullptr;
        o["address"] = nullptr;
    }
    o["text"] = e.text;
    o["time"] = IsoTimestamp(clockMs_());
    print(Line(o));
}

void JsonLinePrinter::stats(int stationCount) {
    for (int i = 0; i < stationCount && i < monitor::kStationCount; ++i) {
        const monitor::StationState& s = state_.stations[static_cast<std::size_t>(i)];
        Json o;
        o["event"] = "stats";
        o["station"] = i + 1;
        o["address"] = s.stationAddress;
        o["requests"] = s.execCount;
        o["errors"] = s.errorCount;
        out_ << Line(o) << std::flush;
    }
}

void JsonLinePrinter::busStats(const traffic::BusStatistics& statistics) {
    auto ms = [](std::int64_t v) { return v < 0 ? Json(nullptr) : Json(v); };
    for (const auto& [address, s] : statistics.stations()) {
        Json o;
        o["event"] = "bus";
        o["address"] = address;
        o["requests"] = s.requests;
        o["replies"] = s.replies;
        o["timeouts"] = s.timeouts;
        o["check_errors"] = s.checkErrors;
        o["exceptions"] = s.exceptions;
        o["other_errors"] = s.faults;
        o["reply_ms"] = {{"last", ms(s.lastMs)}, {"median", ms(s.medianMs())}, {"p95", ms(s.p95Ms())}, {"max", ms(s.maxMs)}};
        out_ << Line(o) << std::flush;
    }
}

void JsonLinePrinter::print(const std::string& line) {
    // Several reports may come within one round of the event loop: nothing past the limit.
    if (full()) return;
    out_ << line << std::flush;
    ++printed_;
}

}  // namespace korvan::cli
