// Value tables, decoding rules and the bulk parameter image layouts.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "family/catalogue.hpp"

namespace korvan::parameters {
namespace {

// Same family aliases as in the map tests.
constexpr std::uint8_t A = family::kModelRx1, B = family::kModelRx2, C = family::kModelRx5, G = family::kModelRx7;

// valueItems gives a control's choices in item order. A size mismatch ends only this helper, so
// the caller goes on with the next table.
void expectItems(std::string_view control, const std::vector<std::string_view>& expected) {
    const auto items = family::valueItems(control);
    ASSERT_EQ(items.size(), expected.size()) << control;
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(items[i], expected[i]) << control << " item " << i;
}

// Items are compared as exact byte strings, so any change of spelling, spacing or character in a
// non-ASCII item breaks its row. The three ALM lists share one 19-item list, while RX7's ALMX
// lists are another with 20 items.
TEST(ValueItems, EveryEnumeratedControlByteExact) {
    const struct {
        std::string_view control;
        std::vector<std::string_view> items;
    } tables[] = {
        {"InputA", {"热电偶K1", "热电偶K2", "热电偶J1", "热电偶J2", "热电偶T1", "热电偶T2", "热电偶E", "热电偶N", "热电偶R", "热电偶S", "热电偶B", "JPt100-1", "JPt100-2", "Pt100-1", "Pt100-2", "Pt100-3", "热电偶L", "热电偶U", "热电偶TXK"}},
        {"InputB", {"热电偶K", "热电偶J", "热电偶T", "热电偶E", "热电偶N", "热电偶R", "热电偶S", "热电偶B", "热电偶L", "热电偶U", "热电偶TXK", "JPt100", "Pt100", "电压0~5V", "电压0~10V", "电流0~20mA", "电流4~20mA", "电压0~50mV"}},
        {"Unit", {"华氏", "摄氏", "电压电流"}},
        {"Pointer", {"无小数", "一位小数", "二位小数", "三位小数"}},
        {"CtrlSet", {"PID控制", "开关控制", "手动控制", "过程控制"}},
        {"CtrlPVSetX", {"PID控制", "开关控制", "手动控制", "FUZZY"}},
        {"RunStop", {"停止", "执行", "程序停止", "程序暂停"}},
        {"RunStopX", {"停止", "执行", "程序停止", "程序暂停"}},
        {"HeatCool", {"加热", "冷却", "加热/冷却", "冷却/加热"}},
        {"HeatCoolX", {"加热", "冷却"}},
        {"Out1Sel", {"加热", "冷却", "警报", "比例输出"}},
        {"Out2Sel", {"加热", "冷却", "警报"}},
        {"SALMode", {"无动作", "警报一", "警报二", "警报三"}},
        {"ComWrite", {"禁止", "允许"}},
        {"ComWriteX", {"禁止", "允许"}},
        {"LockStatus", {"正常动作", "全部锁定", "SV可设"}},
        {"LockStatusX", {"正常动作", "全部锁定", "SV可设"}},
        {"AT", {"结束", "开始"}},
        {"ATX", {"结束", "开始"}},
        {"ALM1Mode", {"无警报功能", "温度上下限", "温度上限", "温度下限", "逆温度上下限", "绝对温度上下限", "绝对温度上限", "绝对温度下限", "待机温度上下限", "待机温度上限", "待机温度下限", "磁滞上限警报", "磁滞下限警报", "CT警报", "程序结束阶段", "程序上升阶段", "程序下降阶段", "程序维持阶段", "程序执行阶段"}},
        {"ALM2Mode", {"无警报功能", "温度上下限", "温度上限", "温度下限", "逆温度上下限", "绝对温度上下限", "绝对温度上限", "绝对温度下限", "待机温度上下限", "待机温度上限", "待机温度下限", "磁滞上限警报", "磁滞下限警报", "CT警报", "程序结束阶段", "程序上升阶段", "程序下降阶段", "程序维持阶段", "程序执行阶段"}},
        {"ALM3Mode", {"无警报功能", "温度上下限", "温度上限", "温度下限", "逆温度上下限", "绝对温度上下限", "绝对温度上限", "绝对温度下限", "待机温度上下限", "待机温度上限", "待机温度下限", "磁滞上限警报", "磁滞下限警报", "CT警报", "程序结束阶段", "程序上升阶段", "程序下降阶段", "程序维持阶段", "程序执行阶段"}},
        {"ALMX1Mode", {"无警报功能", "温度上下限", "温度上限", "温度下限", "绝对温度上下限", "绝对温度上限", "绝对温度下限", "磁滞上限警报", "磁滞下限警报", "断线警报", "计时警报", "CT1警报", "CT2警报", "持温警报", "升温警报", "降温警报", "程序执行警报", "程序保持警报", "程序停止警报", "程序结束警报"}},
        {"ALMX2Mode", {"无警报功能", "温度上下限", "温度上限", "温度下限", "绝对温度上下限", "绝对温度上限", "绝对温度下限", "磁滞上限警报", "磁滞下限警报", "断线警报", "计时警报", "CT1警报", "CT2警报", "持温警报", "升温警报", "降温警报", "程序执行警报", "程序保持警报", "程序停止警报", "程序结束警报"}},
        {"ALMX3Mode", {"无警报功能", "温度上下限", "温度上限", "温度下限", "绝对温度上下限", "绝对温度上限", "绝对温度下限", "磁滞上限警报", "磁滞下限警报", "断线警报", "计时警报", "CT1警报", "CT2警报", "持温警报", "升温警报", "降温警报", "程序执行警报", "程序保持警报", "程序停止警报", "程序结束警报"}},
        {"OutputType1", {"继电器", "电压脉波", "电流输出", "0~5V输出", "0~10V输出", "未设定"}},
        {"OutputType2", {"继电器", "电压脉波", "未设定"}},
        {"ProgDisp", {"样式步骤", "设定值", "剩余时间"}},
        {"CtrlSVSetX", {"固定SV", "斜率SV", "可程序SV", "Remote SV"}},
        {"SlopeUnit", {"/分", "/秒"}},
        {"RemoteTypeX", {"0~20mA", "4~20mA", "0~5V", "1~5V", "0~10V"}},
        {"TuneModeX", {"AT", "ST"}},
        {"Evt1MX", {"无功能", "执行/停止", "SV2", "手动控制", "程序暂停"}},
        {"Evt2MX", {"无功能", "执行/停止", "SV2", "手动控制", "程序暂停"}},
        {"Evt3MX", {"无功能", "执行/停止", "SV2", "手动控制", "程序暂停"}},
        {"CT1MX", {"30A", "100A"}},
        {"CT2MX", {"30A", "100A"}},
        {"PIDitemX", {"0", "1", "2", "3", "4", "5", "AUTO"}},
    };
    for (const auto& t : tables) expectItems(t.control, t.items);
}

TEST(ValueItems, DerivedAndNumberedTables) {
    // RX7's input types add two sensors after Pt100, so the voltage inputs move by two.
    expectItems("InputG", {"热电偶K", "热电偶J", "热电偶T", "热电偶E", "热电偶N", "热电偶R", "热电偶S", "热电偶B", "热电偶L",
                           "热电偶U", "热电偶TXK", "JPt100", "Pt100", "Ni120", "Cu50", "电压0~5V", "电压0~10V", "电流0~20mA",
                           "电流4~20mA", "电压0~50mV"});
    // The voltage input that is item 13 of InputB is item 15 here, the shift the two extra sensors
    // cause.
    EXPECT_EQ(family::valueItems("InputG")[15], "电压0~5V");
    // Pattern and step lists are numbered, not named: patterns "0" to "15" and steps "-0" to
    // "-15", sixteen of each.
    const auto patterns = family::valueItems("StartPatternX");
    const auto steps = family::valueItems("StartStepX");
    ASSERT_EQ(patterns.size(), 16u);
    ASSERT_EQ(steps.size(), 16u);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(patterns[i], std::to_string(i));
        EXPECT_EQ(steps[i], "-" + std::to_string(i));
    }
    // A numeric parameter such as SV, an empty name and an unknown name all give an empty list.
    EXPECT_TRUE(family::valueItems("SV").empty());
    EXPECT_TRUE(family::valueItems("").empty());
    EXPECT_TRUE(family::valueItems("NoSuchControl").empty());
}

// ShownAs::Item marks a parameter chosen from a list; each of its control names must have a
// non-empty list.
TEST(ValueItems, EveryEnumeratedParameterHasItemsForEachOfItsControls) {
    for (const auto& e : family::parameterMap()) {
        if (e.shown != family::ShownAs::Item) continue;
        for (const auto control : e.controls) {
            if (control.empty()) continue;
            EXPECT_FALSE(family::valueItems(control).empty()) << control;
        }
    }
}

TEST(DecimalsRules, Rx1InputType) {
    // One decimal for K2, J2, T2, JPt100-1, JPt100-2, Pt100-2 and Pt100-3 only.
    const int expected[19] = {255, 1, 255, 1, 255, 1, 255, 255, 255, 255, 255, 1, 1, 255, 1, 1, 255, 255, 255};
    // rx1Decimals maps an RX1 input-type index to 1 or 255. A type past the 19-entry table, such
    // as 0xFFFF, falls back to 255.
    for (std::uint32_t type = 0; type < 19; ++type) EXPECT_EQ(family::rx1Decimals(type), expected[type]) << "input type " << type;
    EXPECT_EQ(family::rx1Decimals(0xFFFF), 255);
}

// A nonzero decimal pointer gives that many decimals whatever the unit. With pointer 0, units 0
// and 1 give 255 and unit 2 gives plain 0 decimals.
TEST(DecimalsRules, PointerAndUnit) {
    const struct {
        std::uint32_t pointer, unit;
        int decimals;
    } cases[] = {
        {0, 1, 255}, {0, 0, 255},  // no decimals on a temperature: tenths shown rounded
        {0, 2, 0},                 // no decimals on a voltage/current input: a plain integer
        {1, 1, 1},   {2, 0, 2},    {3, 2, 3}, {1, 2, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(family::pointerDecimals(c.pointer, c.unit), c.decimals) << c.pointer << "/" << c.unit;
    // rx7SetValueMaxLength gives 6 for three decimals and 5 for two or none; kRx5Decimals is a
    // fixed 1.
    EXPECT_EQ(family::rx7SetValueMaxLength(3), 6);
    EXPECT_EQ(family::rx7SetValueMaxLength(2), 5);
    EXPECT_EQ(family::rx7SetValueMaxLength(0), 5);
    EXPECT_EQ(family::kRx5Decimals, 1);
}

// All nine cases fit mode = (out1 == 1 ? 1 : 0) + (out2 == 1 ? 2 : 0), an index into the four
// HeatCool items. So {1, 1} gives 3 and {2, 1} gives 2, while 3 or 0xFFFF for output 1 add
// nothing. For rxHeat1CoolMode, the four status words fit bit 2: 0x0004 and 0xFFFF give 1, while
// 0x0003 and 0xFFFB give 0.
TEST(HeatCoolRules, Rx5FromOutputFunctionsAndRx1FromStatusWord) {
    const struct {
        std::uint32_t out1, out2;
        int mode;
    } cases[] = {
        {0, 0, 0}, {1, 0, 1}, {0, 1, 2}, {1, 1, 3},
        {2, 1, 2},  // output 1 an alarm, output 2 cooling: "加热/冷却"
        {3, 0, 0},  // proportional output 1 adds nothing
        {1, 2, 1}, {2, 2, 0}, {0xFFFF, 1, 2},
    };
    for (const auto& c : cases) EXPECT_EQ(family::rx5HeatCoolMode(c.out1, c.out2), c.mode) << c.out1 << "/" << c.out2;
    EXPECT_EQ(family::rx1HeatCoolMode(0x0004), 1);
    EXPECT_EQ(family::rx1HeatCoolMode(0xFFFF), 1);
    EXPECT_EQ(family::rx1HeatCoolMode(0x0003), 0);
    EXPECT_EQ(family::rx1HeatCoolMode(0xFFFB), 0);
}

// keyLockIndex gives a LockStatus item index for a lock word, or none. RX2 accepts 0, 1, 2, 10 and
// 11, and 3, 12 and 0xFFFF give none. RX1 follows the formula below: 30 gives 30/15 + 0/2 = 2, and
// 15 gives 1 + 5/2 = 3, past the three items, hence none. A station of no family gives none even
// for 0.
TEST(KeyLockRules, IndexFromLockWord) {
    const std::optional<int> none;
    const struct {
        std::uint8_t model;
        std::uint32_t value;
        std::optional<int> index;
    } cases[] = {
        {B, 0, 0},  {B, 1, 1},  {B, 11, 2}, {B, 2, 2},  {B, 10, 1}, {B, 3, none}, {B, 12, none}, {B, 0xFFFF, none},
        {G, 0, 0},  {G, 1, 1},  {G, 11, 2}, {G, 2, 2},
        // RX1: word / 15 + (word mod 10) / 2.
        {A, 0, 0},  {A, 2, 1},  {A, 4, 2},  {A, 1, 0},  {A, 11, 0}, {A, 30, 2},   {A, 15, none},
        // RX5: from the access code, bit 0 first.
        {C, 8, 0},  {C, 1, 1},  {C, 3, 1},  {C, 2, 2},  {C, 4, 2},  {C, 0, 0},
        {0xFF, 0, none},
    };
    for (const auto& c : cases) EXPECT_EQ(family::keyLockIndex(c.model, c.value), c.index) << c.model << " word " << c.value;
    // The index is a position in valueItems("LockStatus"), so RX2's word 11 selects the third
    // item.
    EXPECT_EQ(family::valueItems("LockStatus")[*family::keyLockIndex(B, 11)], "SV可设");
}

// keyLockWriteValue goes the other way. Item 2 writes 11 on RX1, RX2 and RX5 but 2 on RX7, and
// items 0 and 1 write their own index.
TEST(KeyLockRules, WordWrittenForItem) {
    const struct {
        std::uint8_t model;
        int index, word;
    } cases[] = {
        {B, 2, 11}, {A, 2, 11}, {C, 2, 11}, {G, 2, 2},  // "SV可设" is 11 everywhere but on RX7
        {B, 0, 0},  {B, 1, 1},  {G, 1, 1},  {A, 0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(family::keyLockWriteValue(c.model, c.index), c.word) << c.model << " item " << c.index;
}

// The cases fit the lowest set bit among bits 0 to 2 deciding the level: bit 0 gives 3, bit 1
// gives 2, bit 2 gives 1, and none of them gives 0. So 6 (bits 1 and 2) gives 2, 15 gives 3, and
// 8, with only bit 3, gives 0 as 0 does.
TEST(Rx5Protection, LevelFromAccessCode) {
    const struct {
        std::uint32_t code;
        int level;
    } cases[] = {{8, 0}, {0, 0}, {4, 1}, {2, 2}, {6, 2}, {1, 3}, {7, 3}, {15, 3}};
    for (const auto& c : cases) EXPECT_EQ(family::rx5ProtectionLevel(c.code), c.level) << "code " << c.code;
}

// The cases fit these rules: RX1 and RX2 ask for a refresh when bit 0 is clear, so 0xFE and 0x80
// refresh and 0x01 and 0x81 do not. RX7 refreshes when bit 7 is clear. RX5 and a station of no
// family never do.
TEST(RefreshTriggers, StatusBitsByFamily) {
    const struct {
        std::uint8_t model;
        std::uint32_t bits;
        bool refresh;
    } cases[] = {
        {A, 0x00, true}, {A, 0x01, false}, {A, 0xFE, true},
        {B, 0x80, true}, {B, 0x81, false},
        {G, 0x01, true}, {G, 0x7F, true}, {G, 0x80, false},
        {C, 0x00, false}, {C, 0xFF, false},  // RX5 never asks from its status bits
        {0xFF, 0x00, false},
    };
    for (const auto& c : cases) EXPECT_EQ(family::statusBitsRequestRefresh(c.model, c.bits), c.refresh) << c.model << " bits " << c.bits;
}

// RX7 alarm option registers are 0x1107 + n for alarms 1 to 3, and 0 or 4 give none. The
// extra-function texts are indexed by bit minus kFirstExtraFunctionBit, so bit 11 and
// kSlopeUnitBit land on their own entries.
TEST(BitFields, Rx7OptionRegistersAndTexts) {
    EXPECT_EQ(family::alarmOptionRegister(1), 0x1108);
    EXPECT_EQ(family::alarmOptionRegister(2), 0x1109);
    EXPECT_EQ(family::alarmOptionRegister(3), 0x110A);
    EXPECT_FALSE(family::alarmOptionRegister(0));
    EXPECT_FALSE(family::alarmOptionRegister(4));
    EXPECT_EQ(family::kOutputInversionRegister, 0x1103);
    EXPECT_EQ(family::kExtraFunctionRegister, 0x4717);
    EXPECT_EQ(family::kOutputConfigRegister, 0x471F);
    EXPECT_EQ(family::kAlarmOptionTexts[3], "峰值");
    EXPECT_EQ(family::kOutputInversionTexts[1], "输出二反向");
    EXPECT_EQ(family::kExtraFunctionTexts[family::kSlopeUnitBit - family::kFirstExtraFunctionBit], "Prog.单位");
    EXPECT_EQ(family::kExtraFunctionTexts[11 - family::kFirstExtraFunctionBit], "固定冷椄点");
}

// ---- bulk parameter image ----------------------------------------------------------------------

TEST(ImageLayout, ByFamily) {
    // RX1, RX2 and RX5 share one layout: 256 four-byte slots fill bytes 0..1023, and four
    // four-byte trailer fields follow at 1024, 1028, 1032 and 1036. RX7 packs 108 two-byte words
    // into bytes 0..215 and keeps one-byte trailer fields at 256..259. Unknown families have no
    // layout.
    for (const std::uint8_t m : {A, B, C}) {
        const auto layout = family::imageLayout(m);
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->kind, family::ImageKind::ByteSlots);
        EXPECT_EQ(layout->entries, 256u);
        EXPECT_EQ(layout->entrySize, 4u);
        EXPECT_EQ(layout->modelOffset, 1024u);
        EXPECT_EQ(layout->versionHighOffset, 1028u);
        EXPECT_EQ(layout->versionLowOffset, 1032u);
        EXPECT_EQ(layout->sumOffset, 1036u);
        EXPECT_EQ(layout->trailerFieldSize, 4u);
    }
    const auto rx7 = family::imageLayout(G);
    ASSERT_TRUE(rx7);
    EXPECT_EQ(rx7->kind, family::ImageKind::WordPairs);
    EXPECT_EQ(rx7->entries, 108u);
    EXPECT_EQ(rx7->entrySize, 2u);
    EXPECT_EQ(rx7->modelOffset, 256u);
    EXPECT_EQ(rx7->versionHighOffset, 257u);
    EXPECT_EQ(rx7->versionLowOffset, 258u);
    EXPECT_EQ(rx7->sumOffset, 259u);
    EXPECT_EQ(rx7->trailerFieldSize, 1u);
    EXPECT_FALSE(family::imageLayout(0xFF));
    EXPECT_FALSE(family::imageLayout('J'));
}

// Image word k maps to register 0x1001 + k up to k = 59 and to 0x1100 + (k - 60) from 60 on. For
// example, 107 gives 0x1100 + 47 = 0x112F, and 108 is past the 108 words and gives none.
TEST(ImageLayout, Rx7WordRegisters) {
    const struct {
        std::size_t k;
        std::optional<std::uint16_t> reg;
    } cases[] = {{0, 0x1001}, {4, 0x1005}, {59, 0x103C}, {60, 0x1100}, {63, 0x1103}, {107, 0x112F}, {108, std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(family::imageWordRegister(c.k), c.reg) << "word " << c.k;
}

TEST(ParameterImageAccess, SlotsAndWordsStayInTheirBytes) {
    family::ParameterImage image{};
    // Filling with 0xEE makes any byte written outside a slot show up.
    image.fill(0xEE);
    // Slot k occupies bytes 4k..4k+3, so slot 5 is bytes 20..23. The value goes into the first
    // byte and the other three are cleared, while bytes 19 and 24 keep the fill.
    family::setImageSlot(image, 5, 0xAB);
    EXPECT_EQ(image[20], 0xAB);
    EXPECT_EQ(image[21], 0);  // the upper bytes of a slot are 0
    EXPECT_EQ(image[22], 0);
    EXPECT_EQ(image[23], 0);
    EXPECT_EQ(image[19], 0xEE);
    EXPECT_EQ(image[24], 0xEE);
    EXPECT_EQ(family::imageSlot(image, 5), 0xAB);
    // Slot 255 is bytes 1020..1023, the last ones before the trailer at 1024.
    family::setImageSlot(image, 255, 0x12);
    EXPECT_EQ(image[1020], 0x12);
    EXPECT_EQ(image[1024], 0xEE);  // the last slot ends before the trailer

    family::ParameterImage words{};
    // Word k occupies bytes 2k and 2k+1, low byte first: word 3 is at 6 and 7, word 107 at 214 and
    // 215.
    family::setImageWord(words, 3, 0x1234);
    EXPECT_EQ(words[6], 0x34);  // low byte first
    EXPECT_EQ(words[7], 0x12);
    EXPECT_EQ(family::imageWord(words, 3), 0x1234);
    family::setImageWord(words, 107, 0xBEEF);
    EXPECT_EQ(words[214], 0xEF);
    EXPECT_EQ(words[215], 0xBE);

    // Indexes past the layout read 0 and write nothing.
    const family::ParameterImage before = image;
    // Slot 256, word 108 and the largest size_t index all lie past the layout; writing them must
    // leave every byte as it was, which the whole-array comparison checks.
    family::setImageSlot(image, 256, 0x55);
    family::setImageWord(image, 108, 0x5555);
    family::setImageWord(image, static_cast<std::size_t>(-1), 0x5555);
    EXPECT_EQ(image, before);
    // Reads past the layout give 0.
    EXPECT_EQ(family::imageSlot(image, 256), 0);
    EXPECT_EQ(family::imageWord(image, 108), 0);
}

TEST(ParameterImageTrailer, ByteSlotsKeepA32BitSum) {
    family::ParameterImage image{};
    const auto layout = *family::imageLayout(C);
    // makeTrailer splits version 0x0120 into high byte 0x01 and low byte 0x20 and sums them with
    // the model code: 0x43 + 0x01 + 0x20 = 0x64. Each field goes little-endian into its four
    // bytes, and readTrailer gives back the same four values.
    family::writeTrailer(image, layout, family::makeTrailer(layout.kind, C, 0x0120));
    const std::uint8_t expected[16] = {0x43, 0, 0, 0, 0x01, 0, 0, 0, 0x20, 0, 0, 0, 0x64, 0, 0, 0};
    for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(image[1024 + i], expected[i]) << "byte " << 1024 + i;
    EXPECT_EQ(family::readTrailer(image, layout), (family::ImageTrailer{0x43, 0x01, 0x20, 0x64}));

    // 'C' + 0xFF + 0xFF = 0x241: the full sum, not its low byte.
    family::writeTrailer(image, layout, family::makeTrailer(layout.kind, C, 0xFFFF));
    // The sum's second byte lands at 1037, within its four-byte field, and trailerSumMatches
    // accepts the full sum.
    EXPECT_EQ(image[1036], 0x41);
    EXPECT_EQ(image[1037], 0x02);
    EXPECT_TRUE(family::trailerSumMatches(family::readTrailer(image, layout)));
}

TEST(ParameterImageTrailer, WordPairsKeepAnEightBitSumAfterTheWords) {
    // For RX7 the trailer starts at 256, after the 216 word bytes, and the sum is kept modulo 256
    // in the single byte at 259.
    family::ParameterImage image{};
    const auto layout = *family::imageLayout(G);
    for (std::size_t k = 0; k < family::kImageWords; ++k) family::setImageWord(image, k, 0xFFFF);
    family::writeTrailer(image, layout, family::makeTrailer(layout.kind, G, 0x0170));
    EXPECT_EQ(image[215], 0xFF);  // the words are untouched
    EXPECT_EQ(image[256], 0x47);
    EXPECT_EQ(image[257], 0x01);
    EXPECT_EQ(image[258], 0x70);
    EXPECT_EQ(image[259], 0xB8);  // (0x47 + 0x01 + 0x70) mod 256
    // Only the four trailer bytes are written; byte 260 keeps its zero.
    EXPECT_EQ(image[260], 0x00);
    const auto trailer = family::readTrailer(image, layout);
    EXPECT_EQ(trailer, (family::ImageTrailer{0x47, 0x01, 0x70, 0xB8}));
    EXPECT_TRUE(family::trailerSumMatches(trailer));
    // Flipping one bit of the stored sum must make trailerSumMatches fail.
    image[259] ^= 0x01;
    EXPECT_FALSE(family::trailerSumMatches(family::readTrailer(image, layout)));

    // 'G' + 0xFF + 0xFF = 0x245 keeps only its low byte.
    EXPECT_EQ(family::makeTrailer(family::ImageKind::WordPairs, G, 0xFFFF), (family::ImageTrailer{0x47, 0xFF, 0xFF, 0x45}));
}

}  // namespace
}  // namespace korvan::parameters
