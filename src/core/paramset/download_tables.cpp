/*
 * Holds the download item tables of the RX1, RX2 and RX5 byte-slot families and the RX7 exception
 * and substitution tables, all built as constant data. Small constexpr builders make items: a
 * single slot, a slot pair, a computed rule, or a dump item. An optional condition decides whether
 * an item is written. slotTable hands a family's table out as a span, and slotValue turns one item
 * plus an ItemContext (the image and the station facts) into the 16-bit value to write. RX7 has no
 * slot table; its callers use rx7Exceptions and rx7Substitutions with word k of the image instead.
 */
#include "paramset/download_tables.hpp"

#include <algorithm>
#include <array>

namespace korvan::paramset {

namespace cat = korvan::family;

std::uint8_t ItemContext::s(int k) const { return cat::imageSlot(image, static_cast<std::size_t>(k)); }
// S[a] is the high byte, e.g. S[a] = 0x01 and S[b] = 0x2C give 0x012C, 300.
std::uint16_t ItemContext::pair(int a, int b) const { return static_cast<std::uint16_t>(s(a) << 8 | s(b)); }
// The raw word is taken as signed, e.g. 0xFFFF reads as -1.
std::int16_t ItemContext::w(int k) const { return static_cast<std::int16_t>(cat::imageWord(image, static_cast<std::size_t>(k))); }
std::uint32_t ItemContext::trailerVersionHigh() const {
    return cat::readTrailer(image, cat::imageLayout(cat::ImageKind::ByteSlots)).versionHigh;
}

namespace {

// Every dump item writes to this one register; only the value differs.
constexpr std::uint16_t kDumpRegister = 0x474C;

constexpr SlotItem S(std::uint16_t reg, int a) { return {reg, ValueKind::Slot, static_cast<std::uint8_t>(a)}; }
constexpr SlotItem P(std::uint16_t reg, int a, int b) {
    return {reg, ValueKind::Pair, static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)};
}
constexpr SlotItem R(std::uint16_t reg, Rule rule) { return {reg, ValueKind::Rule, 0, 0, rule}; }
// Returns a copy of `item` with the condition set, so the builders stay constexpr.
constexpr SlotItem When(SlotItem item, Condition condition) {
    item.writtenWhen = condition;
    return item;
}
// The dump index j is kept in `a` and also names the slot read.
constexpr SlotItem D(int j) { return {kDumpRegister, ValueKind::Dump, static_cast<std::uint8_t>(j)}; }

// A run of dump items j = first..last.
template <std::size_t N>
constexpr std::array<SlotItem, N> Dumps(int first) {
    std::array<SlotItem, N> items{};
    // Dumps<N>(first) gives items first..first+N-1, e.g. Dumps<20>(124) covers slots 124..143.
    for (std::size_t i = 0; i < N; ++i) items[i] = D(first + static_cast<int>(i));
    return items;
}

template <std::size_t... Ns>
constexpr auto Join(const std::array<SlotItem, Ns>&... parts) {
    std::array<SlotItem, (Ns + ...)> all{};
    std::size_t at = 0;
    ((std::copy(parts.begin(), parts.end(), all.begin() + static_cast<std::ptrdiff_t>(at)), at += Ns), ...);
    return all;
}

// E.g. Bit(0x12, 4) is 1.
std::uint16_t Bit(std::uint8_t byte, int bit) { return static_cast<std::uint16_t>((byte >> bit) & 1); }

// ---- RX1, 21 items ----
constexpr std::array<SlotItem, 21> kRx1 = {
    R(0x470F, [](const ItemContext& c) -> std::uint16_t { return (c.s(10) & 0x0F) | 1; }),  // 0
    S(0x4710, 12), S(0x4711, 13), S(0x4712, 28), S(0x4713, 30),                            // 1..4
    S(0x470E, 29),                                                                          // 5
    S(0x4715, 14), S(0x4716, 15),                                                           // 6, 7
    P(0x4701, 0, 1), P(0x4702, 2, 3), P(0x4703, 4, 5), P(0x4704, 6, 7), P(0x4705, 8, 9),    // 8..12
    P(0x4706, 16, 17), P(0x4707, 18, 19), P(0x4708, 20, 21), P(0x4709, 22, 23),             // 13..16
    P(0x470A, 24, 25), P(0x470B, 26, 27),                                                   // 17, 18
    When(S(0x4731, 11),                                                                     // 19
         [](const ItemContext& c) { return c.trailerVersionHigh() == 3 && c.facts.firmwareVersion >= 0x320; }),
    R(0x471A, [](const ItemContext& c) { return Bit(c.s(10), 0); }),                       // 20
};

// ---- RX5, 27 items ----
bool Rx5ManualOutputs(const ItemContext& c) { return c.s(15) == 2; }
// Item 0 keeps the low seven bits of S[12] with bit 0 forced on, e.g. 0x92 gives 0x13; items 25
// and 26 are written only when S[15] is 2.
constexpr std::array<SlotItem, 27> kRx5 = {
    R(0x4717, [](const ItemContext& c) -> std::uint16_t { return (c.s(12) & 0x7F) | 1; }),  // 0
    S(0x4718, 14), S(0x4719, 15), S(0x471A, 54), S(0x471B, 48), S(0x471C, 49),             // 1..5
    S(0x471F, 55), S(0x4720, 16), S(0x4721, 17),                                           // 6..8
    P(0x4701, 24, 25),                                                                      // 9
    P(0x4704, 20, 21), P(0x4705, 22, 23), P(0x4706, 0, 1), P(0x4707, 2, 3),                 // 10..13
    P(0x4708, 4, 5), P(0x4709, 6, 7),                                                       // 14, 15
    P(0x470C, 26, 27), P(0x470D, 28, 29), P(0x470E, 30, 31), P(0x470F, 32, 33),             // 16..19
    P(0x4710, 34, 35), P(0x4711, 40, 41), P(0x4712, 42, 43), P(0x4713, 36, 37),             // 20..23
    P(0x4714, 38, 39),                                                                      // 24
    When(P(0x4702, 100, 101), Rx5ManualOutputs), When(P(0x4703, 102, 103), Rx5ManualOutputs),  // 25, 26
};

// ---- RX2, 99 items ----
bool Rx2OneDecimal(const ItemContext& c) { return (c.s(12) & 0x10) != 0; }
// The register items 0..37, with the same item-0 rule as RX5.
constexpr std::array<SlotItem, 38> kRx2Registers = {
    R(0x4717, [](const ItemContext& c) -> std::uint16_t { return (c.s(12) & 0x7F) | 1; }),  // 0
    S(0x4718, 14), S(0x4719, 15), S(0x471A, 19), S(0x471B, 48), S(0x471C, 49),             // 1..5
    S(0x471D, 50), S(0x471E, 13), S(0x471F, 51), S(0x4720, 16), S(0x4721, 17),             // 6..10
    S(0x4722, 18),                                                                          // 11
    P(0x4701, 24, 25),                                                                      // 12
    // With one decimal for temperature inputs the range stays within -99.9 .. 999.9.
    R(0x4704, [](const ItemContext& c) -> std::uint16_t {                                  // 13
        // The pair is unsigned, so only the upper bound is clamped, e.g. 10000 becomes 9999 with
        // the one-decimal flag.
        const std::uint16_t v = c.pair(20, 21);
        return Rx2OneDecimal(c) ? std::min<std::uint16_t>(v, 9999) : v;
    }),
    R(0x4705, [](const ItemContext& c) -> std::uint16_t {                                  // 14
        // Read as signed for the lower bound, e.g. -1024 becomes -999.
        const auto v = static_cast<std::int16_t>(c.pair(22, 23));
        return static_cast<std::uint16_t>(Rx2OneDecimal(c) ? std::max<std::int16_t>(v, -999) : v);
    }),
    P(0x4706, 0, 1), P(0x4707, 2, 3), P(0x4708, 4, 5), P(0x4709, 6, 7), P(0x470A, 8, 9),    // 15..19
    P(0x470B, 10, 11),                                                                      // 20
    P(0x470C, 26, 27), P(0x470D, 28, 29), P(0x470E, 30, 31), P(0x470F, 32, 33),             // 21..24
    P(0x4710, 34, 35), P(0x4711, 40, 41), P(0x4712, 42, 43), P(0x4713, 36, 37),             // 25..28
    P(0x4714, 38, 39),                                                                      // 29
    // Linear inputs keep their decimal point in S[52]; temperature inputs a flag of S[12].
    R(0x1017, [](const ItemContext& c) -> std::uint16_t { return c.s(14) >= 13 ? c.s(52) : Bit(c.s(12), 4); }),  // 30
    P(0x1018, 100, 101), P(0x1019, 104, 105), P(0x101A, 106, 107), P(0x101B, 108, 109),     // 31..34
    P(0x101C, 179, 180), P(0x101D, 110, 111), P(0x101E, 112, 113),                          // 35..37
};
constexpr std::array<SlotItem, 1> kRx2Last = {
    R(0x4726, [](const ItemContext& c) { return Bit(c.s(12), 0); }),  // 98
};
// Items 0..37 are registers, 38..57 dump slots 124..143, 58..97 dump slots 180..219, and 98 is the
// last rule.
constexpr auto kRx2 = Join(kRx2Registers, Dumps<20>(124), Dumps<40>(180), kRx2Last);  // 38..57, 58..97
// Catches a part whose length changed.
static_assert(kRx2.size() == 99);

// ---- RX7, 108 items ----
constexpr std::array<WordException, 8> kRx7Exceptions = {{
    {0, 0x1004, 3}, {1, 0x103A, 57}, {2, 0x1002, 1}, {3, 0x1003, 2}, {4, 0x1001, 0},
    {58, 0x103C, 59}, {59, 0x103B, 58}, {63, 0x1103, 63, 0x0003},
}};

constexpr bool Always(const ItemContext&) { return true; }
// True outside the three-digit range, e.g. 1000 or -1000.
constexpr bool OutOfDisplay(std::int16_t v) { return v > 999 || v < -999; }
// In the order of the family's table (59 comes last there); each item has at most one row.
const std::array<Substitution, 15> kRx7Substitutions = {{
    {1, [](const ItemContext& c) { return c.w(92) >= 2 || c.w(3) >= 15; }, 2},
    {4, [](const ItemContext& c) { return c.w(0) > c.w(1) || c.w(0) < c.w(2) || c.w(92) >= 2; }, 5},
    {17, [](const ItemContext& c) { return c.w(4) != 2; }, 19},
    {23, Always, 27},
    {29, Always, 30},
    {34, Always, 35},
    {41, Always, 47},
    {48, Always, 57},
    {57, [](const ItemContext& c) { return c.w(3) >= 15; }, 58},
    {81, Always, 88},
    {92, [](const ItemContext& c) { return (c.facts.hardwareOptions & 0x02) == 0 && c.w(92) == 3; }, 93},
    {93, [](const ItemContext& c) { return OutOfDisplay(c.w(93)); }, 94},
    {94, [](const ItemContext& c) { return OutOfDisplay(c.w(94)); }, 95},
    {101, Always, 104},
    {59, [](const ItemContext& c) { return c.w(59) == 0; }, 60},
}};

}  // namespace

// RX7 and the other families get an empty span.
std::span<const SlotItem> slotTable(Family family) {
    switch (family) {
        case Family::Rx1: return kRx1;
        case Family::Rx2: return kRx2;
        case Family::Rx5: return kRx5;
        default: return {};
    }
}

std::uint16_t slotValue(const SlotItem& item, const ItemContext& c) {
    switch (item.kind) {
        case ValueKind::Slot: return c.s(item.a);
        case ValueKind::Pair: return c.pair(item.a, item.b);
        // High byte is the dump index, low byte its slot, e.g. j = 130 with S[130] = 0x05 gives
        // 0x8205.
        case ValueKind::Dump: return static_cast<std::uint16_t>(item.a << 8 | c.s(item.a));
        case ValueKind::Rule: return item.rule(c);
    }
    // Reached only for a kind outside the four listed.
    return 0;
}

std::span<const WordException> rx7Exceptions() { return kRx7Exceptions; }
std::span<const Substitution> rx7Substitutions() { return kRx7Substitutions; }

}  // namespace korvan::paramset
