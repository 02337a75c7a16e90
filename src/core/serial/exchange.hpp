#pragma once
// One request on the line at a time, and its reply: the piece every function that talks to
// controllers goes through (monitor, tester, transfers, scan, firmware update, recorder).
//
// The exchange sends a request, collects the reply by the framing's completion rule, times it out
// in ticks of the port's timer trigger, and hands back one typed result. It keeps the line honest:
//   - input that arrives while no request is out, or before the request can have been answered
//     (its own time on the wire), is dropped, and so is the rest of the frame it began;
//   - an RTU request goes out only after 3.5 characters of silence on the line (1750 us above
//     19200 baud), counted on the scheduler's microsecond clock, and any request after stray input
//     only once the line has been quiet that long;
//   - the port wakes the exchange at the shortest reply the request can get (a refusal), and once
//     the first bytes announce the reply's length, when the rest is there: every reply is handled
//     when it is complete;
//   - a complete reply is held for a short settle window; more bytes in it make it suspect (the
//     controller or the line sent something else too), never a value; a reply identical to the
//     one the previous, different request got is held until this request's own answer would
//     have begun (twice the longest answer latency seen), since a controller that repeats its
//     replies would otherwise have the copy taken for this answer;
//   - after a suspect reply the next request waits for a time-out period of quiet, as after a
//     time-out;
//   - after a time-out the line must stay quiet for one more time-out period before the next
//     request, so a reply that comes late is dropped there instead of being taken for the answer
//     to the next request (what arrives meanwhile is dropped and the quiet counted again);
//   - a reply counts only when its address, function and byte count (reads) match the request in
//     flight, and a write's reply echoes it.
//
// The owner forwards the port's two events (onData, onTimer) and gives the exchange a timer
// trigger after each opening of the port.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "protocol/frame.hpp"
#include "protocol/request.hpp"
#include "protocol/line_settings.hpp"
#include "serial/scheduler.hpp"
#include "serial/serial_port.hpp"

namespace korvan::serial {

// How the end of a reply is recognised.
enum class Completion {
    LineFeed,     // ASCII: a data chunk that ends with LF
    ReplyLength,  // RTU: the length the reply's first bytes announce; the time-out ends the rest
    Silence,      // the time-out after the last byte ends whatever arrived
    LoaderFrame,  // a firmware loader's reply: from its first 0x01, 5 bytes (6 after command 05 or 07)
};

// The outcome of one exchange.
enum class Outcome {
    Reply,          // intact and answering the request (for a raw request: whatever arrived)
    Exception,      // the controller refused: a function with bit 7 set, and an exception code
    OtherFunction,  // intact, from the right address, but with a function that was not asked
    EchoMismatch,   // a write's reply that does not repeat the request
    Malformed,      // not a frame, too short, too long, or a byte count that does not fit the request
    BadCheck,       // LRC or CRC wrong
    WrongAddress,   // a well-formed reply from another controller
    Timeout,        // nothing (complete) arrived in time
    Broadcast,      // a broadcast's pacing time has passed (no reply is expected)
    Suspect,        // a complete reply followed by more bytes at once: which frame answers is unknown
};

struct ExchangeResult {
    Outcome outcome = Outcome::Timeout;
    std::uint64_t sequence = 0;
    std::uint8_t function = 0;            // function byte of the reply
    int exceptionCode = -1;               // Exception: the code; -1 when the reply had none
    std::vector<std::uint16_t> words;     // Reply to a read: the registers
    std::vector<std::uint8_t> received;   // the bytes as they arrived
    // Bytes arrived but the time-out ended them without a frame (half a reply, noise): for the
    // monitor that is no more an answer than silence.
    bool fragment = false;
};

// What to send, how its reply ends and how long it may take.
struct ExchangeRequest {
    // The request; a raw one goes out as it is and its reply is not judged (the single-command
    // tester, the detection scan's probe, the firmware loader).
    protocol::Request request;
    protocol::Framing framing = protocol::Framing::Ascii;
    Completion completion = Completion::LineFeed;
    int timeoutTicks = 18;
    // Replies longer than this are malformed.
    std::size_t maxReplyBytes = 256;
};

// Hears of every exchange once it has ended: the request as it went out and its result. Called
// after the owner's own completion handling (which may already have sent the next request), so a
// listener never delays the line. Abandoned requests are not reported.
class ExchangeTap {
public:
    virtual ~ExchangeTap() = default;
    // `sent`: the bytes put on the line (framed); `sentAtMs`, `doneAtMs`: the scheduler's clock.
    virtual void exchanged(const ExchangeRequest& request, std::span<const std::uint8_t> sent,
                           const ExchangeResult& result, std::int64_t sentAtMs, std::int64_t doneAtMs) = 0;
};

class Exchange {
public:
    using Done = std::function<void(const ExchangeResult&)>;
    // Every chunk that arrives for the request in flight (the tester shows the reply as it grows).
    using Progress = std::function<void(std::span<const std::uint8_t> chunk)>;

    Exchange(Scheduler& scheduler, SerialPort& port);
    ~Exchange();
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    Scheduler& scheduler() { return scheduler_; }
    // The timer trigger the exchange times out on; set again after every opening of the port.
    void setTrigger(TriggerHandle trigger) { trigger_ = trigger; }
    TriggerHandle trigger() const { return trigger_; }
    // The listener of finished exchanges (the traffic log); null for none.
    void setTap(ExchangeTap* tap) { tap_ = tap; }

