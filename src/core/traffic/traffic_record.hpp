#pragma once
// One frame of the traffic log: a request as it went out or a reply as it came in (or the
// silence where a reply should have been), described for an engineer reading the line.
//
// Secrets never reach a record: the value of a write to a password register, and any write of
// the factory unlock word, is replaced by '*' in the bytes, the text and the meaning, and so is
// the frame's check (an LRC or CRC would give the value away).
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "serial/exchange.hpp"

namespace korvan::traffic {

enum class Direction { Sent, Received };

// What became of a request, on its reply's record.
enum class Verdict {
    None,        // a request's own record
    Reply,       // a good answer
    Timeout,
    CheckError,  // LRC or CRC wrong
    Exception,   // the controller refused
    Fault,       // another address, function or echo, or no frame at all
    Broadcast,   // no answer is expected
};

struct TrafficRecord {
    std::int64_t timeMs = 0;     // wall clock, milliseconds since the epoch
    Direction direction = Direction::Sent;
    int station = -1;            // address; -1 when the bytes name none
    std::string hex;             // the bytes as sent or received, two digits each, secrets as "**"
    std::string text;            // ASCII framing: the characters without CR LF; empty in RTU
    std::string meaning;         // function, register, count or value
    Verdict verdict = Verdict::None;
    std::string outcome;         // reply time, or the error in the program's words
    std::int64_t replyMs = -1;   // the request's reply time (on the reply's record)
};

// What counts as a secret on the line.
struct SecretRules {
    std::set<std::uint16_t> registers;  // every write to these carries a secret
    std::uint16_t unlockWord = 0;       // a write of this value is the factory unlock
    bool unlockWordSet = false;
};
// The password registers of the RX5 protection levels and their switches, and the unlock word.
SecretRules DefaultSecretRules(std::uint16_t unlockWord);

// The two records of one finished exchange: the request and what came back (a time-out too).
std::vector<TrafficRecord> DescribeExchange(const serial::ExchangeRequest& request, std::span<const std::uint8_t> sent,
                                            const serial::ExchangeResult& result, std::int64_t sentWallMs,
                                            std::int64_t doneWallMs, const SecretRules& secrets);

const char* VerdictName(Verdict verdict);     // "reply", "timeout", ... for filters and CSV
const char* DirectionArrow(Direction direction);  // "TX", "RX"

// One line of text, fields separated by two spaces: time, direction, station, the frame (its
// text in ASCII, its hex in RTU), meaning, outcome; an empty field is left out.
std::string FormatLine(const TrafficRecord& record);
// The CSV header and one row (RFC 4180 quoting).
std::string CsvHeader();
std::string FormatCsv(const TrafficRecord& record);
// A record's meaning or outcome as the traffic window shows it: its words in Chinese ("03 read
// 4700 x2" is "03 读取 4700 2笔"). Files and traces keep the words as they are, for scripts.
std::string ShownWords(const std::string& text);
// "HH:MM:SS.mmm" of a wall-clock time in local time.
std::string ClockText(std::int64_t wallMs);

}  // namespace korvan::traffic
