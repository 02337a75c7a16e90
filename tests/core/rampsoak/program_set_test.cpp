// The program set's texts, its "*.r$s" file and the preview curve's geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "rampsoak/program_curve.hpp"
#include "rampsoak/program_set.hpp"

namespace korvan::rampsoak {
namespace {

TEST(ProgramSet, TextsOfTheTable) {
    // Set points are tenths (-5 shows as "-0.5") and times are minutes shown as hh:mm (90 is
    // "01:30").
    EXPECT_EQ(SetPointText(-5), "-0.5");
    EXPECT_EQ(SetPointText(1234), "123.4");
    EXPECT_EQ(SetPointText(0), "0.0");
    EXPECT_EQ(TimeText(90), "01:30");
    EXPECT_EQ(TimeText(900), "15:00");
    // In the large family links 0 to 15 name a program and 16 and 17 have their own texts; in the
    // small family 8 already has the text of 16.
    EXPECT_EQ(LinkText(ProgramFamily::Large, 15), "程序 15");
    EXPECT_EQ(LinkText(ProgramFamily::Large, 16), "结束");
    EXPECT_EQ(LinkText(ProgramFamily::Large, 17), "停止");
    EXPECT_EQ(LinkText(ProgramFamily::Small, 8), "结束");

    ProgramSet set;
    set.family = ProgramFamily::Small;
    set.setPoint[static_cast<std::size_t>(set.stepIndex(2, 3))] = -5;
    set.time[static_cast<std::size_t>(set.stepIndex(2, 3))] = 90;
    set.cyclesRef(2) = 7;
    set.linkRef(2) = 8;
    // In these cases column 3 shows program 2, and rows 8 and 9 hold step 3's set point and time,
    // with row headers in column 0.
    EXPECT_EQ(CellText(set, 3, 0), "程序 2");
    EXPECT_EQ(CellText(set, 0, 8), "目标设定3");
    EXPECT_EQ(CellText(set, 0, 9), "设定时间3");
    EXPECT_EQ(CellText(set, 3, 8), "-0.5");
    EXPECT_EQ(CellText(set, 3, 9), "01:30");
    EXPECT_EQ(CellText(set, 3, 18), "7");   // cycles row of the small family
    EXPECT_EQ(CellText(set, 3, 19), "结束");  // link row
    // Large family: row 33 is a time row and row 34 the cycles, and column 17 lies past the last
    // program.
    EXPECT_EQ(CellAt(ProgramFamily::Large, 1, 34).kind, CellKind::Cycles);
    EXPECT_EQ(CellAt(ProgramFamily::Large, 1, 33).kind, CellKind::Time);
    EXPECT_EQ(CellAt(ProgramFamily::Large, 17, 2).kind, CellKind::None);  // no program 16
}

// Fills every field inside its range so a round trip can lose nothing unseen: the start program is
// the last program, the start step is 5 only where the shape has one, set points alternate between
// large positive and negative values, and times run from 0 to 900.
ProgramSet Filled(ProgramFamily family) {
    ProgramSet set;
    set.family = family;
    const auto& shape = set.shape();
    set.header[0] = shape.programs - 1;
    set.header[1] = shape.startStep ? 5 : 0;
    for (int p = 0; p < shape.programs; ++p) {
        set.lastStepRef(p) = p % shape.steps;
        set.cyclesRef(p) = 99 - p;
        set.linkRef(p) = shape.maxLink - p % 3;
    }
    for (int k = 0; k < shape.programs * shape.steps; ++k) {
        set.setPoint[static_cast<std::size_t>(k)] = k % 2 ? -k : 32767 - k;
        set.time[static_cast<std::size_t>(k)] = (k * 13) % 901;
    }
    return set;
}

TEST(ProgramFile, RoundTripsAndRefusesWhatDoesNotFit) {
    for (ProgramFamily family : {ProgramFamily::Large, ProgramFamily::Small}) {
        const ProgramSet set = Filled(family);
        const std::vector<std::uint8_t> bytes = EncodeFile(set);
        // Large files are 1078 bytes and small files 285; both end in the four bytes 55 AA 12 34.
        ASSERT_EQ(bytes.size(), family == ProgramFamily::Large ? 1078u : 285u);
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.end() - 4, bytes.end()), (std::vector<std::uint8_t>{0x55, 0xAA, 0x12, 0x34}));
        const auto back = DecodeFile(bytes, family);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, set);

