// korvan-cli monitor as a separate process: the demo line in virtual time, korvan-sim on a
// pseudo-terminal in RTU, a simulator that repeats its replies or dies in the middle of a run,
// and bad arguments.
// Every output line is parsed as JSON here, by a parser of the test's own. Every run is bounded;
// children are always killed.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "support/cli.hpp"
#include "support/sim_process.hpp"

namespace korvan::e2e {
namespace {

using testing::ChildProcess;
using testing::KorvanSim;
using testing::Lines;
using testing::RunResult;

// Bounds for a loaded machine, never reached when things work: the demo line runs in virtual
// time (well under a second of real time), a pty run is bounded by --seconds.
constexpr std::int64_t kCliMs = 15000;
constexpr const char* kTimeoutText = "接收资料愈时";
constexpr const char* kDemoLine = "9600,7,E,1,ASCII";

// ---- a small JSON reader: one flat object per line ------------------------------------------------

using Value = std::variant<std::nullptr_t, long, std::string>;
using Object = std::map<std::string, Value>;

class JsonReader {
public:
    explicit JsonReader(const std::string& text) : s_(text) {}

    std::optional<Object> object() {
        Object o;
        if (!eat('{')) return std::nullopt;
        if (!eat('}')) {
            do {
                auto key = string();
                if (!key || !eat(':')) return std::nullopt;
                auto value = this->value();
                if (!value || !o.emplace(*key, *value).second) return std::nullopt;  // no repeated key
            } while (eat(','));
            if (!eat('}')) return std::nullopt;
        }
        return i_ == s_.size() ? std::optional<Object>(o) : std::nullopt;
    }

private:
    bool eat(char c) {
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    std::optional<Value> value() {
        if (s_.compare(i_, 4, "null") == 0) {
            i_ += 4;
            return Value(nullptr);
        }
        if (i_ < s_.size() && s_[i_] == '"') {
            auto text = string();
            return text ? std::optional<Value>(*text) : std::nullopt;
        }
        const std::size_t start = i_;
        eat('-');
        while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
        if (i_ == start || s_[i_ - 1] == '-') return std::nullopt;
        return Value(std::stol(s_.substr(start, i_ - start)));
    }
    static void appendUtf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | cp >> 6);
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | cp >> 12);
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    std::optional<std::string> string() {
        if (!eat('"')) return std::nullopt;
        std::string out;
        while (i_ < s_.size()) {
            const unsigned char c = static_cast<unsigned char>(s_[i_++]);
            if (c == '"') return out;
            if (c < 0x20) return std::nullopt;  // control characters must be escaped
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (i_ >= s_.size()) return std::nullopt;
            const char e = s_[i_++];
            switch (e) {
                case '"': case '\\': case '/': out += e; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'u': {
                    if (i_ + 4 > s_.size()) return std::nullopt;
                    appendUtf8(out, static_cast<unsigned>(std::stoul(s_.substr(i_, 4), nullptr, 16)));
                    i_ += 4;
                    break;
                }
                default: return std::nullopt;
            }
        }
        return std::nullopt;
    }

