// korvan-cli monitor's output read by a real JSON parser (nlohmann/json, which refuses raw
// control characters and ill-formed UTF-8): the keys in the documented order, and a device name
// full of awkward bytes still giving one valid line.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.hpp"

namespace korvan::e2e {
namespace {

using namespace korvan::testing;

constexpr std::int64_t kCliMs = 15000;
using Json = nlohmann::ordered_json;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> Keys(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    return keys;
}

TEST(CliMonitorJson, ReadingsAndEventsParseWithTheirKeysInOrder) {
    // Address 9 is silent on the demo line: four errors and a drop among the readings of address 1.
    const RunResult r = RunToEnd({KORVAN_CLI_PATH, "monitor", "--demo", "--line", "9600,7,E,1,ASCII", "--station", "1",
                                  "--station", "9", "--count", "12"},
                                 kCliMs);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 12u) << r.out;
    const std::vector<std::string> readingKeys = {"station", "address", "family", "pv",    "sv",         "lamps",
                                                  "out1",    "out2",    "error",  "error_code", "time"};
    const std::vector<std::string> eventKeys = {"event", "code", "station", "address", "text", "time"};
    const std::regex isoTime(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");
    std::string previousTime;
    int readings = 0, events = 0;
    for (const std::string& line : lines) {
        Json o;
        ASSERT_NO_THROW(o = Json::parse(line)) << line;
        ASSERT_TRUE(o.is_object()) << line;
        ASSERT_TRUE(o["time"].is_string()) << line;
        const std::string time = o["time"];
        EXPECT_TRUE(std::regex_match(time, isoTime)) << line;
        EXPECT_GE(time, previousTime) << "times go forward\n" << r.out;
        previousTime = time;
        if (o.contains("event")) {
            ++events;
            EXPECT_EQ(Keys(o), eventKeys) << line;
            EXPECT_TRUE(o["station"].is_number_integer() && o["address"].is_number_integer()) << line;
            EXPECT_EQ(o["address"], 9) << line;
            EXPECT_EQ(o["code"], o["event"] == "error" ? "timeout" : "dropped") << line;
        } else {
            ++readings;
            EXPECT_EQ(Keys(o), readingKeys) << line;
            EXPECT_EQ(o["family"], "RX1") << line;
            EXPECT_TRUE(o["pv"].is_string() && o["lamps"].is_number_integer()) << line;
            EXPECT_TRUE(o["out2"].is_null()) << line;  // the RX1 of the demo line has one output
        }
    }
    EXPECT_EQ(events, 5);
    EXPECT_EQ(readings, 7);
}

TEST(CliMonitorJson, AnAwkwardDeviceNameGivesOneValidLine) {
    // Quote, backslash, tab, line feed, other control characters and DEL are valid UTF-8 and come
    // back as they were; the Latin-1 byte and the cut Chinese character are not UTF-8 and become
    // U+FFFD; whole Chinese text stays.
    const std::string kept = "q\"b\\t\tn\nc\x01\x1f" "d\x7f";
    const std::string device = "/nonexistent/" + kept + " latin1\xE9 cut\xE4\xB8 中文";
    const RunResult r = RunToEnd({KORVAN_CLI_PATH, "monitor", "--device", device, "--line", "9600,7,E,1,ASCII",
                                  "--station", "1"},
                                 kCliMs);
    ASSERT_EQ(r.exitCode, 2) << r.out << r.err;
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "more than one line: " << r.out;

    Json o;
    ASSERT_NO_THROW(o = Json::parse(r.out)) << r.out;
    EXPECT_EQ(o["event"], "port");
    EXPECT_TRUE(o["station"].is_null());
    const std::string text = o["text"].get<std::string>();
    EXPECT_NE(text.find(kept), std::string::npos) << text;
    EXPECT_NE(text.find(" latin1\xEF\xBF\xBD"), std::string::npos) << text;
    EXPECT_NE(text.find(" cut\xEF\xBF\xBD"), std::string::npos) << text;
    EXPECT_NE(text.find(" 中文"), std::string::npos) << text;
}

}  // namespace
}  // namespace korvan::e2e
