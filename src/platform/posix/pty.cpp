/*
 * Builds a pseudo-terminal pair and reads back what the PC side set on it. Create opens and
 * unlocks the master, then opens the slave by its name and puts it in raw mode at 9600 8N1.
 * pcLineSettings reads the slave's current attributes through the held descriptor, and
 * PtyLineMatches compares them with a controller's settings.
 */
#include "posix/pty.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "posix/termios_util.hpp"

namespace korvan::platform {

std::unique_ptr<PseudoTerminal> PseudoTerminal::Create(std::string& error) {
    std::unique_ptr<PseudoTerminal> pty(new PseudoTerminal);
    pty->master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (pty->master_ < 0 || ::grantpt(pty->master_) != 0 || ::unlockpt(pty->master_) != 0) {
        // On any early return the unique_ptr destroys the half-built pair, and its destructor
        // closes whichever descriptors were opened.
        error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
        return nullptr;
    }
    char name[128];
    if (::ptsname_r(pty->master_, name, sizeof name) != 0) {
        error = std::string("cannot name the pseudo-terminal: ") + std::strerror(errno);
        return nullptr;
    }
    pty->slavePath_ = name;
    pty->heldSlave_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (pty->heldSlave_ < 0) {
        error = "cannot open " + pty->slavePath_ + ": " + std::strerror(errno);
        return nullptr;
    }
    termios t{};
    // If the attributes cannot be read, the slave keeps its defaults and Create still succeeds.
    if (::tcgetattr(pty->heldSlave_, &t) == 0) {
        MakeRawTermios(t, protocol::LineSettings{9600, 8, protocol::Parity::None, 1});
        ::tcsetattr(pty->heldSlave_, TCSANOW, &t);
    }
    return pty;
}

PseudoTerminal::~PseudoTerminal() {
    if (heldSlave_ >= 0) ::close(heldSlave_);
    if (master_ >= 0) ::close(master_);
}

protocol::LineSettings PseudoTerminal::pcLineSettings() const {
    termios t{};
    // A failed read gives value-initialized settings rather than an error.
    if (::tcgetattr(heldSlave_, &t) != 0) return {};
    return LineSettingsOf(t);
}

bool PtyLineMatches(const protocol::LineSettings& pc, const protocol::LineSettings& controller) {
    // Matching only "odd or not" means 9600 Even and 9600 None match, while 9600 Odd and 9600 None
    // do not.
    return pc.baudRate == controller.baudRate &&
           (pc.parity == protocol::Parity::Odd) == (controller.parity == protocol::Parity::Odd);
}

}  // namespace korvan::platform
