#include <gtest/gtest.h>

#include <vector>

#include "monitor/display_rules.hpp"

namespace korvan::monitor {
namespace {

TEST(DisplayValueText, WordsAndDecimalsCodes) {
    struct Case {
        std::int64_t word;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {0xFF9C, 1, "- 10.0"},   // -100 in tenths
        {0xFFF6, 1, "- 1.0"},
        {1232, 255, "123"},      // tenths rounded half up
        {1235, 255, "124"},
        {255, 255, "26"},
        {0x8000, 0, "- 32768"},
        {0x7FFF, 0, "32767"},
        {-5, 1, "- 0.5"},        // a negative number counts like a negative word
        {5, 2, "0.05"},
        {1205, 2, "12.05"},
        {12345, 3, "12.345"},
        {7, 3, "0.007"},
        {0, 1, "0.0"},
        {100, 4, ""},            // no such code
        {100, 254, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(family::DisplayValueText(c.word, c.decimals), c.text) << c.word << "/" << c.decimals;
}

TEST(DisplayRules, PvErrorTextsByLowNibble) {
    const std::vector<std::pair<std::uint32_t, const char*>> cases = {
        {0x8001, "请稍待..."}, {0x8002, "请稍待..."}, {0x8003, "传感器未接"}, {0x8004, "信号错误"},
        {0x8006, "信号错误"},  {0x8005, "超过范围"},  {0x8007, "内存失效"},   {0x8008, ""},
        {0x800F, ""},          {0x8013, "传感器未接"},
    };
    for (auto [code, text] : cases) EXPECT_EQ(PvErrorText(code), text) << std::hex << code;
    EXPECT_EQ(PvErrorOfWord(0x8003), 0x8003u);
    EXPECT_EQ(PvErrorOfWord(0x7F03), 0u);
    EXPECT_EQ(PvErrorOfWord(0x8103), 0u);  // -32509 is a value, not an error code
}

TEST(DisplayRules, Rx1LampRemap) {
    struct Case {
        std::uint8_t raw, shown;
    };
    const Case cases[] = {
        {0x20, 0x30},  // bit 5 (output 2 on the RX1 bus) is alarm 1 on the panel and stays set
        {0x10, 0x02},  // bit 4 becomes alarm 2, and alarm 1 takes the clear bit 5
        {0x08, 0x04},  // degrees C and F are the other way round
        {0x04, 0x08},
        {0x0C, 0x0C},
        {0xC1, 0xC1},  // alarm 3, output 1, AT keep their places
        {0x00, 0x00},
    };
    for (const Case& c : cases) EXPECT_EQ(RemapRx1LedBits(c.raw), c.shown) << int(c.raw);
    EXPECT_EQ(UnitText(RemapRx1LedBits(0x08)), "C");
    EXPECT_EQ(UnitText(0x08), "F");
    EXPECT_EQ(UnitText(0x0C), "C");
    EXPECT_EQ(UnitText(0x00), "EU");
}

TEST(DisplayRules, OutputsAndAlarmLampsByFamily) {
    struct Case {
        const char* what;
        OutputInputs in;
        OutputLayout out;
    };
    // OutputLayout: output1, output2, alarm1, alarm2, alarm3, output1Cools, output2Cools
    const Case cases[] = {
        {"RX5 output 1 is an alarm, output 2 cools", {'C', 0, 2, 1}, {false, true, true, false, false, true, true}},
        {"RX5 heat and cool", {'C', 2, 0, 1}, {true, true, false, false, false, false, true}},
        {"RX1 heats", {'A', 0}, {true, false, true, true, false, false, true}},
        {"RX1 cools", {'A', 1}, {true, false, true, true, false, true, false}},
        {"RX2 heat only: alarm 3 instead of output 2", {'B', 0}, {true, false, true, true, true, false, true}},
        {"RX2 heat/cool", {'B', 2}, {true, true, true, true, false, false, true}},
        {"RX2 cool/heat", {'B', 3}, {true, true, true, true, false, true, false}},
        {"RX7 output 1 not on the display", {'G', 0, 0, 0, 0x00}, {false, true, true, true, false, false, false}},
        {"RX7 both outputs, output 2 cools", {'G', 2, 0, 0, 0x04}, {true, true, true, true, false, false, true}},
        {"RX7 mode 4 with new firmware", {'G', 4, 0, 0, 0x04, 0x170}, {true, false, true, true, true, false, false}},
        {"RX7 mode 4 with old firmware", {'G', 4, 0, 0, 0x04, 0x16F}, {true, false, true, true, false, false, false}},
        {"RX7 mode 6", {'G', 6, 0, 0, 0x04, 0x200}, {true, false, true, true, false, false, true}},
        {"RX7 cooling output 1", {'G', 1, 0, 0, 0x04}, {true, true, true, true, false, true, false}},
    };
    for (const Case& c : cases) EXPECT_EQ(DecideOutputs(c.in), c.out) << c.what;
}

TEST(DisplayRules, ProgramHeaterAndRemoteTexts) {
    const std::vector<std::uint16_t> patternStep = {0, 0, 0, 5, 3};
    EXPECT_EQ(ProgramInfoText(patternStep, 0, 1), "03-05");
    const std::vector<std::uint16_t> setValue = {1};
    EXPECT_EQ(ProgramInfoText(setValue, 1234, 1), "123.4");
    // hours from W2 (minutes), minutes and seconds from W1 (seconds)
    const std::vector<std::uint16_t> remaining = {2, 3725, 62};
    EXPECT_EQ(ProgramInfoText(remaining, 0, 1), "01:02:05");
    const std::vector<std::uint16_t> longRun = {2, 59, 6000};
    EXPECT_EQ(ProgramInfoText(longRun, 0, 1), "100:00:59");
    const std::vector<std::uint16_t> other = {3, 1, 2, 3, 4};
    EXPECT_EQ(ProgramInfoText(other, 0, 1), "");
    EXPECT_EQ(ProgramInfoText({}, 0, 1), "00-00");  // a short reply reads as zeros, never past its end

    EXPECT_EQ(HeaterCurrentText(1, 125), "CT1= 12.5 A");
    EXPECT_EQ(HeaterCurrentText(2, 0), "CT2= 0.0 A");
    EXPECT_EQ(RemoteInputText(10250, 1), "Rm= 10.250mA");
    EXPECT_EQ(RemoteInputText(10250, 0), "Rm= 10.250mA");
    EXPECT_EQ(RemoteInputText(2500, 2), "Rm= 2.500V");
    EXPECT_EQ(RemoteInputText(2500, -1), "Rm= 2.500V");
}

}  // namespace
}  // namespace korvan::monitor
