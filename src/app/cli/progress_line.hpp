#pragma once
// Progress of a long transfer on standard error: a bar redrawn in place on a terminal; elsewhere
// (a log) nothing unless asked with --progress, then a plain line at every tenth. --quiet shows
// none.
#include <ostream>
#include <string>

#include "cli/command.hpp"

namespace korvan::cli {

class ProgressLine {
public:
    ProgressLine(const Io& io, std::string label);
    ~ProgressLine() { close(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;
    void update(int permille);
    // The transfer is complete: 100 % shown once.
    void finish();
    // The transfer ended where it stood: that figure is the last one shown.
    void close();

private:
    void print(int permille);

    std::ostream& err_;
    std::string label_;
    bool shown_ = false;  // anything at all
    bool terminal_ = false;
    int last_ = -1;
    int printed_ = -1;
};

}  // namespace korvan::cli
