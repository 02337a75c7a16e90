/*
 * Stores a decoded poll step into a station record. StationMember maps each directly stored field
 * to a pointer to its StationState member. StoreStationValues writes those fields, then applies
 * the rules that derive other members from the same step. Each rule runs after the plain stores,
 * so a derived value replaces one stored directly.
 */
#include "monitor/station_values.hpp"

#include "monitor/display_rules.hpp"

namespace korvan::monitor {

namespace cat = korvan::family;
using family::Field;

// Fields not listed here, such as the input type, decimal point and temperature unit, yield
// nullptr and are skipped by the store loop.
std::uint32_t StationState::*StationMember(Field field) {
    switch (field) {
        case Field::ProcessValue: return &StationState::processValue;
        case Field::SetValue: return &StationState::setValue;
        case Field::PvErrorCode: return &StationState::pvErrorCode;
        case Field::Output1Percent: return &StationState::output1Percent;
        case Field::Output2Percent: return &StationState::output2Percent;
        case Field::HeatCoolMode: return &StationState::heatCoolMode;
        case Field::Output1Function: return &StationState::output1Function;
        case Field::Output2Function: return &StationState::output2Function;
        case Field::ProgramActive: return &StationState::programActive;
        case Field::WorkingSetValue: return &StationState::workingSetValue;
        case Field::AtState: return &StationState::atState;
        case Field::RunState: return &StationState::runState;
        case Field::CommWriteEnabled: return &StationState::commWriteEnabled;
        case Field::FirmwareVersion: return &StationState::firmwareVersion;
        case Field::ColdJunctionTemp: return &StationState::coldJunctionTemp;
        case Field::ColdJunctionMillivolt: return &StationState::coldJunctionMillivolt;
        case Field::InputSignalRaw: return &StationState::inputSignalRaw;
        case Field::Ct1Current: return &StationState::ct1Current;
        case Field::Ct2Current: return &StationState::ct2Current;
        case Field::Rx5AccessCode: return &StationState::rx5AccessCode;
        case Field::Rx5PasswordFlags: return &StationState::rx5PasswordFlags;
        case Field::OutputConfigWord: return &StationState::outputConfigWord;
        case Field::StatusBits: return &StationState::statusBits;
        case Field::RemoteInput: return &StationState::remoteInput;
        case Field::EventBits: return &StationState::eventBits;
        default: return nullptr;
    }
}

bool StoreStationValues(StationState& x, const family::FamilyEntry& fam, const family::StepValues& values) {
    bool refresh = false;
    for (const family::StepValue& v : values.all()) {
        std::uint32_t StationState::*member = StationMember(v.field);
        if (!member) continue;
        // Only values flagged refreshesPanel count, and only when they differ from what the record
        // held, so a repeated reading does not trigger a refresh.
        if (v.refreshesPanel && x.*member != v.value) refresh = true;
        x.*member = v.value;
    }
    // True only when the step carries ProgramActive and it is 0; a step without it leaves the flag
    // alone.
    if (values.get(Field::ProgramActive) == 0u) x.programPositionKnown = false;
    // Derived only when both functions came in this step, and it overrides any HeatCoolMode stored
    // above.
    if (values.has(Field::Output1Function) && values.has(Field::Output2Function))
        x.heatCoolMode = static_cast<std::uint32_t>(cat::rx5HeatCoolMode(x.output1Function, x.output2Function));
    if (values.has(Field::ProcessValue) && fam.errorCodeInProcessValue) x.pvErrorCode = PvErrorOfWord(x.processValue);
    if (const auto inputType = values.get(Field::InputType)) x.decimals = cat::rx1Decimals(*inputType);
    const auto pointer = values.get(Field::DecimalPoint), unit = values.get(Field::TemperatureUnit);
    // A decimal point with its unit is applied after the input type, so it wins when a step
    // carries both.
    if (pointer && unit) x.decimals = cat::pointerDecimals(*pointer, *unit);
    return refresh;
}

}  // namespace korvan::monitor