    // Sends `request` as soon as the line allows and calls `done` once with the result. Returns the
    // sequence number of the request. A request already out is abandoned (its result never comes).
    std::uint64_t start(ExchangeRequest request, Done done, Progress progress = {});
    // Forgets the request in flight or waiting to be sent; its result never comes.
    void cancel();
    // Forgets everything, the quiet period included (the port was closed).
    void reset();

    bool busy() const { return state_ != State::Idle; }
    std::int64_t sentAtMs() const { return sentAtMs_; }
    // When the last byte arrived: the end of the last frame heard on the line. A pause between
    // frames counts from here, alongside the reply's settle window.
    std::int64_t lastByteMs() const { return lastByteMs_; }
    std::int64_t lastByteUs() const { return lastByteUs_; }

    // The port's events.
    void onData(std::size_t count);
    // Returns whether the trigger was the exchange's.
    bool onTimer(TriggerHandle handle);

    // The check of a complete reply against the request that was sent (pure; tested by tables).
    static ExchangeResult Judge(const protocol::Request& request, protocol::Framing framing,
                                std::span<const std::uint8_t> received, bool overflow);
    // Microseconds of silence an RTU frame needs before it: 3.5 characters, and a fixed 1750 us
    // above 19200 baud.
    static std::int64_t RtuSilenceUs(const protocol::LineSettings& line);
    // Milliseconds `bytes` characters take on the wire, whole ones only: a reply cannot begin
    // to arrive sooner after its request was handed to the port.
    static std::int64_t WireMs(const protocol::LineSettings& line, std::size_t bytes);
    // Microseconds a complete reply is held before it counts: RTU, the frame silence the next
    // request waits anyway; ASCII, 1.5 characters, time enough for the first byte of a frame that
    // follows on its heels.
    static std::int64_t SettleUs(const protocol::LineSettings& line, protocol::Framing framing);
    // The wake threshold of the port while a request waits for its reply: the shortest reply it
    // can get (a refusal: 5 bytes in RTU, 11 characters in ASCII), or its whole reply when that
    // is shorter; 1 when its reply has no known length. A loader frame is at least 5 bytes long.
    static std::size_t FirstWake(const ExchangeRequest& request);

private:
    enum class State { Idle, WaitingToSend, Waiting, Settling };

    void scheduleSend();
    void transmit();
    void finish(ExchangeResult result);
    void timedOut();
    bool complete(std::span<const std::uint8_t> chunk);
    bool frameEnded() const;
    void conclude(bool endedByTimeout = false);
    void heard();
    void markStray(std::int64_t nowUs);
    std::span<const std::uint8_t> withoutStray(std::int64_t nowUs);
    std::int64_t requiredSilenceUs() const;
    int announcedLength() const;
    bool broadcast() const;
    bool repeatsLastReply() const;
    void takeWaitingBytesAsHeel();
    void takeHeel(std::span<const std::uint8_t> bytes);
    void suspectHeld(std::span<const std::uint8_t> more);
    std::int64_t answerLatencyBoundMs() const;
    void noteAnswerLatency(std::int64_t ms);
    std::int64_t timeoutMs() const;
    void owesQuiet(std::int64_t fromUs);
    ExchangeResult replyAsReceived() const;

    Scheduler& scheduler_;
    SerialPort& port_;
    TriggerHandle trigger_ = 0;
    ExchangeTap* tap_ = nullptr;

    State state_ = State::Idle;
    ExchangeRequest request_;
    Done done_;
    Progress progress_;
    std::uint64_t sequence_ = 0;
    TimerId sendTimer_ = 0;
    TimerId settleTimer_ = 0;
    ExchangeResult held_;            // Settling: the judged reply, until the window has passed
    std::int64_t sentAtMs_ = 0;
    std::int64_t answerableAtMs_ = 0;  // no reply can have begun before
    std::vector<std::uint8_t> sentFrame_;  // what went out, for the tap

    std::vector<std::uint8_t> chunk_;  // the bytes of the last data event
    std::vector<std::uint8_t> received_;
    bool overflow_ = false;
    std::vector<std::uint8_t> heel_;  // bytes that followed the reply's end in its chunk
    int expectedLength_ = 0;
    bool graceUsed_ = false;

    // Line silence: when the last byte arrived (ms and us), and the quiet owed after a time-out.
    std::int64_t lastByteMs_ = -1'000'000;
    std::int64_t lastByteUs_ = -1'000'000'000;
    // Stray input was heard (while idle, before the request could be answered, after a reply):
    // the next request waits for quiet, and the frame it began is not taken for a reply.
    bool dirty_ = false;
    bool strayOpen_ = false;        // the stray frame may still be arriving
    std::int64_t lastStrayUs_ = -1'000'000'000;
    std::int64_t quietFromUs_ = 0;
    std::int64_t quietUs_ = 0;
    // The last judged reply and the request it came to: a copy of it is recognised.
    std::vector<std::uint8_t> lastReply_;
    std::vector<std::uint8_t> lastRequestFrame_;
    // When the reply in hand began, and the longest time a reply took to begin after its request
    // could be answered (-1 before the first): how long a copy is held against the answer behind it.
    std::int64_t firstByteMs_ = 0;
    std::int64_t longestAnswerLatencyMs_ = -1;
};

}  // namespace korvan::serial
