#pragma once
// A pseudo-terminal pair for korvan-sim and the tests: the program keeps the master, the PC side
// opens the slave by its path like any serial port.
//
// A pty passes bytes instantly whatever the baud rate. It keeps the baud rate and the odd-parity
// flag the PC side sets, but forces 8 data bits and clears the parity-enable flag: from this side
// only the baud rate and "odd or not" can be told.
#include <memory>
#include <string>

#include "protocol/line_settings.hpp"

namespace korvan::platform {

class PseudoTerminal {
public:
    // A new pair in raw mode with a non-blocking master; nothing and `error` set on failure.
    static std::unique_ptr<PseudoTerminal> Create(std::string& error);
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    int masterFd() const { return master_; }
    const std::string& slavePath() const { return slavePath_; }

    // The line settings the PC side last set on the slave (baud rate and the odd flag mean
    // something; see above).
    protocol::LineSettings pcLineSettings() const;

private:
    PseudoTerminal() = default;
    int master_ = -1;
    // One descriptor on the slave is kept open, so the master never sees a hang-up when the PC
    // side closes (poll would report POLLHUP for ever) and the settings the PC set stay readable.
    int heldSlave_ = -1;
    std::string slavePath_;
};

// Whether a controller set to `controller` understands what the PC sends with `pc` over a pty:
// only the baud rate and the odd-parity flag can be compared.
bool PtyLineMatches(const protocol::LineSettings& pc, const protocol::LineSettings& controller);

}  // namespace korvan::platform
