#pragma once
// The main window's ApdComPortMain, shared by the single-command tester and the communication
// protocol window (detection scan, protocol change). Both send through its one exchange, which
// takes the port's events; the tester shows its reply as one text, mainReplyText.
#include <cstddef>
#include <functional>
#include <span>
#include <string>

#include "serial/exchange.hpp"
#include "serial/serial_port.hpp"
#include "shell/app_state.hpp"

namespace korvan::shell {

// Sets a port's COM number and line settings from the decoded PC settings.
void ApplyPcSettings(serial::SerialPort& port, const protocol::CommSettings& comm);

class MainPort {
public:
    // The reply text never grows beyond this: a babbling line cannot eat the memory.
    static constexpr std::size_t kMaxReplyText = 1024;

    MainPort(AppState& state, serial::Scheduler& scheduler, serial::SerialPort& port);
    // The port may outlive this object: its events must not reach it afterwards.
    ~MainPort() { port_.setEvents({}); }
    MainPort(const MainPort&) = delete;
    MainPort& operator=(const MainPort&) = delete;

    serial::SerialPort& port() { return port_; }
    bool isOpen() const { return port_.isOpen(); }

    // Opens the port with the PC settings when it is closed and adds the exchange's timer
    // trigger. Nothing changes when it is open already.
    serial::OpenResult open();
    // The same with the line settings the caller has put on the port (the detection scan).
    serial::OpenResult openAsSet();
    void close();

    // Every request on this port goes through this exchange.
    serial::Exchange& exchange() { return exchange_; }

    // mainReplyText
    const std::string& replyText() const { return replyText_; }
    void clearReplyText() { replyText_.clear(); }
    // Adds received bytes to the reply text (ASCII: all but CR and LF; RTU: two hex characters
    // per byte), as far as it has room.
    void appendReply(std::span<const std::uint8_t> bytes, bool rtu);

    // The tester hears of a device that failed while it owned the port.
    void setDeviceFailedHandler(std::function<void(const std::string&)> handler) { deviceFailed_ = std::move(handler); }

private:
    AppState& state_;
    serial::SerialPort& port_;
    serial::Exchange exchange_;
    std::string replyText_;
    std::function<void(const std::string&)> deviceFailed_;
};

}  // namespace korvan::shell
