// korvan-cli params and set --param through korvan-sim on a pseudo-terminal: a value set as the
// panel would set it is what the next read shows, for every family in ASCII and RTU; refusals
// print the window's text.
#include <gtest/gtest.h>

#include <regex>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/process.hpp"
#include "support/sim_process.hpp"

namespace korvan::e2e {
namespace {

using namespace korvan::testing;
using Json = nlohmann::json;

// Limit, in milliseconds, handed to every RunToEnd call for one CLI run.
constexpr std::int64_t kRunMs = 60000;

// Puts KORVAN_CLI_PATH in front so the vector is a whole argv, program first, in the form RunToEnd
// takes.
std::vector<std::string> Cli(std::vector<std::string> args) {
    args.insert(args.begin(), KORVAN_CLI_PATH);
    return args;
}

TEST(CliParams, SetThenParamsShowsTheValueOnEveryFamily) {
    // The same check runs once per framing, 7E1 ASCII and 8N1 RTU. Each pass starts its own
    // simulator, so nothing written in the first pass is seen in the second.
    for (const char* line : {"9600,7,E,1,ASCII", "9600,8,N,1,RTU"}) {
        KorvanSim sim({"--pty", "--line", line, "--controller", "rx1@1", "--controller", "rx2@2", "--controller", "rx5@3",
                       "--controller", "rx7@4"});
        ASSERT_FALSE(sim.device().empty()) << line;
        // Indexed by addr - 1, following the simulator's layout: RX1 at 1, RX2 at 2, RX5 at 3, RX7
        // at 4.
        const char* const families[] = {"RX1", "RX2", "RX5", "RX7"};
        for (int addr = 1; addr <= 4; ++addr) {
            const std::string what = std::string(line) + " addr " + std::to_string(addr);
            // SV is written at one decimal here. "123.4" goes out as raw 1234 (123.4 × 10) to
            // register 0x4701, and the echoed text must come back as the same 123.4.
            const RunResult set = RunToEnd(Cli({"set", "--device", sim.device(), "--line", line, "--addr",
                                                std::to_string(addr), "--param", "SV", "--value", "123.4"}),
                                           kRunMs);
            ASSERT_EQ(set.exitCode, 0) << what << set.err;
            const Json written = Json::parse(set.out);
            EXPECT_EQ(written["register"], "0x4701") << what;
            EXPECT_EQ(written["written"], 1234) << what;
            EXPECT_EQ(written["text"], "123.4") << what;

            // A separate params run reads the station back, so the value is checked as the
            // controller holds it and not as the set run reported it.
            const RunResult params =
                RunToEnd(Cli({"params", "--device", sim.device(), "--line", line, "--addr", std::to_string(addr)}), kRunMs);
            ASSERT_EQ(params.exitCode, 0) << what << params.err;
            const Json p = Json::parse(params.out);
            EXPECT_EQ(p["family"], families[addr - 1]) << what;
            EXPECT_EQ(p["parameters"]["SV"]["text"], "123.4") << what;
            EXPECT_EQ(p["writable"], true) << what;
            // The number alone, as par show gives a file's version.
            EXPECT_TRUE(std::regex_match(p["version"].get<std::string>(), std::regex(R"(\d+\.[0-9A-F]{2})")))
                << what << p["version"];
            // Only what the panel shows for the family.
            EXPECT_EQ(p["parameters"].contains("ALM3Mode"), addr == 2) << what;
            // Each of these three parameters belongs to one family only, so each must show up at
            // exactly one address: ALM3Mode at 2 (RX2), Out1Sel at 3 (RX5) and ALMX1Mode at 4
            // (RX7).
            EXPECT_EQ(p["parameters"].contains("ALMX1Mode"), addr == 4) << what;
            EXPECT_EQ(p["parameters"].contains("Out1Sel"), addr == 3) << what;
        }
    }
}

// With unit "电压电流" and two decimals, what is typed is what the panel then shows, on RX2 as on
// RX7; an entry no register can take is refused with its range and nothing is written.
TEST(CliParams, TypedTextIsReadBackAsTypedAtTwoDecimals) {
    const std::string line = "9600,7,E,1,ASCII";
    KorvanSim sim({"--pty", "--line", line, "--controller", "rx2@2", "--controller", "rx7@4"});
    ASSERT_FALSE(sim.device().empty());
    // Every setup step and every case goes through this lambda, so all writes use the same device,
    // line and timeout.
    auto set = [&](int addr, const char* param, const char* value) {
        return RunToEnd(Cli({"set", "--device", sim.device(), "--line", line, "--addr", std::to_string(addr), "--param",
                             param, "--value", value}),
                        kRunMs);
    };
    // Each row holds the station, the parameter, the typed entry, the raw value that must be
    // written, the text that must be echoed, and whether params lists the parameter. At two
    // decimals the raw value is the entry × 100. For example, "1.5" gives 150, and "- 1.5" gives
    // -150, which as a 16-bit word is 0xFF6A (65536 − 150). The last row leaves SV on station 2 at
    // 0.15, and the final check relies on that.
    const struct {
        int addr;
        const char* param;
        const char* typed;
        int written;
        const char* shown;
        bool inParams;  // the panel shows it in the sim's state
    } cases[] = {
        {2, "SV", "1.5", 150, "1.50", true},           {2, "Hyst1", "1.5", 150, "1.50", false},
        {4, "SV", "1.5", 150, "1.50", true},           {4, "Hyst1", "1.5", 150, "1.50", false},
        {4, "WaitTemper", "25.0", 2500, "25.00", false}, {4, "FuzzyDeadband", "2.5", 250, "2.50", false},
        {4, "SVSlope", "- 1.5", 0xFF6A, "- 1.50", false}, {2, "SV", "0.15", 15, "0.15", true},
    };
    // This has to come before Unit and Pointer are set: the RX2 accepts two decimals only while a
    // linear input is selected.
    ASSERT_EQ(set(2, "InputB", "电流4~20mA").exitCode, 0);  // the RX2 takes two decimals for linear inputs
    // Both stations get the same unit and the two-decimal pointer, so every case is scaled by 100
    // whichever family it goes to.
    for (const int addr : {2, 4}) {
        ASSERT_EQ(set(addr, "Unit", "电压电流").exitCode, 0) << addr;
        ASSERT_EQ(set(addr, "Pointer", "二位小数").exitCode, 0) << addr;
    }
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.addr) + " " + c.param + " " + c.typed;
        const RunResult r = set(c.addr, c.param, c.typed);
        ASSERT_EQ(r.exitCode, 0) << what << r.err;
        const Json written = Json::parse(r.out);
        EXPECT_EQ(written["written"], c.written) << what;
        const std::string shown = written["text"];
        EXPECT_EQ(shown, c.shown) << what;
        // Typing the echoed text back must give byte-identical JSON. That proves the shown form,
        // such as "- 1.50", is itself a valid entry that writes the same raw value.
        EXPECT_EQ(set(c.addr, c.param, shown.c_str()).out, r.out) << what << ": the shown text typed back";
        // Parameters the panel does not show in the simulator's state have no params entry to read
        // back.
        if (!c.inParams) continue;
        const RunResult params =
            RunToEnd(Cli({"params", "--device", sim.device(), "--line", line, "--addr", std::to_string(c.addr)}), kRunMs);
        ASSERT_EQ(params.exitCode, 0) << what << params.err;
        EXPECT_EQ(Json::parse(params.out)["parameters"][c.param]["text"], shown) << what;
    }
    // At two decimals, 400 would be raw 40000, which is past the 16-bit signed limit of 32767. So
    // the run exits 1 and prints the window's range, −327.68 to 327.67.
    const RunResult wide = set(2, "SV", "400");
    EXPECT_EQ(wide.exitCode, 1) << wide.err;
    EXPECT_EQ(wide.out, "输入数值超过范围 !!! (- 327.68 ~ 327.67)\n");
    const RunResult after =
        RunToEnd(Cli({"params", "--device", sim.device(), "--line", line, "--addr", "2"}), kRunMs);
    ASSERT_EQ(after.exitCode, 0) << after.err;
    // 0.15 is what the last case wrote. Seeing it still there confirms that the refused 400 never
    // reached the register.
    EXPECT_EQ(Json::parse(after.out)["parameters"]["SV"]["text"], "0.15") << "the refused entry wrote nothing";
}

