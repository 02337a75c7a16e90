#pragma once
// Which path to open again for a device the user named by its kernel name (/dev/ttyUSB0).
//
// Kernel names go to whichever adapter comes first: after a replug the same adapter may be
// /dev/ttyUSB1 and /dev/ttyUSB0 another one. Once a device has been opened, its stable name (on
// Linux the link in /dev/serial/by-id, made from the adapter's make and serial number) is
// remembered, and from then on that name is what is opened and waited for, so a reconnect reaches
// the same adapter or nothing. A name that is itself stable, or a device with no stable name (a
// pseudo-terminal, Windows), is opened as it is.
#include <functional>
#include <string>

namespace korvan::platform {

class AdapterFollower {
public:
    // `stableLinkOf(device)`: the stable link of a device, empty when it has none or is one itself.
    explicit AdapterFollower(std::function<std::string(const std::string&)> stableLinkOf);

    // The path to open (and whose presence to check) for the device the user named.
    std::string pathToOpen(const std::string& named) const;
    // `named` was opened: remember its stable link, if it has one.
    void opened(const std::string& named);

private:
    std::function<std::string(const std::string&)> stableLinkOf_;
    std::string named_;
    std::string stable_;  // the stable link of named_, empty when none
};

}  // namespace korvan::platform
