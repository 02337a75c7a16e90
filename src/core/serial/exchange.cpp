#include "serial/exchange.hpp"

#include <algorithm>
#include <cmath>

namespace korvan::serial {
namespace {

// A loader reply is 5 bytes long, 6 when it answers command 05 (option bytes) or 07 (prepare).
std::size_t LoaderReplyLength(std::span<const std::uint8_t> received) {
    return received.size() >= 2 && (received[1] == 0x05 || received[1] == 0x07) ? 6 : 5;
}


// The reply's bytes without the check: address first. Empty when it is not a frame at all.
protocol::DecodedReply Decode(protocol::Framing framing, std::span<const std::uint8_t> received) {
    if (framing == protocol::Framing::Ascii) {
        if (received.empty() || received[0] != ':') return {};
        protocol::DecodedReply d = protocol::DecodeAsciiReply(received);
        if (d.bytes.size() < 2) d.check = protocol::FrameCheck::Malformed;  // address, function, LRC at the least
        return d;
    }
    if (received.size() < 4) return {};  // address, function and two CRC bytes at the least
    return protocol::DecodeRtuReply(received);
}

// Characters of `line` in whole microseconds, rounded up.
std::int64_t CharactersUs(const protocol::LineSettings& line, double characters) {
    const auto us = static_cast<std::int64_t>(std::ceil(characters * 1000.0 * protocol::characterTimeMs(line)));
    return std::max<std::int64_t>(us, 1);
}

// The characters of an ASCII frame whose RTU form is `rtuBytes` long: ':', two for each byte with
// the LRC in place of the two CRC bytes, CR LF.
std::size_t AsciiCharacters(std::size_t rtuBytes) { return 2 * rtuBytes + 1; }

}  // namespace

Exchange::Exchange(Scheduler& scheduler, SerialPort& port) : scheduler_(scheduler), port_(port) {}

Exchange::~Exchange() { scheduler_.cancel(sendTimer_); }

std::int64_t Exchange::RtuSilenceUs(const protocol::LineSettings& line) {
    // Above 19200 baud the silence no longer shrinks with the characters.
    if (line.baudRate > 19200) return 1750;
    return CharactersUs(line, 3.5);
}

std::int64_t Exchange::WireMs(const protocol::LineSettings& line, std::size_t bytes) {
    return static_cast<std::int64_t>(std::floor(static_cast<double>(bytes) * protocol::characterTimeMs(line)));
}

std::int64_t Exchange::SettleUs(const protocol::LineSettings& line, protocol::Framing framing) {
    return framing == protocol::Framing::Rtu ? RtuSilenceUs(line) : CharactersUs(line, 1.5);
}

ExchangeResult Exchange::Judge(const protocol::Request& request, protocol::Framing framing,
                               std::span<const std::uint8_t> received, bool overflow) {
    ExchangeResult r;
    r.received.assign(received.begin(), received.end());
    const protocol::DecodedReply d = overflow ? protocol::DecodedReply{} : Decode(framing, received);
    if (d.check == protocol::FrameCheck::Malformed || d.bytes.size() < 2 || request.body().size() < 2) {
        r.outcome = Outcome::Malformed;
        return r;
    }
    const std::span<const std::uint8_t> reply = d.bytes;
    r.function = reply[1];
    const protocol::Match match = request.matches(reply);
    if (match == protocol::Match::WrongAddress) {
        r.outcome = Outcome::WrongAddress;
        return r;
    }
    // The RX1's own answer to identification carries no valid LRC.
    const bool checkApplies = framing == protocol::Framing::Rtu || r.function != protocol::kRx1IdentificationReply;
    if (checkApplies && d.check != protocol::FrameCheck::Intact) {
        r.outcome = Outcome::BadCheck;
        return r;
    }
    switch (match) {
    case protocol::Match::Answer: r.outcome = Outcome::Reply; break;
    case protocol::Match::Exception:
        r.outcome = Outcome::Exception;
        r.exceptionCode = protocol::ExceptionCode(reply);
        return r;
    case protocol::Match::OtherFunction: r.outcome = Outcome::OtherFunction; return r;
    case protocol::Match::EchoMismatch: r.outcome = Outcome::EchoMismatch; return r;
    case protocol::Match::WrongAddress:
    case protocol::Match::Malformed: r.outcome = Outcome::Malformed; return r;
    }
    if (protocol::ReadsRegisters(request.function()))
        for (std::size_t i = 0; i < request.quantity(); ++i)
            r.words.push_back(static_cast<std::uint16_t>(reply[3 + 2 * i] << 8 | reply[4 + 2 * i]));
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
    scheduler_.cancel(settleTimer_);
    settleTimer_ = 0;
    if (state_ == State::Waiting) port_.setTimerTrigger(trigger_, request_.timeoutTicks, false);
    state_ = State::Idle;
    done_ = {};
    progress_ = {};
}

void Exchange::reset() {
    cancel();
    quietUs_ = 0;
    lastReply_.clear();
    lastRequestFrame_.clear();
    longestAnswerLatencyMs_ = -1;
    lastByteMs_ = -1'000'000;
    lastByteUs_ = -1'000'000'000;
    dirty_ = strayOpen_ = false;
}

// RTU frames are told apart by silence; after stray input the line must fall quiet in either
// framing, so that the stray frame has ended before the request goes out.
std::int64_t Exchange::requiredSilenceUs() const {
    return request_.framing == protocol::Framing::Rtu || dirty_ ? RtuSilenceUs(port_.lineSettings()) : 0;
}

void Exchange::scheduleSend() {
    const std::int64_t now = scheduler_.nowUs();
    std::int64_t at = std::max(now, lastByteUs_ + requiredSilenceUs());
    if (quietUs_ > 0) at = std::max(at, std::max(quietFromUs_, lastByteUs_) + quietUs_);
    scheduler_.cancel(sendTimer_);
    sendTimer_ = 0;
    if (at <= now) {
        transmit();
        return;
    }
    sendTimer_ = scheduler_.scheduleUs(at - now, [this] {
        sendTimer_ = 0;
        transmit();
    });
}

// How many bytes the device may gather before it first wakes us. A reply cut shorter than a
// refusal (a damaged one) stays with the device until the time-out fetches it.
std::size_t Exchange::FirstWake(const ExchangeRequest& request) {
    if (request.completion == Completion::LoaderFrame) return 5;
    const std::size_t length = request.request.replyLength();
    if (length == 0) return 1;
    const std::size_t shortest = std::min(length, protocol::Request::kShortestReplyLength);
    return request.framing == protocol::Framing::Rtu ? shortest : AsciiCharacters(shortest);
}

void Exchange::transmit() {
    quietUs_ = 0;
    // Whatever came before the request cannot be its reply.
    port_.discardInputAndWakeAt(FirstWake(request_));
    received_.clear();
    overflow_ = false;
    heel_.clear();
    expectedLength_ = 0;
    graceUsed_ = false;
    state_ = State::Waiting;
    dirty_ = strayOpen_ = false;  // the line was quiet long enough for this request
    sentAtMs_ = scheduler_.nowMs();
    port_.setTimerTrigger(trigger_, request_.timeoutTicks, true);
    sentFrame_ = request_.request.frame(request_.framing);
    // A raw request's reply is taken as it comes (the tester shows whatever arrives).
    answerableAtMs_ = request_.request.raw() ? sentAtMs_ : sentAtMs_ + WireMs(port_.lineSettings(), sentFrame_.size());
    port_.send(sentFrame_);
}

void Exchange::onData(std::size_t /*count*/) {
    port_.readAllInto(chunk_);
    if (chunk_.empty()) return;
    heard();
    const bool tooEarly = state_ == State::Waiting && lastByteMs_ < answerableAtMs_;
    if (state_ != State::Waiting || tooEarly) {
        // Nothing was asked, or not yet answerable: a stray frame (a repeated or late reply),
        // dropped. A held reply it follows on the heels of may be one too.
        if (state_ == State::Settling) suspectHeld(chunk_);
        markStray(lastByteUs_);
        if (state_ == State::WaitingToSend) scheduleSend();  // the silence before the request is counted again
        return;
    }
    if (broadcast()) return;  // nobody answers a broadcast
    const std::span<const std::uint8_t> chunk = withoutStray(lastByteUs_);
    if (chunk.empty()) return;
    port_.setTimerTrigger(trigger_, request_.timeoutTicks, false);
    if (progress_) progress_(chunk);
    if (complete(chunk)) {
        conclude();
        return;
    }
    port_.setTimerTrigger(trigger_, request_.timeoutTicks, true);
}

// A byte arrived now: the line was busy until now.
void Exchange::heard() {
    lastByteMs_ = scheduler_.nowMs();
    lastByteUs_ = scheduler_.nowUs();
}

void Exchange::markStray(std::int64_t nowUs) {
    dirty_ = true;
    strayOpen_ = true;
    lastStrayUs_ = nowUs;
}

// The rest of a stray frame that began before the request could be answered is no start of its
// reply: in ASCII a reply starts with ':'; in RTU a new frame starts only after 3.5 characters
// of silence. A raw request takes whatever comes.
std::span<const std::uint8_t> Exchange::withoutStray(std::int64_t nowUs) {
    const std::span<const std::uint8_t> chunk = chunk_;
    if (request_.request.raw() || !strayOpen_ || !received_.empty()) return chunk;
    if (request_.framing == protocol::Framing::Ascii) {
        const auto start = std::find(chunk.begin(), chunk.end(), std::uint8_t{':'});
        if (start == chunk.end()) return {};
        strayOpen_ = false;
        return chunk.subspan(static_cast<std::size_t>(start - chunk.begin()));
    }
    if (nowUs - lastStrayUs_ < RtuSilenceUs(port_.lineSettings())) {
        lastStrayUs_ = nowUs;
        return {};
    }
    strayOpen_ = false;
    return chunk;
}

// A complete reply (or what a time-out ended): a raw one is handed over as it is, a judged one
// is held for the settle window.
void Exchange::conclude(bool endedByTimeout) {
    ExchangeResult result = replyAsReceived();
    // Bytes that the time-out ended without a frame (half a reply, noise) answer no more than silence.
    result.fragment = endedByTimeout && !received_.empty() && result.outcome == Outcome::Malformed;
    if (request_.request.raw()) {
        finish(std::move(result));
        return;
    }
    port_.setTimerTrigger(trigger_, request_.timeoutTicks, false);
    const bool copyOfLast = repeatsLastReply();
    lastReply_ = received_;
    lastRequestFrame_ = sentFrame_;
    held_ = std::move(result);
    if (!heel_.empty()) {
        // Another frame began in the same chunk: which one answers is unknown.
        takeHeel(heel_);
        heel_.clear();
    }
    state_ = State::Settling;
    port_.setWakeThreshold(1);  // a single byte in the window counts
    const std::int64_t settleUs = SettleUs(port_.lineSettings(), request_.framing);
    std::int64_t holdUs = settleUs;
    if (copyOfLast) {
        // The frame the previous request got, word for word, as the answer to a different request
        // may be that reply sent again, with this request's own answer still to come behind it:
        // it is held until that answer would have begun (by the controller's answer latency)
        // and a settle window more. Two blocks that do hold the same words cost that wait and
        // still count.
        const std::int64_t answerBy = answerableAtMs_ + answerLatencyBoundMs();
        holdUs = std::max(settleUs, (answerBy - scheduler_.nowMs()) * 1000 + settleUs);
    } else if (held_.outcome == Outcome::Reply) {
        noteAnswerLatency(firstByteMs_ - answerableAtMs_);
    }
    settleTimer_ = scheduler_.scheduleUs(holdUs, [this] {
        settleTimer_ = 0;
        takeWaitingBytesAsHeel();
        ExchangeResult result = std::move(held_);
        // Frames beside the reply (copies, late replies) may have more behind them: the next
        // request waits until the line has been quiet for a time-out period since its last byte,
        // so that those still on their way are not taken for its answer.
        if (result.outcome == Outcome::Suspect) owesQuiet(lastByteUs_);
        finish(std::move(result));
    });
}

// The longest a controller on this line took to begin its answer, twice over; until one has
// answered, the detection scan's bound for an answer (two ticks). Never beyond the time-out.
std::int64_t Exchange::answerLatencyBoundMs() const {
    const std::int64_t bound = longestAnswerLatencyMs_ < 0 ? 2 * kTickMs : 2 * longestAnswerLatencyMs_;
    return std::min(bound, timeoutMs());
}

void Exchange::noteAnswerLatency(std::int64_t ms) {
    longestAnswerLatencyMs_ = std::max({longestAnswerLatencyMs_, ms, std::int64_t{1}});
}

// Bytes the device already holds when the window ends arrived in it, whichever of the two the
// loop would have reported first (a busy machine wakes to both at once).
void Exchange::takeWaitingBytesAsHeel() {
    port_.collectNow();
    port_.readAllInto(chunk_);
    if (!chunk_.empty()) takeHeel(chunk_);
}

// Bytes of another frame beside the held reply, heard now: the reply is suspect and the line
// marked, so that the rest of that frame is not taken for the next answer.
void Exchange::takeHeel(std::span<const std::uint8_t> bytes) {
    heard();
    suspectHeld(bytes);
    markStray(lastByteUs_);
}

// More bytes beside the held reply: which frame answers is unknown, so it is no value.
void Exchange::suspectHeld(std::span<const std::uint8_t> more) {
    held_.outcome = Outcome::Suspect;
    held_.words.clear();
    held_.received.insert(held_.received.end(), more.begin(), more.end());
}

bool Exchange::repeatsLastReply() const {
    return !received_.empty() && received_ == lastReply_ && sentFrame_ != lastRequestFrame_;
}

std::int64_t Exchange::timeoutMs() const { return static_cast<std::int64_t>(request_.timeoutTicks) * kTickMs; }

void Exchange::owesQuiet(std::int64_t fromUs) {
    quietFromUs_ = fromUs;
    quietUs_ = timeoutMs() * 1000;
}

// Takes the chunk's bytes into the reply up to the reply's end; returns whether it has ended.
// Bytes after the end are kept apart (heel_): another frame came on the reply's heels.
bool Exchange::complete(std::span<const std::uint8_t> chunk) {
    for (std::size_t i = 0; i < chunk.size(); ++i) {
        const std::uint8_t byte = chunk[i];
        if (received_.size() >= request_.maxReplyBytes) {
            overflow_ = true;
            continue;
        }
        // Whatever comes before a loader reply's first byte is line noise.
        if (request_.completion == Completion::LoaderFrame && received_.empty() && byte != 0x01) continue;
        // The chunk arrived with its last byte: the reply began its length on the wire earlier.
        if (received_.empty()) firstByteMs_ = scheduler_.nowMs() - WireMs(port_.lineSettings(), chunk.size() - i);
        received_.push_back(byte);
        if (request_.completion == Completion::ReplyLength) expectedLength_ = protocol::RtuReplyLength(received_);
        if (frameEnded()) {
            heel_.assign(chunk.begin() + static_cast<std::ptrdiff_t>(i) + 1, chunk.end());
            return true;
        }
    }
    // A raw request keeps what fits and waits for its end as usual.
    if (overflow_ && !request_.request.raw()) return true;
    // The rest of a reply whose length is known wakes us when it is all there.
    const int announced = announcedLength();
    if (announced != protocol::kUnknownReplyLength && static_cast<int>(received_.size()) < announced)
        port_.setWakeThreshold(static_cast<std::size_t>(announced) - received_.size());
    return false;
}

// The length of the reply in hand as its first bytes announce it (kUnknownReplyLength: not yet,
// or no rule).
int Exchange::announcedLength() const {
    if (request_.completion == Completion::ReplyLength) return expectedLength_;
    if (request_.completion == Completion::LineFeed && request_.framing == protocol::Framing::Ascii)
        return protocol::AsciiReplyLength(received_);
    return protocol::kUnknownReplyLength;
}

// Whether the byte just taken ends the reply.
bool Exchange::frameEnded() const {
    switch (request_.completion) {
        case Completion::LineFeed: return received_.back() == 0x0A;
        case Completion::ReplyLength: return static_cast<int>(received_.size()) == expectedLength_;
        case Completion::Silence: return false;
        case Completion::LoaderFrame: return received_.size() >= LoaderReplyLength(received_);
    }
    return false;
}

// What arrived, as the reply: checked against the request, or as it is for a raw request.
ExchangeResult Exchange::replyAsReceived() const {
    if (!request_.request.raw()) return Judge(request_.request, request_.framing, received_, overflow_);
    ExchangeResult result;
    result.outcome = Outcome::Reply;
    result.received = received_;
    return result;
}

bool Exchange::broadcast() const { return request_.request.broadcast(); }

bool Exchange::onTimer(TriggerHandle handle) {
    if (handle == 0 || handle != trigger_) return false;
    if (state_ == State::Waiting) timedOut();
    return true;
}

void Exchange::timedOut() {
    port_.setTimerTrigger(trigger_, request_.timeoutTicks, false);
    // A reply shorter than the wake threshold (an exception) is still with the device.
    port_.collectNow();
    port_.readAllInto(chunk_);
    if (!chunk_.empty()) {
        heard();
        const std::span<const std::uint8_t> late = withoutStray(lastByteUs_);
        if (progress_ && !late.empty()) progress_(late);
        if (!late.empty() && complete(late)) {
            conclude();
            return;
        }
    }
    const bool raw = request_.request.raw();
    ExchangeResult result;
    result.received = received_;
    if (broadcast()) {
        result.outcome = Outcome::Broadcast;
    } else if (received_.empty() || request_.completion == Completion::LineFeed ||
               request_.completion == Completion::LoaderFrame) {
        result.outcome = Outcome::Timeout;
    } else if (request_.completion == Completion::ReplyLength && received_.size() < request_.request.replyLength() &&
               !graceUsed_) {
        graceUsed_ = true;
        port_.setTimerTrigger(trigger_, request_.timeoutTicks, true);
        return;
    } else {
        conclude(true);
        return;
    }
    result.fragment = !received_.empty() && (result.outcome == Outcome::Timeout || result.outcome == Outcome::Malformed);
    if (result.outcome == Outcome::Timeout && !raw) owesQuiet(scheduler_.nowUs());
    finish(std::move(result));
}

void Exchange::finish(ExchangeResult result) {
    if (state_ == State::Waiting) port_.setTimerTrigger(trigger_, request_.timeoutTicks, false);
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
