// Write-on-edit: a committed edit of the parameter panel becomes the monitor's single pending
// write, scaled and addressed by the catalogue for the selected station's family. The engine sends
// it at its next turn, checks the echo and has the panel read again.
#include "family/family.hpp"
#include "monitor/panel_controls.hpp"
#include "parameters/parameter_panels.hpp"
#include "protocol/messages.hpp"

namespace korvan::parameters {

namespace {

using monitor::StationState;
constexpr std::uint16_t kPidGroupRegister = 0x4756;

}  // namespace

EditResult ParameterPanels::refuse(const std::string& control, EditResult result) {
    view().setText("ErrMessage", result.text);
    // Beside the panel's fields, and on the field itself: the edit goes back to the controller's
    // value at the next read, the reason stays.
    view().setText("EntryWhy", monitor::FieldCaption(control) + result.text);
    view().setVisible("EntryWhy", true);
    view().setHint(control, result.text);
    return result;
}

// Puts the write of `p` in the pending slot when the family has a register for it and, unless
// the permission is not checked, the station accepts writes (ComWrite itself always may).
EditResult ParameterPanels::arm(family::Param p, std::int32_t value, bool checkPermission, bool isComWrite) {
    const StationState& x = station(state().selectedStation);
    const auto reg = family::parameterRegister(x.modelCode, p);
    if (!reg) return {EditOutcome::Refused, 0, 0, msg::kIllegalFunctionOrModel};
    if (checkPermission && x.commWriteEnabled != 1 && !isComWrite)
        return {EditOutcome::Refused, *reg, 0, msg::kIllegalFunctionOrModel};
    const auto word = static_cast<std::uint16_t>(value & 0xFFFF);
    engine_.queueWrite(*reg, word, family::needsUnlock(p));
    return {EditOutcome::Queued, *reg, word, {}};
}

// The text is read as the panel shows the parameter (family::numberFormat), so that typing back a shown
// text writes the word it came from.
EditResult ParameterPanels::RangeHiKeyPress(const std::string& control) {
    const auto p = family::findParameter(control);
    if (!p || family::parameterEntry(*p).shown == family::ShownAs::Item || !state().hasSelection()) return {};
    const StationState& x = station(state().selectedStation);
    const auto format = family::numberFormat(x.modelCode, *p, x.decimals);
    if (!format) return {};
    const family::Entry entry = family::readEntry(*format, view().text(control));
    // Nothing is written; the edit shows the controller's value again after the next read.
    if (entry.outcome != family::EntryOutcome::Word) engine_.requestPanelRefresh();
    const std::string range = " (" + family::entryRangeText(*format) + ")";
    if (entry.outcome == family::EntryOutcome::Malformed)
        return refuse(control, {EditOutcome::ParseError, 0, 0, "'" + view().text(control) + "'" + msg::kNotANumber + range});
    if (entry.outcome == family::EntryOutcome::OutOfRange)
        return refuse(control, {EditOutcome::Refused, 0, 0, msg::kEntryOutOfRange + range});
    const EditResult result = arm(*p, entry.word, true, false);
    if (result.outcome == EditOutcome::Refused) return refuse(control, result);
    view().setVisible("EntryWhy", false);
    return result;
}

EditResult ParameterPanels::CtrlSetCloseUp(const std::string& control, int index) {
    const auto p = family::findParameter(control);
    if (!p || family::parameterEntry(*p).shown != family::ShownAs::Item || !state().hasSelection() || index < 0) return {};
    const StationState& x = station(state().selectedStation);
    const family::FamilyEntry* fam = family::find(x.modelCode);
    if (*p == family::Param::PIDitemX) {
        // PIDSetCloseUp: the extended panel's PID groups only, "AUTO" is group 6.
        if (!fam || !fam->extendedPanel || x.commWriteEnabled != 1)
            return {EditOutcome::Refused, 0, 0, msg::kIllegalFunctionOrModel};
        engine_.queueWrite(kPidGroupRegister, static_cast<std::uint16_t>(index));
        return {EditOutcome::Queued, kPidGroupRegister, static_cast<std::uint16_t>(index), {}};
    }
    if (*p == family::Param::Pointer && fam && fam->decimals == family::DecimalsRule::Pc) {
        // The decimal point is the PC's display choice.
        engine_.setStationDecimals(state().selectedStation, index);
        engine_.requestPanelRefresh();
        return {EditOutcome::DisplayOnly, 0, static_cast<std::uint16_t>(index), {}};
    }
    std::int32_t value = index;
    if (*p == family::Param::LockStatus) value = family::keyLockWriteValue(x.modelCode, index);
    // Combo boxes stay silent on a refusal; the next read shows the controller's choice.
    return arm(*p, value, true, *p == family::Param::ComWrite);
}

EditResult ParameterPanels::OptionPanelClick(const std::string& panel) {
    if (!state().hasSelection()) return {};
    const StationState& x = station(state().selectedStation);
    if (!family::flag(x.modelCode, &family::FamilyEntry::extendedPanel)) return {};
    const ParameterRecord& r = record(state().selectedStation);
    std::uint16_t word = 0;
    std::uint16_t reg = 0;
    int bit = -1;
    for (int n = 1; n <= 3 && bit < 0; ++n)
        for (int b = 0; b < 4; ++b)
            if (panel == monitor::AlarmOptionPanel(n, b)) {
                bit = b;
                word = r.alarmOptionBits[static_cast<std::size_t>(n - 1)];
                reg = *family::alarmOptionRegister(n);
            }
    for (int b = family::kFirstExtraFunctionBit; b < family::kFirstExtraFunctionBit + 5 && bit < 0; ++b)
        if (panel == monitor::ExecPanel(b)) {
            bit = b;
            word = r.extraFunctionBits;
            reg = family::kExtraFunctionRegister;
        }
    for (int b = 0; b < 2 && bit < 0; ++b)
        if (panel == monitor::OutputInversionPanel(b)) {
            bit = b;
            word = r.outputInversionBits;
            reg = family::kOutputInversionRegister;
        }
    if (bit < 0) return {};
    // The stored word stays as read: the next read of the panel brings the controller's.
    const auto toggled = static_cast<std::uint16_t>(word ^ (1u << bit));
    view().setColor(panel, (toggled >> bit & 1) ? monitor::kOptionSet : monitor::kOptionClear);
    engine_.queueWrite(reg, toggled);
    return {EditOutcome::Queued, reg, toggled, {}};
}

std::string ParameterPanels::factoryQuestion(const std::string& button) {
    if (button == "ClearBt1") return "将会回复出厂设定参数,是否继续执行 ?";
    if (button == "ClearBt2") return "将会清除输入调整参数,是否继续执行 ?";
    return {};
}

EditResult ParameterPanels::ClearBt1Click(const std::string& button) {
    if (!state().hasSelection() || factoryQuestion(button).empty()) return {};
    const StationState& x = station(state().selectedStation);
    const auto reg = button == "ClearBt1" ? family::factoryResetRegister(x.modelCode) : family::clearAdjustRegister(x.modelCode);
    if (!reg) return {};
    if (family::transferNeedsCommWrite(x.modelCode) && x.commWriteEnabled != 1) return {};
    engine_.queueWrite(*reg, settings_.factoryWord, true);
    return {EditOutcome::Queued, *reg, settings_.factoryWord, {}};
}

}  // namespace korvan::parameters
