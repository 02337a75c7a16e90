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
    // The log is declared before the view, so it is built first and already exists when the view
    // takes it.
    ViewRig() : log(traffic::DefaultSecretRules(0x5AA5), [] { return std::int64_t{0}; }), view(log) {}
    void exchange(std::uint8_t station, Outcome outcome) {
        serial::ExchangeRequest r;
        r.request = protocol::Request::Read(station, 0x4700, 1);
        r.framing = protocol::Framing::Rtu;
        serial::ExchangeResult result;
        result.outcome = outcome;
        // A one-register RTU read whose reply comes 30 ms later; the next exchange starts 100 ms
        // on.
        log.exchanged(r, r.request.frame(r.framing), result, now, now + 30);
        now += 100;
    }
    // The table's rows below its header: "direction station outcome" of each.
    std::vector<std::string> shown() {
        // The rows are taken from the view only after a refresh, so each call sees the log as it
        // is now.
        view.refresh();
        std::vector<std::string> rows;
        const auto& items = view.view()["TrafficRows"].items;
        // Row 0 is the header.
        for (std::size_t i = 1; i < items.size(); ++i) {
            std::vector<std::string> cells;
            std::istringstream in(items[i]);
            for (std::string cell; std::getline(in, cell, '\t');) cells.push_back(cell);
            // Cells 1 to 3 are direction, station and outcome; a request has no outcome, hence
            // rows such as "TX 1 ".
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
    // An entry for all stations, then each station the log has seen.
    EXPECT_EQ(rig.view.view()["StationFilter"].items, (std::vector<std::string>{"全部站号", "1", "2"}));

    // Index 1 in the list above is station 1.
    rig.view.StationFilterSelect(1);  // station 1
    EXPECT_EQ(rig.shown(), (Rows{"TX 1 ", "RX 1 30 ms", "TX 1 ", "RX 1 接收资料中检查码错误 !!! (30 ms)"}));
    rig.view.OutcomeFilterSelect(static_cast<int>(TrafficView::OutcomeFilter::AnyError));
    // Only the check error exchange is left, its request kept with it.
    EXPECT_EQ(rig.shown(), (Rows{"TX 1 ", "RX 1 接收资料中检查码错误 !!! (30 ms)"}));
    // Index 0 shows all stations again, so only the time-out filter applies.
    rig.view.StationFilterSelect(0);
    rig.view.OutcomeFilterSelect(static_cast<int>(TrafficView::OutcomeFilter::Timeouts));
    EXPECT_EQ(rig.shown(), (Rows{"TX 2 ", "RX 2 接收资料愈时 (30 ms)"}));
}

// The window's meaning and outcome columns in Chinese, for a request and its reply.
struct ShownCase {
    const char* name;
    protocol::Request request;
    Outcome outcome;
    std::vector<std::uint8_t> reply;  // RTU, without the CRC (added here)
    const char* requestMeaning;
    const char* replyMeaning;
    const char* replyOutcome;
};

TEST(TrafficView, ShowsMeaningAndOutcomeInChinese) {
    const std::vector<ShownCase> cases = {
        {"read", protocol::Request::Read(1, 0x4700, 2), Outcome::Reply, {0x01, 0x03, 0x04, 0x00, 0xFA, 0x03, 0x20},
         "03 读取 4700 2笔", "03 4700: 00FA 0320", "30 ms"},
        {"write", protocol::Request::Write(1, 0x4701, 300), Outcome::Reply, {0x01, 0x06, 0x47, 0x01, 0x01, 0x2C},
         "06 写入 4701 = 012C (300)", "06 回传 4701 = 012C", "30 ms"},
        {"refused", protocol::Request::Read(1, 0x4700, 2), Outcome::Exception, {0x01, 0x83, 0x02},
         "03 读取 4700 2笔", "83 异常 02", "非法功能地址 !!! (30 ms)"},
        {"broadcast", protocol::Request::Write(0, 0x4701, 300), Outcome::Broadcast, {},
         "广播 06 写入 4701 = 012C (300)", "", "广播 (30 ms)"},
    };
    for (const ShownCase& c : cases) {
        // A fresh log and view for each case, so the table holds only that case's two rows.
        traffic::TrafficLog log(traffic::DefaultSecretRules(0x5AA5), [] { return std::int64_t{0}; });
        TrafficView view(log);
        serial::ExchangeRequest r;
        r.request = c.request;
        r.framing = protocol::Framing::Rtu;
        serial::ExchangeResult result;
        result.outcome = c.outcome;
        // Only a refusal carries an exception code, here 2.
        result.exceptionCode = c.outcome == Outcome::Exception ? 2 : 0;
        if (!c.reply.empty()) {
            result.received = c.reply;
            const std::uint16_t crc = protocol::Crc16(c.reply);
            // The CRC is appended low byte first; the broadcast has no reply bytes and gets none.
            result.received.push_back(static_cast<std::uint8_t>(crc & 0xFF));
            result.received.push_back(static_cast<std::uint8_t>(crc >> 8));
        }
        log.exchanged(r, r.request.frame(r.framing), result, 0, 30);
        view.refresh();
        const auto& items = view.view()["TrafficRows"].items;
        ASSERT_EQ(items.size(), 3u) << c.name;
        auto cells = [](const std::string& row) {
            std::vector<std::string> out;
            std::istringstream in(row);
            for (std::string cell; std::getline(in, cell, '\t');) out.push_back(cell);
            // getline gives no cell for an empty field at the end of a row, so the list is padded
            // to seven cells so that indices 3 and 4 always exist.
            out.resize(7);
            return out;
        };
        EXPECT_EQ(cells(items[1])[4], c.requestMeaning) << c.name;
        EXPECT_EQ(cells(items[2])[4], c.replyMeaning) << c.name;
        EXPECT_EQ(cells(items[2])[3], c.replyOutcome) << c.name;
        // The log itself keeps the words scripts read.
        ASSERT_EQ(log.records().size(), 2u);
        // The Chinese words are the view's display form; the record's own meaning does not contain
        // them.
        EXPECT_EQ(log.records()[0].meaning.find("读取"), std::string::npos) << c.name;
    }
}

TEST(TrafficView, PauseFreezesTheTableUntilResumedAndClearEmptiesLogAndFilter) {
    ViewRig rig;
    rig.exchange(1, Outcome::Reply);
    ASSERT_EQ(rig.shown().size(), 2u);
    rig.view.PauseBtClick();
    // While paused, the button shows the word for resuming.
    EXPECT_EQ(rig.view.view().text("PauseBt"), "继续");
    rig.exchange(1, Outcome::Reply);
    // The second exchange is logged, but the frozen table still shows only the first.
    EXPECT_EQ(rig.shown().size(), 2u);
    rig.view.PauseBtClick();
    // Resuming shows both exchanges at once.
    EXPECT_EQ(rig.shown().size(), 4u);
    rig.view.ClearBtClick();
    EXPECT_TRUE(rig.shown().empty());
    EXPECT_TRUE(rig.log.statistics().stations().empty());
    // Clearing leaves only the all-stations entry in the station filter.
    EXPECT_EQ(rig.view.view()["StationFilter"].items, (std::vector<std::string>{"全部站号"}));
}

TEST(TrafficView, SavesWhatPassesTheFiltersAndRefusesADirectory) {
    ViewRig rig;
    rig.exchange(1, Outcome::Reply);
    rig.exchange(2, Outcome::Timeout);
    // Without this refresh the station list would not yet hold station 2 at index 2.
    rig.view.refresh();               // the user picks from what the window shows
    rig.view.StationFilterSelect(2);  // station 2
    const std::string csv = ::testing::TempDir() + "korvan-traffic.csv";
    // An empty string means the file was written.
    ASSERT_EQ(rig.view.save(csv, true), "");
    std::ifstream in(csv);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u);
    // Lines end in CR LF, and getline removes only the LF.
    EXPECT_EQ(lines[0], traffic::CsvHeader() + "\r");
    EXPECT_NE(lines[1].find(",TX,2,02 03 47 00 00 01 "), std::string::npos) << lines[1];
    // The reply of a time-out has empty hex, text and meaning fields; then the outcome, the word
    // "timeout" and the 30 ms.
    EXPECT_NE(lines[2].find(",RX,2,,,,接收资料愈时 (30 ms),timeout,30"), std::string::npos) << lines[2];

    const std::string problem = rig.view.save(::testing::TempDir(), false);
    // Saving to a directory returns a problem that names the path.
    EXPECT_NE(problem.find(::testing::TempDir()), std::string::npos) << problem;
}

}  // namespace
}  // namespace korvan
