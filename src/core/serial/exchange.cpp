#include "serial/exchange.hpp"

#include <algorithm>
#include <cmath>

namespace korvan::serial {
namespace {

// A loader reply is 5 bytes long, 6 when it answers command 05 (option bytes) or 07 (prepare).
std::size_t LoaderReplyLength(std::span<const std::uint8_t> received) {
    return received.size() >= 2 && (received[1] == 0x05 || received[1] == 0x07) ? 6 : 5;
}

bool IsReadFunction(std::uint8_t f) { return f == 0x03 || f == 0x67; }
bool IsWriteFunction(std::uint8_t f) { return f == 0x06 || f == 0x68; }
// The RX1 answers the identification request with its own code 0x77, which carries no valid LRC.
constexpr std::uint8_t kUncheckedAsciiFunction = 0x77;

// The reply's bytes without the check: address first. Empty when it is not a frame at all.
protocol::DecodedReply Decode(Framing framing, std::span<const std::uint8_t> received) {
    if (framing == Framing::Ascii) {
        if (received.empty() || received[0] != ':') return {};
        protocol::DecodedReply d = protocol::DecodeAsciiReply(received);
        if (d.bytes.size() < 2) d.check = protocol::FrameCheck::Malformed;  // address, function, LRC at the least
        return d;
    }
    if (received.size() < 4) return {};  // address, function and two CRC bytes at the least
    return protocol::DecodeRtuReply(received);
}

}  // namespace

Exchange::Exchange(Scheduler& scheduler, SerialPort& port) : scheduler_(scheduler), port_(port) {}

Exchange::~Exchange() { scheduler_.cancel(sendTimer_); }

std::int64_t Exchange::RtuSilenceMs(const LineSettings& line) {
    const auto ms = static_cast<std::int64_t>(std::ceil(3.5 * characterTimeMs(line)));
    return std::max<std::int64_t>(ms, 1);
}

ExchangeResult Exchange::Judge(std::span<const std::uint8_t> body, Framing framing,
                               std::span<const std::uint8_t> received, bool overflow) {
    ExchangeResult r;
    r.received.assign(received.begin(), received.end());
    const protocol::DecodedReply d = overflow ? protocol::DecodedReply{} : Decode(framing, received);
    if (d.check == protocol::FrameCheck::Malformed || d.bytes.size() < 2 || body.size() < 6) {
        r.outcome = Outcome::Malformed;
        return r;
    }
    const std::span<const std::uint8_t> reply = d.bytes;
    r.function = reply[1];
    if (reply[0] != body[0]) {
        r.outcome = Outcome::WrongAddress;
        return r;
    }
    const bool checkApplies = framing == Framing::Rtu || r.function != kUncheckedAsciiFunction;
    if (checkApplies && d.check != protocol::FrameCheck::Intact) {
        r.outcome = Outcome::BadCheck;
        return r;
    }
    const std::uint8_t asked = body[1];
    if (protocol::IsExceptionReply(reply)) {
        // The controllers refuse with the function of the request or of its family's twin
        // (0x03/0x67, 0x06/0x68): either is a refusal, named by its own function.
        r.outcome = Outcome::Exception;
        r.exceptionCode = protocol::ExceptionCode(reply);
        return r;
    }
    if (r.function != asked) {
        r.outcome = Outcome::OtherFunction;
        return r;
    }
    if (IsReadFunction(asked)) {
        // The byte count must be the one asked for, and the frame must hold exactly that many.
        const std::size_t words = static_cast<std::size_t>(body[4] << 8 | body[5]);
        const std::size_t count = reply.size() > 2 ? reply[2] : 0;
        if (reply.size() < 3 || count != 2 * words || reply.size() != 3 + count) {
            r.outcome = Outcome::Malformed;
            return r;
        }
        for (std::size_t i = 0; i < words; ++i)
            r.words.push_back(static_cast<std::uint16_t>(reply[3 + 2 * i] << 8 | reply[4 + 2 * i]));
    } else if (IsWriteFunction(asked)) {
        const bool echo = reply.size() >= 6 && std::equal(body.begin(), body.begin() + 6, reply.begin());
        if (!echo) {
            r.outcome = Outcome::EchoMismatch;
            return r;
        }
    }
    r.outcome = Outcome::Reply;
    return r;
}

std::uint64_t Exchange::start(ExchangeRequest request, Done done, Progress progress) {
    cancel();
    request_ = std::move(request);
    done_ = std::move(done);
    progress_ = std::move(progress);
    ++sequence_;
    state_ = State::WaitingToSend;
    scheduleSend();
    return sequence_;
}

void Exchange::cancel() {
    scheduler_.cancel(sendTimer_);
    sendTimer_ = 0;
    if (state_ == State::Waiting) port_.setTimerTrigger(trigger_, request_.timeoutTicks, false);
    state_ = State::Idle;
    done_ = {};
    progress_ = {};
}

void Exchange::reset() {
    cancel();
    quietMs_ = 0;
    lastByteMs_ = -1'000'000;
}

std::int64_t Exchange::requiredSilenceMs() const {
    return request_.framing == Framing::Rtu ? RtuSilenceMs(port_.lineSettings()) : 0;
}

void Exchange::scheduleSend() {
    const std::int64_t now = scheduler_.nowMs();
    std::int64_t at = std::max(now, lastByteMs_ + requiredSilenceMs());
    if (quietMs_ > 0) at = std::max(at, std::max(quietFromMs_, lastByteMs_) + quietMs_);
    scheduler_.cancel(sendTimer_);
    sendTimer_ = 0;
    if (at <= now) {
        transmit();
        return;
    }
    sendTimer_ = scheduler_.schedule(at - now, [this] {
        sendTimer_ = 0;
        transmit();
    });
}

// How many bytes the device may gather before it wakes us: the whole reply the request asks for.
// A shorter reply (a refusal, a damaged one) stays with the device until the time-out fetches it.
std::size_t Exchange::wakeThreshold() const {
    // Every loader reply is at least 5 bytes long.
    if (request_.completion == Completion::LoaderFrame) return 5;
    if (request_.raw || request_.minReplyLength == 0) return 1;
    const std::size_t bytes =
        request_.framing == Framing::Rtu ? request_.minReplyLength : 2 * request_.minReplyLength + 1;  // ':' hex CR LF
    return std::min<std::size_t>(bytes, 255);
}

void Exchange::transmit() {
    quietMs_ = 0;
    port_.discardInput();  // whatever came before the request cannot be its reply
    port_.setWakeThreshold(wakeThreshold());
    received_.clear();
    overflow_ = false;
    expectedLength_ = 0;
    graceUsed_ = false;
    state_ = State::Waiting;
    sentAtMs_ = scheduler_.nowMs();
    port_.setTimerTrigger(trigger_, request_.timeoutTicks, true);
    if (request_.raw) {
        sentFrame_ = request_.body;
    } else if (request_.framing == Framing::Rtu) {
        sentFrame_ = protocol::BuildRtuRequest(request_.body);
    } else {
        const std::string text = protocol::BuildAsciiRequest(request_.body);
        sentFrame_.assign(text.begin(), text.end());
    }
    port_.send(sentFrame_);
}

void Exchange::onData(std::size_t /*count*/) {
    port_.readAllInto(chunk_);
    const std::span<const std::uint8_t> chunk = chunk_;
    if (chunk.empty()) return;
    lastByteMs_ = scheduler_.nowMs();
    if (state_ == State::WaitingToSend) {
        scheduleSend();  // the silence before the request is counted again
        return;
    }
    if (state_ != State::Waiting) return;  // nothing was asked: stray bytes are dropped
    if (broadcast()) return;                // nobody answers a broadcast
    port_.setTimerTrigger(trigger_, request_.timeoutTicks, false);
    if (progress_) progress_(chunk);
    if (complete(chunk)) {
        finish(replyAsReceived());
        return;
    }
    port_.setTimerTrigger(trigger_, request_.timeoutTicks, true);
}

bool Exchange::complete(std::span<const std::uint8_t> chunk) {
    for (std::uint8_t byte : chunk) {
        if (received_.size() >= request_.maxReplyBytes) {
            overflow_ = true;
            continue;
        }
        // Whatever comes before a loader reply's first byte is line noise.
        if (request_.completion == Completion::LoaderFrame && received_.empty() && byte != 0x01) continue;
        if (request_.completion == Completion::LoaderFrame && received_.size() >= LoaderReplyLength(received_)) continue;
        received_.push_back(byte);
        if (request_.completion == Completion::ReplyLength)
            expectedLength_ = protocol::UpdateExpectedReplyLength(expectedLength_, received_, request_.exceptionEndsAt5);
    }
    // A raw request keeps what fits and waits for its end as usual.
    if (overflow_ && !request_.raw) return true;
    switch (request_.completion) {
        case Completion::LineFeed: return protocol::AsciiChunkCompletes(chunk);
        case Completion::ReplyLength: return static_cast<int>(received_.size()) == expectedLength_;
        case Completion::Silence: return false;
        case Completion::LoaderFrame: return received_.size() >= LoaderReplyLength(received_);
    }
    return false;
}

// What arrived, as the reply: checked against the request, or as it is for a raw request.
ExchangeResult Exchange::replyAsReceived() const {
    if (!request_.raw) return Judge(request_.body, request_.framing, received_, overflow_);
    ExchangeResult result;
    result.outcome = Outcome::Reply;
    result.received = received_;
    return result;
}

bool Exchange::broadcast() const { return !request_.raw && !request_.body.empty() && request_.body[0] == 0; }

bool Exchange::onTimer(TriggerHandle handle) {
    if (handle == 0 || handle != trigger_) return false;
    if (state_ == State::Waiting) timedOut();
    return true;
}

void Exchange::timedOut() {
    port_.setTimerTrigger(trigger_, request_.timeoutTicks, false);
    // A reply shorter than the wake threshold (an exception) is still with the device.
    port_.collectNow();
    if (const std::vector<std::uint8_t> late = port_.readAll(); !late.empty()) {
        lastByteMs_ = scheduler_.nowMs();
        if (progress_) progress_(late);
        if (complete(late)) {
            finish(replyAsReceived());
            return;
        }
    }
    const bool raw = request_.raw;
    ExchangeResult result;
    result.received = received_;
    if (broadcast()) {
        result.outcome = Outcome::Broadcast;
    } else if (received_.empty() || request_.completion == Completion::LineFeed ||
               request_.completion == Completion::LoaderFrame) {
        result.outcome = Outcome::Timeout;
    } else if (request_.completion == Completion::ReplyLength && received_.size() < request_.minReplyLength &&
               !graceUsed_) {
        graceUsed_ = true;
        port_.setTimerTrigger(trigger_, request_.timeoutTicks, true);
        return;
    } else {
        result = replyAsReceived();
    }
    result.fragment = !received_.empty() && (result.outcome == Outcome::Timeout || result.outcome == Outcome::Malformed);
    if (result.outcome == Outcome::Timeout && quietAfterTimeout_ && !raw) {
        quietFromMs_ = scheduler_.nowMs();
        quietMs_ = static_cast<std::int64_t>(request_.timeoutTicks) * kTickMs;
    }
    finish(std::move(result));
}

void Exchange::finish(ExchangeResult result) {
    port_.setTimerTrigger(trigger_, request_.timeoutTicks, false);
    // The wake threshold stays until the next request sets its own: bytes below it that arrive in
    // between are dropped with the driver's input when that request goes out.
    state_ = State::Idle;
    result.sequence = sequence_;
    Done done = std::move(done_);
    done_ = {};
    progress_ = {};
    if (!tap_) {
        if (done) done(result);
        return;
    }
    // The owner may send the next request from `done`: keep what the tap needs of this one, and
    // tell the tap only afterwards, so that the line does not wait for it.
    ExchangeRequest request = request_;
    std::vector<std::uint8_t> sent = sentFrame_;
    const std::int64_t sentAtMs = sentAtMs_;
    const std::int64_t doneAtMs = scheduler_.nowMs();
    ExchangeTap* tap = tap_;
    if (done) done(result);
    tap->exchanged(request, sent, result, sentAtMs, doneAtMs);
}

}  // namespace korvan::serial
