#pragma once
// COM1..COM12 on a system whose serial devices have paths instead of COM numbers.
//
// The numbers are filled in a stable order, so the same adapters get the same numbers on every
// start:
//   1. the user's overrides ("COM3=/dev/ttyUSB1"), each at its own number;
//   2. the remaining present devices into the lowest free numbers: /dev/ttyUSB* by number, then
//      /dev/ttyACM* by number, then /dev/ttyS* by number (the caller lists only real ttyS ports),
//      then anything else by name.
// A device already placed by an override is not placed twice. Devices beyond COM12 are left out.
// An override is kept even when its device is absent (a pseudo-terminal or a symlink that the
// enumeration does not list); opening it then reports the missing device by name.
//
// Pure: the caller supplies the device list and the override text.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvan::serial {

inline constexpr int kMaxComNumber = 12;

struct PortOverride {
    int comNumber = 0;
    std::string device;

    friend bool operator==(const PortOverride&, const PortOverride&) = default;
};

struct ParsedOverrides {
    std::vector<PortOverride> overrides;  // in the order written
    std::vector<std::string> rejected;    // entries that are not "COMn=/path" with n in 1..12
};

// Entries "COMn=PATH" separated by ';' or line ends; blanks around them are ignored, as are empty
// entries and lines starting with '#'. "com" is accepted in any case.
ParsedOverrides ParsePortOverrides(std::string_view text);

class ComPortTable {
public:
    ComPortTable() = default;
    // Later overrides of the same number win (the environment is applied after the file).
    ComPortTable(const std::vector<std::string>& presentDevices, const std::vector<PortOverride>& overrides);

    // The device of COMn; none when the number is free or out of range.
    std::optional<std::string> device(int comNumber) const;
    // The COM number a device path got; none when it has none.
    std::optional<int> comNumberOf(std::string_view devicePath) const;
    // "COM1".."COM12" for every number that has a device, in number order (the names the
    // settings dialog marks present).
    std::vector<std::string> portNames() const;
    // "COM3 (/dev/ttyUSB0)", or "COM3" alone when the number has no device.
    std::string describe(int comNumber) const;

private:
    std::string devices_[kMaxComNumber + 1];  // index 0 unused; empty: free
};

}  // namespace korvan::serial
