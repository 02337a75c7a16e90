/*
 * Converts between the program's line settings and termios. A table pairs each supported baud rate
 * with its termios speed constant and is searched linearly in both directions. MakeRawTermios
 * builds raw-mode attributes from the settings, and LineSettingsOf reads the same fields back.
 * IsPseudoTerminal tells a pseudo-terminal from the major number of the character device behind a
 * descriptor.
 */
#include "posix/termios_util.hpp"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <iterator>

namespace korvan::platform {
namespace {

struct SpeedEntry {
    int baud;
    speed_t speed;
};

// Rates not listed here, such as 14400, have no speed, so MakeRawTermios refuses them; each baud
// appears once.
constexpr SpeedEntry kSpeeds[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

}  // namespace

std::optional<speed_t> SpeedOfBaud(int baudRate) {
    for (const auto& e : kSpeeds) {
        if (e.baud == baudRate) return e.speed;
    }
    return std::nullopt;
}

// B0 is not in the table, so a speed of B0 yields 0, as does any constant missing from it.
int BaudOfSpeed(speed_t speed) {
    for (const auto& e : kSpeeds) {
        if (e.speed == speed) return e.baud;
    }
    return 0;
}

// An unknown baud returns before any change, so `t` stays as it was; flags this function does not
// touch keep the values `t` already had.
bool MakeRawTermios(termios& t, const protocol::LineSettings& line) {
    const auto speed = SpeedOfBaud(line.baudRate);
    if (!speed) return false;
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    // Any other data bit count (5, 6 or 9) becomes 8 bits.
    t.c_cflag |= line.dataBits == 7 ? CS7 : CS8;
    if (line.parity != protocol::Parity::None) t.c_cflag |= PARENB;
    // Odd sets both PARENB and PARODD, Even sets PARENB alone.
    if (line.parity == protocol::Parity::Odd) t.c_cflag |= PARODD;
    if (line.stopBits == 2) t.c_cflag |= CSTOPB;
    t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | ISTRIP);
    // VMIN 1: with O_NONBLOCK an empty queue reads as EAGAIN and only a hang-up reads as 0
    // (VMIN 0 would read 0 for both).
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, *speed);
    cfsetospeed(&t, *speed);
    return true;
}

protocol::LineSettings LineSettingsOf(const termios& t) {
    protocol::LineSettings line;
    line.baudRate = BaudOfSpeed(cfgetospeed(&t));
    line.dataBits = (t.c_cflag & CSIZE) == CS7 ? 7 : 8;
    // PARODD is tested first, so attributes with PARODD but without PARENB still read as Odd.
    line.parity = (t.c_cflag & PARODD) ? protocol::Parity::Odd
                  : (t.c_cflag & PARENB) ? protocol::Parity::Even
                                         : protocol::Parity::None;
    line.stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
    return line;
}

bool IsPseudoTerminal(int fd) {
    struct stat st {};
    // A failed fstat or a descriptor that is not a character device, such as a file or socket,
    // counts as no pseudo-terminal.
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    const unsigned int maj = major(st.st_rdev);
    // Unix98 slaves (136..143), the multiplexer /dev/ptmx (5, 2) and the old BSD pairs (2, 3).
    return (maj >= 136 && maj <= 143) || (maj == 5 && minor(st.st_rdev) == 2) || maj == 2 || maj == 3;
}

}  // namespace korvan::platform
