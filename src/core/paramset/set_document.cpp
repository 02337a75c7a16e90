#include "paramset/set_document.hpp"

#include <cstdio>
#include <set>
#include <string_view>

#include "paramset/par_file.hpp"

namespace korvan::paramset {

namespace cat = korvan::parameters;

namespace {

std::string Hex(std::uint16_t reg) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", reg);
    return text;
}

// RX7 keeps four parameters of the 0x47xx block also at the start of the set's words.
std::uint16_t CatalogueRegister(Family family, std::uint16_t reg) {
    if (family != Family::Rx7) return reg;
    switch (reg) {
        case 0x1001: return 0x4701;  // SV
        case 0x1002: return 0x4704;  // range high
        case 0x1003: return 0x4705;  // range low
        case 0x1004: return 0x4718;  // input type
        default: return reg;
    }
}

std::optional<cat::Param> ParameterAt(std::uint8_t model, std::uint16_t reg) {
    for (const cat::ParameterEntry& e : cat::parameterMap()) {
        if (e.controls[0].empty()) continue;
        if (cat::parameterReadRegister(model, e.id) == reg || cat::parameterRegister(model, e.id) == reg) return e.id;
    }
    return std::nullopt;
}

// The control that shows the parameter on the family's panel: of "InputA", "InputB", "InputG" the
// one of the family's letter (RX5 shares RX2's), else the first.
std::string_view ControlOf(std::uint8_t model, cat::Param id) {
    const auto& controls = cat::parameterEntry(id).controls;
    const char letter = model == cat::kModelRx5 ? static_cast<char>(cat::kModelRx2) : static_cast<char>(model);
    for (std::string_view c : controls)
        if (!c.empty() && controls[1].size() > 0 && c.back() == letter) return c;
    return controls[0];
}

std::string Number(std::uint16_t value, int decimals) {
    const int v = static_cast<std::int16_t>(value);
    if (decimals <= 0 || decimals > 3) return std::to_string(v);
    int scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    const int whole = (v < 0 ? -v : v) / scale;
    const int part = (v < 0 ? -v : v) % scale;
    std::string fraction = std::to_string(part);
    fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), '0');
    return (v < 0 ? "-" : "") + std::to_string(whole) + "." + fraction;
}

std::string Shown(std::uint8_t model, std::optional<cat::Param> id, std::uint16_t value) {
    if (!id) return std::to_string(value);
    const auto items = cat::valueItems(ControlOf(model, *id));
    if (!items.empty()) return value < items.size() ? std::string(items[value]) : std::to_string(value);
    // The station's own decimal point is not part of the set: such values show as stored.
    return Number(value, cat::shownDecimals(model, *id, 0));
}

std::uint8_t ModelOf(Family family) {
    switch (family) {
        case Family::Rx1: return cat::kModelRx1;
        case Family::Rx2: return cat::kModelRx2;
        case Family::Rx5: return cat::kModelRx5;
        case Family::Rx7: return cat::kModelRx7;
        case Family::Other: break;
    }
    return 0;
}

std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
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

std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

}  // namespace

std::string itemName(Family family, const DownloadWrite& write) {
    if (write.unlockFirst) return "S[" + std::to_string(write.value >> 8) + "]";
    if (const auto id = ParameterAt(ModelOf(family), CatalogueRegister(family, write.reg)))
        return std::string(ControlOf(ModelOf(family), *id));
    return Hex(write.reg);
}

std::vector<SetRow> setRows(const ParameterImage& image) {
    const auto model = setModel(image);
    if (!model) return {};
    const Family family = cat::familyOf(*model);
    std::vector<SetRow> rows;
    std::set<std::string> seen;  // RX7 writes one register twice
    for (int k = 0; k < downloadItemCount(family); ++k) {
        const auto item = downloadItem(family, k, image, {});
        if (!item) continue;
        SetRow row{itemName(family, *item), item->reg, item->value, {}};
        if (!seen.insert(row.name).second) continue;
        const std::uint16_t value = item->unlockFirst ? static_cast<std::uint16_t>(item->value & 0xFF) : item->value;
        row.value = value;
        row.shown = item->unlockFirst ? std::to_string(value)
                                      : Shown(*model, ParameterAt(*model, CatalogueRegister(family, item->reg)), value);
        rows.push_back(std::move(row));
    }
    return rows;
}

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
        out.push_back({r.name, r.reg, r, other});
    }
    for (const SetRow& r : rowsB)
        if (!find(rowsA, r.name)) out.push_back({r.name, r.reg, std::nullopt, r});
    return out;
}

std::vector<ItemDifference> checkWritten(Family family, const ParameterImage& written, const ParameterImage& read,
                                         const StationFacts& facts) {
    std::vector<ItemDifference> out;
    for (const DownloadWrite& w : downloadPlan(family, written, facts)) {
        const auto back = downloadItem(family, w.item, read, facts);
        if (back && back->value == w.value) continue;
        out.push_back({itemName(family, w), w.value, back ? back->value : std::uint16_t{0}});
    }
    return out;
}

std::string setCsv(const std::vector<SetRow>& rows) {
    std::string out = "\xEF\xBB\xBF";
    out += "name,register,value,shown\r\n";
    for (const SetRow& r : rows)
        out += CsvField(r.name) + "," + Hex(r.reg) + "," + std::to_string(r.value) + "," + CsvField(r.shown) + "\r\n";
    return out;
}

std::string setHtml(const ParameterImage& image, const std::string& date, const std::string& address) {
    const auto model = setModel(image);
    std::string out = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Korvan</title>\n"
                      "<style>body{font-family:sans-serif}table{border-collapse:collapse}"
                      "td,th{border:1px solid #888;padding:2px 8px}</style></head><body>\n";
    out += "<h1>" + Escape(model ? modelVersionText(image, *model) : std::string("?")) + "</h1>\n";
    out += "<p>" + Escape(date) + " &nbsp; " + Escape(address) + "</p>\n<table>\n";
    out += "<tr><th>name</th><th>register</th><th>value</th><th>shown</th></tr>\n";
    for (const SetRow& r : setRows(image))
        out += "<tr><td>" + Escape(r.name) + "</td><td>" + Hex(r.reg) + "</td><td>" + std::to_string(r.value) +
               "</td><td>" + Escape(r.shown) + "</td></tr>\n";
    return out + "</table>\n</body></html>\n";
}

}  // namespace korvan::paramset
