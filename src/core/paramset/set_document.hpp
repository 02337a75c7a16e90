#pragma once
// A parameter set as a document: one row per parameter the download writes, named and shown as
// the panel of the set's family shows it (its caption, its control's items, the decimals the
// set's own unit, decimal point or input type give); the difference of two sets; the check of a
// set read back after a download; and the table as CSV or a printable HTML report.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "paramset/transfer_plan.hpp"

namespace korvan::paramset {

struct SetRow {
    std::string name;      // the panel's control ("SV", "SALMode"), else the register or slot
    std::uint16_t reg = 0;
    std::uint16_t value = 0;  // the word as the controller holds it
    std::string shown;     // the value as the panel shows it ("200.0", an item text)
    std::string caption;   // the panel's caption ("设定值"), else the name
};

// The rows of the set an image holds (empty when it holds none), in the order of the download.
std::vector<SetRow> setRows(const ParameterImage& image);

struct RowDifference {
    std::string name;
    std::string caption;
    std::uint16_t reg = 0;
    std::optional<SetRow> a, b;  // none: the set has no such row (another family)
};
// The rows whose values differ between two sets, in the order of the first one's rows.
std::vector<RowDifference> diffSets(const ParameterImage& a, const ParameterImage& b);

// After a download of `written` into a controller of `family`: the written items whose value, as
// read back in `read`, differs (name, written, read).
struct ItemDifference {
    std::string name;
    std::uint16_t written = 0;
    std::uint16_t read = 0;
    std::string caption;  // as the panel shows the item, and its two values
    std::string writtenShown;
    std::string readShown;
};
std::vector<ItemDifference> checkWritten(Family family, const ParameterImage& written, const ParameterImage& read,
                                         const StationFacts& facts);

// The name of a download item's register or slot.
std::string itemName(Family family, const DownloadWrite& write);

// A register as every output writes it: "0x4701".
std::string registerText(std::uint16_t reg);
// The rows as CSV (text/csv.hpp): columns caption and shown as the panel shows them, then name,
// register and value (the raw word) for scripts.
std::string setCsv(const std::vector<SetRow>& rows);
// A printable report of the set: family and version, date, address and every parameter.
std::string setHtml(const ParameterImage& image, const std::string& date, const std::string& address);

}  // namespace korvan::paramset
