#include "posix/port_enumeration.hpp"

#include <fcntl.h>
#include <glob.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "files/outside_file.hpp"
#include "settings_file.hpp"

namespace korvan::platform {
namespace {

std::vector<std::string> globPaths(const std::string& pattern) {
    std::vector<std::string> paths;
    glob_t g{};
    if (::glob(pattern.c_str(), 0, nullptr, &g) == 0) {
        for (std::size_t i = 0; i < g.gl_pathc; ++i) paths.emplace_back(g.gl_pathv[i]);
    }
    ::globfree(&g);
    return paths;
}

bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// A ttyS node with a UART behind it. The sysfs "type" attribute needs no permission on the
// device; without it the driver is asked. A port we may not open is listed, so the user gets the
// permission message instead of a missing port.
bool realUart(const std::string& devPath, const std::string& sysDir) {
    if (!exists(sysDir + "/device")) return false;
    std::ifstream typeFile(sysDir + "/type");
    int type = -1;
    if (typeFile >> type) return type != PORT_UNKNOWN;
    const int fd = ::open(devPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return true;
    serial_struct info{};
    const bool known = ::ioctl(fd, TIOCGSERIAL, &info) != 0 || info.type != PORT_UNKNOWN;
    ::close(fd);
    return known;
}

// Twelve "COMn=/dev/..." lines and comments fit many times over; a larger file is not a port map.
constexpr std::size_t kMaxPortMapBytes = 64 * 1024;

}  // namespace

std::vector<std::string> ListSerialDevices(const std::string& devDir, const std::string& sysClassTtyDir) {
    std::vector<std::string> devices = globPaths(devDir + "/ttyUSB*");
    for (auto& p : globPaths(devDir + "/ttyACM*")) devices.push_back(std::move(p));
    for (auto& p : globPaths(devDir + "/ttyS*")) {
        const std::string name = p.substr(p.rfind('/') + 1);
        if (realUart(p, sysClassTtyDir + "/" + name)) devices.push_back(std::move(p));
    }
    return devices;
}

namespace {

// The device a path stands for, links followed; the path itself when it cannot be resolved.
std::string Resolved(const std::string& path) {
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::canonical(path, error);
    return error ? path : canonical.string();
}

}  // namespace

std::vector<std::pair<std::string, std::string>> ListStableNames(const std::string& byIdDir) {
    std::vector<std::pair<std::string, std::string>> names;
    for (const std::string& link : globPaths(byIdDir + "/*")) names.emplace_back(link, Resolved(link));
    return names;
}

std::string OtherNameOf(const std::string& device, const std::string& byIdDir) {
    const std::string target = Resolved(device);
    for (const auto& [link, linked] : ListStableNames(byIdDir)) {
        if (link == device) return linked;
        if (linked == target) return link;
    }
    return {};
}

std::string StableLinkIn(const std::string& device, const std::string& byIdDir) {
    if (device.rfind(byIdDir + "/", 0) == 0) return {};
    return OtherNameOf(device, byIdDir);
}

serial::ComPortTable MakeComPortTable(const std::vector<std::string>& presentDevices,
                                      const std::vector<serial::PortOverride>& overrides, const std::string& byIdDir) {
    // A present device that an override names through a link is the override's already.
    std::vector<std::string> rest;
    for (const std::string& device : presentDevices) {
        const bool named = std::any_of(overrides.begin(), overrides.end(), [&](const serial::PortOverride& o) {
            return o.device != device && o.device.rfind(byIdDir + "/", 0) == 0 && Resolved(o.device) == Resolved(device);
        });
        if (!named) rest.push_back(device);
    }
    return serial::ComPortTable(rest, overrides);
}

std::string ReadPortOverrideText(std::vector<std::string>* problems) {
    std::string text;
    if (const std::string folder = ConfigFolder(); !folder.empty()) {
        files::OutsideFile file = files::ReadOutsideFile(folder + "ports.conf", kMaxPortMapBytes);
        if (file.status == files::ReadStatus::Ok) text = std::move(file.bytes);
        else if (file.status != files::ReadStatus::Missing && problems) problems->push_back(file.message);
    }
    if (const char* env = std::getenv("KORVAN_PORTS"); env && *env) {
        text += "\n";
        text += env;
    }
    return text;
}

std::string StableNameOf(const std::string& device) { return OtherNameOf(device); }

std::string StableLinkOf(const std::string& device) { return StableLinkIn(device); }

serial::ComPortTable LoadComPortTable(std::vector<std::string>* rejected, std::vector<std::string>* problems) {
    auto parsed = serial::ParsePortOverrides(ReadPortOverrideText(problems));
    if (rejected) rejected->insert(rejected->end(), parsed.rejected.begin(), parsed.rejected.end());
    return MakeComPortTable(ListSerialDevices(), parsed.overrides);
}

}  // namespace korvan::platform
