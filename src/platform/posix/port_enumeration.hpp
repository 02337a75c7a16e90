#pragma once
// The serial devices present on this machine and the user's COM number overrides, for the
// ComPortTable. This is where LoadComPortTable (ports.hpp) comes from on POSIX systems.
#include <string>
#include <vector>

#include "ports.hpp"
#include "serial/com_port_table.hpp"

namespace korvan::platform {

// /dev/ttyUSB*, /dev/ttyACM* and the ttyS ports that are real: /sys/class/tty/ttySn/device
// exists and the UART type is not "unknown" (most ttyS nodes are placeholders with no UART).
// The folders are parameters so tests can hand in a made-up tree.
std::vector<std::string> ListSerialDevices(const std::string& devDir = "/dev",
                                           const std::string& sysClassTtyDir = "/sys/class/tty");

// The override text: ~/.config/korvan/ports.conf (one "COMn=PATH" a line) followed by
// $KORVAN_PORTS ("COM1=/dev/pts/7;COM2=/dev/ttyUSB3"), so the environment wins. A ports.conf that
// exists but cannot be read (or is no regular file, or far too large) is left out and the reason
// added to `problems`.
std::string ReadPortOverrideText(std::vector<std::string>* problems = nullptr);

}  // namespace korvan::platform