    const std::string& s_;
    std::size_t i_ = 0;
};

// Every line must be a JSON object; a line that is not fails the test.
std::vector<Object> Parse(const std::string& out) {
    std::vector<Object> objects;
    for (const std::string& line : Lines(out)) {
        auto o = JsonReader(line).object();
        EXPECT_TRUE(o.has_value()) << "not a JSON object: " << line;
        if (o) objects.push_back(*o);
    }
    return objects;
}

bool IsEvent(const Object& o) { return o.count("event") != 0; }
long Number(const Object& o, const std::string& key) {
    auto it = o.find(key);
    return it != o.end() && std::holds_alternative<long>(it->second) ? std::get<long>(it->second) : -1;
}
std::string Text(const Object& o, const std::string& key) {
    auto it = o.find(key);
    return it != o.end() && std::holds_alternative<std::string>(it->second) ? std::get<std::string>(it->second) : "?";
}
bool IsNull(const Object& o, const std::string& key) {
    auto it = o.find(key);
    return it != o.end() && std::holds_alternative<std::nullptr_t>(it->second);
}

const std::set<std::string> kReadingKeys = {"station", "address", "family", "pv",         "sv",  "lamps",
                                            "out1",    "out2",    "error",  "error_code", "time"};
const std::set<std::string> kEventKeys = {"event", "code", "station", "address", "text", "time"};

// The lines without their "time": what two runs on the same virtual line have in common (each run
// counts its times from the wall clock at its start).
std::string WithoutTimes(const std::string& out) {
    static const std::regex time(R"(,"time":"[^"]*")");
    return std::regex_replace(out, time, "");
}

std::set<std::string> Keys(const Object& o) {
    std::set<std::string> keys;
    for (const auto& [k, v] : o) keys.insert(k);
    return keys;
}

// A reading as a healthy controller gives it: the value texts of the display, LED bits of a
// byte, outputs within 0..100.0 % or absent.
void ExpectPlausibleReading(const Object& o) {
    ASSERT_EQ(Keys(o), kReadingKeys);
    const std::regex value("(- )?[0-9]+(\\.[0-9]{1,3})?");
    EXPECT_TRUE(std::regex_match(Text(o, "pv"), value)) << Text(o, "pv");
    EXPECT_TRUE(std::regex_match(Text(o, "sv"), value)) << Text(o, "sv");
    EXPECT_GE(Number(o, "lamps"), 0);
    EXPECT_LE(Number(o, "lamps"), 255);
    for (const char* out : {"out1", "out2"}) {
        if (IsNull(o, out)) continue;
        EXPECT_GE(Number(o, out), 0) << out;
        EXPECT_LE(Number(o, out), 1000) << out;
    }
}

RunResult Cli(std::vector<std::string> args) {
    args.insert(args.begin(), "monitor");
    return testing::RunCli(std::move(args), kCliMs);
}

std::vector<std::string> Stations(std::initializer_list<int> addresses) {
    std::vector<std::string> args;
    for (int a : addresses) args.insert(args.end(), {"--station", std::to_string(a)});
    return args;
}

std::vector<std::string> Demo(std::vector<std::string> tail) {
    std::vector<std::string> args = {"--demo", "--line", kDemoLine};
    args.insert(args.end(), tail.begin(), tail.end());
    return args;
}

std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// ---- the demo line -------------------------------------------------------------------------------

TEST(CliMonitorDemo, FourStationsGiveReadingsOfEveryFamilyInStationOrder) {
    // The demo line has RX1, RX2, RX5, RX7 at addresses 1..4; the stations are connected in the
    // order given, so station 1 is address 4 here.
    const RunResult r = Cli(Demo(With(Stations({4, 3, 2, 1}), {"--count", "40"})));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<Object> lines = Parse(r.out);
    ASSERT_EQ(lines.size(), 40u) << r.out;

    const std::map<long, std::string> familyOfAddress = {{1, "RX1"}, {2, "RX2"}, {3, "RX5"}, {4, "RX7"}};
    std::map<long, int> readingsOfStation;
    for (const Object& o : lines) {
        ASSERT_FALSE(IsEvent(o)) << "no errors expected on the demo line: " << Text(o, "text");
        ExpectPlausibleReading(o);
        const long station = Number(o, "station");
        EXPECT_EQ(Number(o, "address"), 5 - station);
        EXPECT_EQ(Text(o, "family"), familyOfAddress.at(Number(o, "address")));
        EXPECT_TRUE(IsNull(o, "error"));
        ++readingsOfStation[station];
    }
    // Each status step goes to every station before the next step: the stations take turns.
    EXPECT_EQ(readingsOfStation, (std::map<long, int>{{1, 10}, {2, 10}, {3, 10}, {4, 10}}));
    // The simulated processes move: PV is not frozen at one value.
    std::set<std::string> pvOfStation1;
    for (const Object& o : lines)
        if (Number(o, "station") == 1) pvOfStation1.insert(Text(o, "pv"));
    EXPECT_GT(pvOfStation1.size(), 1u);
}

TEST(CliMonitorDemo, SecondsAreVirtualAndTheRunIsDeterministic) {
    const auto start = std::chrono::steady_clock::now();
    const RunResult shortRun = Cli(Demo(With(Stations({2}), {"--seconds", "30"})));
    const RunResult longRun = Cli(Demo(With(Stations({2}), {"--seconds", "300"})));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(shortRun.exitCode, 0) << shortRun.err;
    ASSERT_EQ(longRun.exitCode, 0) << longRun.err;
    // Five and a half virtual minutes cost no real minutes: the bound is a third of what a run in
    // real time would take, which a busy machine or the sanitizers do not come near.
    EXPECT_LT(ms, 110'000);
    const std::size_t shortLines = Parse(shortRun.out).size();
    const std::size_t longLines = Parse(longRun.out).size();
    // A cycle of one station takes well under a second; ten times the time, about ten times the lines.
    EXPECT_GT(shortLines, 30u);
    EXPECT_GT(longLines, 9 * shortLines);
    EXPECT_LT(longLines, 11 * shortLines + 2);
    // The same virtual clock and simulated processes: the short run is the start of the long one.
    const std::string shortLinesText = WithoutTimes(shortRun.out);
    EXPECT_EQ(WithoutTimes(longRun.out).substr(0, shortLinesText.size()), shortLinesText);
}

// An unattended run of hours holds what its first minute held: nothing of the line's traffic is
// kept beyond the exchange on hand (an hour of four stations kept every frame: 34 MB against 7).
TEST(CliMonitorDemo, AnHourHoldsNoMoreMemoryThanAMinute) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer keeps freed memory aside, so the peak says nothing here";
#endif
    const RunResult minute = Cli(Demo(With(Stations({1, 2, 3, 4}), {"--seconds", "60"})));
    const RunResult hour = Cli(Demo(With(Stations({1, 2, 3, 4}), {"--seconds", "3600"})));
    ASSERT_EQ(minute.exitCode, 0) << minute.err;
    ASSERT_EQ(hour.exitCode, 0) << hour.err;
    ASSERT_GT(minute.peakResidentKb, 0);
    EXPECT_LT(hour.peakResidentKb, minute.peakResidentKb + 3 * 1024)
        << "a minute " << minute.peakResidentKb << " kB, an hour " << hour.peakResidentKb << " kB";
}

TEST(CliMonitorDemo, ASilentOnlyStationTimesOutFourTimesIsDroppedAndExitsOne) {
    // No demo controller has address 9.
    const RunResult r = Cli(Demo(Stations({9})));
    ASSERT_EQ(r.exitCode, 1) << r.out << r.err;
    const std::vector<Object> lines = Parse(r.out);
    ASSERT_EQ(lines.size(), 5u) << r.out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ASSERT_EQ(Keys(lines[i]), kEventKeys);
        EXPECT_EQ(Text(lines[i], "event"), i < 4 ? "error" : "dropped");
        EXPECT_EQ(Text(lines[i], "code"), i < 4 ? "timeout" : "dropped");
        EXPECT_EQ(Number(lines[i], "station"), 1);
        EXPECT_EQ(Number(lines[i], "address"), 9);
        EXPECT_EQ(Text(lines[i], "text"), kTimeoutText);
    }
    // The catalogue's text itself, not \u escapes.
    EXPECT_NE(r.out.find(std::string("\"text\":\"") + kTimeoutText + "\""), std::string::npos);
}

TEST(CliMonitorDemo, ASilentStationBesideAnAnsweringOneIsDroppedAndPollingGoesOn) {
    const RunResult r = Cli(Demo(With(Stations({9, 2}), {"--seconds", "20"})));
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::vector<Object> lines = Parse(r.out);
    std::size_t dropAt = lines.size();
    int errors = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!IsEvent(lines[i])) continue;
        EXPECT_EQ(Number(lines[i], "station"), 1) << "station 2 answers";
        EXPECT_EQ(Text(lines[i], "text"), kTimeoutText);
        if (Text(lines[i], "event") == "dropped") {
            EXPECT_EQ(dropAt, lines.size()) << "dropped twice";
            dropAt = i;
        } else {
            ++errors;
        }
    }
    ASSERT_LT(dropAt, lines.size()) << r.out;
    EXPECT_EQ(errors, 4);
    // Station 2 goes on being read after the drop; its readings carry no error of their own.
    std::size_t after = 0;
    for (std::size_t i = dropAt + 1; i < lines.size(); ++i) {
        ASSERT_FALSE(IsEvent(lines[i]));
        ExpectPlausibleReading(lines[i]);
        EXPECT_EQ(Number(lines[i], "station"), 2);
        EXPECT_EQ(Text(lines[i], "family"), "RX2");
        EXPECT_TRUE(IsNull(lines[i], "error")) << "station 2 had no error";
        ++after;
    }
    EXPECT_GT(after, 20u);
}

