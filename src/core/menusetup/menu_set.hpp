#pragma once
// The front-panel menus of an RX7: 93 items in three groups, each with the menu level that holds
// it and whether it is hidden; the item codes the controller knows them by; the "*.m$s" file; the
// texts of the menu table.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvan::menusetup {

inline constexpr int kItemCount = 93;
inline constexpr int kGroupCount = 3;
inline constexpr std::array<int, kGroupCount> kGroupFirst = {0, 26, 61};  // item index of each group's first
inline constexpr std::array<int, kGroupCount> kGroupSize = {26, 35, 32};
inline constexpr int kLevelCount = 3;  // 0 operation, 1 adjustment, 2 setting
inline constexpr std::size_t kFileSize = 190;

// Registers: bits 0..11 the item code, bits 12..15 a value.
inline constexpr std::uint16_t kHideRegister = 0x112A;   // write (2 << 12) + code selects an item for reading
inline constexpr std::uint16_t kLevelRegister = 0x112B;

int GroupOf(int item);
int ItemCode(int item);                       // 101.., 201.., 301..
std::optional<int> ItemOfCode(int code);      // none for a number that is no item code
std::string_view ItemLabel(int item);

struct MenuSet {
    std::array<int, kItemCount> level{};
    std::array<int, kItemCount> hide{};       // 0 hidden, 1 shown
    std::array<bool, kItemCount> known{};     // read or loaded: the table shows its texts
    friend bool operator==(const MenuSet&, const MenuSet&) = default;
};

// "*.m$s": level and hide flag of item i at 2i and 2i + 1, then 55 AA 12 34.
std::vector<std::uint8_t> EncodeFile(const MenuSet& set);
// None when the size or signature is wrong or a value is out of range (a level above 2, a hide
// flag above 1).
std::optional<MenuSet> DecodeFile(std::span<const std::uint8_t> bytes);

// The menu table: 10 columns, 36 rows (a header row and one row for each item of the largest
// group); columns 1, 4, 7 the labels of groups 1 to 3, then level and hide of the item in that row.
inline constexpr int kTableColumns = 10;
inline constexpr int kTableRows = 36;
std::string LevelText(int level);  // "运转", "调整", "设定"; "" for another value
std::string HideText(int hide);    // "隐藏", "显示"
std::string CellText(const MenuSet& set, int column, int row);
// The item a click on (column, row) edits; none on a header or below the group's last item.
std::optional<int> EditableItemAt(int column, int row);
// Where item i shows: its row and its level column (the hide column is the next).
struct ItemCell {
    int row;
    int levelColumn;
};
std::optional<ItemCell> CellOfItem(int item);

}  // namespace korvan::menusetup
