// The families' word layouts: which word of each step's read block feeds which station value,
// restated here row by row; the rules every layout must keep (a word inside the block the step
// reads, one word per value); and known replies decoded into the station record per family.
#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "family/family.hpp"
#include "firmware/update_file.hpp"
#include "monitor/station_values.hpp"
#include "family/catalogue.hpp"

namespace korvan::family {
namespace {

namespace cat = korvan::family;

std::string TakeText(const Take& t) {
    if (t == kWord) return "";
    if (t == kLowByte) return "/lo";
    if (t == kTimes10) return "/x10";
    if (t == kCleared) return "/0";
    if (t.factor == 1 && t.mask == 1) return "/b" + std::to_string(t.shift);
    if (t.factor == 1 && ((t.mask + 1) & t.mask) == 0) {
        const int width = std::popcount(static_cast<unsigned>(t.mask));
        return "/b" + std::to_string(t.shift) + ".." + std::to_string(t.shift + width - 1);
    }
    return "/?";
}

// "word:Field/take" per rule, "*" where a change reads the panel again.
std::string LayoutText(std::span<const WordRule> rules) {
    std::string text;
    for (const WordRule& r : rules) {
        if (!text.empty()) text += ' ';
        text += std::to_string(r.word) + ":" + std::string(fieldName(r.field)) + TakeText(r.take);
        if (r.refreshesPanel) text += '*';
    }
    return text;
}

struct LayoutRow {
    std::uint8_t model;
    bool restricted;
    int step;
    const char* layout;
};

// Every step of every family that feeds a station value; a step not listed feeds none.
const LayoutRow kLayouts[] = {
    {'A', false, 1, "0:HeatCoolMode/b2 1:InputType"},
    {'A', false, 2, "0:InputSignalRaw 1:AtState* 3:PvErrorCode"},
    {'A', false, 3, "0:ProcessValue 1:SetValue"},
    {'A', false, 4, "0:HeatCoolMode 1:RunState* 2:CommWriteEnabled 3:FirmwareVersion 4:LedBits/lo 5:StatusBits/lo "
                    "6:Output1Percent/x10 7:ColdJunctionTemp 0:ProgramActive/0"},
    {'A', false, 5, "0:ProcessValue 1:SetValue"},
    {'A', false, 6, "0:LedBits/lo 1:StatusBits/lo 2:Output1Percent/x10"},
    {'A', false, 15, "0:KeyLock"},
    {'A', false, 16, "0:InputType"},
    {'A', false, 17, "0:HeatCoolMode 1:RunState 2:CommWriteEnabled 6:Output1Percent/x10"},
    {'A', false, 19, "0:SetValue"},

    {'B', false, 1, "0:TemperatureUnit 1:DecimalPoint"},
    {'B', false, 2, "0:CommWriteEnabled/b0 0:ProgramActive/b5 3:HeatCoolMode"},
    {'B', false, 3, "0:ProcessValue 1:SetValue 2:Output1Percent 3:Output2Percent"},
    {'B', false, 4, "0:LedBits/lo 1:StatusBits/lo 2:FirmwareVersion 3:ProgramActive 4:WorkingSetValue "
                    "6:ColdJunctionTemp 7:InputSignalRaw"},
    {'B', false, 5, "0:ProcessValue 1:SetValue 2:Output1Percent 3:Output2Percent"},
    {'B', false, 6, "0:RunState* 4:AtState* 5:LedBits/lo 6:StatusBits/lo"},
    {'B', false, 15, "3:RunState 4:TemperatureUnit 5:DecimalPoint 6:CommWriteEnabled"},
    {'B', false, 17, "2:HeatCoolMode 6:KeyLock"},
    {'B', false, 19, "0:SetValue"},

    {'C', false, 1, "0:Rx5AccessCode/b3..6 0:Rx5PasswordFlags/b0..2"},
    {'C', false, 2, "0:Output1Function 5:Output2Function"},
    {'C', false, 3, "0:ProcessValue 1:SetValue 2:Output1Percent 3:Output2Percent"},
    {'C', false, 4, "0:LedBits/lo 1:StatusBits/lo 2:FirmwareVersion 3:ProgramActive 4:WorkingSetValue "
                    "6:ColdJunctionTemp 7:InputSignalRaw"},
    {'C', false, 5, "0:ProcessValue 1:SetValue 2:Output1Percent 3:Output2Percent"},
    {'C', false, 6, "0:RunState* 4:AtState* 5:LedBits/lo"},
    {'C', false, 7, "0:Rx5AccessCode/b3..6 0:Rx5PasswordFlags/b0..2"},
    {'C', false, 15, "3:RunState 6:CommWriteEnabled"},
    {'C', false, 17, "2:Output1Function 7:Output2Function"},
    {'C', false, 19, "0:SetValue"},
    // Protected: only PV, SV and the lamps at steps 2 to 6; every other step as unprotected.
    {'C', true, 2, ""},
    {'C', true, 3, "0:ProcessValue 1:SetValue"},
    {'C', true, 4, "0:LedBits/lo"},
    {'C', true, 5, "0:ProcessValue 1:SetValue"},
    {'C', true, 6, "0:LedBits/lo"},

    {'G', false, 1, "0:TemperatureUnit 1:DecimalPoint"},
    {'G', false, 2, "0:CommWriteEnabled/b0 0:ProgramActive/b5 3:HeatCoolMode"},
    {'G', false, 3, "0:ProcessValue 1:SetValue 2:Output1Percent 3:Output2Percent"},
    {'G', false, 4, "0:LedBits/lo 1:StatusBits/lo 2:FirmwareVersion 3:ProgramActive 4:WorkingSetValue "
                    "6:ColdJunctionTemp 7:InputSignalRaw"},
    {'G', false, 5, "0:ProcessValue 1:SetValue 2:Output1Percent 3:Output2Percent"},
    {'G', false, 6, "0:RunState* 4:AtState* 5:LedBits/lo 6:StatusBits/lo"},
    {'G', false, 7, "0:PeakHigh1 1:PeakLow1 2:PeakHigh2 3:PeakLow2 4:PeakHigh3 5:PeakLow3 6:ColdJunctionMillivolt"},
    {'G', false, 9, "0:Ct1Current 1:Ct2Current 7:EventBits/b0..2"},
    {'G', false, 10, "0:RemoteInput"},
    {'G', false, 15, "3:RunState 4:TemperatureUnit 5:DecimalPoint 6:CommWriteEnabled"},
    {'G', false, 16, "5:Output1Percent 6:Output2Percent 7:ExtraFunctionBits"},
    {'G', false, 17, "2:HeatCoolMode 6:KeyLock 7:OutputConfigWord"},
    {'G', false, 19, "0:SetValue"},
};

TEST(FamilyLayout, EachFamilyAndStepFeedsTheStatedValues) {
    for (const FamilyEntry& fam : families()) {
        for (bool restricted : {false, true}) {
            if (restricted && !fam.hasAccessCode) continue;
            for (int step = 0; step <= 32; ++step) {
                const char* expected = "";
                for (bool protectedRow : {false, true}) {
                    if (protectedRow && !restricted) continue;
                    for (const LayoutRow& row : kLayouts)
                        if (row.model == fam.modelLetter && row.restricted == protectedRow && row.step == step)
                            expected = row.layout;
                }
                EXPECT_EQ(LayoutText(stepRules(fam, step, restricted)), expected)
                    << fam.name << " step " << step << (restricted ? " protected" : "");
            }
        }
    }
}

TEST(FamilyLayout, EveryWordLiesInTheBlockTheStepReadsAndFeedsOneValueOnce) {
    for (const FamilyEntry& fam : families()) {
        for (bool restricted : {false, true}) {
            for (int step = 1; step <= 32; ++step) {
                const auto rules = stepRules(fam, step, restricted);
                const std::string where = std::string(fam.name) + " step " + std::to_string(step) + (restricted ? " protected" : "");
                EXPECT_LE(rules.size(), kMaxStepValues) << where;
                if (rules.empty()) continue;
                const auto block = cat::readBlock(fam.modelLetter, step, restricted);
                ASSERT_TRUE(block.has_value()) << where << " feeds values but reads nothing";
                std::set<Field> fed;
                for (const WordRule& r : rules) {
                    EXPECT_LT(r.word, block->count) << where << " " << fieldName(r.field);
                    EXPECT_TRUE(fed.insert(r.field).second) << where << " feeds " << fieldName(r.field) << " twice";
                }
            }
        }
    }
}

TEST(FamilyLayout, IdentityAgreesWithTheCatalogue) {
    const std::map<std::uint8_t, std::string> names = {{'A', "RX1"}, {'B', "RX2"}, {'C', "RX5"}, {'G', "RX7"}};
    ASSERT_EQ(families().size(), names.size());
    for (const auto& [letter, name] : names) {
        const FamilyEntry* fam = find(letter);
        ASSERT_NE(fam, nullptr) << name;
        EXPECT_EQ(fam->name, name);
        EXPECT_EQ(fam->name, cat::familyName(letter));
        EXPECT_EQ(fam->id, cat::familyOf(letter));
    }
    for (std::uint8_t unknown : {0x00, 0x44, 0xFF}) EXPECT_EQ(find(unknown), nullptr) << int(unknown);
}

// Whether any step of the family's unprotected layout feeds the field.
bool Feeds(const FamilyEntry& fam, Field field) {
    for (int step = 1; step <= 32; ++step)
        for (const WordRule& r : stepRules(fam, step, false))
            if (r.field == field) return true;
    return false;
}

// What an entry states must agree with what the catalogue reads and writes for the family, with its
// own word layout and with the firmware file's model byte: one statement cannot change alone.
TEST(FamilyLayout, EveryEntryStatesItsPropertiesAsTheCatalogueAndItsLayoutDo) {
    std::set<std::uint8_t> firmwareModels;
    for (const FamilyEntry& fam : families()) {
        const std::uint8_t m = fam.modelLetter;
        SCOPED_TRACE(std::string(fam.name));
        // A byte-slot set is read through the dump register; a set of words register by register.
        EXPECT_EQ(fam.image == cat::ImageKind::ByteSlots, cat::dumpRegister(m).has_value());
        // The decimals come from the values the layout feeds.
        EXPECT_EQ(fam.decimals == DecimalsRule::InputType, Feeds(fam, Field::InputType));
        EXPECT_EQ(fam.decimals == DecimalsRule::DecimalPoint, Feeds(fam, Field::DecimalPoint));
        EXPECT_EQ(fam.decimals == DecimalsRule::DecimalPoint, Feeds(fam, Field::TemperatureUnit));
        // The outputs' rule reads the values the layout feeds.
        EXPECT_EQ(fam.outputRule == OutputRule::OneOutput, fam.outputs == 1);
        EXPECT_EQ(fam.outputRule == OutputRule::OutputFunctions, Feeds(fam, Field::Output1Function));
        EXPECT_EQ(fam.outputRule == OutputRule::OutputConfiguration, Feeds(fam, Field::OutputConfigWord));
        // The protection: restricted blocks and the access code word.
        EXPECT_EQ(fam.hasAccessCode, cat::isRestricted(m, 0));
        EXPECT_EQ(fam.hasAccessCode, Feeds(fam, Field::Rx5AccessCode));
        // The extended panel's own step (the PID group) and the millivolt adjustment's step are read.
        EXPECT_EQ(fam.extendedPanel, cat::readBlock(m, 24, false).has_value());
        EXPECT_EQ(fam.hasMillivoltInput, cat::readBlock(m, 26, false).has_value());
        // What a download reads first: the SV control mode parameter and the option word step 29 reads.
        EXPECT_EQ(fam.downloadReads.svControlMode, cat::parameterReadRegister(m, cat::Param::CtrlSVSetX).value_or(0));
        const auto options = cat::readBlock(m, 29, false);
        EXPECT_EQ(fam.downloadReads.hardwareOptions, options ? options->first : 0);
        // A firmware file of the family's model byte is named for the family.
        if (fam.firmwareModel != 0) {
            EXPECT_TRUE(firmwareModels.insert(fam.firmwareModel).second) << "model byte shared";
            const std::vector<std::uint8_t> header = {0, 0, 0, 0, fam.firmwareModel, 1, 0, 0, 0, 0};
            EXPECT_EQ(firmware::ParseFirmware(header, 0).modelText, fam.name);
        }
    }
}

// ---- known replies, decoded into the station record -----------------------------------------------

struct Expect {
    std::uint32_t monitor::StationState::*member;
    std::uint32_t value;
};
struct KnownReply {
    std::uint8_t model;
    int step;
    std::vector<std::uint16_t> words;
    std::vector<Expect> expected;
    int decimals = -1;  // -1: not decided by this step
};

using S = monitor::StationState;

// The same eight words give each family its own values.
const std::vector<std::uint16_t> kStatus = {0x0135, 0x0002, 0x0103, 0x0001, 0x0320, 0x0000, 0x0037, 0x1F40};

const KnownReply kReplies[] = {
    {'A', 4, kStatus,
     {{&S::heatCoolMode, 0x0135}, {&S::runState, 2}, {&S::commWriteEnabled, 0x0103}, {&S::firmwareVersion, 1},
      {&S::output1Percent, 550}, {&S::statusBits, 0}, {&S::coldJunctionTemp, 0x1F40}, {&S::programActive, 0}}},
    {'B', 4, kStatus,
     {{&S::statusBits, 2}, {&S::firmwareVersion, 0x0103}, {&S::programActive, 1}, {&S::workingSetValue, 0x0320},
      {&S::coldJunctionTemp, 0x0037}, {&S::inputSignalRaw, 0x1F40}}},
    {'G', 6, kStatus, {{&S::runState, 0x0135}, {&S::atState, 0x0320}, {&S::statusBits, 0x37}}},
    {'C', 6, {4, 0, 0, 0, 1, 0x40}, {{&S::runState, 4}, {&S::atState, 1}}},
    {'A', 6, {0x40, 0x0101, 55}, {{&S::statusBits, 1}, {&S::output1Percent, 550}}},
    // RX2/RX7 step 2: communication writing in bit 0, a running program in bit 5.
    {'B', 2, {0x0021, 0, 0, 3}, {{&S::commWriteEnabled, 1}, {&S::programActive, 1}, {&S::heatCoolMode, 3}}},
    {'A', 2, {0x1F40, 1, 0, 5}, {{&S::inputSignalRaw, 0x1F40}, {&S::atState, 1}, {&S::pvErrorCode, 5}}},
    // RX5: output 1 cools, output 2 is an alarm: heat/cool mode 1.
    {'C', 2, {1, 0, 0, 0, 0, 2}, {{&S::output1Function, 1}, {&S::output2Function, 2}, {&S::heatCoolMode, 1}}},
    {'C', 7, {0x0042}, {{&S::rx5AccessCode, 8}, {&S::rx5PasswordFlags, 2}}},
    // The PV word carries the sensor error everywhere but on RX1.
    {'B', 3, {0x8003, 1000, 250, 750}, {{&S::pvErrorCode, 0x8003}, {&S::setValue, 1000}, {&S::output2Percent, 750}}},
    {'A', 3, {0x8003, 1000}, {{&S::processValue, 0x8003}, {&S::pvErrorCode, 0}}},
    {'G', 9, {12, 34, 0, 0, 0, 0, 0, 0x000D}, {{&S::ct1Current, 12}, {&S::ct2Current, 34}, {&S::eventBits, 5}}},
    // Decimals: RX1 by input type (1: one decimal), RX2/RX7 by decimal point and unit.
    {'A', 1, {0x0004, 1}, {{&S::heatCoolMode, 1}}, 1},
    {'B', 1, {0, 0}, {}, cat::kDecimalsRoundedTenths},
    {'G', 1, {2, 0}, {}, 0},
    {'G', 15, {0, 0, 0, 4, 2, 3, 1, 0}, {{&S::runState, 4}, {&S::commWriteEnabled, 1}}, 3},
    {'C', 17, {0, 0, 0, 0, 0, 0, 0, 1}, {{&S::output1Function, 0}, {&S::output2Function, 1}, {&S::heatCoolMode, 2}}},
    {'G', 17, {0, 0, 1, 0, 0, 0, 0, 0x0104}, {{&S::heatCoolMode, 1}, {&S::outputConfigWord, 0x0104}}},
    {'A', 17, {0, 2, 1, 0, 0, 0, 30, 0}, {{&S::runState, 2}, {&S::commWriteEnabled, 1}, {&S::output1Percent, 300}}},
};

TEST(FamilyLayout, KnownRepliesGiveEachFamilyItsOwnStationValues) {
    for (const KnownReply& k : kReplies) {
        const FamilyEntry* fam = find(k.model);
        ASSERT_NE(fam, nullptr);
        S x;
        x.heatCoolMode = x.commWriteEnabled = x.statusBits = 0xDEAD;
        x.decimals = -7;
        monitor::StoreStationValues(x, *fam, decodeStep(*fam, k.step, false, k.words));
        const std::string where = std::string(fam->name) + " step " + std::to_string(k.step);
        for (const Expect& e : k.expected) EXPECT_EQ(x.*e.member, e.value) << where;
        EXPECT_EQ(x.decimals, k.decimals == -1 ? -7 : k.decimals) << where;
    }
}

TEST(FamilyLayout, OnlyTheMarkedWordsAskThePanelToReadAgain) {
    const FamilyEntry& rx2 = *find('B');
    S x;
    const std::vector<std::uint16_t> step6 = {1, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(monitor::StoreStationValues(x, rx2, decodeStep(rx2, 6, false, step6)));   // run state changed
    EXPECT_FALSE(monitor::StoreStationValues(x, rx2, decodeStep(rx2, 6, false, step6)));  // the same again
    EXPECT_FALSE(monitor::StoreStationValues(x, rx2, decodeStep(rx2, 15, false, std::vector<std::uint16_t>{0, 0, 0, 3, 0, 0, 0, 0})));
    EXPECT_EQ(x.runState, 3u);  // stored all the same
}

TEST(FamilyLayout, AShortReplyReadsZeroBeyondItsWords) {
    const FamilyEntry& rx7 = *find('G');
    const StepValues v = decodeStep(rx7, 9, false, std::vector<std::uint16_t>{7});
    EXPECT_EQ(v.get(Field::Ct1Current), 7u);
    EXPECT_EQ(v.get(Field::EventBits), 0u);
    EXPECT_FALSE(v.has(Field::RemoteInput));
}

}  // namespace
}  // namespace korvan::family
