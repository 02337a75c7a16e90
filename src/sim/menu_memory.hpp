#pragma once
// The menu settings of a simulated RX7: for each of its 93 front-panel menu items the menu level
// that holds it and whether it is shown. Two registers carry them; every word written holds an item
// code in bits 0..11 and a value in bits 12..15:
//   0x112A  write (2 << 12) + code selects the item for reading; (hide << 12) + code sets its flag
//           (0 hidden, 1 shown); read: the hide flag of the selected item
//   0x112B  write (level << 12) + code sets its level (0 operation, 1 adjustment, 2 setting);
//           read: the level of the selected item
#include <array>
#include <cstdint>
#include <optional>

#include "sim/register_block.hpp"

namespace korvan::sim {

inline constexpr int kMenuItemCount = 93;

// Item index 0..92 of a code (101..126, 201..235, 301..332); none for any other number.
std::optional<int> MenuItemIndex(int code);
// Code of an item index; 0 outside 0..92.
int MenuItemCode(int index);

class MenuMemory final : public RegisterBlock {
public:
    static constexpr std::uint16_t kHideRegister = 0x112A;
    static constexpr std::uint16_t kLevelRegister = 0x112B;
    static constexpr int kSelect = 2;  // value part of a 0x112A write that selects the item

    // Out of the box every item is shown, in the level of its group (P1 operation, P2 adjustment,
    // P3 setting); the first item is selected.
    MenuMemory();

    bool owns(std::uint16_t reg) const override;
    std::uint16_t read(std::uint16_t reg) override;
    // A value part outside its range is refused with an exception. A word whose code names no item
    // is acknowledged and changes nothing: the RX7 parameter download writes back the plain words
    // it read from these registers.
    std::optional<int> write(std::uint16_t reg, std::uint16_t value) override;

    // Settings of item index i; -1 outside 0..92.
    int level(int index) const;
    int hide(int index) const;
    int selected() const { return selected_; }

private:
    std::array<std::uint8_t, kMenuItemCount> level_{};
    std::array<std::uint8_t, kMenuItemCount> hide_{};
    int selected_ = 0;
};

}  // namespace korvan::sim
