#pragma once
// Changing an RX5's own address and line settings, and switching on its automatic
// synchronisation, on the line: two writes, each answered by its echo.
//
//   step 1: register 0x470B := new address (high byte) and settings byte (low byte), sent with
//           the controller's current address and settings;
//   step 2: register 0x4722 := 1 (synchronisation on), only when asked for, sent with the new ones.
// A step whose settings are already the wanted ones is left out.
//
// Before anything is written the controller is identified: only an RX5 has these registers (in
// the other families they are parameters that a write would spoil). Before step 1 the new
// address must be nobody's, both at the new settings and (when it differs from the current one)
// at the current settings, which the other controllers on the line speak: two controllers at
// one address answer together and neither can be reached. A step 1 whose echo is lost or
// damaged may have moved the controller all the same: it is looked for at the new settings and
// then the old ones, and the change goes on where it answers.
//
// The caller opens the port (and owns the line) before start() and closes it when the change
// has ended.
#include <cstdint>
#include <functional>
#include <string>

#include "comset/identity_probe.hpp"
#include "serial/exchange.hpp"
#include "serial/scheduler.hpp"
#include "serial/serial_port.hpp"

namespace korvan::comset {

inline constexpr std::uint16_t kSettingsRegister = 0x470B;
inline constexpr std::uint16_t kSynchronisationRegister = 0x4722;
inline constexpr int kChangeTimeoutTicks = 18;
// How long the controller is given to take its new settings before the next request (the
// "settings changing" notice is shown meanwhile).
inline constexpr std::int64_t kSettingsSettleMs = 500;
// Addresses a controller may be given: every function reaches 1..247 only.
inline constexpr int kLowestNewAddress = 1;
inline constexpr int kHighestNewAddress = 247;
// A controller may be reached at any address a settings byte can hold.
inline constexpr int kHighestCurrentAddress = 255;

// The settings byte of register 0x470B: bit 7 seven data bits, bits 4-6 the baud code (0 = 2400,
// 1 = 4800, 2 = 9600, 3 = 19200, 4 = 38400), bits 2-3 parity (0 none, 1 even, 2 odd), bit 1 RTU,
// bit 0 one stop bit.
std::uint8_t ControllerSettingsByte(const protocol::LineConfig& line);

struct ChangeOrder {
    int currentAddress = 1;
    protocol::LineConfig current;
    int newAddress = 1;
    protocol::LineConfig next;
    bool synchronise = false;
};

class ProtocolChange {
public:
    enum class Notice { SettingsChanging, SynchronisationSet };
    enum class Result {
        Done,
        NoReply,       // the controller did not answer (identification or a write)
        WrongReply,    // a reply that is not the echo, or a controller that cannot be identified
        WrongModel,    // not an RX5: nothing was written
        AddressTaken,  // another controller answers at the new address: nothing was written
        Stopped,       // stop() asked for it; nothing was left half-done
    };
    // Where the controller answers after a step 1 whose echo did not come back intact.
    enum class Where { NotLooked, New, Old, Nowhere };
    struct Hooks {
        std::function<void(int step)> step;          // 1, 2 or 3 (done): the bar's position
        std::function<void(Notice)> notice;
        // Step 1 took effect: the controller now answers at the new address and settings.
        std::function<void(const ChangeOrder& order)> changed;
        std::function<void(Result)> ended;
    };

    ProtocolChange(serial::Scheduler& scheduler, serial::Exchange& exchange, serial::SerialPort& port)
        : scheduler_(scheduler), exchange_(exchange), port_(port), probe_(exchange, port) {}
    ~ProtocolChange() { abort(); }
    ProtocolChange(const ProtocolChange&) = delete;
    ProtocolChange& operator=(const ProtocolChange&) = delete;

    // Starts with the port open; false (nothing sent) for a new address outside 1..247 or a
    // current one outside 1..255.
    bool start(const ChangeOrder& order, Hooks hooks);
    void abort();
    // Stops at the next safe point: the request on the line gets its reply (and a controller
    // whose echo was lost is looked for); nothing more is written. Ends with Result::Stopped.
    void stop();
    bool running() const { return running_; }
    // Whether step 1 took effect in this run, and where the controller was looked for.
    bool changed() const { return changed_; }
    Where where() const { return where_; }
    // The frame of a step as it goes out (for tests and logs).
    static std::vector<std::uint8_t> StepFrame(int step, const ChangeOrder& order);

private:
    void identified(const Identity& identity);
    void probeNewAddress(bool atCurrentSettings);
    void advance();
    void send();
    void replied(const serial::ExchangeResult& result);
    void locate(bool atNewSettings);
    void moved();
    void afterSettling(std::function<void()> then);
    bool stopHere();
    void end(Result result);

    serial::Scheduler& scheduler_;
    serial::Exchange& exchange_;
    serial::SerialPort& port_;
    IdentityProbe probe_;
    Hooks hooks_;
    ChangeOrder order_;
    int step_ = 0;
    bool changed_ = false;
    bool synchronised_ = false;
    bool running_ = false;
    bool stopRequested_ = false;
    Result failure_ = Result::NoReply;  // how a lost step 1 ends when the controller did not move
    Where where_ = Where::NotLooked;
    serial::TimerId settleTimer_ = 0;
    std::uint64_t generation_ = 0;
};

// How a change ended, in the system's words: its text and, when the controller was looked for
// after a lost echo, where it answers (after " : ").
std::string EndText(ProtocolChange::Result result, ProtocolChange::Where where);

}  // namespace korvan::comset
