#pragma once
// Who answers at one address and line settings: the monitor's identification read (poll step 0)
// alone, through the exchange. It is asked before anything is written into a controller whose
// kind matters (a firmware image fits one family, only an RX5 takes a new protocol), to see
// whether an address is free, and to find a controller after a write whose echo was lost.
#include <cstdint>
#include <functional>
#include <vector>

#include "serial/exchange.hpp"
#include "serial/serial_port.hpp"

namespace korvan::comset {

// How long the identification waits for its reply (about 1 s, as a protocol-change write).
inline constexpr int kIdentifyTimeoutTicks = 18;

struct Identity {
    enum class Presence {
        Silent,    // nothing came back: nobody listens there (or not at these settings)
        Answered,  // a controller answered; `model` says which family
        Garbled,   // bytes came back that make no reply: somebody is there, of no known kind
    };
    Presence presence = Presence::Silent;
    std::uint8_t model = 0xFF;  // the family letter of family/catalogue.hpp; 0xFF not known

    bool silent() const { return presence == Presence::Silent; }
    bool is(std::uint8_t family) const { return presence == Presence::Answered && model == family; }
};

// A Modbus request in a framing, with the framing's completion rule: a reply that ends with its LF
// in ASCII, the length the request and the reply's first bytes give in RTU.
serial::ExchangeRequest FramedRequest(protocol::Request request, protocol::Framing framing, int timeoutTicks);

// What an identification's result says (pure).
Identity IdentityOf(const serial::ExchangeResult& result);

class IdentityProbe {
public:
    IdentityProbe(serial::Exchange& exchange, serial::SerialPort& port) : exchange_(exchange), port_(port) {}
    ~IdentityProbe() { abort(); }
    IdentityProbe(const IdentityProbe&) = delete;
    IdentityProbe& operator=(const IdentityProbe&) = delete;

    // Sets the port to `line` and asks `address` (the port is open); `done` is called once.
    void start(int address, const protocol::LineConfig& line, std::function<void(const Identity&)> done);
    // Forgets the question in flight; `done` never comes.
    void abort();
    bool running() const { return running_; }

private:
    serial::Exchange& exchange_;
    serial::SerialPort& port_;
    bool running_ = false;
    std::uint64_t generation_ = 0;
};

}  // namespace korvan::comset
