#include "virtual/virtual_line.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "sim/demo.hpp"

namespace korvan::platform {
namespace {

// The µs by which something that ends at `exactUs` has ended.
std::int64_t EndedBy(double exactUs) { return static_cast<std::int64_t>(std::ceil(exactUs - 1e-6)); }

double CharacterUs(const protocol::LineSettings& line) { return 1000.0 * protocol::characterTimeMs(line); }

// What a receiver set differently from the sender makes of the bytes: the same number of wrong
// characters, always the same for the same input.
std::vector<std::uint8_t> Garble(std::span<const std::uint8_t> bytes, std::size_t offset,
                                 const protocol::LineSettings& receiver) {
    const std::uint8_t mask = receiver.dataBits >= 8 ? 0xFF : static_cast<std::uint8_t>((1u << receiver.dataBits) - 1);
    std::vector<std::uint8_t> out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned b = bytes[i];
        auto g = static_cast<std::uint8_t>((((b ^ 0x5A) * 167u) + (offset + i) * 29u + 0x3Bu) & mask);
        if (g == (b & mask)) g = static_cast<std::uint8_t>((g ^ 0x21) & mask);
        out.push_back(g);
    }
    return out;
}

}  // namespace

VirtualLine::VirtualLine(serial::Scheduler& scheduler, std::unique_ptr<sim::Bus> bus, VirtualLineOptions options)
    : scheduler_(scheduler), bus_(std::move(bus)), options_(options) {
    bus_->setStampStepUs(1);  // every byte reaches the bus stamped with the µs in which it ended
}

VirtualLine::~VirtualLine() {
    scheduler_.cancel(timer_);
    for (auto& [id, port] : ports_) port->line_ = nullptr;
}

bool VirtualLine::servesComNumber(int comNumber) const { return served_.empty() || served_.count(comNumber) != 0; }

std::unique_ptr<VirtualSerialPort> VirtualLine::makePort() { return std::make_unique<VirtualSerialPort>(*this); }

std::uint64_t VirtualLine::attach(VirtualSerialPort* port) {
    const std::uint64_t id = nextPortId_++;
    ports_[id] = port;
    return id;
}

void VirtualLine::detach(std::uint64_t id) { ports_.erase(id); }

void VirtualLine::at(std::int64_t whenUs, std::function<void(std::int64_t)> action) {
    events_.emplace(whenUs, std::move(action));
    armTimer();
}

void VirtualLine::armTimer() {
    if (events_.empty()) {
        scheduler_.cancel(timer_);
        timer_ = 0;
        return;
    }
    const std::int64_t first = events_.begin()->first;
    if (timer_ != 0 && timerAt_ == first) return;
    scheduler_.cancel(timer_);
    timerAt_ = first;
    timer_ = scheduler_.scheduleUs(std::max<std::int64_t>(0, first - scheduler_.nowUs()), [this] {
        timer_ = 0;
        runDue();
    });
}

// Each event runs with the time it was planned for: on a clock of whole ms (the demo line on the
// GUI's event loop) it runs a little late, but the bus still sees the exact times of the line.
void VirtualLine::runDue() {
    const std::int64_t now = scheduler_.nowUs();
    while (!events_.empty() && events_.begin()->first <= now) {
        const std::int64_t planned = events_.begin()->first;
        auto action = std::move(events_.begin()->second);
        events_.erase(events_.begin());
        action(planned);
    }
    armTimer();
}

void VirtualLine::transmit(VirtualSerialPort& from, std::span<const std::uint8_t> bytes) {
    const protocol::LineSettings settings = from.lineSettings();
    const double now = static_cast<double>(scheduler_.nowUs());
    const double previousEnd = from.txFreeAtUs_;
    const double start = std::max(now, previousEnd);
    const double charUs = options_.lineTiming ? CharacterUs(settings) : 0.0;
    from.txFreeAtUs_ = start + static_cast<double>(bytes.size()) * charUs;
    // A block that follows this port's previous one closely may continue its frame: its bytes
    // reach the controllers as each ends, so they can tell a pause inside the frame from the
    // silence that ends it. Any other block starts a frame of its own and goes out without a
    // pause, so it is handed over whole when its last byte has ended: one event a request.
    const bool continuesFrame = start - previousEnd < static_cast<double>(sim::FrameSilenceUs(settings, 1));
    const std::size_t step = continuesFrame ? 1 : bytes.size();
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t j = std::min(bytes.size(), i + step);
        const std::int64_t arrival = EndedBy(start + static_cast<double>(j) * charUs);
        while (j < bytes.size() && EndedBy(start + static_cast<double>(j + 1) * charUs) == arrival) ++j;
        std::vector<std::uint8_t> data(bytes.begin() + static_cast<std::ptrdiff_t>(i),
                                       bytes.begin() + static_cast<std::ptrdiff_t>(j));
        at(arrival, [this, data = std::move(data), settings](std::int64_t when) {
            bus_->receive(data, settings, when);
            wakeBus();
        });
        i = j;
    }
}

