// LoadComPortTable (ports.hpp) for the command-line tools on Windows: the serial ports the
// registry lists as present, each at its own number, then the overrides of $KORVAN_PORTS.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ports.hpp"

namespace korvan::platform {
namespace {

// The data of the values of HKLM\HARDWARE\DEVICEMAP\SERIALCOMM ("COM3"); each serial driver
// enters its present ports there. None when the key is missing.
std::vector<std::string> RegistryPortNames() {
    std::vector<std::string> names;
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return names;
    }
    for (DWORD index = 0;; ++index) {
        char valueName[256];
        DWORD valueNameLength = sizeof valueName;
        char data[256];
        DWORD dataLength = sizeof data - 1;
        DWORD type = 0;
        const LONG result = ::RegEnumValueA(key, index, valueName, &valueNameLength, nullptr, &type,
                                            reinterpret_cast<BYTE*>(data), &dataLength);
        if (result == ERROR_NO_MORE_ITEMS) break;
        if (result != ERROR_SUCCESS || type != REG_SZ) continue;
        data[dataLength] = '\0';
        names.emplace_back(data);  // up to the terminator the registry may or may not have stored
    }
    ::RegCloseKey(key);
    return names;
}

}  // namespace

// Windows names its ports itself; there is no second name.
std::string StableNameOf(const std::string& /*device*/) { return {}; }
std::string StableLinkOf(const std::string& /*device*/) { return {}; }

serial::ComPortTable LoadComPortTable(std::vector<std::string>* rejected, std::vector<std::string>*) {
    const char* overrides = std::getenv("KORVAN_PORTS");
    return ComPortTableOfPortNames(RegistryPortNames(), overrides ? overrides : "", rejected);
}

}  // namespace korvan::platform
