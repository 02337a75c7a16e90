#pragma once
// The main window's ApdComPortMain, shared by the single-command tester and the communication
// protocol window, and the routing of its events to whichever of the two it serves
// (AppState::mainPortClient). Both roles collect the reply in one text, mainReplyText.
#include <cstddef>
#include <functional>
#include <string>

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

    struct TesterHandlers {
        std::function<void(std::size_t count)> dataAvailable;
        std::function<void()> timedOut;
    };

    MainPort(AppState& state, serial::SerialPort& port);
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

    serial::TriggerHandle testerTrigger() const { return testerTrigger_; }
    serial::TriggerHandle protocolTrigger() const { return protocolTrigger_; }

    // mainReplyText
    const std::string& replyText() const { return replyText_; }
    void clearReplyText() { replyText_.clear(); }
    // Reads up to `count` waiting bytes into the reply text (ASCII: all but CR and LF; RTU: two
    // hex characters per byte). Returns whether the last byte read was LF.
    bool collect(std::size_t count, bool rtu);

    void setTesterHandlers(TesterHandlers handlers) { tester_ = std::move(handlers); }
    // The protocol window's reply handling: called when an ASCII reply ended with LF, or when its
    // trigger expired (the reply, or nothing after a silent line, is in replyText()).
    void setProtocolReplyHandler(std::function<void()> handler) { protocolReply_ = std::move(handler); }

private:
    void dataAvailable(std::size_t count);
    void timerTriggered(serial::TriggerHandle handle);

    AppState& state_;
    serial::SerialPort& port_;
    serial::TriggerHandle testerTrigger_ = 0;
    serial::TriggerHandle protocolTrigger_ = 0;
    std::string replyText_;
    TesterHandlers tester_;
    std::function<void()> protocolReply_;
};

}  // namespace korvan::shell