// ---- korvan-sim on a pseudo-terminal ---------------------------------------------------------------

const std::vector<std::string> kFourFamiliesRtu = {"--pty", "--line", "9600,8,N,1,RTU", "--controller", "rx1@1",
                                                   "--controller", "rx2@2", "--controller", "rx5@3", "--controller", "rx7@4"};
const std::vector<std::string> kFourStations = {"--station", "1", "--station", "2", "--station", "3", "--station", "4"};

TEST(CliMonitorPty, RtuReadingsOfAllFourFamilies) {
    KorvanSim sim(kFourFamiliesRtu);
    ASSERT_FALSE(sim.device().empty()) << "korvan-sim printed no device";
    const RunResult r = Cli(With({"--device", sim.device(), "--line", "9600,8,N,1,RTU", "--count", "24"}, kFourStations));
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<Object> lines = Parse(r.out);
    ASSERT_EQ(lines.size(), 24u) << r.out;
    const std::map<long, std::string> familyOfStation = {{1, "RX1"}, {2, "RX2"}, {3, "RX5"}, {4, "RX7"}};
    std::map<long, int> readings;
    for (const Object& o : lines) {
        if (IsEvent(o)) {
            // Real time: on a loaded machine a reply can miss its 110 ms now and then (and its late
            // bytes spoil the next one). That is reported and polling goes on; a drop is not expected.
            ASSERT_EQ(Keys(o), kEventKeys);
            EXPECT_EQ(Text(o, "event"), "error") << Text(o, "text");
            continue;
        }
        ExpectPlausibleReading(o);
        const long station = Number(o, "station");
        EXPECT_EQ(Number(o, "address"), station);
        EXPECT_EQ(Text(o, "family"), familyOfStation.at(station));
        ++readings[station];
    }
    ASSERT_EQ(readings.size(), 4u) << r.out;
    for (const auto& [station, n] : readings) EXPECT_GE(n, 3) << "station " << station << "\n" << r.out;
}

