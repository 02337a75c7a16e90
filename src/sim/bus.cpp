#include "sim/bus.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "protocol/frame.hpp"
#include "sim/controller.hpp"
#include "sim/faults.hpp"
#include "sim/loader.hpp"
#include "sim/random.hpp"

namespace korvan::sim {

std::optional<Family> ParseFamily(std::string_view text) {
    std::string lower;
    for (char c : text) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    if (lower == "rx1") return Family::RX1;
    if (lower == "rx2") return Family::RX2;
    if (lower == "rx5") return Family::RX5;
    if (lower == "rx7") return Family::RX7;
    return std::nullopt;
}

const char* FamilyName(Family family) {
    switch (family) {
        case Family::RX1: return "RX1";
        case Family::RX2: return "RX2";
        case Family::RX5: return "RX5";
        case Family::RX7: return "RX7";
    }
    return "?";
}

std::optional<ControllerEntry> ParseControllerEntry(std::string_view text) {
    const auto at = text.find('@');
    if (at == std::string_view::npos) return std::nullopt;
    ControllerEntry controller;
    const auto family = ParseFamily(text.substr(0, at));
    if (!family) return std::nullopt;
    controller.family = *family;

    std::string_view rest = text.substr(at + 1);
    const auto colon = rest.find(':');
    const std::string_view addressText = rest.substr(0, colon);
    int address = 0;
    auto [ptr, ec] = std::from_chars(addressText.data(), addressText.data() + addressText.size(), address);
    if (ec != std::errc() || ptr != addressText.data() + addressText.size()) return std::nullopt;
    if (address < 1 || address > 247) return std::nullopt;
    controller.address = address;

    if (colon != std::string_view::npos) {
        controller.ownLine = protocol::parseLineConfig(rest.substr(colon + 1));
        if (!controller.ownLine) return std::nullopt;
    }
    return controller;
}

namespace {

// A frame longer than any Modbus frame is noise; its bytes are dropped rather than stored.
constexpr std::size_t kMaxRtuFrame = 256;
constexpr std::size_t kMaxAsciiFrame = 2 * kMaxRtuFrame + 3;

bool IsUpperHex(std::uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

std::uint8_t DataMask(const protocol::LineSettings& line) {
    return line.dataBits >= 8 ? 0xFF : static_cast<std::uint8_t>((1u << line.dataBits) - 1);
}

// The request body of a complete ASCII frame (':' ... LF), when it is well formed and its LRC holds.
std::optional<std::vector<std::uint8_t>> AsciiBody(const std::vector<std::uint8_t>& frame) {
    std::size_t end = frame.size() - 1;  // the LF
    if (end > 1 && frame[end - 1] == '\r') --end;
    const std::size_t hexChars = end - 1;
    if (hexChars < 6 || hexChars % 2 != 0) return std::nullopt;  // address, function, LRC at least
    for (std::size_t i = 1; i < end; ++i)
        if (!IsUpperHex(frame[i])) return std::nullopt;
    const auto decoded = protocol::DecodeAsciiReply(std::span(frame.data(), end));
    if (decoded.check != protocol::FrameCheck::Intact) return std::nullopt;
    return decoded.bytes;
}

std::optional<std::vector<std::uint8_t>> RtuBody(const std::vector<std::uint8_t>& frame) {
    if (frame.size() < 4) return std::nullopt;  // address, function, CRC
    const auto decoded = protocol::DecodeRtuReply(frame);
    if (decoded.check != protocol::FrameCheck::Intact) return std::nullopt;
    return decoded.bytes;
}

double CharacterUs(const protocol::LineSettings& line) { return 1000.0 * protocol::characterTimeMs(line); }

// When the first of `count` bytes, the last ending at nowUs, began (µs, rounded so that bytes
// that follow each other without a pause never begin at or after the frame end of the bytes
// before them).
std::int64_t ChunkStart(std::size_t count, const protocol::LineSettings& line, std::int64_t nowUs) {
    return nowUs - static_cast<std::int64_t>(std::floor(static_cast<double>(count) * CharacterUs(line)));
}

// The controller's own clock (process, programs) counts whole ms, the ms by which the moment has come.
std::int64_t WholeMs(std::int64_t us) { return (us + 999) / 1000; }

}  // namespace

std::int64_t FrameSilenceUs(const protocol::LineSettings& line, std::int64_t stampStepUs) {
    const auto exact = static_cast<std::int64_t>(std::ceil(3.5 * CharacterUs(line) - 1e-6));
    return std::max(2 * std::max<std::int64_t>(stampStepUs, 1), exact);
}

struct Bus::Impl {
    struct Station {
        std::unique_ptr<Controller> controller;
        std::vector<std::uint8_t> rx;
        bool inAsciiFrame = false;
        bool rtuOverflow = false;
        std::optional<std::int64_t> rtuFrameEnd;  // set while an RTU frame is being received
        std::optional<std::int64_t> loaderIdleAt;  // when the loader's line counts as quiet
        std::int64_t txFreeUs = 0;  // a controller sends one frame at a time: when its last one has left
    };

