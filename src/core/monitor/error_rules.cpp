/*
 * Maps the outcome of a serial exchange to a ReplyError, turns it into a status-line text or a
 * fixed script word, and counts errors in a row. The monitor calls ErrorOf on each exchange, shows
 * ErrorText or ErrorCode, and feeds the same error to ErrorCounters::count, whose result tells it
 * to carry on, give up pending work or drop the station. Read and write exceptions are told apart
 * only by the function byte stored in the error.
 */
#include "monitor/error_rules.hpp"

#include "protocol/messages.hpp"
#include "protocol/request.hpp"

namespace korvan::monitor {
namespace {

// The exception flag is stripped before asking whether the plain function reads registers; without
// the flag the function is not an exception at all.
bool IsReadException(int function) {
    return (function & protocol::kExceptionFlag) != 0 && protocol::ReadsRegisters(function & ~protocol::kExceptionFlag);
}
bool IsWriteException(int function) {
    return (function & protocol::kExceptionFlag) != 0 && protocol::WritesOneRegister(function & ~protocol::kExceptionFlag);
}
// Exceptions in a row before the monitor gives up; time-outs in a row before a station is dropped.
constexpr int kMaxInARow = 3;

ReplyError ErrorOfOutcome(const serial::ExchangeResult& result, bool writeRequest) {
    using serial::Outcome;
    switch (result.outcome) {
        case Outcome::Reply:
        case Outcome::Broadcast: return {};
        case Outcome::Exception: return {ErrorState::Exception, result.function, result.exceptionCode};
        // A write answered by another function counts as a bad echo. A read keeps that function
        // with code 0, so unless it is a flagged read or single write, ErrorText shows the
        // unknown-command text and ErrorCode gives "other-function".
        case Outcome::OtherFunction:
            if (writeRequest) return {ErrorState::Echo, 0, 0};
            return {ErrorState::Exception, result.function, 0};
        case Outcome::EchoMismatch: return {ErrorState::Echo, 0, 0};
        case Outcome::Malformed:
        // A reply with more on its heels may not be this request's: shown as a format error.
        case Outcome::Suspect: return {ErrorState::Format, 0, 0};
        case Outcome::BadCheck: return {ErrorState::Check, 0, 0};
        case Outcome::WrongAddress: return {ErrorState::WrongAddress, 0, 0};
        case Outcome::Timeout: return {ErrorState::Timeout, 0, 0};
    }
    // Reached only for an outcome value outside the listed ones.
    return {ErrorState::Format, 0, 0};
}

}  // namespace

ReplyError ErrorOf(const serial::ExchangeResult& result, bool writeRequest) {
    ReplyError error = ErrorOfOutcome(result, writeRequest);
    // The fragment flag is copied onto whatever state the outcome gave, so ErrorCounters sees it
    // even on a format error.
    error.fragment = result.fragment;
    return error;
}

std::string ErrorText(const ReplyError& error) {
    switch (error.state) {
        case ErrorState::None: return {};
        case ErrorState::Format: return msg::kMalformed;
        case ErrorState::Check: return msg::kBadCheck;
        case ErrorState::Exception:
            if (IsReadException(error.function)) return std::string(msg::kReadErrorPrefix) + msg::ExceptionText(error.code);
            if (IsWriteException(error.function)) return std::string(msg::kWriteErrorPrefix) + msg::ExceptionText(error.code);
            return msg::kUnknownCommand;
        case ErrorState::Timeout: return msg::kTimeout;
        case ErrorState::Echo: return msg::kEchoMismatch;
        case ErrorState::WrongAddress: return msg::kWrongAddress;
    }
    return {};
}

std::string ErrorCode(const ReplyError& error) {
    switch (error.state) {
        case ErrorState::None: return {};
        case ErrorState::Format: return "format";
        case ErrorState::Check: return "bad-check";
        case ErrorState::Exception:
            return IsReadException(error.function) || IsWriteException(error.function) ? "exception" : "other-function";
        case ErrorState::Timeout: return "timeout";
        case ErrorState::Echo: return "echo-mismatch";
        case ErrorState::WrongAddress: return "wrong-address";
    }
    return {};
}

ErrorConsequence ErrorCounters::count(const ReplyError& error) {
    // A station that sends only pieces of replies is as lost as a silent one.
    if (error.fragment) return countTimeout();
    switch (error.state) {
        case ErrorState::None:
            *this = {};
            return ErrorConsequence::None;
        case ErrorState::Exception:
            timeouts = 0;
            // A read and a write exception each raise only their own count, and neither clears the
            // other. An exception of another function resets the time-outs and raises nothing.
            if (IsReadException(error.function)) ++readExceptions;
            if (IsWriteException(error.function)) ++writeExceptions;
            // The fourth exception of one kind exceeds 3, gives up the work and clears both
            // counts.
            if (readExceptions > kMaxInARow || writeExceptions > kMaxInARow) {
                readExceptions = writeExceptions = 0;
                return ErrorConsequence::GiveUpWork;
            }
            return ErrorConsequence::None;
        case ErrorState::Timeout: return countTimeout();
        // Format, check, echo and address errors end a run of time-outs but leave the exception
        // counts.
        default:
            timeouts = 0;  // something arrived: the time-outs are no longer in a row
            return ErrorConsequence::None;
    }
}

ErrorConsequence ErrorCounters::countTimeout() {
    // Three time-outs return None with the count at 3; the fourth makes 4 and drops the station,
    // starting the count again at 0.
    if (++timeouts > kMaxInARow) {
        timeouts = 0;
        return ErrorConsequence::DropStation;
    }
    return ErrorConsequence::None;
}

}  // namespace korvan::monitor
