/*
 * Turns a family and a parameter image into the requests of a whole-set transfer. An upload is
 * planned by uploadPlan, addressed read by read through uploadRegister, stored by storeUploadWord
 * and closed by finishUpload, whose trailer imageModel and modelVersionText read back. A download
 * goes word by word through the RX7 exception and substitution tables for a word-pair image, or
 * item by item through the family's slot table, whose predicates pick the items written.
 */
#include "paramset/transfer_plan.hpp"

#include <algorithm>

#include "family/family.hpp"
#include "paramset/download_tables.hpp"

namespace korvan::paramset {

namespace cat = korvan::family;

namespace {

// The template that modelVersionText overwrites in places 3, 6, 8 and 9, returned unchanged when
// the model code has no layout.
constexpr const char* kVersionPattern = "RX1 V1.00";

// A set of words is downloaded word by word (with its exceptions and substitutions), a set of
// byte slots by the family's slot table.
bool WordSet(Family family) {
    // An unknown family (find gives null) counts as a slot set, so it falls back to its slot
    // table.
    const family::FamilyEntry* f = family::find(family);
    return f && f->image == cat::ImageKind::WordPairs;
}

}  // namespace

// ---- upload -------------------------------------------------------------------------------------

// Byte slots come through the dump register, one read for each slot; words one register each.
std::optional<UploadPlan> uploadPlan(std::uint8_t modelCode) {
    const family::FamilyEntry* f = family::find(modelCode);
    if (!f) return std::nullopt;
    const cat::ImageLayout layout = cat::imageLayout(f->image);
    return UploadPlan{f->uploadUnlocksFirst, layout.entries, layout.kind == cat::ImageKind::ByteSlots};
}

std::uint16_t uploadRegister(std::uint8_t modelCode, std::size_t n) {
    if (const auto dump = cat::dumpRegister(modelCode)) return *dump;
    return cat::imageWordRegister(n).value_or(0);
}

void storeUploadWord(ParameterImage& image, std::uint8_t modelCode, std::size_t n, std::uint16_t word) {
    const auto layout = cat::imageLayout(modelCode);
    if (!layout) return;
    // A dump reply carries its slot index in the high byte, so n is ignored and replies land by
    // index, not by order: 0x1A05 stores 0x05 in slot 0x1A.
    if (layout->kind == cat::ImageKind::ByteSlots) cat::setImageSlot(image, word >> 8, static_cast<std::uint8_t>(word));
    else cat::setImageWord(image, n, word);
}

void finishUpload(ParameterImage& image, std::uint8_t modelCode, std::uint16_t firmwareVersion) {
    const auto layout = cat::imageLayout(modelCode);
    if (!layout) return;
    cat::writeTrailer(image, *layout, cat::makeTrailer(layout->kind, modelCode, firmwareVersion));
}

// ---- download -----------------------------------------------------------------------------------

int downloadItemCount(Family family) {
    if (WordSet(family)) return static_cast<int>(cat::kImageWords);
    return static_cast<int>(slotTable(family).size());
}

namespace {

DownloadWrite Rx7Item(int k, const ItemContext& c) {
    const auto exceptions = rx7Exceptions();
    // A listed exception writes its chosen image word, masked, to its own register (a mask of
    // 0x00FF keeps the low byte); any other item writes image word k to that word's register.
    const auto e = std::find_if(exceptions.begin(), exceptions.end(), [k](const WordException& x) { return x.item == k; });
    if (e != exceptions.end())
        return {k, e->reg, static_cast<std::uint16_t>(static_cast<std::uint16_t>(c.w(e->word)) & e->mask), false};
    return {k, cat::imageWordRegister(static_cast<std::size_t>(k)).value_or(0), static_cast<std::uint16_t>(c.w(k)), false};
}

int Substitute(int k, const ItemContext& c) {
    // The first substitution at k whose condition holds over the image and facts wins; with none,
    // k is written itself.
    for (const Substitution& s : rx7Substitutions())
        if (s.at == k && s.when(c)) return s.instead;
    return k;
}

}  // namespace

std::vector<DownloadWrite> downloadPlan(Family family, const ParameterImage& image, const StationFacts& facts) {
    const ItemContext c{image, facts};
    std::vector<DownloadWrite> plan;
    if (WordSet(family)) {
        // The item written in place of another one moves the download on from there.
        for (int k = 0; k < static_cast<int>(cat::kImageWords); ++k) {
            // Because k takes the substitute's value, the loop's ++k continues after it: with a
            // substitution at 10 giving 14, items 11 to 13 are not written.
            k = Substitute(k, c);
            plan.push_back(Rx7Item(k, c));
        }
        return plan;
    }
    const auto table = slotTable(family);
    for (std::size_t k = 0; k < table.size(); ++k) {
        const SlotItem& item = table[k];
        // A failing writtenWhen predicate leaves the item out, but the kept items keep their table
        // index k, so progress still counts against the full table.
        if (item.writtenWhen && !item.writtenWhen(c)) continue;
        plan.push_back({static_cast<int>(k), item.reg, slotValue(item, c), item.kind == ValueKind::Dump});
    }
    return plan;
}

std::optional<DownloadWrite> downloadItem(Family family, int item, const ParameterImage& image, const StationFacts& facts) {
    if (item < 0 || item >= downloadItemCount(family)) return std::nullopt;
    const ItemContext c{image, facts};
    if (WordSet(family)) return Rx7Item(item, c);
    const SlotItem& entry = slotTable(family)[static_cast<std::size_t>(item)];
    return DownloadWrite{item, entry.reg, slotValue(entry, c), entry.kind == ValueKind::Dump};
}

std::uint8_t imageModel(const ParameterImage& image, std::uint8_t modelCode) {
    const auto layout = cat::imageLayout(modelCode);
    if (!layout) return 0;
    return static_cast<std::uint8_t>(cat::readTrailer(image, *layout).model);
}

std::string modelVersionText(const ParameterImage& image, std::uint8_t modelCode) {
    const auto layout = cat::imageLayout(modelCode);
    return layout ? modelVersionText(image, *layout) : kVersionPattern;
}

std::string modelVersionText(const ParameterImage& image, const family::ImageLayout& layout) {
    std::string text = kVersionPattern;
    const cat::ImageTrailer t = cat::readTrailer(image, layout);
    // A byte that would not make a printable character (a cleared trailer) shows as '?'.
    auto put = [&text](std::size_t place, std::uint32_t value) {
        // Places are 1-based, hence place - 1: versionHigh 1 and versionLow 0x23 give "V1.23" in
        // places 5 to 9; a nibble above 9 gives the character after '9', not a digit.
        text[place - 1] = value >= 0x20 && value < 0x7F ? static_cast<char>(value) : '?';
    };
    put(3, t.model);
    put(6, '0' + (t.versionHigh & 0xFF));
    put(8, '0' + ((t.versionLow >> 4) & 0x0F));
    put(9, '0' + (t.versionLow & 0x0F));
    return text;
}

}  // namespace korvan::paramset
