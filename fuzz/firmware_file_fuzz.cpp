// Any bytes as a firmware update file, with any key: the checks must never read out of bounds,
// and a file they refuse must leave nothing to send.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "firmware/update_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // The first two bytes choose the key (0..9999 as the password dialog gives it).
    const int key = (data[0] << 8 | data[1]) % 10000;
    const std::span<const std::uint8_t> file(data + 2, size - 2);
    const korvan::firmware::FirmwareImage image = korvan::firmware::ParseFirmware(file, key);
    if (!image.valid() && !image.records.empty()) std::abort();
    if (image.valid() && static_cast<int>(image.records.size()) != image.recordCount) std::abort();
    (void)korvan::firmware::NeedsKey(file);
    return 0;
}
