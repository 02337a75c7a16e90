#include "cli/progress_line.hpp"

#include <cstdio>
#include <iostream>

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

}  // namespace

ProgressLine::ProgressLine(std::ostream& err, std::string label)
    : err_(err), label_(std::move(label)), terminal_(&err == &std::cerr && KORVAN_ISATTY(KORVAN_FILENO(stderr))) {}

void ProgressLine::update(int permille) {
    if (terminal_) {
        const int filled = permille * kBarWidth / 1000;
        err_ << "\r" << label_ << " [" << std::string(static_cast<std::size_t>(filled), '#')
             << std::string(static_cast<std::size_t>(kBarWidth - filled), ' ') << "] " << permille / 10 << "%" << std::flush;
        return;
    }
    // Plain lines: one per tenth.
    const int tenth = permille / 100;
    if (tenth == shown_) return;
    shown_ = tenth;
    err_ << label_ << " " << tenth * 10 << "%\n";
}

void ProgressLine::finish() {
    if (terminal_) err_ << "\r" << label_ << " [" << std::string(kBarWidth, '#') << "] 100%\n" << std::flush;
    else err_ << label_ << " 100%\n";
}

}  // namespace korvan::cli
