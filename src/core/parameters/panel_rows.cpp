#include "parameters/panel_rows.hpp"

#include <map>
#include <string_view>
#include <vector>

#include "family/family.hpp"
#include "monitor/panel_controls.hpp"
#include "protocol/messages.hpp"
#include "text/language.hpp"
#include "ui/control_def.hpp"

namespace korvan::parameters {

namespace {

constexpr std::string_view kBothLimits = "上/下限";  // "输出一上/下限": the upper and the lower limit

// The captions, in `language`, of the two fields of a row whose caption names both ("上限/下限",
// "SV 斜率/单位"). The caption is split after it has been put into the language: its parts are no
// texts of their own.
std::pair<std::string, std::string> SplitCaption(text::Language language, const std::string& chinese) {
    const std::string caption = text::LocalizeIn(language, chinese);
    const std::string both = text::LocalizeIn(language, kBothLimits);
    if (caption.size() > both.size() && caption.ends_with(both)) {
        const std::string base = caption.substr(0, caption.size() - both.size());
        return {base + text::LocalizeIn(language, "上限"), base + text::LocalizeIn(language, "下限")};
    }
    const auto slash = caption.find('/');
    if (slash == std::string::npos || caption.find('/', slash + 1) != std::string::npos) return {caption, caption};
    return {caption.substr(0, slash), caption.substr(slash + 1)};
}

// Every field of the panel with the caption of its row in `language`, split between two fields
// sharing one.
std::map<std::string, std::string> BuildCaptions(text::Language language) {
    ui::ControlTable table;
    monitor::AddParameterPanel(table, {});
    auto isField = [](const ui::ControlDef& d) { return d.kind == ui::Kind::Edit || d.kind == ui::Kind::Combo; };
    std::map<std::string, std::string> captions;
    for (const ui::ControlDef& field : table) {
        if (!isField(field)) continue;
        const ui::ControlDef* label = nullptr;
        std::vector<int> columns;  // of the fields on the row
        for (const ui::ControlDef& d : table) {
            if (d.parent != field.parent || d.place.y != field.place.y) continue;
            if (isField(d) && (columns.empty() || columns.back() != d.place.x)) columns.push_back(d.place.x);
            // Of two captions in one place (PDOffsetLb, IOffsetLb) the one named after the field.
            if (d.kind == ui::Kind::Label && d.place.x == 0 && (!label || d.name.starts_with(field.name))) label = &d;
        }
        if (!label || label->initial.text.empty()) continue;
        std::string caption;
        if (columns.size() == 2) {
            const auto [first, second] = SplitCaption(language, label->initial.text);
            caption = field.place.x == columns[0] ? first : second;
        } else {
            caption = text::LocalizeIn(language, label->initial.text);
        }
        // The alarm boxes repeat their rows for each alarm: the alarm's caption tells them apart.
        if ((field.parent == "AlmBox" || field.parent == "AlmXBox") && field.kind == ui::Kind::Edit && !field.name.empty()) {
            const int alarm = field.name.back() - '1';
            // English words want a blank between them; Chinese ones do not.
            const std::string between = language == text::Language::English ? " " : "";
            if (alarm >= 0 && alarm < 3)
                caption = text::LocalizeIn(language, monitor::kAlarmCaptions[static_cast<std::size_t>(alarm)]) + between + caption;
        }
        captions[field.name] = caption;
    }
    return captions;
}

// The item a word selects, as the panel decodes it.
int ItemIndexOf(std::uint8_t modelCode, family::Param id, std::uint16_t word) {
    switch (id) {
        case family::Param::LockStatus: return family::keyLockIndex(modelCode, word).value_or(-1);
        case family::Param::RunStop: return word == family::kRunStateShownAsStop ? 0 : word;
        case family::Param::CT1MX:
        case family::Param::CT2MX: return word != 0 ? 1 : 0;
        default: return word;
    }
}

}  // namespace

std::string PanelCaption(std::uint8_t modelCode, const std::string& control) {
    const family::FamilyEntry* fam = family::find(modelCode);
    if (fam && fam->outputRule == family::OutputRule::OutputFunctions) {
        if (control == "Out1Sel") return text::Localize(msg::kOutput1);
        if (control == "Out2Sel") return text::Localize(msg::kOutput2);
    }
    static const std::map<std::string, std::string> captions[] = {BuildCaptions(text::Language::Chinese),
                                                                  BuildCaptions(text::Language::English)};
    const auto& inUse = captions[text::CurrentLanguage() == text::Language::English ? 1 : 0];
    const auto found = inUse.find(control);
    return found == inUse.end() ? std::string() : found->second;
}

PanelRow ShownRow(std::uint8_t modelCode, family::Param id, std::uint16_t word, int stationDecimals) {
    PanelRow row;
    row.control = PanelControl(modelCode, id);
    row.caption = PanelCaption(modelCode, row.control);
    if (row.caption.empty()) row.caption = row.control;
    if (const auto format = family::numberFormat(modelCode, id, stationDecimals)) {
        row.text = family::numberText(*format, word);
        return row;
    }
    const auto items = family::valueItems(row.control);
    const int index = ItemIndexOf(modelCode, id, word);
    row.text = index >= 0 && static_cast<std::size_t>(index) < items.size() ? std::string(items[static_cast<std::size_t>(index)])
                                                                             : std::to_string(word);
    return row;
}

}  // namespace korvan::parameters
