#pragma once
// The serial devices present on this machine and the user's COM number overrides, for the
// ComPortTable. This is where LoadComPortTable (ports.hpp) comes from on POSIX systems.
#include <string>
#include <utility>
#include <vector>

#include "ports.hpp"
#include "serial/com_port_table.hpp"

namespace korvan::platform {

// /dev/ttyUSB*, /dev/ttyACM* and the ttyS ports that are real: /sys/class/tty/ttySn/device
// exists and the UART type is not "unknown" (most ttyS nodes are placeholders with no UART).
// The folders are parameters so tests can hand in a made-up tree.
std::vector<std::string> ListSerialDevices(const std::string& devDir = "/dev",
                                           const std::string& sysClassTtyDir = "/sys/class/tty");

// The stable names of the present adapters: each link in `byIdDir` (udev names them by the
// adapter's make and serial number, so they stay with the adapter across replugs and reboots)
// with the device it points to, as pairs (link, device).
std::vector<std::pair<std::string, std::string>> ListStableNames(const std::string& byIdDir = "/dev/serial/by-id");

// The other name of a device: its stable link for a device, the device for a stable link; empty
// when it has none.
std::string OtherNameOf(const std::string& device, const std::string& byIdDir = "/dev/serial/by-id");

// The stable link in `byIdDir` of a device; empty when it has none or is such a link itself.
std::string StableLinkIn(const std::string& device, const std::string& byIdDir = "/dev/serial/by-id");

// The table of present devices and overrides, where an override may name a device by its stable
// link: the device is then placed once, at the override's number, under the link's name.
serial::ComPortTable MakeComPortTable(const std::vector<std::string>& presentDevices,
                                      const std::vector<serial::PortOverride>& overrides,
                                      const std::string& byIdDir = "/dev/serial/by-id");

// The override text: ports.conf in the settings file's folder (ConfigFolder: with no
// $XDG_CONFIG_HOME ~/.config/korvan/ports.conf), one "COMn=PATH" a line, followed by
// $KORVAN_PORTS ("COM1=/dev/pts/7;COM2=/dev/ttyUSB3"), so the environment wins. A ports.conf that
// exists but cannot be read (or is no regular file, or far too large) is left out and the reason
// added to `problems`.
std::string ReadPortOverrideText(std::vector<std::string>* problems = nullptr);

}  // namespace korvan::platform