        const ProgramFamily other = family == ProgramFamily::Large ? ProgramFamily::Small : ProgramFamily::Large;
        // A file of the other family, one byte short, or with a changed last byte must all be
        // refused.
        EXPECT_FALSE(DecodeFile(bytes, other));  // a file of the other family
        std::vector<std::uint8_t> shorter(bytes.begin(), bytes.end() - 1);
        EXPECT_FALSE(DecodeFile(shorter, family));
        std::vector<std::uint8_t> unsigned_ = bytes;
        unsigned_.back() = 0x35;
        EXPECT_FALSE(DecodeFile(unsigned_, family));
    }
    // Header values out of range are refused, never used as program or step numbers.
    struct Bad {
        // The family whose file is damaged, the byte offset poked and the value written there.
        ProgramFamily family;
        std::size_t offset;
        std::uint8_t value;
    };
    // Each case sets one byte of an otherwise valid file to a value the decoder must refuse; the
    // last two set the high byte of a time so that it reads 1024 or more, or 65280 or more.
    for (const Bad bad : {Bad{ProgramFamily::Large, 1072, 16}, Bad{ProgramFamily::Large, 1073, 16},
                          Bad{ProgramFamily::Large, 1024, 16}, Bad{ProgramFamily::Large, 1040, 100},
                          Bad{ProgramFamily::Large, 1056, 18}, Bad{ProgramFamily::Small, 280, 8},
                          Bad{ProgramFamily::Small, 0, 8}, Bad{ProgramFamily::Small, 16, 9},
                          Bad{ProgramFamily::Large, 2, 0x04}, Bad{ProgramFamily::Small, 26, 0xFF}}) {  // times 1024.., 65280..

        // Encoded afresh each time, so only the one poked byte differs from a valid file.
        std::vector<std::uint8_t> bytes = EncodeFile(Filled(bad.family));
        bytes[bad.offset] = bad.value;
        EXPECT_FALSE(DecodeFile(bytes, bad.family)) << bad.offset;
    }
}

// A chain 0 -> 1 -> 0: green first runs, navy repetitions, gray from the return to program 0 on.
TEST(ProgramCurve, ColoursFollowTheChainAndItsLoop) {
    ProgramSet set;
    set.family = ProgramFamily::Small;
    // Program 0: two steps of 10 minutes at 100.0, run twice, then program 1: one step of 20
    // minutes at 20.0, then back to 0. Total: 2 × 20 + 20 = 60 minutes.
    set.lastStepRef(0) = 1;
    set.cyclesRef(0) = 1;
    set.linkRef(0) = 1;
    set.linkRef(1) = 0;
    set.setPoint[static_cast<std::size_t>(set.stepIndex(0, 0))] = 1000;
    set.time[static_cast<std::size_t>(set.stepIndex(0, 0))] = 10;
    set.setPoint[static_cast<std::size_t>(set.stepIndex(0, 1))] = 1000;
    set.time[static_cast<std::size_t>(set.stepIndex(0, 1))] = 10;
    set.setPoint[static_cast<std::size_t>(set.stepIndex(1, 0))] = 200;
    set.time[static_cast<std::size_t>(set.stepIndex(1, 0))] = 20;
    const Curve curve = ProgramCurve(set, 560);
    ASSERT_TRUE(curve.visible);
    EXPECT_EQ(curve.totalMinutes, 60);
    ASSERT_GE(curve.lines.size(), 6u);
    EXPECT_EQ(curve.lines[0].colour, kCurveGreen);  // program 0, first run
    EXPECT_EQ(curve.lines[1].colour, kCurveGreen);
    EXPECT_EQ(curve.lines[2].colour, kCurveNavy);   // its repetition
    EXPECT_EQ(curve.lines[4].colour, kCurveGreen);  // program 1
    EXPECT_EQ(curve.lines[5].colour, kCurveGray);   // back at program 0: the loop has closed
    for (const CurveLine& l : curve.lines) {
        EXPECT_LE(l.x1, 560);
        EXPECT_GE(l.y1, 2);
        EXPECT_LE(l.y1, kCurveHeight);
    }
    // 1000 is the highest set point, so its line starts at the top row 2.
    EXPECT_EQ(curve.lines[0].y1, 2);  // the highest set point at the top
    EXPECT_EQ(curve.lines[4].y1, curve.y(200));
    // The loop keeps drawing past 60 minutes until it comes within 20 pixels of the width.
    EXPECT_GE(curve.lines.back().x1, 560 - 20);  // drawn on until the width is reached
}

