/*
 * Turns one exchange on the serial line into two TrafficRecords, the frame sent and the frame
 * received. It also formats records as trace lines, CSV rows and Chinese display words.
 * DescribeExchange takes the request body and decides from SecretRules whether the write carries a
 * secret. Render then fills hex and text with the value masked, and RequestMeaning and
 * ReplyMeaning add a decoded summary. The reply's Outcome becomes a Verdict for the statistics and
 * an outcome text with the reply time.
 */
#include "traffic/traffic_record.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string_view>

#include "protocol/frame.hpp"
#include "protocol/messages.hpp"
#include "text/csv.hpp"

namespace korvan::traffic {
namespace {

using protocol::Framing;
using serial::Outcome;

// The bytes of a frame from its address on, without the check: decoded from the hex text in
// ASCII, the bytes before the CRC in RTU. Empty when it is no frame.
std::vector<std::uint8_t> FrameBytes(Framing framing, std::span<const std::uint8_t> frame) {
    if (framing == Framing::Ascii) {
        // An ASCII frame must open with ':'; anything else, an empty reception included, gives no
        // bytes.
        if (frame.empty() || frame[0] != ':') return {};
        return protocol::DecodeAsciiReply(frame).bytes;
    }
    // RTU needs at least an address, a function and a two-byte CRC; the last two bytes are dropped
    // as the check.
    if (frame.size() < 4) return {};
    return {frame.begin(), frame.end() - 2};
}

bool IsRead(std::uint8_t f) { return protocol::ReadsRegisters(f); }
// The RX1 answers the identification read with its own function.
bool IsRx1Identification(std::span<const std::uint8_t> request, std::span<const std::uint8_t> reply) {
    return request.size() >= 2 && reply.size() >= 2 && request[1] == protocol::Code(protocol::Function::ControllerRead) &&
           reply[1] == protocol::kRx1IdentificationReply;
}
bool IsWrite(std::uint8_t f) { return protocol::WritesOneRegister(f); }

std::uint16_t Word(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}

// Every exchange is described, traced or not: the digits come from a table, not from printf,
// which took a third of the command-line monitor's own work.
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Only the low eight bits are written; Hex4 calls it with the high byte, then the low byte.
void AppendHex2(std::string& out, unsigned value) {
    out += kHexDigits[(value >> 4) & 0xF];
    out += kHexDigits[value & 0xF];
}

std::string Hex2(unsigned value) {
    std::string out;
    AppendHex2(out, value);
    return out;
}

std::string Hex4(unsigned value) {
    std::string out;
    AppendHex2(out, value >> 8);
    AppendHex2(out, value);
    return out;
}

// Needs a whole single-register write of six bytes. It is secret when the register is in the
// rules' set (0x106B..0x1070 by default) or, if an unlock word is set, when the written value
// equals it.
bool IsSecretWrite(std::span<const std::uint8_t> body, const SecretRules& secrets) {
    if (body.size() < 6 || !IsWrite(body[1])) return false;
    return secrets.registers.count(Word(body, 2)) != 0 || (secrets.unlockWordSet && Word(body, 4) == secrets.unlockWord);
}

// The frame as hex and text, with everything from the value on hidden when `mask` is set: the
// value and the check (in ASCII the characters of the fifth hex pair on, CR LF excepted).
void Render(Framing framing, std::span<const std::uint8_t> frame, bool mask, TrafficRecord& record) {
    const bool ascii = framing == Framing::Ascii;
    record.hex.reserve(record.hex.size() + 3 * frame.size());
    for (std::size_t i = 0; i < frame.size(); ++i) {
        const std::uint8_t byte = frame[i];
        const bool lineEnd = byte == '\r' || byte == '\n';
        // RTU keeps the address, function and register visible (bytes 0..3). ASCII keeps ':' and
        // the eight hex characters of the same four bytes (indices 0..8). CR and LF are never
        // hidden.
        const bool hidden = mask && (ascii ? i >= 9 && !lineEnd : i >= 4);
        if (!record.hex.empty()) record.hex += ' ';
        if (hidden) record.hex += "**";
        else AppendHex2(record.hex, byte);
        // Only ASCII frames get a text column, and line ends are left out of it; other unprintable
        // bytes show as '.'.
        if (!ascii || lineEnd) continue;
        record.text += hidden ? '*' : (byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.');
    }
}

std::string RequestMeaning(std::span<const std::uint8_t> body, bool secret) {
    if (body.size() < 2) return "?";
    // Address 0 marks a broadcast. The body 01 03 00 10 00 02 of a read reads as "03 read 0010
    // x2"; a secret write shows **** for its value.
    std::string m = (body[0] == 0 ? std::string("broadcast ") : std::string()) + Hex2(body[1]) + " ";
    if (body.size() == 6 && IsRead(body[1])) return m + "read " + Hex4(Word(body, 2)) + " x" + std::to_string(Word(body, 4));
    if (body.size() == 6 && IsWrite(body[1])) {
        const std::uint16_t v = Word(body, 4);
        return m + "write " + Hex4(Word(body, 2)) + " = " + (secret ? "****" : Hex4(v) + " (" + std::to_string(v) + ")");
    }
    return m + "function";
}

std::string ReplyMeaning(std::span<const std::uint8_t> request, std::span<const std::uint8_t> reply, bool secret) {
    if (reply.size() < 2) return {};
    if (protocol::IsExceptionReply(reply)) return Hex2(reply[1]) + " exception " + Hex2(protocol::ExceptionCode(reply));
    // A read reply counts only when its byte count matches its length. 01 03 04 00 01 00 02,
    // answering a read of 0010, gives "03 0010: 0001 0002", with the register taken from the
    // request.
    if (IsRead(reply[1]) && request.size() == 6 && reply.size() >= 3 && reply.size() == 3u + reply[2]) {
        std::string m = Hex2(reply[1]) + " " + Hex4(Word(request, 2)) + ":";
        for (std::size_t at = 3; at + 1 < reply.size(); at += 2) m += " " + Hex4(Word(reply, at));
        return m;
    }
    if (IsRx1Identification(request, reply)) return Hex2(reply[1]) + " RX1 identification";
    if (IsWrite(reply[1]) && reply.size() >= 6)
        return Hex2(reply[1]) + " echo " + Hex4(Word(reply, 2)) + " = " + (secret ? "****" : Hex4(Word(reply, 4)));
    // Anything not recognised shows only its function byte.
    return Hex2(reply[1]);
}

// The five kinds of bad answer (wrong address, function or echo, malformed, suspect) all fall to
// Fault.
Verdict VerdictOf(Outcome outcome) {
    switch (outcome) {
    case Outcome::Reply: return Verdict::Reply;
    case Outcome::Exception: return Verdict::Exception;
    case Outcome::BadCheck: return Verdict::CheckError;
    case Outcome::Timeout: return Verdict::Timeout;
    case Outcome::Broadcast: return Verdict::Broadcast;
    case Outcome::OtherFunction:
    case Outcome::EchoMismatch:
    case Outcome::Malformed:
    case Outcome::Suspect:
    case Outcome::WrongAddress: break;
    }
    return Verdict::Fault;
}

// The program's own words for what went wrong.
std::string OutcomeText(const serial::ExchangeResult& result) {
    switch (result.outcome) {
    // A good reply has no text, so the outcome column shows only the time.
    case Outcome::Reply: return {};
    case Outcome::Exception: return msg::ExceptionText(result.exceptionCode);
    case Outcome::BadCheck: return msg::kBadCheck;
    case Outcome::Timeout: return msg::kTimeout;
    case Outcome::Broadcast: return "broadcast";
    case Outcome::OtherFunction: return msg::kReplyIncorrect;
    case Outcome::EchoMismatch: return msg::kEchoMismatch;
    case Outcome::Malformed:
    case Outcome::Suspect: return msg::kMalformed;
    case Outcome::WrongAddress: return msg::kWrongAddress;
    }
    return {};
}

}  // namespace

SecretRules DefaultSecretRules(std::uint16_t unlockWord) {
    SecretRules rules;
    // RX5: 0x106B..0x106D the passwords of levels 1..3, 0x106E..0x1070 their switches (each
    // write carries the password).
    for (std::uint16_t reg = 0x106B; reg <= 0x1070; ++reg) rules.registers.insert(reg);
    // unlockWordSet marks that unlockWord is meant; without it, no written value counts as secret.
    rules.unlockWord = unlockWord;
    rules.unlockWordSet = true;
    return rules;
}

std::vector<TrafficRecord> DescribeExchange(const serial::ExchangeRequest& request, std::span<const std::uint8_t> sent,
                                            const serial::ExchangeResult& result, std::int64_t sentWallMs,
                                            std::int64_t doneWallMs, const SecretRules& secrets) {
    const std::int64_t replyMs = doneWallMs - sentWallMs;
    const Framing framing = request.framing;
    // A raw request has no body of its own, so its bytes are recovered from what was sent.
    const std::vector<std::uint8_t> body = request.request.raw() ? FrameBytes(framing, sent) : request.request.body();
    const bool secret = IsSecretWrite(body, secrets);

    TrafficRecord out;
    out.timeMs = sentWallMs;
    out.direction = Direction::Sent;
    // -1 when the sent bytes held no frame; FormatLine shows it as "--" and FormatCsv as an empty
    // cell.
    out.station = body.empty() ? -1 : body[0];
    Render(framing, sent, secret, out);
    out.meaning = RequestMeaning(body, secret);

    TrafficRecord in;
    in.timeMs = doneWallMs;
    in.direction = Direction::Received;
    const std::vector<std::uint8_t> reply = FrameBytes(framing, result.received);
    // With no reply frame, the received record keeps the request's station, so trace and table
    // show it under the address that was asked.
    in.station = reply.empty() ? out.station : reply[0];
    // Only the echo of the secret write repeats its value.
    const bool replySecret = secret && reply.size() >= 2 && !body.empty() && reply[1] == body[1];
    Render(framing, result.received, replySecret, in);
    in.meaning = ReplyMeaning(body, reply, replySecret);
    // The monitor takes the RX1's identification for the answer it is.
    const bool rx1 = result.outcome == Outcome::OtherFunction && IsRx1Identification(body, reply);
    in.verdict = rx1 ? Verdict::Reply : VerdictOf(result.outcome);
    in.replyMs = replyMs;
    const std::string why = rx1 ? std::string() : OutcomeText(result);
    // "12 ms" for a good reply; otherwise the reason, then the time in brackets.
    in.outcome = why.empty() ? std::to_string(replyMs) + " ms" : why + " (" + std::to_string(replyMs) + " ms)";
    return {std::move(out), std::move(in)};
}

const char* VerdictName(Verdict verdict) {
    switch (verdict) {
    case Verdict::None: return "";
    case Verdict::Reply: return "reply";
    case Verdict::Timeout: return "timeout";
    case Verdict::CheckError: return "check-error";
    case Verdict::Exception: return "exception";
    case Verdict::Fault: return "fault";
    case Verdict::Broadcast: return "broadcast";
    }
    return "";
}

const char* DirectionArrow(Direction direction) { return direction == Direction::Sent ? "TX" : "RX"; }

std::string ClockText(std::int64_t wallMs) {
    // Time of day in local time, with no date; the millisecond part is wallMs % 1000.
    const std::time_t seconds = static_cast<std::time_t>(wallMs / 1000);
    std::tm local{};
#if defined(_WIN32)
    // The reentrant forms fill `local` in place, so threads formatting at the same time do not
    // share a buffer.
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(wallMs % 1000));
    return buffer;
}

std::string FormatLine(const TrafficRecord& r) {
    std::string line = ClockText(r.timeMs) + "  " + DirectionArrow(r.direction) + "  " +
                       (r.station < 0 ? std::string("--") : std::to_string(r.station));
    // An ASCII frame reads best as its text; RTU as its bytes.
    const std::string bytes = r.text.empty() ? r.hex : r.text;
    // Empty fields are left out, so a received record with no bytes and no meaning shows only its
    // outcome.
    for (const std::string* field : {&bytes, &r.meaning, &r.outcome})
        if (!field->empty()) line += "  " + *field;
    return line;
}

// Translates, one space-separated token at a time, the English words that RequestMeaning and
// ReplyMeaning produce. "broadcast 06 write 0010 = ****" becomes "广播 06 写入 0010 = ****"; hex and
// other tokens pass unchanged.
std::string ShownWords(const std::string& text) {
    struct Word {
        std::string_view english, chinese;
    };
    static constexpr Word kWords[] = {{"broadcast", "广播"}, {"read", "读取"},      {"write", "写入"},
                                      {"echo", "回传"},      {"exception", "异常"}, {"function", "功能"},
                                      {"identification", "识别"}};
    std::string shown;
    std::size_t at = 0;
    // The test is <=, so the last token, after the final space or in a text with no space, is
    // still taken; an empty text gives an empty result.
    while (at <= text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string_view token(text.data() + at, end - at);
        std::string word(token);
        for (const Word& w : kWords)
            if (token == w.english) word = w.chinese;
        // A read's register count, "x2".
        if (token.size() > 1 && token[0] == 'x' && token.find_first_not_of("0123456789", 1) == std::string_view::npos)
            word = std::string(token.substr(1)) + "笔";
        if (at > 0) shown += ' ';
        shown += word;
        at = end + 1;
    }
    return shown;
}

std::string CsvHeader() { return "time,direction,station,hex,text,meaning,outcome,result,reply_ms"; }

std::string FormatCsv(const TrafficRecord& r) {
    // Clock, direction and verdict are written unquoted, since none of their texts holds a comma.
    // The free-text fields go through CsvField, and a negative reply time leaves its cell empty.
    return ClockText(r.timeMs) + "," + DirectionArrow(r.direction) + "," +
           (r.station < 0 ? std::string() : std::to_string(r.station)) + "," + text::CsvField(r.hex) + "," +
           text::CsvField(r.text) + "," + text::CsvField(r.meaning) + "," + text::CsvField(r.outcome) + "," + VerdictName(r.verdict) + "," +
           (r.replyMs < 0 ? std::string() : std::to_string(r.replyMs));
}

}  // namespace korvan::traffic
