// korvan-cli record and rec show: a recording on the demo line read back, a record file that
// cannot be written, a recording over korvan-sim killed with SIGKILL that keeps every sample
// it printed, and one over korvan-sim where a controller falls silent halfway.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/cli.hpp"
#include "support/scoped_env.hpp"
#include "support/process.hpp"
#include "support/sim_process.hpp"

namespace korvan::e2e {
namespace {

using namespace korvan::testing;
namespace fs = std::filesystem;

constexpr std::int64_t kRunMs = 30000;

struct TempDir {
    TempDir() : path(fs::temp_directory_path() / ("korvan-cli-rec-" + std::to_string(::getpid()))) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    std::string file(const char* name) const { return (path / name).string(); }
    fs::path path;
};

// "sample 3 10:04:31 1=25.0 4=Err" as a CSV row of rec show without its time: ",25.0,,".
std::string AsCsvValues(const std::string& sampleLine) {
    std::vector<std::string> fields;
    std::string field;
    for (char c : sampleLine + " ") {
        if (c != ' ') {
            field += c;
        } else if (!field.empty()) {
            fields.push_back(field);
            field.clear();
        }
    }
    if (fields.size() < 3) return "?";
    std::string row;
    for (std::size_t i = 3; i < fields.size(); ++i) {
        const std::string value = fields[i].substr(fields[i].find('=') + 1);
        row += "," + (value == "Err" ? std::string() : value);
    }
    return row + ",";
}
// A CSV row without its time.
std::string Values(const std::string& row) { return row.substr(row.find(',')); }
// The time of day of a sample line ("10:04:31") or of an ISO time in a CSV row.
std::string TimeOfDay(const std::string& line) {
    return line.rfind("sample ", 0) == 0 ? line.substr(line.find(' ', 7) + 1, 8) : line.substr(11, 8);
}
std::vector<std::string> SampleLines(const std::vector<std::string>& printed) {
    std::vector<std::string> samples;
    for (const std::string& line : printed)
        if (line.rfind("sample ", 0) == 0) samples.push_back(line);
    return samples;
}

// The acceptance run: two addresses at 0.5 s for 20 s of the demo's clock give 40 samples, each
// printed and each in the file, which rec show gives back as CSV with the date.
TEST(CliRecord, DemoRecordingReadsBackAsCsv) {
    TempDir dir;
    const std::string rec = dir.file("r.rec");
    const RunResult r = RunCli({"record", "--demo", "--line", "9600,7,E,1,ASCII", "--addr", "1", "--addr", "4",
                                "--interval", "0.5", "--out", rec, "--seconds", "20"},
                               kRunMs);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> printed = Lines(r.out);
    ASSERT_EQ(SampleLines(printed).size(), printed.size()) << "two answering controllers miss no slot: " << r.out;
    ASSERT_GE(printed.size(), 39u);
    ASSERT_LE(printed.size(), 41u);
    EXPECT_EQ(fs::file_size(rec), 12 + 25 * printed.size());

    const RunResult show = RunCli({"rec", "show", rec}, kRunMs);
    ASSERT_EQ(show.exitCode, 0) << show.err;
    const std::vector<std::string> csv = Lines(show.out);
    ASSERT_EQ(csv.size(), printed.size() + 1);
    EXPECT_EQ(csv[0], "time,address 1,address 4,missed");
    const std::regex time(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d,.*)");
    for (std::size_t i = 0; i < printed.size(); ++i) {
        EXPECT_TRUE(std::regex_match(csv[i + 1], time)) << csv[i + 1];
        EXPECT_EQ(TimeOfDay(csv[i + 1]), TimeOfDay(printed[i])) << i;
        EXPECT_EQ(Values(csv[i + 1]), AsCsvValues(printed[i])) << i;
    }
}

// A record file that cannot be created stops the command before anything is sent.
TEST(CliRecord, UnwritableFileIsRefusedBeforeAnythingIsSent) {
    TempDir dir;
    const RunResult r = RunCli({"record", "--demo", "--trace", "-", "--line", "9600,7,E,1,ASCII", "--addr", "2",
                                "--out", dir.path.string(), "--count", "5"},
                               kRunMs);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("档案错误: 无法执行下列动作: 开启档案, 读取或搜寻资料"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(" TX "), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

// The live CSV has one row per slot of the sample clock, in time order, with the date and the
// millisecond (at half-second samples a time of day alone repeats its second and wraps at
// midnight). A silent address is dropped (empty cells); the slots its retries took are rows with
// every value empty and why they have no sample.
TEST(CliRecord, LiveCsvHasARowForEverySlotWithDateAndMilliseconds) {
    const RunResult r = RunCli({"record", "--demo", "--line", "9600,7,E,1,ASCII", "--addr", "1", "--addr", "99",
                                "--interval", "0.5", "--csv", "-", "--seconds", "10"},
                               kRunMs);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("address 99 dropped at sample 0"), std::string::npos) << r.err;
    const std::vector<std::string> csv = Lines(r.out);
    ASSERT_EQ(csv.at(0), "time,address 1,address 99,missed");
    // Ten seconds of half-second slots, the one under way at the end perhaps not yet complete.
    EXPECT_GE(csv.size(), 1u + 19u) << r.out;
    EXPECT_LE(csv.size(), 1u + 21u) << r.out;
    const std::regex sample(R"((\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z),-?\d+\.\d,,)");
    const std::regex missed(R"((\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z),,,(timeout|overrun))");
    std::string previous;
    int missedRows = 0;
    for (std::size_t i = 1; i < csv.size(); ++i) {
        std::smatch m;
        const bool isSample = std::regex_match(csv[i], m, sample);
        if (!isSample) {
            ASSERT_TRUE(std::regex_match(csv[i], m, missed)) << csv[i];
            ++missedRows;
        }
        EXPECT_GT(m[1].str(), previous) << r.out;
        previous = m[1].str();
    }
    // Three time-outs of about a second each before the drop.
    EXPECT_GE(missedRows, 5) << r.out;
}

// Unattended: --out-dir names the record files by the local day and --split daily starts a new
// one after midnight; a second recording of the same day never replaces the first one's file.
// The zone is set so that midnight comes half a minute after the start (the demo's clock is
// virtual, so the minute runs at once).
TEST(CliRecord, DailyFilesSplitAtMidnightAndARestartReplacesNone) {
    using namespace std::chrono;
    const auto secondOfDay = duration_cast<seconds>(system_clock::now().time_since_epoch()).count() % 86400;
    const long ahead = (86400 - 30 - secondOfDay + 86400) % 86400;  // local = UTC + ahead: 23:59:30 now
    char zone[32];
    std::snprintf(zone, sizeof zone, "XST-%02ld:%02ld:%02ld", ahead / 3600, ahead / 60 % 60, ahead % 60);
    const ScopedEnv tz("TZ", std::string(zone));
    TempDir dir;
    const std::vector<std::string> args = {"record", "--demo", "--line", "9600,7,E,1,ASCII", "--addr", "1",
                                           "--out-dir", dir.path.string(), "--split", "daily", "--seconds", "60"};
    const RunResult r = RunCli(args, kRunMs);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 2u) << r.err;
    const std::regex dated(R"(\d{4}-\d\d-\d\d\.rec)");
    for (const std::string& name : names) EXPECT_TRUE(std::regex_match(name, dated)) << name;

    // Every sample is in one of the two, each file's rows dated by its name.
    std::size_t rows = 0;
    for (std::size_t day = 0; day < 2; ++day) {
        const RunResult show = RunCli({"rec", "show", dir.file(names[day].c_str())}, kRunMs);
        ASSERT_EQ(show.exitCode, 0) << show.err;
        const std::vector<std::string> csv = Lines(show.out);
        ASSERT_GE(csv.size(), 2u) << show.out;
        const std::string date = names[day].substr(0, 10);
        for (std::size_t i = 1; i < csv.size(); ++i)
            EXPECT_EQ(csv[i].rfind(date + (day == 0 ? "T23:59:" : "T00:0"), 0), 0u) << csv[i];
        rows += csv.size() - 1;
    }
    EXPECT_EQ(rows, SampleLines(Lines(r.out)).size());

    const auto firstSize = fs::file_size(dir.path / names[0]);
    ASSERT_EQ(RunCli(args, kRunMs).exitCode, 0);
    EXPECT_EQ(fs::file_size(dir.path / names[0]), firstSize);
    EXPECT_TRUE(fs::exists(dir.path / (names[0].substr(0, 10) + "-2.rec")));
}

// Killed without warning while recording over a real serial path: every sample it printed is in
// the file, and a record cut short would not be shown.
TEST(CliRecord, KillNineLosesNoPrintedSample) {
    TempDir dir;
    const std::string rec = dir.file("k.rec");
    KorvanSim sim({"--pty", "--line", "9600,8,N,1,RTU", "--controller", "rx2@1", "--controller", "rx7@5"});
    ASSERT_FALSE(sim.device().empty());
    ChildProcess cli({KORVAN_CLI_PATH, "record", "--device", sim.device(), "--line", "9600,8,N,1,RTU", "--addr", "1",
                      "--addr", "5", "--interval", "0.5", "--out", rec});
    std::vector<std::string> printed;
    while (SampleLines(printed).size() < 4) {
        const auto line = cli.readLine(kRunMs);
        ASSERT_TRUE(line.has_value()) << cli.err();
        printed.push_back(*line);
    }
    cli.signal(SIGKILL);
    cli.waitExit(kRunMs);
    // What it printed meanwhile counts too.
    while (const auto more = cli.readLine(0)) printed.push_back(*more);

    printed = SampleLines(printed);
    const RunResult show = RunCli({"rec", "show", rec}, kRunMs);
    ASSERT_EQ(show.exitCode, 0) << show.err;
    const std::vector<std::string> csv = Lines(show.out);
    ASSERT_GE(csv.size(), printed.size() + 1);
    for (std::size_t i = 0; i < printed.size(); ++i) {
        EXPECT_EQ(TimeOfDay(csv[i + 1]), TimeOfDay(printed[i])) << i;
        EXPECT_EQ(Values(csv[i + 1]), AsCsvValues(printed[i])) << i;
    }
}

// Over korvan-sim in RTU, one of two controllers falls silent for good 2 s into the session: its
// column gets the failure marker (an empty cell) from its drop on, on the output and in the file,
// while the other controller's column goes on.
TEST(CliRecord, ControllerSilentForGoodHalfwayIsDroppedAndTheOtherGoesOn) {
    TempDir dir;
    const std::string rec = dir.file("half.rec");
    KorvanSim sim({"--pty", "--line", "19200,8,N,1,RTU", "--line-timing", "--controller", "rx2@1", "--controller",
                   "rx7@5", "--fault", "5:silence@2"});
    ASSERT_FALSE(sim.device().empty());
    const RunResult r = RunCli({"record", "--device", sim.device(), "--line", "19200,8,N,1,RTU", "--addr", "1", "--addr",
                                "5", "--interval", "0.5", "--out", rec, "--csv", "-", "--seconds", "5"},
                               kRunMs);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The rows of samples; the slots taken by the silent controller's retries have rows of their own.
    const std::vector<std::string> lines = Lines(r.out);
    std::vector<std::string> csv(lines.begin(), lines.begin() + (lines.empty() ? 0 : 1));
    for (std::size_t i = 1; i < lines.size(); ++i)
        if (lines[i].back() == ',') csv.push_back(lines[i]);
    ASSERT_GE(csv.size(), 1u + 6u) << r.out;
    EXPECT_EQ(csv[0], "time,address 1,address 5,missed") << r.out;
    std::size_t firstMarker = 0;
    for (std::size_t i = 1; i < csv.size(); ++i) {
        const std::string& row = csv[i];
        const auto comma = row.find(',');
        const auto second = row.find(',', comma + 1);
        ASSERT_NE(second, std::string::npos) << row;
        EXPECT_GT(second, comma + 1) << "address 1 has a value in every sample: " << row;
        const bool marker = row.compare(second, 3, ",,") == 0 && second + 2 == row.size();
        if (marker && firstMarker == 0) firstMarker = i;
        if (firstMarker != 0) {
            EXPECT_TRUE(marker) << "the marker stays from the drop on: " << row;
        }
    }
    // Answered in the first 2 s (samples every 0.5 s), then dropped after its third failure.
    ASSERT_GE(firstMarker, 1u + 3u) << r.out;
    EXPECT_NE(r.err.find("address 5 dropped at sample " + std::to_string(firstMarker - 1)), std::string::npos) << r.err;

    const RunResult show = RunCli({"rec", "show", rec}, kRunMs);
    ASSERT_EQ(show.exitCode, 0) << show.err;
    const std::vector<std::string> file = Lines(show.out);
    ASSERT_EQ(file.size(), csv.size());
    EXPECT_EQ(file[0], csv[0]);
    // The values are the same; the live CSV's time has the milliseconds the file cannot hold.
    for (std::size_t i = 1; i < csv.size(); ++i) EXPECT_EQ(Values(file[i]), Values(csv[i])) << i;
}

}  // namespace
}  // namespace korvan::e2e
