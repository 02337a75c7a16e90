#pragma once
// The COM numbers of this machine: which device each of COM1..COM12 stands for.
//
// One implementation per system, chosen by the build: posix/port_enumeration.cpp (device files
// under /dev, in the order ComPortTable documents), qt/qt_port_enumeration.cpp for the GUI on
// Windows (Qt's port list) and win32/win32_port_enumeration.cpp for the command-line tools on
// Windows (the registry's list of serial ports).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "serial/com_port_table.hpp"

namespace korvan::platform {

// The table of this machine, the user's overrides applied. Entries of the overrides that could
// not be understood are added to `rejected`; an override file that exists but cannot be read is
// left out and the reason added to `problems` (both are display-safe only after EscapeText).
serial::ComPortTable LoadComPortTable(std::vector<std::string>* rejected = nullptr,
                                      std::vector<std::string>* problems = nullptr);

// The number of a Windows port name: "COM" and one or two digits, 1..12; none for anything else
// (COM13 and above only through an override).
std::optional<int> ComNumberOfPortName(std::string_view name);

// Windows names its ports COMn itself: each port COMn of `portNames` stands at its own number n,
// and the overrides ("COM1=COM15", see ParsePortOverrides) are applied after them, so they win.
serial::ComPortTable ComPortTableOfPortNames(const std::vector<std::string>& portNames, std::string_view overrideText,
                                             std::vector<std::string>* rejected = nullptr);

// The device's other name on systems that give adapters stable names (on Linux the link in
// /dev/serial/by-id for a device, the device for such a link); empty where there is none.
std::string StableNameOf(const std::string& device);

// The device's stable link (/dev/serial/by-id/... on Linux); empty for a link itself, a device
// without one, and on systems that have none. What an AdapterFollower follows.
std::string StableLinkOf(const std::string& device);

// "COM3 (/dev/ttyUSB0)", with the device's other name where `otherName` gives one ("COM3
// (/dev/ttyUSB0, /dev/serial/by-id/usb-FTDI_...)", pass StableNameOf); only "COM3" when COM3 is
// the device's own name, as on Windows.
std::string DescribeComNumber(const serial::ComPortTable& table, int comNumber,
                              std::string (*otherName)(const std::string& device) = nullptr);

}  // namespace korvan::platform
