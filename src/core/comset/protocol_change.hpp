#pragma once
// Changing an RX5's own address and line settings, and switching on its automatic
// synchronisation, on the line: two writes, each answered by its echo.
//
//   step 1: register 0x470B := new address (high byte) and settings byte (low byte), sent with
//           the controller's current address and settings;
//   step 2: register 0x4722 := 1 (synchronisation on), only when asked for, sent with the new ones.
// A step whose settings are already the wanted ones is left out. The caller opens the port (and
// owns the line) before start() and closes it when the change has ended.
#include <cstdint>
#include <functional>
#include <string>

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
std::uint8_t ControllerSettingsByte(const serial::LineConfig& line);

struct ChangeOrder {
    int currentAddress = 1;
    serial::LineConfig current;
    int newAddress = 1;
    serial::LineConfig next;
    bool synchronise = false;
};

class ProtocolChange {
public:
    enum class Notice { SettingsChanging, SynchronisationSet };
    enum class Result { Done, NoReply, WrongReply };
    struct Hooks {
        std::function<void(int step)> step;          // 1, 2 or 3 (done): the bar's position
        std::function<void(Notice)> notice;
        // Step 1 was echoed: the controller now answers at the new address and settings.
        std::function<void(const ChangeOrder& order)> changed;
        std::function<void(Result)> ended;
    };

    ProtocolChange(serial::Scheduler& scheduler, serial::Exchange& exchange, serial::SerialPort& port)
        : scheduler_(scheduler), exchange_(exchange), port_(port) {}
    ~ProtocolChange() { abort(); }
    ProtocolChange(const ProtocolChange&) = delete;
    ProtocolChange& operator=(const ProtocolChange&) = delete;

    // Starts with the port open; false (nothing sent) for a new address outside 1..247 or a
    // current one outside 1..255.
    bool start(const ChangeOrder& order, Hooks hooks);
    void abort();
    bool running() const { return running_; }
    // The frame of a step as it goes out (for tests and logs).
    static std::vector<std::uint8_t> StepFrame(int step, const ChangeOrder& order);

private:
    void advance();
    void send();
    void replied(const serial::ExchangeResult& result);
    void end(Result result);

    serial::Scheduler& scheduler_;
    serial::Exchange& exchange_;
    serial::SerialPort& port_;
    Hooks hooks_;
    ChangeOrder order_;
    int step_ = 0;
    bool changed_ = false;
    bool synchronised_ = false;
    bool running_ = false;
    serial::TimerId settleTimer_ = 0;
    std::uint64_t generation_ = 0;
};

}  // namespace korvan::comset
