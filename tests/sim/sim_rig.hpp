#pragma once
// A PC port on a virtual line in virtual time: send raw frames, collect what comes back.
#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <vector>

#include "protocol/frame.hpp"
#include "sim/bus.hpp"
#include "sim/controller.hpp"
#include "virtual/virtual_line.hpp"
#include "virtual/virtual_scheduler.hpp"

namespace korvan::simtest {

using Bytes = std::vector<std::uint8_t>;

inline protocol::LineConfig Line(std::string_view text) {
    auto config = protocol::parseLineConfig(text);
    EXPECT_TRUE(config.has_value()) << text;
    return config.value_or(protocol::LineConfig{});
}

inline Bytes Frame(protocol::Framing framing, const Bytes& body) {
    if (framing == protocol::Framing::Rtu) return protocol::BuildRtuRequest(body);
    const std::string text = protocol::BuildAsciiRequest(body);
    return Bytes(text.begin(), text.end());
}

inline Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

// One port of the PC, counting its data events.
struct Pc {
    Pc(platform::VirtualLine& line, const protocol::LineSettings& settings, int com = 1) : port(line.makePort()) {
        port->setComNumber(com);
        port->setLineSettings(settings);
        port->setEvents({[this](std::size_t) {
                             ++dataEvents;
                             const Bytes chunk = port->readAll();
                             received.insert(received.end(), chunk.begin(), chunk.end());
                         },
                         {}, {}});
        const auto result = port->open();
        EXPECT_TRUE(result.ok) << result.message;
    }
    std::unique_ptr<platform::VirtualSerialPort> port;
    Bytes received;
    int dataEvents = 0;
};

// A bus on a virtual line with one PC port at the bus's own settings.
struct Rig {
    explicit Rig(protocol::LineConfig config, platform::VirtualLineOptions options = {false, 1})
        : framing(config.framing),
          line(std::make_unique<platform::VirtualLine>(clock, std::make_unique<sim::Bus>(config), options)),
          pc(std::make_unique<Pc>(*line, config.line)) {}

    sim::Bus& bus() { return line->bus(); }
    sim::Controller& add(sim::Family family, int address) { return bus().add({family, address, std::nullopt}); }

    // Sends a frame of `body` in the bus's framing and returns everything that arrived within waitMs.
    Bytes exchange(const Bytes& body, std::int64_t waitMs = 300) { return exchangeRaw(Frame(framing, body), waitMs); }
    Bytes exchangeRaw(const Bytes& frame, std::int64_t waitMs = 300) {
        pc->received.clear();
        pc->port->send(frame);
        clock.advance(waitMs);
        return pc->received;
    }
    // The reply body of a frame that must check out (LRC / CRC verified by the frame decoder).
    Bytes body(const Bytes& reply) const {
        const auto decoded =
            framing == protocol::Framing::Rtu ? protocol::DecodeRtuReply(reply) : protocol::DecodeAsciiReply(reply);
        EXPECT_EQ(decoded.check, protocol::FrameCheck::Intact);
        return decoded.bytes;
    }

    // The reply body of a request (empty when nothing came back).
    Bytes ask(const Bytes& request, std::int64_t waitMs = 300) {
        const Bytes reply = exchange(request, waitMs);
        return reply.empty() ? Bytes{} : body(reply);
    }
    Bytes write(int address, std::uint16_t reg, std::uint16_t value) {
        return ask(protocol::RequestBody(static_cast<std::uint8_t>(address), 0x06, reg, value));
    }
    // The words of a read that must succeed.
    std::vector<std::uint16_t> read(int address, std::uint16_t first, int count) {
        const Bytes reply = ask(protocol::RequestBody(static_cast<std::uint8_t>(address), 0x03, first,
                                                      static_cast<std::uint16_t>(count)));
        std::vector<std::uint16_t> words;
        EXPECT_EQ(reply.size(), static_cast<std::size_t>(3 + 2 * count)) << std::hex << first;
        if (reply.size() != static_cast<std::size_t>(3 + 2 * count)) return words;
        for (int i = 0; i < count; ++i)
            words.push_back(static_cast<std::uint16_t>(reply[3 + 2 * i] << 8 | reply[4 + 2 * i]));
        return words;
    }
    std::uint16_t read1(int address, std::uint16_t reg) {
        const auto words = read(address, reg, 1);
        return words.empty() ? 0xDEAD : words[0];
    }

    protocol::Framing framing;
    platform::VirtualScheduler clock;
    std::unique_ptr<platform::VirtualLine> line;
    std::unique_ptr<Pc> pc;
};

}  // namespace korvan::simtest