// The exit codes sort the refusals: 1 when the station refuses or does not answer, and 2 when the
// parameter name or value itself cannot be taken.
TEST(CliParams, RefusalsAndChoices) {
    KorvanSim sim({"--pty", "--line", "9600,7,E,1,ASCII", "--controller", "rx1@1", "--controller", "rx2@2"});
    ASSERT_FALSE(sim.device().empty());
    auto set = [&](int addr, const char* param, const char* value) {
        return RunToEnd(Cli({"set", "--device", sim.device(), "--line", "9600,7,E,1,ASCII", "--addr",
                             std::to_string(addr), "--param", param, "--value", value}),
                        kRunMs);
    };
    // RX1 has no Hyst2, so the run exits 1 with the window's wrong-function-or-model text.
    RunResult r = set(1, "Hyst2", "1");  // no such register on an RX1
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out, "非法功能函数或不正确的机种\n");

    // ComWrite is chosen by its list text. Setting it to 禁止 turns writes off, so the next ordinary
    // write gets the same refusal as a register the model lacks.
    r = set(2, "ComWrite", "禁止");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Json::parse(r.out)["text"], "禁止");
    r = set(2, "Pb", "30");  // writing is off now
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out, "非法功能函数或不正确的机种\n");
    // ComWrite itself stays writable while writing is off. That lets the test turn writing back
    // on, leaving station 2 writable for the LockStatus step.
    r = set(2, "ComWrite", "允许");  // but writing can always be switched on
    ASSERT_EQ(r.exitCode, 0) << r.err;

    // A choice is entered by its text and stored as its list value, here 11.
    r = set(2, "LockStatus", "SV可设");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Json::parse(r.out)["written"], 11);
    EXPECT_EQ(Json::parse(r.out)["text"], "SV可设");

    // Each of these exits 2: a bare sign is no number, the name matches no parameter, and the text
    // matches no entry of ALM1Mode's list.
    EXPECT_EQ(set(2, "SV", "-").exitCode, 2);
    EXPECT_EQ(set(2, "NoSuchControl", "1").exitCode, 2);
    EXPECT_EQ(set(2, "ALM1Mode", "nothing of the list").exitCode, 2);
    // No controller sits at address 9, so params gets no answer and ends with 1, not 2.
    const RunResult silent =
        RunToEnd(Cli({"params", "--device", sim.device(), "--line", "9600,7,E,1,ASCII", "--addr", "9"}), kRunMs);
    EXPECT_EQ(silent.exitCode, 1);
}

}  // namespace
}  // namespace korvan::e2e
