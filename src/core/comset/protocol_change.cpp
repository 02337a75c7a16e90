#include "comset/protocol_change.hpp"

#include <array>

#include "protocol/request.hpp"

namespace korvan::comset {
namespace {

protocol::Request StepRequest(int step, const ChangeOrder& order) {
    const auto address = static_cast<std::uint8_t>(order.currentAddress);
    if (step == 1)
        return protocol::Request::Write(address, kSettingsRegister,
                                        static_cast<std::uint16_t>(order.newAddress << 8 | ControllerSettingsByte(order.next)));
    return protocol::Request::Write(address, kSynchronisationRegister, 1);
}

}  // namespace

std::uint8_t ControllerSettingsByte(const serial::LineConfig& line) {
    constexpr std::array<int, 5> kBaudByCode = {2400, 4800, 9600, 19200, 38400};
    int baudCode = 2;
    for (int i = 0; i < 5; ++i)
        if (kBaudByCode[static_cast<std::size_t>(i)] == line.line.baudRate) baudCode = i;
    const int parity = line.line.parity == serial::Parity::None ? 0 : line.line.parity == serial::Parity::Even ? 1 : 2;
    return static_cast<std::uint8_t>((line.line.dataBits == 7 ? 0x80 : 0) | baudCode << 4 | parity << 2 |
                                     (line.framing == serial::Framing::Rtu ? 0x02 : 0) |
                                     (line.line.stopBits == 1 ? 0x01 : 0));
}

std::vector<std::uint8_t> ProtocolChange::StepFrame(int step, const ChangeOrder& order) {
    return StepRequest(step, order).frame(order.current.framing);
}

bool ProtocolChange::start(const ChangeOrder& order, Hooks hooks) {
    abort();
    if (order.newAddress < kLowestNewAddress || order.newAddress > kHighestNewAddress || order.currentAddress < 1 ||
        order.currentAddress > kHighestCurrentAddress)
        return false;
    order_ = order;
    hooks_ = std::move(hooks);
    running_ = true;
    ++generation_;
    // Each run starts afresh: nothing changed, nothing synchronised yet.
    changed_ = false;
    synchronised_ = false;
    const bool nothingToChange = order_.currentAddress == order_.newAddress && order_.current == order_.next;
    step_ = nothingToChange ? 2 : 1;
    advance();
    return true;
}

void ProtocolChange::abort() {
    if (!running_) return;
    running_ = false;
    ++generation_;
    scheduler_.cancel(settleTimer_);
    settleTimer_ = 0;
    exchange_.cancel();
}

void ProtocolChange::advance() {
    if (step_ == 2 && (!order_.synchronise || synchronised_)) step_ = 3;
    if (hooks_.step) hooks_.step(step_);
    if (step_ == 3) {
        if (order_.synchronise && synchronised_ && hooks_.notice) hooks_.notice(Notice::SynchronisationSet);
        end(Result::Done);
        return;
    }
    if (step_ == 2 && changed_) {
        // The controller takes its new settings first.
        if (hooks_.notice) hooks_.notice(Notice::SettingsChanging);
        const std::uint64_t generation = generation_;
        settleTimer_ = scheduler_.schedule(kSettingsSettleMs, [this, generation] {
            settleTimer_ = 0;
            if (generation == generation_) send();
        });
        return;
    }
    send();
}

void ProtocolChange::send() {
    port_.setLineSettings(order_.current.line);
    serial::ExchangeRequest request;
    request.request = StepRequest(step_, order_);
    request.framing = order_.current.framing;
    request.completion = request.framing == serial::Framing::Rtu ? serial::Completion::ReplyLength : serial::Completion::LineFeed;
    request.timeoutTicks = kChangeTimeoutTicks;
    const std::uint64_t generation = generation_;
    exchange_.start(std::move(request), [this, generation](const serial::ExchangeResult& result) {
        if (generation == generation_) replied(result);
    });
}

void ProtocolChange::replied(const serial::ExchangeResult& result) {
    // Only the exact echo counts; a refusal or anything else ends the change.
    if (result.outcome == serial::Outcome::Timeout) {
        end(Result::NoReply);
        return;
    }
    if (result.outcome != serial::Outcome::Reply) {
        end(Result::WrongReply);
        return;
    }
    if (step_ == 1) {
        order_.currentAddress = order_.newAddress;
        order_.current = order_.next;
        changed_ = true;
        if (hooks_.changed) hooks_.changed(order_);
    } else {
        synchronised_ = true;
    }
    step_ = 2;
    advance();
}

void ProtocolChange::end(Result result) {
    running_ = false;
    if (hooks_.ended) hooks_.ended(result);
}

}  // namespace korvan::comset
