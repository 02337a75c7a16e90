/*
 * Maps COM numbers 1 to 12 onto device paths: override text is parsed into entries, and the table
 * places those overrides first and then fills the lowest free numbers with present devices in
 * sorted order. The table is a fixed array indexed by COM number, where an empty string marks a
 * free slot. The constructor builds it once, and each lookup afterwards only reads it.
 */
#include "serial/com_port_table.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <tuple>

namespace korvan::serial {
namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

std::optional<int> parseDigits(std::string_view s) {
    // Nine digits at most keeps any value below the int maximum, so from_chars cannot report
    // overflow here. A leading '-' still parses, so "COM-1" yields -1 and the range check drops
    // it.
    if (s.empty() || s.size() > 9) return std::nullopt;
    int value = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // Trailing non-digits reject the whole number: "3a" gives none instead of 3.
    if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    return value;
}

std::optional<PortOverride> parseEntry(std::string_view entry) {
    const auto eq = entry.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    const std::string_view name = trim(entry.substr(0, eq));
    const std::string_view path = trim(entry.substr(eq + 1));
    // At least four characters are needed, "COM" plus one digit. Leading zeros pass, so "com03 =
    // /dev/ttyUSB1" becomes {3, "/dev/ttyUSB1"}.
    if (name.size() < 4 || path.empty()) return std::nullopt;
    for (int i = 0; i < 3; ++i) {
        if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return std::nullopt;
    }
    const auto number = parseDigits(name.substr(3));
    if (!number || *number < 1 || *number > kMaxComNumber) return std::nullopt;
    return PortOverride{*number, std::string(path)};
}

// Sort key of an enumerated device: kind (USB adapters first, then ACM, then on-board ttyS, then
// anything else), the number after the kind, then the path for ties.
std::tuple<int, long, std::string> orderKey(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string_view base = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
    static constexpr std::string_view kinds[] = {"ttyUSB", "ttyACM", "ttyS"};
    for (int kind = 0; kind < 3; ++kind) {
        if (base.starts_with(kinds[kind])) {
            // The number is compared as a number, not as text, so ttyUSB2 sorts before ttyUSB10. A
            // kind prefix followed by non-digits falls through to kind 3.
            if (auto n = parseDigits(base.substr(kinds[kind].size()))) return {kind, *n, path};
        }
    }
    return {3, 0, path};
}

}  // namespace

ParsedOverrides ParsePortOverrides(std::string_view text) {
    ParsedOverrides parsed;
    std::size_t start = 0;
    // Using <= lets the text after the last separator be read as an entry. For empty text, one
    // empty entry is skipped and start becomes 1, which ends the loop.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(";\n", start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view entry = trim(text.substr(start, end - start));
        start = end + 1;
        if (entry.empty() || entry.front() == '#') continue;
        if (auto o = parseEntry(entry)) {
            parsed.overrides.push_back(std::move(*o));
        } else {
            parsed.rejected.emplace_back(entry);
        }
    }
    return parsed;
}

ComPortTable::ComPortTable(const std::vector<std::string>& presentDevices, const std::vector<PortOverride>& overrides) {
    for (const auto& o : overrides) {
        // Overrides are range-checked again because the constructor also takes vectors that did
        // not come from ParsePortOverrides.
        if (o.comNumber < 1 || o.comNumber > kMaxComNumber || o.device.empty()) continue;
        // One number per device: a later override that moves a device takes it from its old number.
        if (auto previous = comNumberOf(o.device)) devices_[*previous].clear();
        // A later override of the same number overwrites the earlier device, which then loses its
        // number.
        devices_[o.comNumber] = o.device;
    }

    std::vector<std::string> sorted = presentDevices;
    std::sort(sorted.begin(), sorted.end(),
              [](const std::string& a, const std::string& b) { return orderKey(a) < orderKey(b); });
    // Equal paths have equal keys, so sorting makes them adjacent and unique drops the repeats.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());

    // next never moves back, because slots only fill upward and each free slot it passes stays
    // taken.
    int next = 1;
    for (const auto& path : sorted) {
        if (comNumberOf(path)) continue;
        while (next <= kMaxComNumber && !devices_[next].empty()) ++next;
        if (next > kMaxComNumber) break;
        devices_[next] = path;
    }
}

std::optional<std::string> ComPortTable::device(int comNumber) const {
    if (comNumber < 1 || comNumber > kMaxComNumber || devices_[comNumber].empty()) return std::nullopt;
    return devices_[comNumber];
}

std::optional<int> ComPortTable::comNumberOf(std::string_view devicePath) const {
    for (int n = 1; n <= kMaxComNumber; ++n) {
        // Free slots are skipped, so an empty path never matches.
        if (!devices_[n].empty() && devices_[n] == devicePath) return n;
    }
    return std::nullopt;
}

std::vector<std::string> ComPortTable::portNames() const {
    std::vector<std::string> names;
    for (int n = 1; n <= kMaxComNumber; ++n) {
        if (!devices_[n].empty()) names.push_back("COM" + std::to_string(n));
    }
    return names;
}

std::string ComPortTable::describe(int comNumber) const {
    // Numbers outside 1 to 12 are still named, without a device.
    std::string text = "COM" + std::to_string(comNumber);
    if (auto d = device(comNumber)) text += " (" + *d + ")";
    return text;
}

}  // namespace korvan::serial
