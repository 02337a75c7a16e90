/*
 * Carries out a change of an RX5's address and line settings as a chain of asynchronous callbacks.
 * start() checks the order, the shared probe identifies the controller and checks that the new
 * address is free, advance() picks the step, and send() writes it through the exchange. replied()
 * either goes on or, after a failed step 1, has locate() look for the controller. Every callback
 * captures generation_ when it is set up and does nothing once abort() or end() has bumped it, so
 * a late reply never acts on a finished run. EndText turns a result and a search outcome into the
 * text shown.
 */
#include "comset/protocol_change.hpp"

#include <array>

#include "family/family.hpp"
#include "protocol/frame.hpp"
#include "protocol/messages.hpp"
#include "protocol/request.hpp"

namespace korvan::comset {
namespace {

// Whether the controller that answered takes a new address and line settings from the PC.
bool TakesNewSettings(const Identity& identity) {
    // A Garbled or Silent identification is refused here whatever `model` holds.
    return identity.presence == Identity::Presence::Answered &&
           family::flag(identity.model, &family::FamilyEntry::changesLineProtocol);
}

// Both writes go to order.currentAddress, which moved() has already replaced by the new address
// before step 2 is built. Step 1's value carries the new address in its high byte: new address 5
// with settings byte 0x37 gives 0x0537.
protocol::Request StepRequest(int step, const ChangeOrder& order) {
    const auto address = static_cast<std::uint8_t>(order.currentAddress);
    if (step == 1)
        return protocol::Request::Write(address, kSettingsRegister,
                                        static_cast<std::uint16_t>(order.newAddress << 8 | ControllerSettingsByte(order.next)));
    return protocol::Request::Write(address, kSynchronisationRegister, 1);
}

}  // namespace

// Worked example: 19200 baud (code 3, 0x30), even parity (1, 0x04), 8 data bits (no 0x80), RTU
// (0x02) and one stop bit (0x01) give 0x37. A baud rate missing from the table keeps code 2
// (9600), and any parity other than None or Even is coded 2.
std::uint8_t ControllerSettingsByte(const protocol::LineConfig& line) {
    constexpr std::array<int, 5> kBaudByCode = {2400, 4800, 9600, 19200, 38400};
    int baudCode = 2;
    for (int i = 0; i < 5; ++i)
        if (kBaudByCode[static_cast<std::size_t>(i)] == line.line.baudRate) baudCode = i;
    const int parity = line.line.parity == protocol::Parity::None ? 0 : line.line.parity == protocol::Parity::Even ? 1 : 2;
    return static_cast<std::uint8_t>((line.line.dataBits == 7 ? 0x80 : 0) | baudCode << 4 | parity << 2 |
                                     (line.framing == protocol::Framing::Rtu ? 0x02 : 0) |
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
    stopRequested_ = false;
    where_ = Where::NotLooked;
    // Same address and same settings means step 1 has nothing to do, so the run begins at step 2.
    const bool nothingToChange = order_.currentAddress == order_.newAddress && order_.current == order_.next;
    step_ = nothingToChange ? 2 : 1;
    // Nothing to send at all: no need to ask who is there.
    if (step_ == 2 && !order_.synchronise) {
        advance();
        return true;
    }
    const std::uint64_t generation = generation_;
    probe_.start(order_.currentAddress, order_.current, [this, generation](const Identity& identity) {
        if (generation == generation_) identified(identity);
    });
    return true;
}

// Cancels the settle timer, the probe and the exchange, and lapses every pending callback through
// the generation; `ended` is not called.
void ProtocolChange::abort() {
    if (!running_) return;
    running_ = false;
    ++generation_;
    scheduler_.cancel(settleTimer_);
    settleTimer_ = 0;
    probe_.abort();
    exchange_.cancel();
}

// While a probe or request is in flight this only sets the flag, and stopHere() honours it at that
// callback.
void ProtocolChange::stop() {
    if (!running_) return;
    stopRequested_ = true;
    // While the controller settles nothing is on the line: the stop comes at once.
    if (settleTimer_ != 0) {
        scheduler_.cancel(settleTimer_);
        settleTimer_ = 0;
        stopHere();
    }
}

// Once step 1 has taken effect the controller is reported at its new settings, otherwise at its
// old ones.
bool ProtocolChange::stopHere() {
    if (!stopRequested_) return false;
    where_ = changed_ ? Where::New : Where::Old;
    end(Result::Stopped);
    return true;
}

void ProtocolChange::identified(const Identity& identity) {
    if (identity.silent()) return end(Result::NoReply);
    if (identity.presence != Identity::Presence::Answered) return end(Result::WrongReply);
    if (!TakesNewSettings(identity)) return end(Result::WrongModel);
    if (stopHere()) return;
    if (step_ == 1) return probeNewAddress(false);
    advance();
}

// The first probe asks at the new settings. When the address differs, a second probe asks at the
// current settings, which the other controllers speak.
void ProtocolChange::probeNewAddress(bool atCurrentSettings) {
    const std::uint64_t generation = generation_;
    probe_.start(order_.newAddress, atCurrentSettings ? order_.current : order_.next,
                 [this, generation, atCurrentSettings](const Identity& identity) {
                     if (generation != generation_) return;
                     if (!identity.silent()) return end(Result::AddressTaken);
                     if (stopHere()) return;
                     // At the current settings the controller itself answers at its own address.
                     if (!atCurrentSettings && order_.newAddress != order_.currentAddress) return probeNewAddress(true);
                     advance();
                 });
}

void ProtocolChange::advance() {
    // Step 2 with nothing left to write becomes step 3. For example, after step 1's echo with
    // synchronise false, the run goes 2 → 3 → Done.
    if (step_ == 2 && (!order_.synchronise || synchronised_)) step_ = 3;
    // At step 3 nothing remains to write, so a pending stop still ends as Done rather than
    // Stopped.
    if (step_ != 3 && stopHere()) return;
    if (hooks_.step) hooks_.step(step_);
    if (step_ == 3) {
        if (order_.synchronise && synchronised_ && hooks_.notice) hooks_.notice(Notice::SynchronisationSet);
        end(Result::Done);
        return;
    }
    if (step_ == 2 && changed_) {
        // The controller takes its new settings first.
        if (hooks_.notice) hooks_.notice(Notice::SettingsChanging);
        afterSettling([this] { send(); });
        return;
    }
    send();
}

// settleTimer_ is cleared before `then` runs, so stop() sees no timer while the next request is on
// the line.
void ProtocolChange::afterSettling(std::function<void()> then) {
    const std::uint64_t generation = generation_;
    settleTimer_ = scheduler_.schedule(kSettingsSettleMs, [this, generation, then = std::move(then)] {
        settleTimer_ = 0;
        if (generation == generation_) then();
    });
}

void ProtocolChange::send() {
    // After moved(), order_.current holds the new settings, so step 2 goes out at the new baud
    // rate and framing.
    port_.setLineSettings(order_.current.line);
    const std::uint64_t generation = generation_;
    exchange_.start(FramedRequest(StepRequest(step_, order_), order_.current.framing, kChangeTimeoutTicks),
                    [this, generation](const serial::ExchangeResult& result) {
                        if (generation == generation_) replied(result);
                    });
}

void ProtocolChange::replied(const serial::ExchangeResult& result) {
    using serial::Outcome;
    // A Reply outcome is the exact echo: for step 1 the controller has moved, for step 2
    // synchronisation is on.
    if (result.outcome == Outcome::Reply) {
        if (step_ == 1) moved();
        else synchronised_ = true;
        step_ = 2;
        advance();
        return;
    }
    // Only the exact echo counts. But a step 1 without it may have moved the controller all the
    // same (the echo lost or damaged on its way, or a refusal sent after the settings were taken).
    failure_ = result.outcome == Outcome::Timeout ? Result::NoReply : Result::WrongReply;
    // Only a failed step 1 leads to a search, and it waits for the settle time first so the
    // controller can take the settings it may have accepted.
    if (step_ != 1) return end(failure_);
    afterSettling([this] { locate(true); });
}

// A controller found at the new address and settings counts as a step 1 that took effect, and the
// run goes on to step 2. Otherwise the old address and settings are tried, and the run ends with
// the saved failure_, with where_ set to Old or Nowhere.
void ProtocolChange::locate(bool atNewSettings) {
    const std::uint64_t generation = generation_;
    const int address = atNewSettings ? order_.newAddress : order_.currentAddress;
    probe_.start(address, atNewSettings ? order_.next : order_.current, [this, generation, atNewSettings](const Identity& identity) {
        if (generation != generation_) return;
        const bool there = TakesNewSettings(identity);
        if (atNewSettings && there) {
            where_ = Where::New;
            moved();
            step_ = 2;
            advance();
            return;
        }
        if (atNewSettings) return locate(false);
        where_ = there ? Where::Old : Where::Nowhere;
        end(failure_);
    });
}

// From here on StepRequest and send() reach the controller at the new address and settings;
// `changed` receives the updated order.
void ProtocolChange::moved() {
    order_.currentAddress = order_.newAddress;
    order_.current = order_.next;
    changed_ = true;
    if (hooks_.changed) hooks_.changed(order_);
}

// running_ is already false and the generation moved when `ended` runs, so nothing left pending
// acts afterwards.
void ProtocolChange::end(Result result) {
    running_ = false;
    ++generation_;
    if (hooks_.ended) hooks_.ended(result);
}

// The " : " suffix is added only when the controller was looked for or a stop was placed, that is,
// when where is not NotLooked.
std::string EndText(ProtocolChange::Result result, ProtocolChange::Where where) {
    using Result = ProtocolChange::Result;
    using Where = ProtocolChange::Where;
    std::string text;
    switch (result) {
        case Result::Done: text = msg::kProtocolChanged; break;
        case Result::NoReply: text = msg::kProtocolNoReply; break;
        case Result::WrongReply: text = msg::kProtocolReplyWrong; break;
        case Result::WrongModel: text = msg::kIllegalFunctionOrModel; break;
        case Result::AddressTaken: text = msg::kProtocolAddressTaken; break;
        case Result::Stopped: text = msg::kProtocolStopped; break;
    }
    switch (where) {
        case Where::NotLooked: break;
        case Where::New: text += std::string(" : ") + msg::kProtocolAnswersAtNew; break;
        case Where::Old: text += std::string(" : ") + msg::kProtocolAnswersAtOld; break;
        case Where::Nowhere: text += std::string(" : ") + msg::kProtocolAnswersNowhere; break;
    }
    return text;
}

}  // namespace korvan::comset