TEST(CliMonitorPty, ASimulatorKilledMidRunIsAPortFailureThatDropsEveryStationAndExitsOne) {
    KorvanSim sim(kFourFamiliesRtu);
    ASSERT_FALSE(sim.device().empty()) << "korvan-sim printed no device";
    ChildProcess cli(With({KORVAN_CLI_PATH, "monitor", "--device", sim.device(), "--line", "9600,8,N,1,RTU", "--seconds", "60"},
                          kFourStations));
    // Wait until every station has been read once.
    std::set<long> seen;
    while (seen.size() < 4) {
        const auto line = cli.readLine(kCliMs);
        ASSERT_TRUE(line.has_value()) << "no reading of every station; got: " << cli.out() << cli.err();
        const auto o = JsonReader(*line).object();
        ASSERT_TRUE(o.has_value()) << *line;
        if (!IsEvent(*o)) seen.insert(Number(*o, "station"));
    }
    const std::size_t before = cli.out().size();
    sim.process().signal(SIGKILL);

    // The hang-up is a failure of the device, heard at once: no four time-outs per station.
    const auto start = std::chrono::steady_clock::now();
    const std::optional<int> exitCode = cli.waitExit(kCliMs);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(exitCode.has_value()) << "korvan-cli hung after the simulator died";
    EXPECT_EQ(*exitCode, 1) << cli.err();
    EXPECT_LT(ms, 3000);
    EXPECT_NE(cli.err().find("hung up"), std::string::npos) << cli.err();

    // After the kill: perhaps readings of replies already on the way and errors (a reply cut
    // short), then the failure as one event naming the device's fault, then every station
    // dropped with that text; nothing else after the failure.
    bool failed = false;
    std::string failure;
    std::map<long, int> dropped;
    for (const Object& o : Parse(cli.out().substr(before))) {
        if (!IsEvent(o)) {
            EXPECT_FALSE(failed) << "a reading after the port failed";
            continue;
        }
        const std::string event = Text(o, "event");
        if (event == "port") {
            EXPECT_FALSE(failed) << "the failure reported twice";
            failure = Text(o, "text");
            EXPECT_NE(failure.find("hung up"), std::string::npos) << failure;
            failed = true;
        } else if (event == "dropped") {
            EXPECT_TRUE(failed) << "dropped before the failure was reported";
            EXPECT_EQ(Text(o, "text"), failure);
            ++dropped[Number(o, "station")];
        } else {
            EXPECT_EQ(event, "error");
            EXPECT_FALSE(failed) << "an error after the port failed: " << Text(o, "text");
        }
    }
    EXPECT_TRUE(failed) << cli.out();
    EXPECT_EQ(dropped, (std::map<long, int>{{1, 1}, {2, 1}, {3, 1}, {4, 1}}));
}

