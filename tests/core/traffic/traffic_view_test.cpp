// The traffic window's logic: filters keep a request with its reply, pause freezes the table,
// and saving writes what passes the filters (and refuses what is not a plain file).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "protocol/frame.hpp"
#include "traffic/traffic_view.hpp"

namespace korvan {
namespace {

using serial::Outcome;
using traffic::TrafficView;

struct ViewRig {
    ViewRig() : log(traffic::DefaultSecretRules(0x5AA5), [] { return std::int64_t{0}; }), view(log) {}
    void exchange(std::uint8_t station, Outcome outcome) {
        serial::ExchangeRequest r;
        r.request = protocol::Request::Read(station, 0x4700, 1);
        r.framing = protocol::Framing::Rtu;
        serial::ExchangeResult result;
        result.outcome = outcome;
        log.exchanged(r, r.request.frame(r.framing), result, now, now + 30);
        now += 100;
    }
    // The table's rows below its header: "direction station outcome" of each.
    std::vector<std::string> shown() {
        view.refresh();
        std::vector<std::string> rows;
        const auto& items = view.view()["TrafficRows"].items;
        for (std::size_t i = 1; i < items.size(); ++i) {
            std::vector<std::string> cells;
            std::istringstream in(items[i]);
            for (std::string cell; std::getline(in, cell, '\t');) cells.push_back(cell);
            rows.push_back(cells.at(1) + " " + cells.at(2) + " " + cells.at(3));
        }
        return rows;
    }
    traffic::TrafficLog log;
    TrafficView view;
    std::int64_t now = 0;
};

using Rows = std::vector<std::string>;

TEST(TrafficView, FiltersKeepEachRequestWithItsReply) {
    ViewRig rig;
    rig.exchange(1, Outcome::Reply);
    rig.exchange(2, Outcome::Timeout);
    rig.exchange(1, Outcome::BadCheck);
    EXPECT_EQ(rig.shown(), (Rows{"TX 1 ", "RX 1 30 ms", "TX 2 ", "RX 2 接收资料愈时 (30 ms)", "TX 1 ",
                                 "RX 1 接收资料中检查码错误 !!! (30 ms)"}));
    EXPECT_EQ(rig.view.view()["StationFilter"].items, (std::vector<std::string>{"全部站号", "1", "2"}));

    rig.view.StationFilterSelect(1);  // station 1
    EXPECT_EQ(rig.shown(), (Rows{"TX 1 ", "RX 1 30 ms", "TX 1 ", "RX 1 接收资料中检查码错误 !!! (30 ms)"}));
    rig.view.OutcomeFilterSelect(static_cast<int>(TrafficView::OutcomeFilter::AnyError));
    EXPECT_EQ(rig.shown(), (Rows{"TX 1 ", "RX 1 接收资料中检查码错误 !!! (30 ms)"}));
    rig.view.StationFilterSelect(0);
    rig.view.OutcomeFilterSelect(static_cast<int>(TrafficView::OutcomeFilter::Timeouts));
    EXPECT_EQ(rig.shown(), (Rows{"TX 2 ", "RX 2 接收资料愈时 (30 ms)"}));
}

TEST(TrafficView, PauseFreezesTheTableUntilResumedAndClearEmptiesLogAndFilter) {
    ViewRig rig;
    rig.exchange(1, Outcome::Reply);
    ASSERT_EQ(rig.shown().size(), 2u);
    rig.view.PauseBtClick();
    EXPECT_EQ(rig.view.view().text("PauseBt"), "继续");
    rig.exchange(1, Outcome::Reply);
    EXPECT_EQ(rig.shown().size(), 2u);
    rig.view.PauseBtClick();
    EXPECT_EQ(rig.shown().size(), 4u);
    rig.view.ClearBtClick();
    EXPECT_TRUE(rig.shown().empty());
    EXPECT_TRUE(rig.log.statistics().stations().empty());
    EXPECT_EQ(rig.view.view()["StationFilter"].items, (std::vector<std::string>{"全部站号"}));
}

TEST(TrafficView, SavesWhatPassesTheFiltersAndRefusesADirectory) {
    ViewRig rig;
    rig.exchange(1, Outcome::Reply);
    rig.exchange(2, Outcome::Timeout);
    rig.view.refresh();               // the user picks from what the window shows
    rig.view.StationFilterSelect(2);  // station 2
    const std::string csv = ::testing::TempDir() + "korvan-traffic.csv";
    ASSERT_EQ(rig.view.save(csv, true), "");
    std::ifstream in(csv);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], traffic::CsvHeader() + "\r");
    EXPECT_NE(lines[1].find(",TX,2,02 03 47 00 00 01 "), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find(",RX,2,,,,接收资料愈时 (30 ms),timeout,30"), std::string::npos) << lines[2];

    const std::string problem = rig.view.save(::testing::TempDir(), false);
    EXPECT_NE(problem.find(::testing::TempDir()), std::string::npos) << problem;
}

}  // namespace
}  // namespace korvan
