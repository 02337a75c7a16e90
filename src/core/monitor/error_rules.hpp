#pragma once
// What the monitor makes of a failed exchange: the error state, the text of the status line, and
// the rules that give up pending work after the fourth exception in a row or drop a station after
// the fourth time-out in a row.
#include <cstdint>
#include <string>

#include "serial/exchange.hpp"

namespace korvan::monitor {

enum class ErrorState {
    None,
    Format,        // not a frame, too short or long, or a byte count that does not fit the request
    Check,         // LRC or CRC wrong
    Exception,     // the controller refused, or answered with a function that was not asked
    Timeout,
    Echo,          // a write's reply that does not repeat it
    WrongAddress,  // a well-formed reply from another controller
};

// The result of the last reply: the error state with the function byte and exception code behind
// an Exception.
struct ReplyError {
    ErrorState state = ErrorState::None;
    int function = 0;
    int code = 0;
    // What arrived never made a frame: it counts towards dropping the station like a time-out.
    bool fragment = false;
    friend bool operator==(const ReplyError&, const ReplyError&) = default;
};

// The error an exchange's outcome stands for; a write answered by anything but its echo (or its
// exception) is an echo mismatch.
ReplyError ErrorOf(const serial::ExchangeResult& result, bool writeRequest);

// The status line's text for an error; empty for none.
std::string ErrorText(const ReplyError& error);

// The same in a word for scripts, the same in every language: "format", "bad-check", "exception",
// "other-function", "timeout", "echo-mismatch", "wrong-address"; empty for none.
std::string ErrorCode(const ReplyError& error);

// What the error rules decide after a reply.
enum class ErrorConsequence { None, GiveUpWork, DropStation };

// The counts of exceptions and time-outs in a row.
struct ErrorCounters {
    int timeouts = 0;
    int writeExceptions = 0;
    int readExceptions = 0;

    // Counts `error` (a good reply clears every count, anything but a time-out or a fragment ends
    // a run of time-outs) and says what follows from it.
    ErrorConsequence count(const ReplyError& error);

private:
    ErrorConsequence countTimeout();
};

}  // namespace korvan::monitor
