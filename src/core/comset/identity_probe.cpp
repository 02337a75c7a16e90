/*
 * This asks one controller, at one address and line setting, to identify itself and turns the
 * exchange outcome into an Identity: whether anyone answered, and which model. FramedRequest
 * chooses how a reply is judged complete, and IdentityOf classifies the result. IdentityProbe
 * sends the single request and, like the detection scan, tags its callback with a generation so a
 * cancelled probe's late answer never reaches done.
 */
#include "comset/identity_probe.hpp"

#include "family/catalogue.hpp"
#include "protocol/frame.hpp"

namespace korvan::comset {
namespace {

namespace cat = korvan::family;

// The RX1 has no identification function: it answers with its own function 0x77 or refuses it (0xE7).
constexpr std::uint8_t kRx1OwnCode = 0x77;
constexpr std::uint8_t kRx1Refusal = 0xE7;

}  // namespace

serial::ExchangeRequest FramedRequest(protocol::Request request, protocol::Framing framing, int timeoutTicks) {
    serial::ExchangeRequest framed;
    framed.request = std::move(request);
    framed.framing = framing;
    // RTU replies end once the expected length has arrived; any other framing waits for a line
    // feed.
    framed.completion = framing == protocol::Framing::Rtu ? serial::Completion::ReplyLength : serial::Completion::LineFeed;
    framed.timeoutTicks = timeoutTicks;
    return framed;
}

Identity IdentityOf(const serial::ExchangeResult& result) {
    using serial::Outcome;
    using Presence = Identity::Presence;
    switch (result.outcome) {
        // The catalogue names the model from the function code and the words returned.
        case Outcome::Reply: return {Presence::Answered, cat::identifyModel(result.function, result.words)};
        case Outcome::OtherFunction:
        case Outcome::Exception:
            // A controller that answers with RX1's own function or its refusal code is taken as an
            // RX1.
            if (result.function == kRx1OwnCode || result.function == kRx1Refusal) return {Presence::Answered, cat::kModelRx1};
            return {Presence::Answered, cat::kModelUnknown};
        case Outcome::Timeout:
        case Outcome::Broadcast:
            // Half a reply is somebody all the same.
            return {result.received.empty() ? Presence::Silent : Presence::Garbled, cat::kModelUnknown};
        // Any other outcome counts as someone there who could not be understood.
        default: return {Presence::Garbled, cat::kModelUnknown};
    }
}

void IdentityProbe::start(int address, const protocol::LineConfig& line, std::function<void(const Identity&)> done) {
    abort();
    running_ = true;
    const std::uint64_t generation = ++generation_;
    port_.setLineSettings(line.line);
    const protocol::Request identify = protocol::Request::Read(static_cast<std::uint8_t>(address), cat::kIdentifyRegister,
                                                               cat::kIdentifyCount, protocol::Function::ControllerRead);
    exchange_.start(FramedRequest(identify, line.framing, kIdentifyTimeoutTicks),
                    [this, generation, done = std::move(done)](const serial::ExchangeResult& result) {
                        if (generation != generation_) return;
                        // This is cleared before done runs, so done may start another probe;
                        // start()'s abort() then does nothing.
                        running_ = false;
                        done(IdentityOf(result));
                    });
}

void IdentityProbe::abort() {
    if (!running_) return;
    running_ = false;
    ++generation_;
    exchange_.cancel();
}

}  // namespace korvan::comset
