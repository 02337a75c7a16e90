#pragma once
// A poll step's values (decoded by the family's word layout) stored into the station record, with
// what follows from them alone: the decimals from the input type or from the decimal point and
// unit, the RX5 heat/cool mode from its outputs' functions, the sensor error carried by the PV
// word, the position of a program that stopped.
#include "family/family.hpp"
#include "monitor/monitor_state.hpp"

namespace korvan::monitor {

// The station record's field a value is stored in; none for the values with a rule of their own.
std::uint32_t StationState::*StationMember(family::Field field);

// Returns true when a value that asks the panel to read again changed.
bool StoreStationValues(StationState& x, const family::FamilyEntry& fam, const family::StepValues& values);

}  // namespace korvan::monitor