    protocol::LineConfig defaultLine;
    std::vector<Station> stations;
    std::function<bool(const protocol::LineSettings&, const protocol::LineSettings&)> compare =
        [](const protocol::LineSettings& pc, const protocol::LineSettings& controller) { return pc == controller; };
    int latencyMs = 5;
    std::int64_t stampStepUs = 1000;
    std::optional<double> speed;          // process speed of every controller; none: each its own
    std::optional<std::uint64_t> seed;    // seed of the line; none: each controller its own
    std::vector<Transmission> outbox;  // in time order

    void configure(Controller& c) const {
        if (speed) c.setSpeed(*speed);
        if (seed) c.setSeed(Mix64(*seed ^ static_cast<std::uint64_t>(c.address()) << 32));
    }

    void frameComplete(Station& s, std::int64_t t) {
        Controller& c = *s.controller;
        // The reply goes out under the settings the request came in with, even when the request
        // changes them (0x470B): the new ones take effect once the echo has left.
        const protocol::LineConfig line = c.line();
        const bool ascii = line.framing == protocol::Framing::Ascii;
        const auto body = ascii ? AsciiBody(s.rx) : (s.rtuOverflow ? std::nullopt : RtuBody(s.rx));
        dropModbusFrame(s);
        if (!body) return;  // a frame that does not check out is not answered

        // Faults strike requests meant for this controller alone; a broadcast has no reply to spoil.
        FaultHits hits;
        if (body->size() >= 2 && (*body)[0] == c.address()) hits = c.rollFaults(WholeMs(t));
        if (hits.has(FaultKind::Silence)) return;  // as if the request never reached it

        auto reply = c.handle(*body, WholeMs(t));
        if (reply) {
            if (hits.has(FaultKind::Exception))
                *reply = c.exception((*body)[1], static_cast<std::uint8_t>(FirstFault(c, FaultKind::Exception).exceptionCode));
            if (hits.has(FaultKind::WrongAddress)) (*reply)[0] = static_cast<std::uint8_t>(c.address() % 247 + 1);
            Transmission tx;
            tx.atUs = t + 1000 * (latencyMs + DelayOf(c, hits, FaultKind::Slow) + DelayOf(c, hits, FaultKind::Late));
            tx.line = line.line;
            tx.bytes = FrameReply(*reply, line.framing, hits, c.faultRandom());
            const std::uint8_t mask = DataMask(tx.line);
            for (auto& b : tx.bytes) b &= mask;
            if (hits.has(FaultKind::Duplicate)) {
                Transmission copy = tx;
                copy.atUs = sendFrom(s, tx) + 1000 * std::int64_t{DelayOf(c, hits, FaultKind::Duplicate)};
                sendFrom(s, copy);
            } else {
                sendFrom(s, tx);
            }
        }
        c.applyPendingSettings();
    }

    // Queues a station's frame after the one it is still sending; returns when it has left.
    std::int64_t sendFrom(Station& s, Transmission tx) {
        tx.atUs = std::max(tx.atUs, s.txFreeUs);
        s.txFreeUs = tx.atUs + static_cast<std::int64_t>(std::ceil(static_cast<double>(tx.bytes.size()) * CharacterUs(tx.line)));
        const std::int64_t end = s.txFreeUs;
        queue(std::move(tx));
        return end;
    }

    static int DelayOf(Controller& c, FaultHits hits, FaultKind kind) {
        return hits.has(kind) ? FaultDelayMs(FirstFault(c, kind), c.faultRandom()) : 0;
    }

    void queue(Transmission tx) {
        auto pos = std::upper_bound(outbox.begin(), outbox.end(), tx.atUs,
                                    [](std::int64_t at, const Transmission& other) { return at < other.atUs; });
        outbox.insert(pos, std::move(tx));
    }

    static void dropModbusFrame(Station& s) {
        s.rx.clear();
        s.inAsciiFrame = false;
        s.rtuOverflow = false;
        s.rtuFrameEnd.reset();
    }

    // Loader bytes: the loader answers each request as soon as it is complete (its frames carry
    // their length); a request cut off by silence is forgotten.
    void loaderBytes(Station& s, std::span<const std::uint8_t> bytes, std::int64_t nowUs) {
        Controller& c = *s.controller;
        if (s.loaderIdleAt && *s.loaderIdleAt <= ChunkStart(bytes.size(), kLoaderLine, nowUs)) c.loaderIdle();
        s.loaderIdleAt = nowUs + FrameSilenceUs(kLoaderLine, stampStepUs);
        auto reply = c.loaderReceive(bytes);
        if (reply.empty()) return;
        Transmission tx;
        tx.atUs = nowUs + 1000 * std::int64_t{latencyMs};
        tx.line = kLoaderLine;
        tx.bytes = std::move(reply);
        queue(std::move(tx));
    }

    static Fault FirstFault(const Controller& c, FaultKind kind) {
        for (const Fault& f : c.faults())
            if (f.kind == kind) return f;
        return Fault{kind};
    }

