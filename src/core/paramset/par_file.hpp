#pragma once
// The parameter file (*.par): exactly 260 bytes.
//   RX7 sets: the first 260 bytes of the image (108 words low byte first, 40 unused bytes, then
//   model letter, version high, version low and their 8-bit sum at 256..259).
//   RX1, RX2, RX5 sets: the 256 slot bytes at 0..255 and the same four trailer bytes at 256..259,
//   so that every slot the download writes is kept.
// A file's own trailer decides its layout and must add up; the old byte-slot form (65 slots of
// four bytes) has a zero where the sum would be and is refused.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "family/catalogue.hpp"

namespace korvan::paramset {

using family::ParameterImage;

inline constexpr std::size_t kParFileSize = 260;
using ParBytes = std::array<std::uint8_t, kParFileSize>;

// The family letter of the set the image holds, from the trailer of either layout, when that
// trailer adds up and names a known family.
std::optional<std::uint8_t> setModel(const ParameterImage& image);

// The file of the image's set; none when the image holds no set.
std::optional<ParBytes> encodePar(const ParameterImage& image);
// The image of a file; none when its length is not 260 or its trailer does not add up.
std::optional<ParameterImage> decodePar(std::span<const std::uint8_t> bytes);

// Reading and writing the file itself. A read takes a regular file only and at most one byte more
// than a parameter file, so that a longer file is seen as such without being read whole.
struct ParRead {
    enum class Status { Ok, CannotOpen, ReadFailed };
    Status status = Status::Ok;
    std::vector<std::uint8_t> bytes;  // what was read (its size is the length, up to 261)
    std::string reason;               // why it could not be opened or read
};
ParRead readParFile(const std::string& path);
// Saves the bytes as the file (the old one stays as it was when that fails); false with `reason`,
// which names the file and why, on any error.
bool writeParFile(const std::string& path, std::span<const std::uint8_t> bytes, std::string* reason = nullptr);

}  // namespace korvan::paramset
