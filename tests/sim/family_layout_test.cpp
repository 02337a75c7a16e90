// The simulator and the families' word layouts agree: a value set through the simulator's own
// means (the registers its family traits name, its state) comes back, after the poll step's read
// block is read over the line and decoded by the layout, as that value in the station record.
// Values the process computes and nothing sets (lamps, cold junction, peaks...) are checked by
// what the simulator answers at the word's register instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "family/family.hpp"
#include "monitor/station_values.hpp"
#include "family/catalogue.hpp"
#include "sim/register_map.hpp"
#include "sim_rig.hpp"

namespace korvan::simtest {
namespace {

using family::Field;
using sim::Live;

sim::Family SimFamily(family::Family f) {
    switch (f) {
        case family::Family::Rx1: return sim::Family::RX1;
        case family::Family::Rx5: return sim::Family::RX5;
        case family::Family::Rx7: return sim::Family::RX7;
        default: return sim::Family::RX2;
    }
}

// Sets a known value of the field on the controller and returns what the station must then hold.
using Lever = std::function<std::uint32_t(sim::Controller&, const sim::FamilyTraits&)>;

std::uint32_t SetReg(sim::Controller& c, std::uint16_t reg, std::uint16_t value) {
    EXPECT_NE(reg, 0) << "the family has no such register";
    c.setReg(reg, value);
    return value;
}

// Manual control with both outputs acting, output n (0, 1) at 40.0 % or 60.0 %.
std::uint32_t ManualOutput(sim::Controller& c, const sim::FamilyTraits& t, int n) {
    c.setReg(t.runState, 1);
    c.setReg(t.controlMode, 2);
    if (t.outputFunction[0] != 0) {
        c.setReg(t.outputFunction[0], 0);  // heats
        c.setReg(t.outputFunction[1], 1);  // cools
    } else {
        c.setReg(t.heatCool, 2);
    }
    const int tenths = n == 0 ? 400 : 600;
    c.setReg(t.manualOutput[static_cast<std::size_t>(n)],
             static_cast<std::uint16_t>(t.manualInWholePercent ? tenths / 10 : tenths));
    return static_cast<std::uint32_t>(tenths);
}

const std::map<Field, Lever>& Levers() {
    static const std::map<Field, Lever> levers = {
        {Field::ProcessValue, [](sim::Controller& c, const sim::FamilyTraits&) { return SetReg(c, sim::kRegProcessValue, 345); }},
        {Field::SetValue, [](sim::Controller& c, const sim::FamilyTraits& t) { return SetReg(c, t.setValue, 777); }},
        {Field::PvErrorCode, [](sim::Controller& c, const sim::FamilyTraits&) { c.setPvError(5); return 5u; }},
        {Field::Output1Percent, [](sim::Controller& c, const sim::FamilyTraits& t) { return ManualOutput(c, t, 0); }},
        {Field::Output2Percent, [](sim::Controller& c, const sim::FamilyTraits& t) { return ManualOutput(c, t, 1); }},
        {Field::HeatCoolMode, [](sim::Controller& c, const sim::FamilyTraits& t) { return SetReg(c, t.heatCool, 1); }},
        {Field::Output1Function, [](sim::Controller& c, const sim::FamilyTraits& t) { return SetReg(c, t.outputFunction[0], 3); }},
        {Field::Output2Function, [](sim::Controller& c, const sim::FamilyTraits& t) { return SetReg(c, t.outputFunction[1], 1); }},
        {Field::ProgramActive, [](sim::Controller& c, const sim::FamilyTraits&) { c.setProgramActive(true); return 1u; }},
        {Field::AtState, [](sim::Controller& c, const sim::FamilyTraits& t) { return SetReg(c, t.autoTune, 1); }},
        {Field::RunState, [](sim::Controller& c, const sim::FamilyTraits& t) { return SetReg(c, t.runState, 2); }},
        {Field::CommWriteEnabled, [](sim::Controller& c, const sim::FamilyTraits& t) { return SetReg(c, t.commWrite, 0); }},
        {Field::FirmwareVersion, [](sim::Controller&, const sim::FamilyTraits& t) { return std::uint32_t{t.version}; }},
        {Field::TemperatureUnit, [](sim::Controller& c, const sim::FamilyTraits& t) { return SetReg(c, t.unit, 2); }},
        {Field::Rx5AccessCode, [](sim::Controller& c, const sim::FamilyTraits&) { c.setProtection(4, 5); return 4u; }},
        {Field::Rx5PasswordFlags, [](sim::Controller& c, const sim::FamilyTraits&) { c.setProtection(4, 5); return 5u; }},
        {Field::RemoteInput,
         [](sim::Controller& c, const sim::FamilyTraits& t) {
             c.setReg(t.hardwareOptions, 0x02);  // the remote input board
             c.setRemoteInput(15000);
             return 15000u;
         }},
    };
    return levers;
}

// What the simulator computes for the values nothing sets.
const std::map<Field, Live> kLiveSources = {
    {Field::LedBits, Live::LedBits},
    {Field::ColdJunctionTemp, Live::ColdJunction},
    {Field::ColdJunctionMillivolt, Live::ColdJunctionMillivolt},
    {Field::InputSignalRaw, Live::InputRaw},
    {Field::WorkingSetValue, Live::WorkingSetValue},
    {Field::Ct1Current, Live::HeaterCurrent1},
    {Field::Ct2Current, Live::HeaterCurrent2},
    {Field::PeakHigh1, Live::PeakHigh}, {Field::PeakLow1, Live::PeakLow},
    {Field::PeakHigh2, Live::PeakHigh}, {Field::PeakLow2, Live::PeakLow},
    {Field::PeakHigh3, Live::PeakHigh}, {Field::PeakLow3, Live::PeakLow},
};

// Parameters the simulator keeps under their register number only; their words are the
// parameter panel's business (the panel tests cover them), not a value of the station display.
const std::set<Field> kRegisterOnly = {Field::DecimalPoint, Field::InputType, Field::KeyLock, Field::ExtraFunctionBits,
                                       Field::OutputConfigWord, Field::StatusBits, Field::EventBits};

const sim::RegisterDef* DefAt(sim::Family f, std::uint16_t reg) {
    for (const sim::RegisterDef& d : sim::RegisterMap(f))
        if (d.reg == reg) return &d;
    return nullptr;
}

// The value of `field` after the step's block was read from the controller and decoded.
std::optional<std::uint32_t> PollField(Rig& rig, const family::FamilyEntry& fam, int step, bool restricted, Field field) {
    const auto block = family::readBlock(fam.modelLetter, step, restricted);
    if (!block) return std::nullopt;
    const std::vector<std::uint16_t> words = rig.read(1, block->first, block->count);
    const family::StepValues values = family::decodeStep(fam, step, restricted, words);
    monitor::StationState x;
    monitor::StoreStationValues(x, fam, values);
    if (auto member = monitor::StationMember(field)) return x.*member;
    return values.get(field);
}

void CheckFamily(const family::FamilyEntry& fam, bool restricted) {
    const sim::Family simFamily = SimFamily(fam.id);
    const sim::FamilyTraits& traits = sim::Traits(simFamily);
    for (int step = 1; step <= 32; ++step) {
        // A protected controller is polled with its own reduced blocks; the rest it refuses.
        const bool reduced = std::any_of(fam.restrictedSteps.begin(), fam.restrictedSteps.end(),
                                         [step](const family::StepLayout& l) { return l.step == step; });
        if (restricted && !reduced) continue;
        for (const family::WordRule& rule : family::stepRules(fam, step, restricted)) {
            const std::string where = std::string(fam.name) + " step " + std::to_string(step) + " word " +
                                      std::to_string(rule.word) + " " + std::string(family::fieldName(rule.field)) +
                                      (restricted ? " protected" : "");
            Rig rig(Line("9600,7,E,1,ASCII"));
            sim::Controller& c = rig.add(simFamily, 1);
            c.setSpeed(0);  // the process holds still between the setting and the read
            c.process().setNoise(1, 0);
            if (restricted) c.setProtection(2, 0);
            if (const auto lever = Levers().find(rule.field); lever != Levers().end()) {
                std::uint32_t expected = lever->second(c, traits);
                if (rule.take == family::kCleared) expected = 0;
                EXPECT_EQ(PollField(rig, fam, step, restricted, rule.field), expected) << where;
            } else if (const auto live = kLiveSources.find(rule.field); live != kLiveSources.end()) {
                const auto block = family::readBlock(fam.modelLetter, step, restricted);
                ASSERT_TRUE(block.has_value()) << where;
                const sim::RegisterDef* def = DefAt(simFamily, static_cast<std::uint16_t>(block->first + rule.word));
                ASSERT_NE(def, nullptr) << where;
                EXPECT_EQ(def->live, live->second) << where;
            } else {
                EXPECT_TRUE(kRegisterOnly.count(rule.field)) << where << ": no way to check it against the simulator";
            }
        }
    }
}

TEST(FamilyLayoutAgainstSimulator, EveryFamilysWordsCarryWhatTheSimulatorKeepsThere) {
    for (const family::FamilyEntry& fam : family::families()) CheckFamily(fam, false);
}

TEST(FamilyLayoutAgainstSimulator, AProtectedRx5sReducedBlocksCarryPvSvAndLamps) {
    for (const family::FamilyEntry& fam : family::families())
        if (fam.hasAccessCode) CheckFamily(fam, true);
}

}  // namespace
}  // namespace korvan::simtest
