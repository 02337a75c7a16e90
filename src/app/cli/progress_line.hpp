#pragma once
// Progress of a long transfer on standard error: a bar redrawn in place on a terminal, a plain line
// every tenth otherwise, so that a log stays readable.
#include <ostream>
#include <string>

namespace korvan::cli {

class ProgressLine {
public:
    ProgressLine(std::ostream& err, std::string label);
    void update(int permille);
    void finish();

private:
    std::ostream& err_;
    std::string label_;
    bool terminal_;
    int shown_ = -1;
};

}  // namespace korvan::cli
