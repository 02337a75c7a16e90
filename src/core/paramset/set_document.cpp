/*
 * Turns a parameter image into rows for display, comparison, CSV and HTML. ItemsOf walks the
 * family's download items over the image and names each one. SetDecimals picks the decimals from
 * those items by the family's rule, and RowOf formats each item as the panel would show it.
 * setRows keeps one row per name, and diffSets matches two row lists by name. checkWritten replays
 * the download plan against a read-back image item by item.
 */
#include "paramset/set_document.hpp"

#include <cstdio>
#include <set>
#include <string_view>

#include "family/family.hpp"
#include "paramset/par_file.hpp"
#include "parameters/panel_rows.hpp"
#include "text/csv.hpp"
#include "text/language.hpp"

namespace korvan::paramset {

namespace cat = korvan::family;

namespace {

// Four upper-case hex digits: 0x3a gives "0x003A", which with its terminator fits in 8 chars.
std::string Hex(std::uint16_t reg) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", reg);
    return text;
}

// A set of words keeps four parameters of the 0x47xx block also at its start.
std::uint16_t CatalogueRegister(Family family, std::uint16_t reg) {
    // Only word-pair families remap; every other family and register pass through unchanged.
    const family::FamilyEntry* f = family::find(family);
    if (!f || f->image != cat::ImageKind::WordPairs) return reg;
    switch (reg) {
        case 0x1001: return 0x4701;  // SV
        case 0x1002: return 0x4704;  // range high
        case 0x1003: return 0x4705;  // range low
        case 0x1004: return 0x4718;  // input type
        default: return reg;
    }
}

// The first catalogue entry with a panel control whose read or write register for this model
// equals reg; entries without a control are skipped.
std::optional<cat::Param> ParameterAt(std::uint8_t model, std::uint16_t reg) {
    for (const cat::ParameterEntry& e : cat::parameterMap()) {
        if (e.controls[0].empty()) continue;
        if (cat::parameterReadRegister(model, e.id) == reg || cat::parameterRegister(model, e.id) == reg) return e.id;
    }
    return std::nullopt;
}

// One download item of a set: its register, raw word and the parameter it holds (none: a slot or
// a register the panel does not show).
struct Item {
    std::string slotName;  // "S[130]" for a slot written through the dump register, else empty
    std::uint16_t reg = 0;
    std::uint16_t value = 0;
    std::optional<cat::Param> param;
};

std::vector<Item> ItemsOf(Family family, std::uint8_t model, const ParameterImage& image) {
    std::vector<Item> items;
    for (int k = 0; k < downloadItemCount(family); ++k) {
        // Items are taken with empty station facts. Indices the family yields no item for are
        // skipped.
        const auto d = downloadItem(family, k, image, {});
        if (!d) continue;
        if (d->unlockFirst) {
            // A dump-register write carries the slot in its high byte and the byte in its low one:
            // 0x8205 becomes "S[130]" with value 5.
            items.push_back({"S[" + std::to_string(d->value >> 8) + "]", d->reg, static_cast<std::uint16_t>(d->value & 0xFF), {}});
            continue;
        }
        items.push_back({{}, d->reg, d->value, ParameterAt(model, CatalogueRegister(family, d->reg))});
    }
    return items;
}

// The decimals code a station holding the set shows its numbers with, by the family's rule. By
// input type: the set's input type. By decimal point: in a set of byte slots the decimal point
// it keeps in register 0x1017, with the unit its input type gives (the linear inputs from 13 on
// are "电压电流"); in a set of words its unit and decimal point where it holds them, else one
// decimal, as a station whose decimals are the PC's choice starts.
constexpr int kFactoryDecimals = 1;

// word returns the first item matching a predicate. A missing input type counts as 0. An unknown
// family and the Pc rule both give kRx5Decimals.
int SetDecimals(Family family, const std::vector<Item>& items) {
    auto word = [&items](auto matches) -> std::optional<std::uint32_t> {
        for (const Item& i : items)
            if (matches(i)) return i.value;
        return std::nullopt;
    };
    auto param = [&word](cat::Param p) { return word([p](const Item& i) { return i.param == p; }); };
    const std::uint32_t input = param(cat::Param::InputType).value_or(0);
    const family::FamilyEntry* f = family::find(family);
    if (!f) return cat::kRx5Decimals;
    switch (f->decimals) {
        case family::DecimalsRule::InputType: return cat::rx1Decimals(input);
        case family::DecimalsRule::DecimalPoint: {
            if (f->image == cat::ImageKind::ByteSlots) {
                constexpr std::uint32_t kFirstLinearInput = 13;
                constexpr std::uint32_t kUnitVoltageCurrent = 2;
                // Only a plain register write to 0x1017 counts, not a slot write.
                const auto point = word([](const Item& i) { return i.slotName.empty() && i.reg == 0x1017; });
                // Input type 14 is at or above 13, so the unit passed is 2; input 5 passes 0.
                return cat::pointerDecimals(point.value_or(0), input >= kFirstLinearInput ? kUnitVoltageCurrent : 0);
            }
            const auto pointer = param(cat::Param::Pointer);
            // A word set without a decimal-point item falls back to kFactoryDecimals.
            if (!pointer) return kFactoryDecimals;
            return cat::pointerDecimals(*pointer, param(cat::Param::Unit).value_or(0));
        }
        case family::DecimalsRule::Pc: break;
    }
    return cat::kRx5Decimals;
}

SetRow RowOf(std::uint8_t model, const Item& item, int decimals) {
    // Slot rows and rows of registers the catalogue lacks use their slot name or hex register as
    // both name and caption, with the raw value as text.
    if (!item.slotName.empty()) return {item.slotName, item.reg, item.value, std::to_string(item.value), item.slotName};
    if (!item.param) return {Hex(item.reg), item.reg, item.value, std::to_string(item.value), Hex(item.reg)};
    const parameters::PanelRow shown = parameters::ShownRow(model, *item.param, item.value, decimals);
    return {shown.control, item.reg, item.value, shown.text, shown.caption};
}

std::uint8_t ModelOf(Family family) {
    // 0 for a family missing from the table.
    const family::FamilyEntry* f = family::find(family);
    return f ? f->modelLetter : 0;
}

// A text of the page in the program's language, escaped for HTML.
std::string Escape(const std::string& shown) {
    std::string out;
    // The text is localized first, so the translated text is what gets escaped.
    for (char c : text::Localize(shown)) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace

// Names an item the same way the rows do, so a read-back difference carries the name the table
// shows.
std::string itemName(Family family, const DownloadWrite& write) {
    if (write.unlockFirst) return "S[" + std::to_string(write.value >> 8) + "]";
    const std::uint8_t model = ModelOf(family);
    if (const auto id = ParameterAt(model, CatalogueRegister(family, write.reg))) return parameters::PanelControl(model, *id);
    return Hex(write.reg);
}

std::vector<SetRow> setRows(const ParameterImage& image) {
    const auto model = setModel(image);
    // An image without a set gives no rows.
    if (!model) return {};
    const Family family = cat::familyOf(*model);
    const std::vector<Item> items = ItemsOf(family, *model, image);
    const int decimals = SetDecimals(family, items);
    std::vector<SetRow> rows;
    std::set<std::string> seen;  // RX7 writes one register twice
    for (const Item& item : items) {
        SetRow row = RowOf(*model, item, decimals);
        // Only the first row of each name is kept.
        if (seen.insert(row.name).second) rows.push_back(std::move(row));
    }
    return rows;
}

// Values are compared raw, not by their shown text. Rows missing from b or differing in value come
// first, followed by rows that exist only in b.
std::vector<RowDifference> diffSets(const ParameterImage& a, const ParameterImage& b) {
    const auto rowsA = setRows(a);
    const auto rowsB = setRows(b);
    std::vector<RowDifference> out;
    auto find = [](const std::vector<SetRow>& rows, const std::string& name) -> std::optional<SetRow> {
        for (const SetRow& r : rows)
            if (r.name == name) return r;
        return std::nullopt;
    };
    for (const SetRow& r : rowsA) {
        const auto other = find(rowsB, r.name);
        if (other && other->value == r.value) continue;
        out.push_back({r.name, r.caption, r.reg, r, other});
    }
    for (const SetRow& r : rowsB)
        if (!find(rowsA, r.name)) out.push_back({r.name, r.caption, r.reg, std::nullopt, r});
    return out;
}

std::vector<ItemDifference> checkWritten(Family family, const ParameterImage& written, const ParameterImage& read,
                                         const StationFacts& facts) {
    const std::uint8_t model = ModelOf(family);
    // Both sides use the written set's decimals, so a written value and its read-back are shown on
    // the same scale.
    const int decimals = SetDecimals(family, ItemsOf(family, model, written));
    auto shown = [&](const DownloadWrite& w, std::uint16_t value) {
        Item item{{}, w.reg, value, ParameterAt(model, CatalogueRegister(family, w.reg))};
        // For a slot write, the name comes from the planned value's high byte and only the low
        // byte of the value is shown.
        if (w.unlockFirst) item = {"S[" + std::to_string(w.value >> 8) + "]", w.reg, static_cast<std::uint16_t>(value & 0xFF), {}};
        return RowOf(model, item, decimals);
    };
    std::vector<ItemDifference> out;
    // Each write of the plan is looked up again in the read image with the same facts. An item
    // missing there reads as 0 and is shown as "-".
    for (const DownloadWrite& w : downloadPlan(family, written, facts)) {
        const auto back = downloadItem(family, w.item, read, facts);
        if (back && back->value == w.value) continue;
        const std::uint16_t readValue = back ? back->value : std::uint16_t{0};
        const SetRow a = shown(w, w.value), b = shown(w, readValue);
        out.push_back({itemName(family, w), w.value, readValue, a.caption, a.shown, back ? b.shown : "-"});
    }
    return out;
}

std::string registerText(std::uint16_t reg) { return Hex(reg); }

std::string setCsv(const std::vector<SetRow>& rows) {
    using text::CsvField;
    // The header is a fixed line; the register is written in hex and the value in decimal.
    std::string out = "caption,text,name,register,value\n";
    for (const SetRow& r : rows)
        out += CsvField(r.caption) + "," + CsvField(r.shown) + "," + CsvField(r.name) + "," + Hex(r.reg) + "," +
               std::to_string(r.value) + "\n";
    return out;
}

std::string setHtml(const ParameterImage& image, const std::string& date, const std::string& address) {
    const auto model = setModel(image);
    std::string out = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Korvan</title>\n"
                      "<style>body{font-family:sans-serif}table{border-collapse:collapse}"
                      "td,th{border:1px solid #888;padding:2px 8px}</style></head><body>\n";
    // The heading is "?" when the image holds no set, and the table is then empty.
    out += "<h1>" + Escape(model ? modelVersionText(image, *model) : std::string("?")) + "</h1>\n";
    out += "<p>" + Escape(date) + " &nbsp; " + Escape(address) + "</p>\n<table>\n";
    out += "<tr><th>" + Escape("参数") + "</th><th>" + Escape("设定值") + "</th></tr>\n";
    for (const SetRow& r : setRows(image))
        out += "<tr><td>" + Escape(r.caption) + "</td><td>" + Escape(r.shown) + "</td></tr>\n";
    return out + "</table>\n</body></html>\n";
}

}  // namespace korvan::paramset