TEST(CliMonitorPty, WithoutALimitItRunsUntilInterruptedAndEndsInOrder) {
    KorvanSim sim(kFourFamiliesRtu);
    ASSERT_FALSE(sim.device().empty()) << "korvan-sim printed no device";
    ChildProcess cli({KORVAN_CLI_PATH, "monitor", "--device", sim.device(), "--line", "9600,8,N,1,RTU", "--station", "2"});
    ASSERT_TRUE(cli.readLine(kCliMs).has_value()) << cli.err();
    cli.signal(SIGINT);
    const std::optional<int> exitCode = cli.waitExit(kCliMs);
    ASSERT_TRUE(exitCode.has_value()) << "korvan-cli did not end on SIGINT";
    EXPECT_EQ(*exitCode, 0) << cli.err();
    ASSERT_FALSE(cli.out().empty());
    EXPECT_EQ(cli.out().back(), '\n') << "the last line was cut";
    EXPECT_FALSE(Parse(cli.out()).empty());  // every line a JSON object
}

// A controller that sends half of its replies twice (the copy 0, 5, 20 or 50 ms after it, drawn each
// time) on a real pseudo-terminal with line timing: every reading shows the controller's own set
// value, as a clean run of the same controller does; the replies that cannot stand are errors.
TEST(CliMonitorPty, RepeatedRepliesNeverGiveAnotherRequestsValues) {
    for (const char* line : {"9600,8,N,1,RTU", "9600,7,E,1,ASCII"}) {
        const std::vector<std::string> rx2 = {"--pty", "--line-timing", "--line", line, "--controller", "rx2@1"};
        std::string cleanSv;
        {
            KorvanSim clean(rx2);
            ASSERT_FALSE(clean.device().empty()) << "korvan-sim printed no device";
            const RunResult r = Cli({"--device", clean.device(), "--line", line, "--station", "1", "--count", "2"});
            ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
            const std::vector<Object> lines = Parse(r.out);
            ASSERT_FALSE(lines.empty());
            cleanSv = Text(lines.back(), "sv");
        }
        KorvanSim sim(With(rx2, {"--fault", "1:duplicate:0.5"}));
        ASSERT_FALSE(sim.device().empty()) << "korvan-sim printed no device";
        const RunResult r = Cli({"--device", sim.device(), "--line", line, "--station", "1", "--count", "12"});
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        int readings = 0, errors = 0;
        for (const Object& o : Parse(r.out)) {
            if (IsEvent(o)) {
                EXPECT_EQ(Text(o, "event"), "error") << line << " " << Text(o, "text");
                ++errors;
                continue;
            }
            ExpectPlausibleReading(o);
            EXPECT_EQ(Text(o, "sv"), cleanSv) << line;
            ++readings;
        }
        EXPECT_GT(errors, 0) << line << "\n" << r.out;
        EXPECT_GT(readings, 0) << line << "\n" << r.out;
    }
}