TEST(ProgramCurve, EndsInOliveOrStaysBlank) {
    ProgramSet set;
    set.family = ProgramFamily::Large;
    // 17 ends the chain after this one step of 30 minutes: the step line, then an olive hold
    // running to x 998 of the width 1000.
    set.linkRef(0) = 17;  // end and stop
    set.setPoint[0] = 500;
    set.time[0] = 30;
    const Curve curve = ProgramCurve(set, 1000);
    ASSERT_EQ(curve.lines.size(), 2u);
    EXPECT_EQ(curve.lines[1].colour, kCurveOlive);
    EXPECT_EQ(curve.lines[1].x1, 998);

    // With no time and no linked program there is nothing to draw, so the curve is marked
    // invisible.
    set.time[0] = 0;  // every step of no time, no linked program
    EXPECT_FALSE(ProgramCurve(set, 1000).visible);
}

// The readout under the mouse gives back what was drawn: at the pixel of each step's end the
// time and set point of that step, to one pixel's worth where the scale divides.
TEST(ProgramCurve, ReadoutGivesTheDrawnPoint) {
    // Steps of program 0 with the size to draw them in and whether the curve is expected to be
    // decimal.
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> steps;  // set point (tenths), minutes
        int width, height;
        bool decimal;
    };
    // "stretched" spreads 40 minutes over 502 pixels; "squeezed" puts 1800 minutes into 300.
    const Case cases[] = {
        {"stretched", {{1000, 10}, {1000, 10}, {200, 20}}, 502, 127, false},
        {"squeezed", {{1234, 600}, {300, 900}, {2500, 300}}, 300, 60, true},
    };
    for (const Case& c : cases) {
        ProgramSet set;
        set.family = ProgramFamily::Large;
        set.linkRef(0) = 17;  // end and stop: the path ends in the hold
        set.lastStepRef(0) = static_cast<int>(c.steps.size()) - 1;
        for (std::size_t s = 0; s < c.steps.size(); ++s) {
            set.setPoint[s] = c.steps[s].first;
            set.time[s] = c.steps[s].second;
        }
        const Curve curve = ProgramCurve(set, c.width, c.height);
        ASSERT_TRUE(curve.visible) << c.name;
        EXPECT_EQ(curve.decimal, c.decimal) << c.name;
        // Running total, so each step is read at the x of its own end.
        int minutes = 0;
        for (const auto& [tenths, time] : c.steps) {
            minutes += time;
            const std::optional<CurveReading> r = ReadCurve(curve, curve.x(minutes));
            ASSERT_TRUE(r) << c.name << " at " << minutes;
            // Exact unless the scale divides, then off by at most one pixel's worth, xFactor or
            // yFactor.
            EXPECT_NEAR(r->minutes, minutes, curve.xDivides ? curve.xFactor : 0) << c.name;
            EXPECT_NEAR(r->tenths, tenths, curve.yDivides ? curve.yFactor : 0) << c.name;
            EXPECT_GE(curve.y(tenths), 2) << c.name << ": no point on the border";
            EXPECT_LE(curve.y(tenths), c.height - 3) << c.name << ": no point on the border";
        }
        // Left of the curve and at the width itself there is nothing to read.
        EXPECT_FALSE(ReadCurve(curve, -1)) << c.name;
        EXPECT_FALSE(ReadCurve(curve, c.width)) << c.name << ": past the hold";
    }
}

}  // namespace
}  // namespace korvan::rampsoak
