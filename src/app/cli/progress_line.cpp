/*
 * Shows transfer progress on the error stream. The constructor decides once whether anything is
 * shown and whether the stream is a terminal. update reprints only when the figure crosses a
 * percent on a terminal or a tenth in a log. close, which finish and the destructor both call,
 * prints the last figure if it was never shown and ends the bar's line.
 */
#include "cli/progress_line.hpp"

#include <cstdio>
#include <iostream>

#include "cmdline/language.hpp"

#if defined(_WIN32)
#include <io.h>
#define KORVAN_ISATTY _isatty
#define KORVAN_FILENO _fileno
#else
#include <unistd.h>
#define KORVAN_ISATTY isatty
#define KORVAN_FILENO fileno
#endif

namespace korvan::cli {
namespace {

constexpr int kBarWidth = 40;

// Standard error on a terminal; in English through the stream that localizes it.
bool ErrIsTerminal(const std::ostream& err) {
    // Unwraps a localizing stream, so that the terminal test sees the stream underneath it.
    if (const auto* english = dynamic_cast<const cmdline::LocalizedStream*>(&err)) return ErrIsTerminal(english->target());
    return &err == &std::cerr && KORVAN_ISATTY(KORVAN_FILENO(stderr));
}

}  // namespace

ProgressLine::ProgressLine(const Io& io, std::string label)
    : err_(io.err), label_(std::move(label)), terminal_(ErrIsTerminal(io.err)) {
    shown_ = io.progress == ProgressMode::Always || (io.progress == ProgressMode::Terminal && terminal_);
}

void ProgressLine::update(int permille) {
    if (!shown_) return;
    last_ = permille;
    // On a terminal the bar moves at every percent; in a log, one line per tenth.
    const int step = terminal_ ? 10 : 100;
    // In a log, 250 and 299 both divide by 100 to 2, so only 250 prints; 300 prints again.
    if (printed_ < 0 || permille / step != printed_ / step) print(permille);
}

void ProgressLine::finish() {
    update(1000);
    close();
}

void ProgressLine::close() {
    if (!shown_ || last_ < 0) return;
    if (last_ != printed_) print(last_);
    if (terminal_) err_ << "\n" << std::flush;
    // Resetting last_ means a second close, such as the destructor's after finish, prints nothing.
    last_ = -1;
}

void ProgressLine::print(int permille) {
    printed_ = permille;
    if (terminal_) {
        // At 375 permille this fills 375*40/1000 = 15 of the 40 cells and shows 37%.
        const int filled = permille * kBarWidth / 1000;
        err_ << "\r" << label_ << " [" << std::string(static_cast<std::size_t>(filled), '#')
             << std::string(static_cast<std::size_t>(kBarWidth - filled), ' ') << "] " << permille / 10 << "%" << std::flush;
        return;
    }
    err_ << label_ << " " << permille / 10 << "%\n";
}

}  // namespace korvan::cli
