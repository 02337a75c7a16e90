#pragma once
// The main window's ApdComPortMain, shared by the single-command tester and the communication
// protocol window, and the routing of its events to whichever of the two it serves
// (AppState::mainPortClient). Both roles collect the reply in one text, mainReplyText.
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
    // An RTU reply to the protocol window ends after this silence.
    static constexpr int kProtocolSilenceTicks = 2;

    MainPort(AppState& state, serial::Scheduler& scheduler, serial::SerialPort& port);
    // The port may outlive this object: its events must not reach it afterwards.
    ~MainPort() { port_.setEvents({}); }
    MainPort(const MainPort&) = delete;
    MainPort& operator=(const MainPort&) = delete;

    serial::SerialPort& port() { return port_; }
    bool isOpen() const { return port_.isOpen(); }

    // Opens the port with the PC settings when it is closed and adds the tester's and the
    // protocol window's timer triggers. Nothing changes when it is open already.
    serial::OpenResult open();
    // The same with the line settings the caller has put on the port (the detection scan).
    serial::OpenResult openAsSet();
    void close();

    // The tester's requests go through this exchange; its trigger is the tester's.
    serial::Exchange& exchange() { return exchange_; }
    serial::TriggerHandle testerTrigger() const { return exchange_.trigger(); }
    serial::TriggerHandle protocolTrigger() const { return protocolTrigger_; }

    // mainReplyText
    const std::string& replyText() const { return replyText_; }
    void clearReplyText() { replyText_.clear(); }
    // Adds received bytes to the reply text (ASCII: all but CR and LF; RTU: two hex characters
    // per byte), as far as it has room.
    void appendReply(std::span<const std::uint8_t> bytes, bool rtu);

    // The tester hears of a device that failed while it owned the port.
    void setDeviceFailedHandler(std::function<void(const std::string&)> handler) { deviceFailed_ = std::move(handler); }
    // The protocol window's reply handling: called when an ASCII reply ended with LF, or when its
    // trigger expired (the reply, or nothing after a silent line, is in replyText()).
    void setProtocolReplyHandler(std::function<void()> handler) { protocolReply_ = std::move(handler); }

private:
    void dataAvailable(std::size_t count);
    void timerTriggered(serial::TriggerHandle handle);

    AppState& state_;
    serial::SerialPort& port_;
    serial::Exchange exchange_;
    serial::TriggerHandle protocolTrigger_ = 0;
    std::string replyText_;
    std::function<void(const std::string&)> deviceFailed_;
    std::function<void()> protocolReply_;
};

}  // namespace korvan::shell