// ---- arguments and ports -----------------------------------------------------------------------------

struct BadArgsCase {
    const char* name;
    std::vector<std::string> args;
    const char* errMentions;
};

void PrintTo(const BadArgsCase& c, std::ostream* os) { *os << c.name; }

class CliMonitorBadArguments : public ::testing::TestWithParam<BadArgsCase> {};

TEST_P(CliMonitorBadArguments, ExitTwoWithTheReasonAndNoOutput) {
    const BadArgsCase& c = GetParam();
    const RunResult r = Cli(c.args);
    ASSERT_EQ(r.exitCode, 2) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.errMentions), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("(see korvan-cli monitor --help)"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CliMonitorBadArguments,
    ::testing::Values(BadArgsCase{"NoStation", Demo({}), "--station"},
                      BadArgsCase{"FiveStations", Demo(Stations({1, 2, 3, 4, 5})), "--station"},
                      BadArgsCase{"AddressZero", Demo(Stations({0})), "--station '0'"},
                      BadArgsCase{"Address248", Demo(Stations({248})), "--station '248'"},
                      BadArgsCase{"AddressInHex", Demo({"--station", "0x1"}), "--station '0x1'"},
                      BadArgsCase{"CountAndSeconds", Demo(With(Stations({1}), {"--count", "3", "--seconds", "3"})), "--count"},
                      BadArgsCase{"CountZero", Demo(With(Stations({1}), {"--count", "0"})), "--count '0'"},
                      BadArgsCase{"NegativeSeconds", Demo(With(Stations({1}), {"--seconds", "-1"})), "--seconds '-1'"},
                      BadArgsCase{"SecondsNotANumber", Demo(With(Stations({1}), {"--seconds", "1e"})), "--seconds '1e'"},
                      BadArgsCase{"MissingLine", With({"--demo"}, Stations({1})), "--line"},
                      BadArgsCase{"NoSource", With({"--line", kDemoLine}, Stations({1})), "--demo"},
                      BadArgsCase{"TwoSources", With({"--demo", "--device", "/dev/null", "--line", kDemoLine}, Stations({1})),
                                  "--demo"},
                      BadArgsCase{"ComOutOfRange", With({"--com", "13", "--line", kDemoLine}, Stations({1})), "--com"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliMonitorPort, ADeviceThatCannotBeOpenedIsNamedAndExitsTwo) {
    const RunResult r = Cli(With({"--device", "/nonexistent", "--line", kDemoLine}, Stations({1})));
    ASSERT_EQ(r.exitCode, 2) << r.out << r.err;
    EXPECT_NE(r.err.find("/nonexistent"), std::string::npos) << r.err;
    const std::vector<Object> lines = Parse(r.out);
    ASSERT_EQ(lines.size(), 1u) << r.out;
    EXPECT_EQ(Keys(lines[0]), kEventKeys);
    EXPECT_EQ(Text(lines[0], "event"), "port");
    EXPECT_TRUE(IsNull(lines[0], "station"));
}

TEST(CliMonitorHelp, ListsEveryOption) {
    const RunResult r = Cli({"--help"});
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    for (const char* option : {"--device", "--com", "--demo", "--line", "--station", "--count", "--seconds", "--help"})
        EXPECT_NE(r.out.find(std::string("  ") + option + " "), std::string::npos) << option << " missing from\n" << r.out;
}

}  // namespace
}  // namespace korvan::e2e
