// korvan-cli record and rec show: a recording on the demo line read back, a record file that
// cannot be written, a recording over korvan-sim killed with SIGKILL that keeps every sample
// it printed, and one over korvan-sim where a controller falls silent halfway.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/cli.hpp"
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

// "sample 3 10:04:31 1=25.0 4=Err" as the CSV row of rec show: "10:04:31,25.0,".
std::string AsCsvRow(const std::string& sampleLine) {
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
    std::string row = fields[2];
    for (std::size_t i = 3; i < fields.size(); ++i) {
        const std::string value = fields[i].substr(fields[i].find('=') + 1);
        row += "," + (value == "Err" ? std::string() : value);
    }
    return row;
}

// The acceptance run: two addresses at 0.5 s for 20 s of the demo's clock give 40 samples, each
// printed and each in the file, which rec show gives back as CSV.
TEST(CliRecord, DemoRecordingReadsBackAsCsv) {
    TempDir dir;
    const std::string rec = dir.file("r.rec");
    const RunResult r = RunCli({"record", "--demo", "--line", "9600,7,E,1,ASCII", "--addr", "1", "--addr", "4",
                                "--interval", "0.5", "--out", rec, "--seconds", "20"},
                               kRunMs);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> printed = Lines(r.out);
    ASSERT_GE(printed.size(), 39u);
    ASSERT_LE(printed.size(), 41u);
    EXPECT_EQ(fs::file_size(rec), 12 + 25 * printed.size());

    const RunResult show = RunCli({"rec", "show", rec}, kRunMs);
    ASSERT_EQ(show.exitCode, 0) << show.err;
    const std::vector<std::string> csv = Lines(show.out);
    ASSERT_EQ(csv.size(), printed.size() + 2);
    EXPECT_NE(csv[0].find("sample time 0.5 s"), std::string::npos) << csv[0];
    EXPECT_EQ(csv[1], "time,address 1,address 4");
    for (std::size_t i = 0; i < printed.size(); ++i) EXPECT_EQ(csv[i + 2], AsCsvRow(printed[i])) << i;
}

// A record file that cannot be created is reported with the file error's caption and text, and
// the recording goes on; a silent address is dropped and its CSV cells stay empty.
TEST(CliRecord, UnwritableFileIsReportedAndRecordingGoesOn) {
    TempDir dir;
    const RunResult r = RunCli({"record", "--demo", "--line", "9600,7,E,1,ASCII", "--addr", "2", "--addr", "99",
                                "--out", dir.path.string(), "--csv", "-", "--count", "5"},
                               kRunMs);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("档案错误: 无法执行下列动作: 开启档案, 读取或搜寻资料"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("address 99 dropped at sample 0"), std::string::npos) << r.err;
    const std::vector<std::string> csv = Lines(r.out);
    ASSERT_EQ(csv.size(), 7u) << r.out;
    EXPECT_EQ(csv[1], "time,address 2,address 99");
    for (std::size_t i = 2; i < csv.size(); ++i) EXPECT_EQ(csv[i].back(), ',') << csv[i];
}

// The live CSV's time has the date and the millisecond: at half-second samples no two rows share a
// time, and the rows sort as they were taken (a time of day alone repeats its second and wraps at
// midnight).
TEST(CliRecord, LiveCsvTimesHaveDateAndMillisecondsAndGoForward) {
    const RunResult r = RunCli({"record", "--demo", "--line", "9600,7,E,1,ASCII", "--addr", "1", "--interval", "0.5",
                                "--csv", "-", "--count", "8"},
                               kRunMs);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> csv = Lines(r.out);
    ASSERT_EQ(csv.size(), 10u) << r.out;
    const std::regex row(R"((\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z),-?\d+\.\d)");
    std::string previous;
    for (std::size_t i = 2; i < csv.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(csv[i], m, row)) << csv[i];
        EXPECT_GT(m[1].str(), previous) << r.out;
        previous = m[1].str();
    }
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
    while (printed.size() < 4) {
        const auto line = cli.readLine(kRunMs);
        ASSERT_TRUE(line.has_value()) << cli.err();
        printed.push_back(*line);
    }
    cli.signal(SIGKILL);
    cli.waitExit(kRunMs);
    // What it printed meanwhile counts too.
    while (const auto more = cli.readLine(0)) printed.push_back(*more);

    const RunResult show = RunCli({"rec", "show", rec}, kRunMs);
    ASSERT_EQ(show.exitCode, 0) << show.err;
    const std::vector<std::string> csv = Lines(show.out);
    ASSERT_GE(csv.size(), printed.size() + 2);
    for (std::size_t i = 0; i < printed.size(); ++i) EXPECT_EQ(csv[i + 2], AsCsvRow(printed[i])) << i;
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
    const std::vector<std::string> csv = Lines(r.out);
    ASSERT_GE(csv.size(), 2u + 6u) << r.out;
    EXPECT_EQ(csv[1], "time,address 1,address 5");
    std::size_t firstMarker = 0;
    for (std::size_t i = 2; i < csv.size(); ++i) {
        const std::string& row = csv[i];
        const auto comma = row.find(',');
        const auto last = row.rfind(',');
        ASSERT_NE(comma, last) << row;
        EXPECT_GT(last, comma + 1) << "address 1 has a value in every row: " << row;
        const bool marker = last + 1 == row.size();
        if (marker && firstMarker == 0) firstMarker = i;
        if (firstMarker != 0) {
            EXPECT_TRUE(marker) << "the marker stays from the drop on: " << row;
        }
    }
    // Answered in the first 2 s (samples every 0.5 s), then dropped after its third failure.
    ASSERT_GE(firstMarker, 2u + 3u) << r.out;
    EXPECT_NE(r.err.find("address 5 dropped at sample " + std::to_string(firstMarker - 2)), std::string::npos) << r.err;

    const RunResult show = RunCli({"rec", "show", rec}, kRunMs);
    ASSERT_EQ(show.exitCode, 0) << show.err;
    const std::vector<std::string> file = Lines(show.out);
    ASSERT_EQ(file.size(), csv.size());
    EXPECT_EQ(file[1], csv[1]);
    // The values are the same; the live CSV's time has the date and milliseconds the file cannot hold.
    auto values = [](const std::string& row) { return row.substr(row.find(',')); };
    for (std::size_t i = 2; i < csv.size(); ++i) EXPECT_EQ(values(file[i]), values(csv[i])) << i;
}

}  // namespace
}  // namespace korvan::e2e
