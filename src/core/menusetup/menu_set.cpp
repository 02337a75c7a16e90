/*
 * Maps between item indexes 0..92, the controller's item codes and the front-panel labels; packs a
 * MenuSet into the 190-byte file and back; and turns a MenuSet into the texts and clickable cells
 * of the 10-by-36 menu table. All index arithmetic depends on kGroupFirst and kGroupSize from the
 * header, together with the base codes and label columns defined here, so the three must stay in
 * step.
 */
#include "menusetup/menu_set.hpp"

#include <algorithm>

#include "protocol/text_conv.hpp"

namespace korvan::menusetup {
namespace {

// Holds one label per item index, in item order, so kLabels[i] labels item i.
constexpr std::array<std::string_view, kItemCount> kLabels = {
    // group 1: 101..126
    "PVSV", "R-S", "PTRN", "STEP", "SP", "LOCK", "AL1H", "AL1L", "AL2H", "AL2L", "AL3H", "AL3L", "A1HP",
    "A1LP", "A2HP", "A2LP", "A3HP", "A3LP", "OUT1", "OUT2", "O1MA", "O1MI", "O2MA", "O2MI", "CT1", "CT2",
    // group 2: 201..235
    "AT", "ST", "PID", "SVx", "Px", "Ix", "Dx", "Iofx", "PDOF", "FZ-R", "FZDB", "O1-S", "O2-S", "O1-H/C",
    "O2-H/C", "COEF", "DEAD", "PV-F", "PV-R", "PVOF", "PVGA", "SVSL", "A1MA", "A1MI", "A2MA", "A2MI", "RTMA",
    "RTMI", "RM-G", "RM-F", "RM-L", "RM-H", "EVT1", "EVT2", "EVT3",
    // group 3: 301..332; 316..318 carry the labels of 319..321, as the controller's own list does
    "INPT", "TPUN", "TP-H", "TP-L", "CTRL", "CTRS", "WTSV", "W-TM", "SLOP", "PATN", "TUNE", "S-HC", "ALA1",
    "AL1O", "AL1D", "ALA3", "AL3O", "AL3D", "ALA3", "AL3O", "AL3D", "PVC", "OTIN", "RMTP", "EXEC", "COSH",
    "C-SL", "C-NO", "BPS", "LEN", "STOP", "PRTY",
};
// Each group's first item has this code, and an item's code is this base plus its offset within
// the group.
constexpr std::array<int, kGroupCount> kGroupBaseCode = {101, 201, 301};
// This is the table column of each group's labels; the group's level and hide columns follow it.
constexpr std::array<int, kGroupCount> kLabelColumn = {1, 4, 7};
constexpr std::uint8_t kSignature[] = {0x55, 0xAA, 0x12, 0x34};

}  // namespace

// Item 30 is at least 26 but below 61, so it is in group 1. A negative index falls into group 0
// and an index past the end into group 2, so callers must range-check first.
int GroupOf(int item) { return item >= kGroupFirst[2] ? 2 : item >= kGroupFirst[1] ? 1 : 0; }

// For item 30: 201 + 30 - 26 = 205.
int ItemCode(int item) {
    const auto g = static_cast<std::size_t>(GroupOf(item));
    return kGroupBaseCode[g] + item - kGroupFirst[g];
}

// Each group is tried in turn. For code 205, group 0 gives offset 104, which is not below 26;
// group 1 gives offset 4, so the item is 26 + 4 = 30. Code 127 fits no group and gives none.
std::optional<int> ItemOfCode(int code) {
    for (std::size_t g = 0; g < kGroupCount; ++g) {
        const int offset = code - kGroupBaseCode[g];
        if (offset >= 0 && offset < kGroupSize[g]) return kGroupFirst[g] + offset;
    }
    return std::nullopt;
}

std::string_view ItemLabel(int item) {
    return item >= 0 && item < kItemCount ? kLabels[static_cast<std::size_t>(item)] : std::string_view{};
}

// Each value keeps only its low byte. The four signature bytes fill positions 186..189, just after
// the 93 pairs, for 190 bytes in all.
std::vector<std::uint8_t> EncodeFile(const MenuSet& set) {
    std::vector<std::uint8_t> bytes(kFileSize, 0);
    for (std::size_t i = 0; i < kItemCount; ++i) {
        bytes[2 * i] = static_cast<std::uint8_t>(set.level[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(set.hide[i] & 0xFF);
    }
    std::copy(std::begin(kSignature), std::end(kSignature), bytes.begin() + 186);
    return bytes;
}

// Every item is marked known, since a valid file always holds all 93 items.
std::optional<MenuSet> DecodeFile(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != kFileSize || !std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin() + 186))
        return std::nullopt;
    MenuSet set;
    for (std::size_t i = 0; i < kItemCount; ++i) {
        if (bytes[2 * i] >= kLevelCount || bytes[2 * i + 1] > 1) return std::nullopt;
        set.level[i] = bytes[2 * i];
        set.hide[i] = bytes[2 * i + 1];
        set.known[i] = true;
    }
    return set;
}

std::string LevelText(int level) {
    switch (level) {
        case 0: return "运转";
        case 1: return "调整";
        case 2: return "设定";
        default: return "";
    }
}

std::string HideText(int hide) { return hide == 0 ? "隐藏" : hide == 1 ? "显示" : ""; }

std::optional<ItemCell> CellOfItem(int item) {
    if (item < 0 || item >= kItemCount) return std::nullopt;
    const auto g = static_cast<std::size_t>(GroupOf(item));
    // For item 30: group 1, row 30 - 26 + 1 = 5, level column 4 + 1 = 5.
    const int row = item - kGroupFirst[g] + 1;
    return ItemCell{row, kLabelColumn[g] + 1};
}

std::optional<int> EditableItemAt(int column, int row) {
    if (column < 1 || column >= kTableColumns || row < 1 || row >= kTableRows) return std::nullopt;
    // Each group spans three columns starting at column 1, so column 5 gives (5 - 1) / 3 = 1. A
    // click on the label column selects the item as well.
    const auto g = static_cast<std::size_t>((column - 1) / 3);
    if (row > kGroupSize[g]) return std::nullopt;
    return kGroupFirst[g] + row - 1;
}

std::string CellText(const MenuSet& set, int column, int row) {
    static constexpr const char* kHeaders[] = {"", "P1", "阶层", "属性", "P2", "阶层", "属性", "P3", "阶层", "属性"};
    if (column < 0 || column >= kTableColumns || row < 0 || row >= kTableRows) return "";
    if (row == 0) return kHeaders[column];
    if (column == 0) return protocol::FormatDecimalDigits(row, 2);
    const auto g = static_cast<std::size_t>((column - 1) / 3);
    const int item = kGroupFirst[g] + row - 1;
    // Rows past the group's last item stay blank; the item computed above is used only after this
    // check.
    if (row > kGroupSize[g]) return "";
    const auto i = static_cast<std::size_t>(item);
    // Within a group's three columns the order is label, level, hide. Items never read or loaded
    // show a blank level and hide.
    switch ((column - 1) % 3) {
        case 0: return std::string(ItemLabel(item));
        case 1: return set.known[i] ? LevelText(set.level[i]) : "";
        default: return set.known[i] ? HideText(set.hide[i]) : "";
    }
}

}  // namespace korvan::menusetup
