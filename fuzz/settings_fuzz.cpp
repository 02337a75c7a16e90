// The settings file's text and the port map's text, as any bytes: parsed without reading out of
// bounds, a parsed word round-trips, every accepted override is a COM number the table can hold.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/comm_settings.hpp"
#include "serial/com_port_table.hpp"

using namespace korvan;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto word = protocol::ParseSettingsText(text)) {
        if (protocol::ParseSettingsText(protocol::FormatSettingsText(*word)) != word) __builtin_trap();
        protocol::CommSettings s;
        s.commSettings = *word;
        protocol::DecodeCommSettings(s);
        protocol::PortLineSettings(s, {});
    }
    const serial::ParsedOverrides parsed = serial::ParsePortOverrides(text);
    for (const auto& o : parsed.overrides)
        if (o.comNumber < 1 || o.comNumber > serial::kMaxComNumber) __builtin_trap();
    const serial::ComPortTable table({}, parsed.overrides);
    for (int n = 0; n <= serial::kMaxComNumber + 1; ++n) table.describe(n);
    std::vector<std::string> names;
    for (std::size_t at = 0; at < size;) {
        const std::size_t end = std::min(size, at + 1 + data[at] % 6);
        names.emplace_back(text.substr(at, end - at));
        at = end;
    }
    protocol::PortPresentFromNames(names);
    return 0;
}
