#include "shell/main_port.hpp"

#include "text/display_text.hpp"
#include "protocol/frame.hpp"
#include "traffic/traffic_log.hpp"

namespace korvan::shell {

void ApplyPcSettings(serial::SerialPort& port, const protocol::CommSettings& comm) {
    port.setComNumber(comm.comNumber);
    port.setLineSettings(protocol::PortLineSettings(comm, port.lineSettings()));
}

MainPort::MainPort(AppState& state, serial::Scheduler& scheduler, serial::SerialPort& port)
    : state_(state), port_(port), exchange_(scheduler, port) {
    exchange_.setTap(state.traffic);
    port_.setEvents({[this](std::size_t count) { exchange_.onData(count); },
                     [this](serial::TriggerHandle handle) { exchange_.onTimer(handle); },
                     [this](const std::string& message) {
                         if (deviceFailed_) deviceFailed_(message);
                     }});
}

serial::OpenResult MainPort::open() {
    if (port_.isOpen()) return {true, {}};
    ApplyPcSettings(port_, state_.comm);
    return openAsSet();
}

serial::OpenResult MainPort::openAsSet() {
    if (port_.isOpen()) return {true, {}};
    serial::OpenResult result = port_.open();
    if (!result.ok) return result;
    // Closing drops every trigger, so each opening creates the exchange's again.
    exchange_.reset();
    exchange_.setTrigger(port_.addTimerTrigger());
    return result;
}

void MainPort::close() {
    exchange_.reset();
    port_.close();
    exchange_.setTrigger(0);
}

void MainPort::appendReply(std::span<const std::uint8_t> bytes, bool rtu) {
    for (std::uint8_t byte : bytes) {
        if (rtu) {
            if (replyText_.size() + 2 <= kMaxReplyText) replyText_ += protocol::ByteToHex(byte);
        } else if (byte != '\r' && byte != '\n') {
            // Shown in a text field and printed by korvan-cli: a control byte from the line is
            // written as \xNN so that it cannot act on the terminal.
            const std::string shown = text::EscapeLineBytes(std::string_view(reinterpret_cast<const char*>(&byte), 1));
            if (replyText_.size() + shown.size() <= kMaxReplyText) replyText_ += shown;
        }
    }
}

}  // namespace korvan::shell
