#pragma once
// The requests of a whole-set transfer, worked out from the family and the parameter image before
// the first one goes out: which registers an upload reads and where each reply is stored, and which
// items a download writes, in which order and with which values. The download items of each family
// are a table (download_tables.cpp) whose conditions are small predicates over the image.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "family/catalogue.hpp"

namespace korvan::paramset {

using family::Family;
using family::ParameterImage;

// ---- upload -------------------------------------------------------------------------------------

struct UploadPlan {
    bool unlockFirst = false;     // RX1: the factory unlock write goes before the first read
    std::size_t reads = 0;        // 256 dump reads, or 108 register reads
    bool dump = false;            // every read goes to the same dump register
};
std::optional<UploadPlan> uploadPlan(std::uint8_t modelCode);
// The register of read `n` (0-based).
std::uint16_t uploadRegister(std::uint8_t modelCode, std::size_t n);
// Stores the word of read `n` in the image: a dump word is slot index (high) and byte (low); an
// RX7 word goes to word n.
void storeUploadWord(ParameterImage& image, std::uint8_t modelCode, std::size_t n, std::uint16_t word);
// The trailer of a completed upload: the station's letter and firmware version.
void finishUpload(ParameterImage& image, std::uint8_t modelCode, std::uint16_t firmwareVersion);

// ---- download -----------------------------------------------------------------------------------

// What the conditions of the download tables look at besides the image.
struct StationFacts {
    std::uint16_t firmwareVersion = 0;
    std::uint16_t hardwareOptions = 0;  // RX7 option bits (bit 1: remote input)
};

// One write of a download. `item` is its index in the family's table: the progress after its echo
// is (item + 1) / itemCount.
struct DownloadWrite {
    int item = 0;
    std::uint16_t reg = 0;
    std::uint16_t value = 0;
    bool unlockFirst = false;  // written through the dump register: the factory unlock goes first
    friend bool operator==(const DownloadWrite&, const DownloadWrite&) = default;
};

// Items in the family's table: 21 RX1, 99 RX2, 27 RX5, 108 RX7 (0 for an unknown family).
int downloadItemCount(Family family);
// The writes of a download of `image` into (or broadcast to) controllers of `family`, in order.
std::vector<DownloadWrite> downloadPlan(Family family, const ParameterImage& image, const StationFacts& facts);

// Item `item` of the family's table as it would be written from `image` (whether or not the
// download writes it); none outside the table.
std::optional<DownloadWrite> downloadItem(Family family, int item, const ParameterImage& image, const StationFacts& facts);

// The nine characters "RX? V?.??" built from the image trailer of the family's layout: the model
// letter in place 3, '0' + version high in place 6, '0' + each half of version low in places 8, 9.
std::string modelVersionText(const ParameterImage& image, std::uint8_t modelCode);
std::string modelVersionText(const ParameterImage& image, const family::ImageLayout& layout);
// The model letter kept in the image trailer of the family's layout.
std::uint8_t imageModel(const ParameterImage& image, std::uint8_t modelCode);

}  // namespace korvan::paramset
