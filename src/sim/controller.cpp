#include "sim/controller.hpp"

#include <algorithm>
#include <cmath>

namespace korvan::sim {
namespace {

struct Block {
    std::uint16_t first;
    int count;
};

// Every block the monitor reads from a family, so that a poll never meets a missing register.
const std::vector<Block>& ReadBlocks(Family family) {
    static const std::vector<Block> rx1 = {
        {0x0012, 3}, {0x4700, 2}, {0x4701, 7}, {0x4708, 8}, {0x470F, 2}, {0x4710, 8}, {0x4718, 8},
        {0x471C, 3}, {0x4720, 8}, {0x4728, 4}, {0x4731, 1}, {0x4733, 1}, {0x4762, 6},
    };
    static const std::vector<Block> rx2 = {
        {0x0012, 3}, {0x4700, 4}, {0x4701, 7}, {0x4708, 8}, {0x4710, 8}, {0x4717, 4}, {0x4718, 8},
        {0x4720, 8}, {0x4723, 7}, {0x4724, 2}, {0x4728, 8}, {0x4730, 7}, {0x4737, 2}, {0x4751, 1},
        {0x4762, 6},
    };
    static const std::vector<Block> rx5 = [] {
        auto blocks = rx2;
        blocks.push_back({0x471A, 6});
        return blocks;
    }();
    static const std::vector<Block> rx7 = [] {
        auto blocks = rx2;
        const std::vector<Block> extra = {
            {0x1100, 8}, {0x1108, 6}, {0x110E, 7}, {0x1116, 6}, {0x111C, 3}, {0x1120, 8}, {0x1128, 8},
            {0x1180, 1}, {0x1182, 8}, {0x118B, 1}, {0x11B0, 7}, {0x4756, 1}, {0x475F, 1}, {0x4760, 8},
        };
        blocks.insert(blocks.end(), extra.begin(), extra.end());
        return blocks;
    }();
    switch (family) {
        case Family::RX1: return rx1;
        case Family::RX2: return rx2;
        case Family::RX5: return rx5;
        case Family::RX7: return rx7;
    }
    return rx2;
}

std::uint16_t FirmwareVersion(Family family) {
    switch (family) {
        case Family::RX1: return 0x0102;
        case Family::RX2: return 0x0105;
        case Family::RX5: return 0x0203;
        case Family::RX7: return 0x0110;
    }
    return 0x0100;
}

std::uint16_t Word(std::span<const std::uint8_t> body, std::size_t at) {
    return static_cast<std::uint16_t>(body[at] << 8 | body[at + 1]);
}

}  // namespace

int ModelNumber(Family family) {
    switch (family) {
        case Family::RX1: return 0;
        case Family::RX2: return 1;
        case Family::RX5: return 2;
        case Family::RX7: return 6;
    }
    return 0;
}

Controller::Controller(Family family, int address, const serial::LineConfig& line)
    : family_(family), address_(address), line_(line) {
    seed();
}

std::uint16_t Controller::reg(std::uint16_t r) const {
    auto it = regs_.find(r);
    return it == regs_.end() ? 0 : it->second;
}

void Controller::setReg(std::uint16_t r, std::uint16_t value) {
    regs_[r] = value;
    if (r == kRegProcessValue) pv_ = static_cast<std::int16_t>(value);
}

std::uint16_t Controller::runStateRegister() const { return family_ == Family::RX1 ? 0x4719 : 0x4723; }

void Controller::seed() {
    for (const Block& b : ReadBlocks(family_))
        for (int i = 0; i < b.count; ++i) regs_[static_cast<std::uint16_t>(b.first + i)] = 0;

    const std::uint16_t version = FirmwareVersion(family_);
    auto set = [this](std::initializer_list<std::pair<std::uint16_t, int>> values) {
        for (auto [r, v] : values) regs_[r] = static_cast<std::uint16_t>(v);
    };
    // A controller at rest in a room: PV at ambient, running toward 100.0 degrees, one decimal,
    // writes by communication allowed.
    if (family_ == Family::RX1) {
        set({{0x0012, 1}, {0x0013, 0}, {0x0014, version},
             {0x4700, kAmbientTenths}, {0x4701, 1000},
             {0x4702, 100}, {0x4703, 100}, {0x4704, 100}, {0x4705, 100},  // alarm limits
             {0x4706, 4000}, {0x4707, 0},                                 // input range
             {0x4708, 200}, {0x4709, 240}, {0x470A, 60}, {0x470B, 10},    // PID, hysteresis
             {0x470C, 100}, {0x470D, 0},                                  // output limits
             {0x4710, 1},                                                 // input K2: one decimal
             {0x4712, 20}, {0x4715, 1}, {0x4716, 2}, {0x4717, 1},
             {0x4718, 0}, {0x4719, 1}, {0x471A, 1}, {0x471B, version},
             {0x471D, 0x01}, {0x471F, kAmbientTenths}});
        commandRegisters_.insert(0x471B);
    } else {
        set({{0x0012, 2}, {0x0013, ModelNumber(family_)}, {0x0014, version},
             {0x4700, kAmbientTenths}, {0x4701, 1000},
             {0x4704, 4000}, {0x4705, static_cast<std::uint16_t>(-2000)},  // input range
             {0x4706, 100}, {0x4707, 100}, {0x4708, 100}, {0x4709, 100}, {0x470A, 100}, {0x470B, 100},
             {0x470C, 200}, {0x470D, 240}, {0x470E, 60},                   // PID
             {0x4711, 100}, {0x4713, 10}, {0x4714, 10}, {0x4715, 1000},
             {0x4717, 0x0001},                                             // writes allowed
             {0x471B, family_ == Family::RX7 ? 200 : 20}, {0x471C, family_ == Family::RX7 ? 200 : 20},
             {0x4720, 1}, {0x4721, 2},
             {0x4723, 1}, {0x4724, 1}, {0x4725, 1}, {0x4726, 1},           // running, Celsius, 0.1
             {0x4729, 0x81},                                               // status: nothing changed
             {0x472A, version}, {0x472C, 1000}, {0x472E, kAmbientTenths}});
        if (family_ == Family::RX5) set({{0x4751, 8 << 3}, {0x471F, 2}});  // no protection; out 2 alarm
        if (family_ == Family::RX7) set({{0x471F, 0x0100}, {0x1100, 1000}, {0x1101, 100}});
        commandRegisters_.insert(0x472A);
    }
    pv_ = static_cast<std::int16_t>(regs_[kRegProcessValue]);
}

void Controller::updateProcess(std::int64_t nowMs) {
    if (!processTime_) {
        processTime_ = nowMs;
        return;
    }
    const std::int64_t dt = nowMs - *processTime_;
    if (dt <= 0) return;
    processTime_ = nowMs;

    const bool running = reg(runStateRegister()) == 1;
    const double sv = static_cast<std::int16_t>(reg(kRegSetValue));
    const double target = running ? sv : kAmbientTenths;
    pv_ += (target - pv_) * (1.0 - std::exp(-static_cast<double>(dt) / kTimeConstantMs));
    regs_[kRegProcessValue] = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(pv_)));

    // Proportional output in tenths of a percent, full on 10.0 degrees below SV.
    const int output = running ? static_cast<int>(std::clamp((sv - pv_) * 10.0, 0.0, 1000.0)) : 0;
    if (family_ == Family::RX1) {
        regs_[0x471E] = static_cast<std::uint16_t>(output / 10);
    } else {
        regs_[0x4702] = static_cast<std::uint16_t>(output);
        regs_[0x472C] = reg(kRegSetValue);
    }
}

