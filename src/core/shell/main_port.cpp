#include "shell/main_port.hpp"

#include "protocol/frame.hpp"

namespace korvan::shell {

void ApplyPcSettings(serial::SerialPort& port, const protocol::CommSettings& comm) {
    port.setComNumber(comm.comNumber);
    port.setLineSettings(protocol::PortLineSettings(comm, port.lineSettings()));
}

MainPort::MainPort(AppState& state, serial::SerialPort& port) : state_(state), port_(port) {
    port_.setEvents({[this](std::size_t count) { dataAvailable(count); },
                     [this](serial::TriggerHandle handle) { timerTriggered(handle); }});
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
    // Closing drops every trigger, so each opening creates both again, the tester's first.
    testerTrigger_ = port_.addTimerTrigger();
    protocolTrigger_ = port_.addTimerTrigger();
    return result;
}

void MainPort::close() {
    port_.close();
    testerTrigger_ = 0;
    protocolTrigger_ = 0;
}

bool MainPort::collect(std::size_t count, bool rtu) {
    bool lastWasLf = false;
    for (std::size_t i = 0; i < count; ++i) {
        const int byte = port_.readByte();
        if (byte < 0) break;
        lastWasLf = byte == '\n';
        if (rtu) {
            if (replyText_.size() + 2 <= kMaxReplyText) replyText_ += protocol::ByteToHex(byte);
        } else if (byte != '\r' && byte != '\n') {
            if (replyText_.size() < kMaxReplyText) replyText_ += static_cast<char>(byte);
        }
    }
    return lastWasLf;
}

void MainPort::dataAvailable(std::size_t count) {
    if (state_.mainPortClient == MainPortClient::Tester) {
        if (tester_.dataAvailable) tester_.dataAvailable(count);
        return;
    }
    port_.setTimerTrigger(protocolTrigger_, 0, false);
    const bool rtu = state_.comm.rtuMode;
    const bool lastWasLf = collect(count, rtu);
    if (!rtu && lastWasLf) {
        if (protocolReply_) protocolReply_();
        return;
    }
    port_.setTimerTrigger(protocolTrigger_, kProtocolSilenceTicks, true);
}

void MainPort::timerTriggered(serial::TriggerHandle handle) {
    if (handle == 0) return;
    if (handle == testerTrigger_) {
        if (tester_.timedOut) tester_.timedOut();
    } else if (handle == protocolTrigger_) {
        port_.setTimerTrigger(protocolTrigger_, 0, false);
        if (protocolReply_) protocolReply_();
    }
}

}  // namespace korvan::shell
