/*
 * Converts between the PC's parameter image and the 260-byte parameter file, and reads and writes
 * that file on disk. setModel probes the word-pair trailer first and then the byte-slot one. A
 * trailer is accepted only when its sum matches and its model names a family of that same layout.
 * encodePar and decodePar use that model to pick the file layout. readParFile maps the
 * outside-file reader's statuses onto ParRead, and writeParFile hands the bytes to the whole-file
 * saver.
 */
#include "paramset/par_file.hpp"

#include <algorithm>

#include "family/family.hpp"
#include "files/outside_file.hpp"
#include "files/save_file.hpp"

namespace korvan::paramset {

namespace cat = korvan::family;

namespace {

// Count of slot bytes a byte-slot set keeps in the file; its four trailer bytes follow at offsets
// 256..259.
constexpr std::size_t kTrailer = 256;

// Whether the model letter names a family whose set has this layout.
bool SetOfKind(std::uint32_t model, cat::ImageKind kind) {
    // A value above 0xFF cannot be a one-byte family letter, so it is refused before the narrowing
    // cast; without this check, 0x141 would be looked up as 0x41.
    const family::FamilyEntry* f = model <= 0xFF ? family::find(static_cast<std::uint8_t>(model)) : nullptr;
    return f && f->image == kind;
}

// Both checks are needed: a matching sum alone can come from unrelated bytes, and a family of the
// other layout means the trailer was read at the wrong place.
bool Valid(const cat::ImageTrailer& t, cat::ImageKind kind) { return cat::trailerSumMatches(t) && SetOfKind(t.model, kind); }

}  // namespace

std::optional<std::uint8_t> setModel(const ParameterImage& image) {
    // The word-pair layout is tried first; only when its trailer fails is the byte-slot trailer
    // read.
    const cat::ImageTrailer words = cat::readTrailer(image, cat::imageLayout(cat::ImageKind::WordPairs));
    if (Valid(words, cat::ImageKind::WordPairs)) return static_cast<std::uint8_t>(words.model);
    const cat::ImageTrailer slots = cat::readTrailer(image, cat::imageLayout(cat::ImageKind::ByteSlots));
    // The 32-bit fields hold bytes: anything above one is no trailer of ours.
    if (slots.model > 0xFF || slots.versionHigh > 0xFF || slots.versionLow > 0xFF) return std::nullopt;
    if (Valid(slots, cat::ImageKind::ByteSlots)) return static_cast<std::uint8_t>(slots.model);
    return std::nullopt;
}

std::optional<ParBytes> encodePar(const ParameterImage& image) {
    const auto model = setModel(image);
    if (!model) return std::nullopt;
    ParBytes file{};
    // For a word-pair set, the image's first 260 bytes already are the file, trailer included.
    if (SetOfKind(*model, cat::ImageKind::WordPairs)) {
        std::copy_n(image.begin(), kParFileSize, file.begin());
        return file;
    }
    // For a byte-slot set, slot k of the image becomes file byte k.
    for (std::size_t k = 0; k < kTrailer; ++k) file[k] = cat::imageSlot(image, k);
    // The model came from setModel, so it names a known family whose layout says where this set's
    // trailer lies.
    const cat::ImageTrailer t = cat::readTrailer(image, *cat::imageLayout(*model));
    file[256] = static_cast<std::uint8_t>(t.model);
    file[257] = static_cast<std::uint8_t>(t.versionHigh);
    file[258] = static_cast<std::uint8_t>(t.versionLow);
    // The sum keeps only its low 8 bits: 0xF0 + 0x20 + 0x05 = 0x115 is stored as 0x15.
    file[259] = static_cast<std::uint8_t>(t.model + t.versionHigh + t.versionLow);
    return file;
}

std::optional<ParameterImage> decodePar(std::span<const std::uint8_t> bytes) {
    // Any other length is refused, including the 261 bytes readParFile gives for a file that is
    // too long.
    if (bytes.size() != kParFileSize) return std::nullopt;
    // The sum is checked before the layout, so a file whose sum does not match is refused whatever
    // its model byte says.
    const cat::ImageTrailer t{bytes[256], bytes[257], bytes[258], bytes[259]};
    if (!cat::trailerSumMatches(t)) return std::nullopt;
    ParameterImage image{};
    // The 260 bytes go over the start of a zeroed image; the rest of the image stays zero.
    if (SetOfKind(t.model, cat::ImageKind::WordPairs)) {
        std::copy(bytes.begin(), bytes.end(), image.begin());
        return image;
    }
    // A trailer that adds up but names no family of either layout gives no image.
    if (!SetOfKind(t.model, cat::ImageKind::ByteSlots)) return std::nullopt;
    for (std::size_t k = 0; k < kTrailer; ++k) cat::setImageSlot(image, k, bytes[k]);
    const auto layout = cat::imageLayout(static_cast<std::uint8_t>(t.model));
    // The version bytes are joined with the high byte on top, e.g. 0x01 and 0x10 give 0x0110, and
    // the trailer is rebuilt at the position this model's layout gives.
    cat::writeTrailer(image, *layout,
                      cat::makeTrailer(layout->kind, static_cast<std::uint8_t>(t.model),
                                       static_cast<std::uint16_t>(t.versionHigh << 8 | t.versionLow)));
    return image;
}

ParRead readParFile(const std::string& path) {
    ParRead result;
    // The reader is given kParFileSize as its limit, so a longer file is reported as TooLarge
    // rather than read whole.
    files::OutsideFile file = files::ReadOutsideFile(path, kParFileSize);
    switch (file.status) {
        case files::ReadStatus::Ok: result.bytes.assign(file.bytes.begin(), file.bytes.end()); break;
        case files::ReadStatus::TooLarge:
            // Longer than any parameter file: only its length matters, and the reader stopped one
            // byte past it; it is refused as a file of the wrong length.
            result.bytes.assign(kParFileSize + 1, 0);
            break;
        case files::ReadStatus::ReadFailed:
            // The status and the reader's message are passed on; bytes stays empty.
            result.status = ParRead::Status::ReadFailed;
            result.reason = std::move(file.message);
            break;
        case files::ReadStatus::Missing:
        case files::ReadStatus::Unreadable:
        case files::ReadStatus::NotRegular:
            // A FIFO would block the window, a device or a directory has no file to give.
            result.status = ParRead::Status::CannotOpen;
            result.reason = std::move(file.message);
            break;
    }
    return result;
}

bool writeParFile(const std::string& path, std::span<const std::uint8_t> bytes, std::string* reason) {
    // An engaged result is the error text; it is copied only when the caller passed a reason
    // pointer.
    const auto failed = files::SaveWholeFile(path, bytes);
    if (failed && reason) *reason = *failed;
    return !failed;
}

}  // namespace korvan::paramset
