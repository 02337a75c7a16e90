// korvan-cli upload, download, broadcast and par: on the demo line and through korvan-sim on a
// pseudo-terminal, in ASCII and RTU.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/cli.hpp"
#include "support/sim_process.hpp"

namespace korvan::e2e {
namespace {

using namespace korvan::testing;
namespace fs = std::filesystem;

// Limit, in milliseconds, handed to each RunCli call.
constexpr std::int64_t kRunMs = 60000;

// The directory name carries the process id, so concurrent test processes do not share it. The
// destructor deletes it with its contents, also when an ASSERT ends the test early.
struct TempDir {
    TempDir() : path(fs::temp_directory_path() / ("korvan-cli-sets-" + std::to_string(::getpid()))) { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
    std::string file(const std::string& name) const { return (path / name).string(); }
    fs::path path;
};

// Appends the connection options after the command's own arguments, so every run against the
// simulator uses the same device and line.
std::vector<std::string> On(std::vector<std::string> args, const std::string& device, const std::string& line) {
    args.insert(args.end(), {"--device", device, "--line", line});
    return args;
}

TEST(CliParameterSets, DemoUploadShowsTheRx7SetByName) {
    TempDir dir;
    // Standard error is no terminal: progress only when asked for, a line at every tenth, 100 % once.
    const RunResult quiet = RunCli({"upload", "--demo", "--line", "9600,7,E,1,ASCII", "--addr", "4", "--out", dir.file("a.par")}, kRunMs);
    ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
    EXPECT_EQ(quiet.err.find('%'), std::string::npos) << quiet.err;
    // With --progress, lines of the form "upload 4 N%" appear on stderr. The 50% line must be
    // there, and the second search starting at full + 1 proves the 100% line occurs only once.
    const RunResult up = RunCli(
        {"upload", "--demo", "--line", "9600,7,E,1,ASCII", "--addr", "4", "--out", dir.file("a.par"), "--progress"}, kRunMs);
    ASSERT_EQ(up.exitCode, 0) << up.err;
    EXPECT_EQ(up.out, "RXG V1.10成功将参数上载至计算机内存中\n");
    const auto full = up.err.find("upload 4 100%\n");
    EXPECT_NE(full, std::string::npos) << up.err;
    EXPECT_EQ(up.err.find("upload 4 100%", full + 1), std::string::npos) << up.err;
    EXPECT_NE(up.err.find("upload 4 50%\n"), std::string::npos) << up.err;
    // A set uploaded from the RX7 on the demo line is 260 bytes long.
    EXPECT_EQ(fs::file_size(dir.file("a.par")), 260u);

    // CSV as every command writes it; --excel the form spreadsheets on Windows read.
    const RunResult csv = RunCli({"par", "show", dir.file("a.par"), "--csv"}, kRunMs);
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    // rfind at position 0 is a starts-with test: the CSV must open with its header row.
    EXPECT_EQ(csv.out.rfind("caption,text,name,register,value\n", 0), 0u) << csv.out;
    EXPECT_NE(csv.out.find("\n设定值,"), std::string::npos) << csv.out;
    EXPECT_NE(csv.out.find(",SV,0x1001,"), std::string::npos) << csv.out;
    EXPECT_NE(csv.out.find("\n输入种类,热电偶K,InputG,0x1004,0\n"), std::string::npos) << csv.out;
    EXPECT_EQ(csv.out.find('\r'), std::string::npos) << csv.out;
    const RunResult excel = RunCli({"par", "show", dir.file("a.par"), "--csv", "--excel"}, kRunMs);
    ASSERT_EQ(excel.exitCode, 0) << excel.err;
    // The Excel form is the plain CSV with the UTF-8 byte order mark in front and every LF turned
    // into CRLF. Comparing it against that transform of csv.out checks both changes at once.
    EXPECT_EQ(excel.out, "\xEF\xBB\xBF" + std::regex_replace(csv.out, std::regex("\n"), "\r\n"));

    // JSON: the family and version of the set, registers written as params writes them.
    const RunResult json = RunCli({"par", "show", dir.file("a.par"), "--json"}, kRunMs);
    ASSERT_EQ(json.exitCode, 0) << json.err;
    // Another starts-with test: family and version lead the object, ahead of the parameter array.
    EXPECT_EQ(json.out.rfind(R"({"family":"RX7","version":"1.10","parameters":[)", 0), 0u) << json.out;
    EXPECT_NE(json.out.find(R"("name":"InputG","register":"0x1004","value":0})"), std::string::npos) << json.out;

    // A directory is not a parameter file, so the run exits 2 and stderr names the path.
    const RunResult bad = RunCli({"par", "show", dir.path.string()}, kRunMs);
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find(dir.path.string()), std::string::npos) << bad.err;
}

// Station 1 gets raw 1500 in 0x4701 while station 2 keeps its starting SV. diff prints the caption
// and both values as the panel shows them, 150.0 and 100.0 (raw ÷ 10), and exits 1 because the
// sets differ.
TEST(CliParameterSets, DiffOfTwoRx7sListsTheChangedSvOnly) {
    KorvanSim sim({"--pty", "--line", "9600,7,E,1,ASCII", "--controller", "rx7@1", "--controller", "rx7@2"});
    ASSERT_FALSE(sim.device().empty());
    const std::string line = "9600,7,E,1,ASCII";
    const RunResult set = RunCli(On({"set", "--station", "1", "--reg", "4701", "--value", "1500"}, sim.device(), line), kRunMs);
    ASSERT_EQ(set.exitCode, 0) << set.err;
    const RunResult diff = RunCli(On({"par", "diff", "--addr", "1", "--addr", "2"}, sim.device(), line), kRunMs);
    EXPECT_EQ(diff.exitCode, 1) << diff.err;
    EXPECT_EQ(diff.out, "设定值\t150.0\t100.0\n") << "as the panel shows SV";
}

TEST(CliParameterSets, Rx5SetCopiedInRtuThenBroadcastAndVerified) {
    TempDir dir;
    KorvanSim sim({"--pty", "--line", "9600,8,N,1,RTU", "--controller", "rx5@1", "--controller", "rx5@3"});
    ASSERT_FALSE(sim.device().empty());
    const std::string line = "9600,8,N,1,RTU";
    // Raw 777 makes station 1's set differ from station 3's starting set, so it is the download
    // that makes the two equal.
    ASSERT_EQ(RunCli(On({"set", "--station", "1", "--reg", "4701", "--value", "777"}, sim.device(), line), kRunMs).exitCode, 0);
    ASSERT_EQ(RunCli(On({"upload", "--addr", "1", "--out", dir.file("one.par")}, sim.device(), line), kRunMs).exitCode, 0);

    const RunResult down = RunCli(On({"download", "--addr", "3", dir.file("one.par")}, sim.device(), line), kRunMs);
    ASSERT_EQ(down.exitCode, 0) << down.err;
    EXPECT_TRUE(ReportsWholeSetWritten(down.out)) << down.out;
    ASSERT_EQ(RunCli(On({"upload", "--addr", "3", "--out", dir.file("three.par")}, sim.device(), line), kRunMs).exitCode, 0);
    // par diff on two files exits 0 with empty output when they match, the counterpart of the exit
    // 1 above.
    const RunResult same = RunCli({"par", "diff", dir.file("one.par"), dir.file("three.par")}, kRunMs);
    EXPECT_EQ(same.exitCode, 0) << same.out;
    EXPECT_EQ(same.out, "");

    // Station 3 is changed again so the broadcast has something to undo. --verify then reads
    // stations 1 and 3 back, and each must report equal to one.par.
    ASSERT_EQ(RunCli(On({"set", "--station", "3", "--reg", "4701", "--value", "100"}, sim.device(), line), kRunMs).exitCode, 0);
    const RunResult all = RunCli(On({"broadcast", dir.file("one.par"), "--yes", "--verify", "1", "3"}, sim.device(), line), kRunMs);
    EXPECT_EQ(all.exitCode, 0) << all.err;
    EXPECT_EQ(all.out, "broadcast\n1\tequal\n3\tequal\n");
}

TEST(CliParameterSets, ASetOfAnotherModelIsNotWrittenWithoutYes) {
    // The test needs stdin that is not a terminal. Then the CLI cannot ask its question, so it
    // refuses with exit 1, puts the question on stderr and writes nothing to stdout.
    if (::isatty(STDIN_FILENO)) GTEST_SKIP() << "the question would be asked on this terminal";
    TempDir dir;
    ASSERT_EQ(RunCli({"upload", "--demo", "--line", "9600,7,E,1,ASCII", "--addr", "4", "--out", dir.file("rx7.par")}, kRunMs).exitCode, 0);
    // Address 2 on the demo line is not an RX7, so the RX7 set meets the other-model question.
    const RunResult r = RunCli({"download", "--demo", "--line", "9600,7,E,1,ASCII", "--addr", "2", dir.file("rx7.par")}, kRunMs);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("计算机内存内资料与将写入的机种不同, 是否要继续执行 ?"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

// A broadcast follows the family of the --addr controller: a set of another family goes out only
// with --other-family, --yes alone is not enough.
TEST(CliParameterSets, ABroadcastOfAnotherFamilyNeedsItsOwnConsent) {
    if (::isatty(STDIN_FILENO)) GTEST_SKIP() << "the question would be asked on this terminal";
    TempDir dir;
    ASSERT_EQ(RunCli({"upload", "--demo", "--line", "9600,7,E,1,ASCII", "--addr", "4", "--out", dir.file("rx7.par")}, kRunMs).exitCode, 0);
    const RunResult r =
        RunCli({"broadcast", "--demo", "--line", "9600,7,E,1,ASCII", "--addr", "3", "--yes", dir.file("rx7.par")}, kRunMs);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("计算机内存内资料与将写入的机种不同, 是否要继续执行 ?"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--other-family"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace korvan::e2e
