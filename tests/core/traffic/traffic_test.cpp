// The traffic log: records of exchanges as an engineer reads them, secrets masked in every field,
// the bounded ring, and the bus statistics.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/frame.hpp"
#include "traffic/bus_statistics.hpp"
#include "traffic/traffic_log.hpp"

namespace korvan {
namespace {

using serial::ExchangeRequest;
using serial::ExchangeResult;
using protocol::Framing;
using serial::Outcome;
using traffic::TrafficRecord;
using traffic::Verdict;
using Bytes = std::vector<std::uint8_t>;

// Each character becomes one byte, so an ASCII reply frame such as ":0103...\r\n" can be written
// as text.
Bytes Ascii(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A six-byte request as the program builds them.
ExchangeRequest Request(const Bytes& body, protocol::Framing framing) {
    // The six bytes are station, function, address high and low, then value or count high and low;
    // {0x01, 0x03, 0x47, 0x00, 0x00, 0x02} gives station 1, function 03, address 0x4700, 2.
    ExchangeRequest r;
    r.request = protocol::Request::OfCode(body[0], body[1], static_cast<std::uint16_t>(body[2] << 8 | body[3]),
                                          static_cast<std::uint16_t>(body[4] << 8 | body[5]));
    r.framing = framing;
    return r;
}

// The bytes on the wire are the request framed as the request itself says, so the log sees exactly
// what a test also hands it as sent.
Bytes Sent(const ExchangeRequest& r) { return r.request.frame(r.framing); }

// The controller's echo of a write: the request frame itself.
ExchangeResult Echo(const ExchangeRequest& r) {
    // A reply that carries the sent frame back unchanged, so a secret value is present in the echo
    // too and must be masked there as well.
    ExchangeResult result;
    result.outcome = Outcome::Reply;
    result.function = r.request.function();
    result.received = Sent(r);
    return result;
}

std::vector<TrafficRecord> Describe(const ExchangeRequest& r, const ExchangeResult& result) {
    // Fixed times 1,000,000 and 1,000,040 put 40 ms between request and reply, which is the "40
    // ms" the records are checked for; 0x5AA5 is the unlock word the secret rules look for.
    return traffic::DescribeExchange(r, Sent(r), result, 1'000'000, 1'000'040, traffic::DefaultSecretRules(0x5AA5));
}

std::string Everything(const TrafficRecord& r) {
    // The line, CSV and hex forms are joined so that one search for a hidden value covers every
    // field a record is shown or saved in.
    return traffic::FormatLine(r) + "|" + traffic::FormatCsv(r) + "|" + r.hex;
}

struct SecretCase {
    const char* name;
    Bytes body;
    protocol::Framing framing;
    bool secret;
    std::vector<std::string> hidden;  // what must appear nowhere (value and check, as text and hex)
};

// 0x1234 written to the level-1 password, 0x5AA5 (the unlock word) to the unlock register, and
// an ordinary set point write that stays readable.
const SecretCase kSecretCases[] = {
    {"AsciiPassword", {0x03, 0x06, 0x10, 0x6B, 0x12, 0x34}, protocol::Framing::Ascii, true, {"1234", "4660", "31 32 33 34"}},
    {"AsciiPasswordSwitch", {0x03, 0x06, 0x10, 0x6F, 0xAB, 0xCD}, protocol::Framing::Ascii, true, {"ABCD", "43981"}},
    {"RtuPassword", {0x03, 0x06, 0x10, 0x6B, 0x12, 0x34}, protocol::Framing::Rtu, true, {"12 34", "1234", "4660"}},
    {"AsciiUnlock", {0x01, 0x06, 0x18, 0x8F, 0x5A, 0xA5}, protocol::Framing::Ascii, true, {"5AA5", "23205"}},
    {"RtuUnlock", {0x01, 0x06, 0x18, 0x8F, 0x5A, 0xA5}, protocol::Framing::Rtu, true, {"5A A5", "5AA5"}},
    {"AsciiSetPoint", {0x01, 0x06, 0x47, 0x01, 0x01, 0x2C}, protocol::Framing::Ascii, false, {}},
};

class SecretTest : public ::testing::TestWithParam<SecretCase> {};

TEST_P(SecretTest, ValueAndCheckOfASecretWriteAppearNowhereInRequestOrEcho) {
    const SecretCase& c = GetParam();
    const ExchangeRequest r = Request(c.body, c.framing);
    const std::vector<TrafficRecord> records = Describe(r, Echo(r));
    // A request record and a reply record, in that order, for each exchange.
    ASSERT_EQ(records.size(), 2u);
    for (const TrafficRecord& record : records) {
        const std::string all = Everything(record);
        for (const std::string& hidden : c.hidden) EXPECT_EQ(all.find(hidden), std::string::npos) << hidden << " in " << all;
        // The mask "****" appears in the meaning exactly when the write is secret, in both
        // records.
        EXPECT_EQ(record.meaning.find("****") != std::string::npos, c.secret) << record.meaning;
        EXPECT_EQ(record.station, c.body[0]);
    }
    // The register stays readable: the engineer sees what was written where.
    EXPECT_NE(records[0].meaning.find("write"), std::string::npos);
    if (!c.secret) {
        EXPECT_NE(records[0].meaning.find("012C (300)"), std::string::npos);
        // The last byte 84 follows from the six bytes: 01+06+47+01+01+2C = 0x7C, and 0x100 - 0x7C
        // = 0x84.
        EXPECT_EQ(records[0].text, ":01064701012C84");
    }
}

INSTANTIATE_TEST_SUITE_P(Writes, SecretTest, ::testing::ValuesIn(kSecretCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TrafficRecord, DescribesReadsTimeOutsAndRefusals) {
    // A read of two registers from 0x4700 at station 1.
    const ExchangeRequest read = Request({0x01, 0x03, 0x47, 0x00, 0x00, 0x02}, protocol::Framing::Ascii);
    ExchangeResult reply;
    reply.outcome = Outcome::Reply;
    // Byte count 04, then the values 00FA and 0320, which the reply's meaning lists after the
    // address.
    reply.received = Ascii(":01030400FA0320DB\r\n");
    std::vector<TrafficRecord> r = Describe(read, reply);
    EXPECT_EQ(r[0].meaning, "03 read 4700 x2");
    // Checked the same way: 01+03+47+00+00+02 = 0x4D, and 0x100 - 0x4D = 0xB3.
    EXPECT_EQ(r[0].text, ":010347000002B3");
    EXPECT_EQ(r[1].meaning, "03 4700: 00FA 0320");
    EXPECT_EQ(r[1].verdict, Verdict::Reply);
    EXPECT_EQ(r[1].outcome, "40 ms");
    // The two times given in Describe are kept in the records, 1,000,040 - 1,000,000 = 40.
    EXPECT_EQ(r[1].timeMs - r[0].timeMs, 40);

    ExchangeResult silent;  // Timeout, nothing received
    r = Describe(read, silent);
    EXPECT_EQ(r[1].verdict, Verdict::Timeout);
    // With nothing received, the station is still taken from the request.
    EXPECT_EQ(r[1].station, 1);
    EXPECT_EQ(r[1].hex, "");
    EXPECT_EQ(r[1].outcome, "接收资料愈时 (40 ms)");

    ExchangeResult refused;
    refused.outcome = Outcome::Exception;
    refused.exceptionCode = 2;
    // Function 0x83 with exception code 02, followed by the two check bytes C0 F1.
    refused.received = {0x01, 0x83, 0x02, 0xC0, 0xF1};
    r = Describe(Request({0x01, 0x03, 0x47, 0x00, 0x00, 0x02}, protocol::Framing::Rtu), refused);
    EXPECT_EQ(r[0].hex, "01 03 47 00 00 02 D0 BF");
    // An RTU frame has only hex; the text column stays empty.
    EXPECT_EQ(r[0].text, "");
    EXPECT_EQ(r[1].meaning, "83 exception 02");
    EXPECT_EQ(r[1].verdict, Verdict::Exception);
    // The refusal's text for code 2, then the reply time.
    EXPECT_EQ(r[1].outcome, "非法功能地址 !!! (40 ms)");
}

TEST(TrafficRecord, CsvQuotesFieldsThatHoldSeparators) {
    TrafficRecord r;
    r.station = 7;
    r.meaning = "a, \"b\"";
    r.timeMs = 0;
    const std::string csv = traffic::FormatCsv(r);
    // The meaning holds a comma and quotes, so it is wrapped in quotes with each inner quote
    // doubled; two empty fields stand between the station and the meaning.
    EXPECT_NE(csv.find(",7,,,\"a, \"\"b\"\"\","), std::string::npos) << csv;
}

// A log fed by hand: each exchange 30 ms, the clock of the exchanges put on the wall clock.
struct LogRig {
    explicit LogRig(std::size_t capacity = traffic::TrafficLog::kCapacity)
        : log(traffic::DefaultSecretRules(0x5AA5), [] { return std::int64_t{5'000'000}; }, capacity) {}
    void exchange(std::uint8_t station, Outcome outcome, std::int64_t replyMs) {
        const ExchangeRequest r = Request({station, 0x03, 0x47, 0x00, 0x00, 0x01}, protocol::Framing::Rtu);
        ExchangeResult result;
        result.outcome = outcome;
        // Each reply arrives replyMs after its request; the next exchange starts 100 ms after this
        // one began.
        log.exchanged(r, Sent(r), result, now, now + replyMs);
        now += 100;
    }
    traffic::TrafficLog log;
    std::int64_t now = 0;
};

TEST(TrafficLog, KeepsTheLastFramesInItsRingAndTellsItsListeners) {
    // A ring of six records holds three exchanges.
    LogRig rig(6);
    struct Counter : traffic::TrafficLog::Listener {
        std::vector<std::string> heard;
        void recorded(const TrafficRecord& r) override { heard.push_back(traffic::DirectionArrow(r.direction)); }
    } counter;
    rig.log.addListener(&counter);
    // Five exchanges make ten records; only the last six, stations 3 to 5, remain.
    for (std::uint8_t s = 1; s <= 5; ++s) rig.exchange(s, Outcome::Reply, 30);
    ASSERT_EQ(rig.log.records().size(), 6u);
    EXPECT_EQ(rig.log.records().front().station, 3);  // stations 1 and 2 went out of the ring
    EXPECT_EQ(rig.log.records().back().station, 5);
    // Counts every record ever added, including those pushed out of the ring.
    EXPECT_EQ(rig.log.added(), 10u);
    EXPECT_EQ(counter.heard.size(), 10u);
    EXPECT_EQ(counter.heard[0], "TX");
    EXPECT_EQ(counter.heard[1], "RX");
    // The first exchange ended at the wall clock's time when the log first heard of one.
    EXPECT_EQ(rig.log.records().back().timeMs, 5'000'000 + 400);
    rig.log.removeListener(&counter);
    rig.log.clear();
    EXPECT_TRUE(rig.log.records().empty());
    // Clearing also empties the statistics, not only the ring.
    EXPECT_TRUE(rig.log.statistics().stations().empty());
}

TEST(BusStatistics, CountsEachOutcomeAndTheReplyTimesOfAnswersOnly) {
    LogRig rig;
    // Station 2: reply times 10..100 ms, one of each, then two time-outs, a check error, a refusal.
    for (int ms = 10; ms <= 100; ms += 10) rig.exchange(2, Outcome::Reply, ms);
    rig.exchange(2, Outcome::Timeout, 1000);
    rig.exchange(2, Outcome::Timeout, 1000);
    rig.exchange(2, Outcome::BadCheck, 55);
    rig.exchange(2, Outcome::Exception, 5);
    // A wrong address is counted under faults, as the expectations below show.
    rig.exchange(2, Outcome::WrongAddress, 12);
    rig.exchange(3, Outcome::Reply, 44);
    const auto& stations = rig.log.statistics().stations();
    ASSERT_EQ(stations.size(), 2u);
    const traffic::StationStatistics& s = stations.at(2);
    // 10 replies + 2 time-outs + 1 check error + 1 refusal + 1 wrong address = 15.
    EXPECT_EQ(s.requests, 15u);
    EXPECT_EQ(s.replies, 10u);
    EXPECT_EQ(s.timeouts, 2u);
    EXPECT_EQ(s.checkErrors, 1u);
    EXPECT_EQ(s.exceptions, 1u);
    EXPECT_EQ(s.faults, 1u);
    // 13 timed answers: 5 10 12 20 30 40 50 55 60 70 80 90 100 (time-outs have none).
    EXPECT_EQ(s.lastMs, 12);
    // The seventh of the thirteen sorted times is 50.
    EXPECT_EQ(s.medianMs(), 50);
    EXPECT_EQ(s.p95Ms(), 100);
    EXPECT_EQ(s.maxMs, 100);
    EXPECT_EQ(stations.at(3).medianMs(), 44);
    const std::vector<std::string> rows = rig.log.statistics().rows();
    ASSERT_EQ(rows.size(), 3u);
    // Three rows for two stations, station 2 in second place: station, requests, replies,
    // time-outs, check errors, refusals, faults, last, median, p95, max.
    EXPECT_EQ(rows[1], "2\t15\t10\t2\t1\t1\t1\t12\t50\t100\t100");
}

}  // namespace
}  // namespace korvan