void VirtualLine::wakeBus() {
    const auto next = bus_->nextDeadlineUs();
    if (!next || (busWakeAt_ && *busWakeAt_ <= *next)) return;
    busWakeAt_ = *next;
    at(*next, [this](std::int64_t planned) { onBusWake(planned); });
}

void VirtualLine::onBusWake(std::int64_t plannedAt) {
    if (busWakeAt_ == plannedAt) busWakeAt_.reset();
    for (const auto& tx : bus_->advance(plannedAt)) deliver(tx, plannedAt);
    wakeBus();
}

void VirtualLine::deliver(const sim::Transmission& tx, std::int64_t now) {
    const double charUs = CharacterUs(tx.line);
    const std::size_t chunk = std::max<std::size_t>(1, options_.chunkBytes);
    for (auto& [id, port] : ports_) {
        for (std::size_t i = 0; i < tx.bytes.size(); i += chunk) {
            const std::size_t j = std::min(tx.bytes.size(), i + chunk);
            const double endExact = options_.lineTiming ? static_cast<double>(tx.atUs) + static_cast<double>(j) * charUs
                                                        : static_cast<double>(tx.atUs);
            std::vector<std::uint8_t> piece(tx.bytes.begin() + static_cast<std::ptrdiff_t>(i),
                                            tx.bytes.begin() + static_cast<std::ptrdiff_t>(j));
            at(std::max(now, EndedBy(endExact)),
               [this, id = id, piece = std::move(piece), sender = tx.line, offset = i](std::int64_t) {
                   // Whoever is open when the bytes arrive hears them, under its settings of that moment.
                   auto it = ports_.find(id);
                   if (it == ports_.end()) return;
                   VirtualSerialPort& p = *it->second;
                   if (!p.isOpen()) return;
                   if (p.lineSettings() == sender) p.fromLine(piece);
                   else p.fromLine(Garble(piece, offset, p.lineSettings()));
               });
        }
    }
}

VirtualSerialPort::VirtualSerialPort(VirtualLine& line) : serial::SerialPort(line.scheduler()), line_(&line) {
    id_ = line.attach(this);
}

VirtualSerialPort::~VirtualSerialPort() {
    close();
    if (line_) line_->detach(id_);
}

std::string VirtualSerialPort::deviceName() const {
    const std::string com = "COM" + std::to_string(comNumber());
    return line_ ? com + " (" + line_->name() + ")" : com + " (virtual line gone)";
}

serial::OpenResult VirtualSerialPort::openDevice() {
    const std::string com = "COM" + std::to_string(comNumber());
    if (!line_) return {false, com + ": the virtual line it belonged to no longer exists"};
    if (!line_->servesComNumber(comNumber())) {
        std::string served;
        for (int n : line_->served_) served += (served.empty() ? "COM" : ", COM") + std::to_string(n);
        return {false, com + " is not a port of the " + line_->name() + " (it offers " + served + ")"};
    }
    txFreeAtUs_ = static_cast<double>(scheduler().nowUs());
    return {true, {}};
}

void VirtualSerialPort::closeDevice() {}

void VirtualSerialPort::writeDevice(std::span<const std::uint8_t> bytes) {
    if (line_) line_->transmit(*this, bytes);
}

std::unique_ptr<VirtualLine> MakeDemoLine(serial::Scheduler& scheduler) {
    auto line = std::make_unique<VirtualLine>(scheduler, sim::MakeDemoBus(), VirtualLineOptions{});
    line->setName("demo line");
    return line;
}

}  // namespace korvan::platform
