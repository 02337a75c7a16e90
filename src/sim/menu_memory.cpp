/*
 * Maps menu item codes to a flat index over three groups and keeps a level and a hide flag for
 * each item, reached through two Modbus registers. A write packs a part number into the top 4 bits
 * and an item code into the low 12. On the hide register, a part equal to kSelect chooses the item
 * that later reads of either register report.
 */
#include "sim/menu_memory.hpp"

namespace korvan::sim {
namespace {

constexpr int kIllegalAddress = 2;
constexpr int kIllegalValue = 3;

// First index, first code and size of the three menus.
struct MenuGroup {
    int firstIndex;
    int firstCode;
    int size;
};
// Codes 101..126, 201..235 and 301..332 map to indexes 0..25, 26..60 and 61..92; for example, code
// 205 gives index 30.
constexpr std::array<MenuGroup, 3> kGroups = {{{0, 101, 26}, {26, 201, 35}, {61, 301, 32}}};

constexpr int kMaxLevel = 2;
constexpr int kMaxHide = 1;

}  // namespace

std::optional<int> MenuItemIndex(int code) {
    for (const MenuGroup& g : kGroups)
        if (code >= g.firstCode && code < g.firstCode + g.size) return g.firstIndex + (code - g.firstCode);
    return std::nullopt;
}

int MenuItemCode(int index) {
    for (const MenuGroup& g : kGroups)
        if (index >= g.firstIndex && index < g.firstIndex + g.size) return g.firstCode + (index - g.firstIndex);
    return 0;
}

MenuMemory::MenuMemory() {
    for (int group = 0; group < static_cast<int>(kGroups.size()); ++group)
        for (int i = 0; i < kGroups[group].size; ++i) {
            const auto index = static_cast<std::size_t>(kGroups[group].firstIndex + i);
            // Every item starts with its group's number (0 to 2) as its level and with hide flag
            // 1.
            level_[index] = static_cast<std::uint8_t>(group);
            hide_[index] = 1;
        }
}

bool MenuMemory::owns(std::uint16_t reg) const { return reg == kHideRegister || reg == kLevelRegister; }

std::uint16_t MenuMemory::read(std::uint16_t reg) {
    if (reg == kHideRegister) return static_cast<std::uint16_t>(hide(selected_));
    if (reg == kLevelRegister) return static_cast<std::uint16_t>(level(selected_));
    return 0;
}

std::optional<int> MenuMemory::write(std::uint16_t reg, std::uint16_t value) {
    // The return is an exception code to send back, or nullopt when the write is accepted.
    if (!owns(reg)) return kIllegalAddress;
    // For example, value 0x20CD is part 2 with code 205.
    const int part = value >> 12;
    const auto index = MenuItemIndex(value & 0x0FFF);
    // An unknown code changes nothing and raises no exception.
    if (!index) return std::nullopt;
    const auto i = static_cast<std::size_t>(*index);
    if (reg == kLevelRegister) {
        if (part > kMaxLevel) return kIllegalValue;
        level_[i] = static_cast<std::uint8_t>(part);
    } else if (part == kSelect) {
        selected_ = *index;
    } else {
        if (part > kMaxHide) return kIllegalValue;
        hide_[i] = static_cast<std::uint8_t>(part);
    }
    return std::nullopt;
}

int MenuMemory::level(int index) const {
    return index >= 0 && index < kMenuItemCount ? level_[static_cast<std::size_t>(index)] : -1;
}

int MenuMemory::hide(int index) const {
    return index >= 0 && index < kMenuItemCount ? hide_[static_cast<std::size_t>(index)] : -1;
}

}  // namespace korvan::sim