std::optional<std::vector<std::uint8_t>> Controller::handle(std::span<const std::uint8_t> body, std::int64_t nowMs) {
    if (body.size() < 2) return std::nullopt;
    const bool broadcast = body[0] == 0;
    if (!broadcast && body[0] != address_) return std::nullopt;
    updateProcess(nowMs);
    switch (body[1]) {
        case 0x03:
        case 0x67: return read(body, broadcast);
        case 0x06:
        case 0x68: return write(body, broadcast);
        default:
            if (broadcast) return std::nullopt;
            return exception(body[1], kExceptionIllegalFunction);
    }
}

std::vector<std::uint8_t> Controller::exception(std::uint8_t function, std::uint8_t code) const {
    // 0x67 | 0x80 and 0x68 | 0x80 are the 0xE7 and 0xE8 of the controllers' own functions.
    return {static_cast<std::uint8_t>(address_), static_cast<std::uint8_t>(function | 0x80), code};
}

std::optional<std::vector<std::uint8_t>> Controller::read(std::span<const std::uint8_t> body, bool broadcast) {
    if (body.size() != 6 || broadcast) return std::nullopt;
    const std::uint8_t function = body[1];
    const std::uint16_t first = Word(body, 2);
    const int count = Word(body, 4);

    std::uint8_t replyFunction = function;
    if (family_ == Family::RX1 && function == 0x67) {
        if (rx1Identification_ == Rx1Identification::ExceptionE7)
            return exception(function, kExceptionIllegalFunction);
        replyFunction = 0x77;
    }
    if (count < 1 || count > 125) return exception(function, kExceptionIllegalValue);
    for (int i = 0; i < count; ++i) {
        const int r = first + i;
        if (r > 0xFFFF || !hasReg(static_cast<std::uint16_t>(r))) return exception(function, kExceptionIllegalAddress);
    }
    std::vector<std::uint8_t> reply = {static_cast<std::uint8_t>(address_), replyFunction,
                                       static_cast<std::uint8_t>(2 * count)};
    for (int i = 0; i < count; ++i) {
        const std::uint16_t w = reg(static_cast<std::uint16_t>(first + i));
        reply.push_back(static_cast<std::uint8_t>(w >> 8));
        reply.push_back(static_cast<std::uint8_t>(w & 0xFF));
    }
    return reply;
}

std::optional<std::vector<std::uint8_t>> Controller::write(std::span<const std::uint8_t> body, bool broadcast) {
    if (body.size() != 6) return std::nullopt;
    const std::uint16_t r = Word(body, 2);
    if (!hasReg(r)) {
        if (broadcast) return std::nullopt;
        return exception(body[1], kExceptionIllegalAddress);
    }
    if (!commandRegisters_.count(r)) setReg(r, Word(body, 4));
    if (broadcast) return std::nullopt;
    return std::vector<std::uint8_t>(body.begin(), body.end());
}

}  // namespace korvan::sim
