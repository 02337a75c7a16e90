#pragma once
// The download item tables, one per family, as data. A byte-slot item names its register and how
// its value is made from the slots S[0..255]; a condition (a small predicate) decides whether it
// is written. RX7 items write word k to the register of word k, with a table of exceptions and a
// table of substitutions of the item index.
#include <cstdint>
#include <span>

#include "paramset/transfer_plan.hpp"

namespace korvan::paramset {

// What a value or a condition sees.
struct ItemContext {
    const ParameterImage& image;
    const StationFacts& facts;
    std::uint8_t s(int k) const;              // slot k of a byte-slot image
    std::uint16_t pair(int a, int b) const;   // S[a] * 256 + S[b]
    std::int16_t w(int k) const;              // word k of an RX7 image, signed
    std::uint32_t trailerVersionHigh() const; // of the byte-slot trailer
};

enum class ValueKind : std::uint8_t {
    Slot,   // S[a]
    Pair,   // S[a:b]
    Dump,   // a * 256 + S[a], through the dump register (after its own unlock)
    Rule,   // computed by `rule`
};
using Rule = std::uint16_t (*)(const ItemContext&);
using Condition = bool (*)(const ItemContext&);

struct SlotItem {
    std::uint16_t reg;
    ValueKind kind;
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    Rule rule = nullptr;
    Condition writtenWhen = nullptr;  // none: always written
};

// The byte-slot table of RX1, RX2 or RX5 (empty for the others).
std::span<const SlotItem> slotTable(Family family);
std::uint16_t slotValue(const SlotItem& item, const ItemContext& c);

// RX7: item k writes W[k] to register 0x1001 + k (k < 60) or 0x1100 + (k - 60), except these.
struct WordException {
    int item;
    std::uint16_t reg;
    int word;
    std::uint16_t mask = 0xFFFF;
};
std::span<const WordException> rx7Exceptions();

// RX7: before item `at` is prepared, when `when` holds, item `instead` is written in its place
// (as it is: at most one substitution per item, the first that applies).
struct Substitution {
    int at;
    Condition when;
    int instead;
};
std::span<const Substitution> rx7Substitutions();

}  // namespace korvan::paramset
