#include "ports.hpp"

namespace korvan::platform {

// Maps Windows port names to COM numbers and builds a ComPortTable from the enumerated ports
// followed by the user's overrides, handing rejected override entries back when asked.
// DescribeComNumber names a port for the user, adding its device and another name when they
// differ.
std::optional<int> ComNumberOfPortName(std::string_view name) {
    // Only "COM" plus one or two characters: "COM12" gives 12, "COM123" is too long and "COM0"
    // fails the range check below.
    if (!name.starts_with("COM") || name.size() < 4 || name.size() > 5) return std::nullopt;
    int number = 0;
    for (char c : name.substr(3)) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + (c - '0');
    }
    if (number < 1 || number > serial::kMaxComNumber) return std::nullopt;
    return number;
}

serial::ComPortTable ComPortTableOfPortNames(const std::vector<std::string>& portNames, std::string_view overrideText,
                                             std::vector<std::string>* rejected) {
    std::vector<serial::PortOverride> placed;
    for (const std::string& name : portNames) {
        if (auto number = ComNumberOfPortName(name)) placed.push_back({*number, name});
    }
    serial::ParsedOverrides parsed = serial::ParsePortOverrides(overrideText);
    if (rejected) rejected->insert(rejected->end(), parsed.rejected.begin(), parsed.rejected.end());
    // Overrides come after the ports found on the system.
    placed.insert(placed.end(), parsed.overrides.begin(), parsed.overrides.end());
    return serial::ComPortTable({}, placed);
}

std::string DescribeComNumber(const serial::ComPortTable& table, int comNumber,
                              std::string (*otherName)(const std::string& device)) {
    const std::string name = "COM" + std::to_string(comNumber);
    const std::optional<std::string> device = table.device(comNumber);
    // A device named exactly COMn is shown by that name alone.
    if (device == name) return name;
    if (!device) return table.describe(comNumber);
    const std::string other = otherName ? otherName(*device) : std::string();
    // Without another name, the table's own description is used.
    return other.empty() ? table.describe(comNumber) : name + " (" + *device + ", " + other + ")";
}

}  // namespace korvan::platform