    void finishRtuFrames(std::int64_t upTo) {
        for (auto& s : stations)
            if (s.rtuFrameEnd && *s.rtuFrameEnd <= upTo) frameComplete(s, *s.rtuFrameEnd);
    }
};

Bus::Bus(protocol::LineConfig defaultLine) : impl_(std::make_unique<Impl>()) { impl_->defaultLine = defaultLine; }

Bus::~Bus() = default;

Controller& Bus::add(const ControllerEntry& controller) {
    Impl::Station station;
    station.controller = std::make_unique<Controller>(controller.family, controller.address, controller.ownLine.value_or(impl_->defaultLine));
    impl_->configure(*station.controller);
    impl_->stations.push_back(std::move(station));
    return *impl_->stations.back().controller;
}

std::vector<Controller*> Bus::controllers() {
    std::vector<Controller*> out;
    for (auto& s : impl_->stations) out.push_back(s.controller.get());
    return out;
}

Controller* Bus::find(int address) {
    for (auto& s : impl_->stations)
        if (s.controller->address() == address) return s.controller.get();
    return nullptr;
}

void Bus::setLineComparison(
    std::function<bool(const protocol::LineSettings& pc, const protocol::LineSettings& controller)> cmp) {
    impl_->compare = std::move(cmp);
}

void Bus::setReplyLatencyMs(int ms) { impl_->latencyMs = std::max(0, ms); }

void Bus::setStampStepUs(std::int64_t stepUs) { impl_->stampStepUs = std::max<std::int64_t>(1, stepUs); }

void Bus::setProcessSpeed(double factor) {
    impl_->speed = factor > 0 ? factor : 1.0;
    for (auto& s : impl_->stations) impl_->configure(*s.controller);
}

void Bus::setSeed(std::uint64_t seed) {
    impl_->seed = seed;
    for (auto& s : impl_->stations) impl_->configure(*s.controller);
}

void Bus::receive(std::span<const std::uint8_t> bytes, const protocol::LineSettings& pc, std::int64_t nowUs) {
    if (bytes.empty()) return;
    for (auto& s : impl_->stations) {
        Controller& c = *s.controller;
        const protocol::LineConfig& own = c.line();
        const bool modbus = c.modbusListening() && impl_->compare(pc, own.line);
        // Where the loader's line and the controller's own coincide, Modbus keeps the bytes: a
        // request is not to be taken for a loader frame.
        const bool loader = c.loaderListening() && !modbus && impl_->compare(pc, kLoaderLine);
        if (loader) impl_->loaderBytes(s, bytes, nowUs);
        else if (c.loaderListening()) c.loaderIdle();  // noise to the loader's UART
        if (!modbus) {
            // The UART sees noise: whatever frame was in progress is lost.
            Impl::dropModbusFrame(s);
            continue;
        }
        const std::uint8_t mask = DataMask(own.line);
        if (own.framing == protocol::Framing::Ascii) {
            for (std::uint8_t raw : bytes) {
                const std::uint8_t b = raw & mask;
                if (b == ':') {
                    s.rx.assign(1, b);
                    s.inAsciiFrame = true;
                } else if (s.inAsciiFrame) {
                    s.rx.push_back(b);
                    if (b == '\n') impl_->frameComplete(s, nowUs);
                    else if (s.rx.size() > kMaxAsciiFrame) {
                        s.rx.clear();
                        s.inAsciiFrame = false;
                    }
                }
            }
        } else {
            // A silence before these bytes began ends the frame before them.
            if (s.rtuFrameEnd && *s.rtuFrameEnd <= ChunkStart(bytes.size(), own.line, nowUs))
                impl_->frameComplete(s, *s.rtuFrameEnd);
            for (std::uint8_t raw : bytes) {
                if (s.rx.size() >= kMaxRtuFrame) s.rtuOverflow = true;
                else s.rx.push_back(raw & mask);
            }
            s.rtuFrameEnd = nowUs + FrameSilenceUs(own.line, impl_->stampStepUs);
        }
    }
}

std::optional<std::int64_t> Bus::nextDeadlineUs() const {
    std::optional<std::int64_t> next;
    auto consider = [&next](std::int64_t t) {
        if (!next || t < *next) next = t;
    };
    for (const auto& s : impl_->stations)
        if (s.rtuFrameEnd) consider(*s.rtuFrameEnd);
    if (!impl_->outbox.empty()) consider(impl_->outbox.front().atUs);
    return next;
}

std::vector<Transmission> Bus::advance(std::int64_t nowUs) {
    impl_->finishRtuFrames(nowUs);
    std::vector<Transmission> due;
    auto& outbox = impl_->outbox;
    auto end = std::find_if(outbox.begin(), outbox.end(), [nowUs](const Transmission& t) { return t.atUs > nowUs; });
    std::move(outbox.begin(), end, std::back_inserter(due));
    outbox.erase(outbox.begin(), end);
    return due;
}

}  // namespace korvan::sim
