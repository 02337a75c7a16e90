// korvan-cli in English: what --lang, KORVAN_LANG, the settings file and the locale choose, and
// every message, JSON line and export in English with the JSON codes as they are.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/cli.hpp"
#include "support/scoped_env.hpp"
#include "support/sim_process.hpp"
#include "text/language.hpp"

namespace korvan::e2e {
namespace {

using namespace korvan::testing;

// Bound in milliseconds on each korvan-cli run in this file; the uploads below get 120000 instead.
constexpr std::int64_t kRunMs = 30000;

// A write the demo RX1 refuses (it has no register 4701 to take 99999): the refusal's text.
std::vector<std::string> RefusedWrite(std::vector<std::string> more = {}) {
    // The empty string after "--device" is a slot: callers overwrite args[2] with the simulator's
    // device before running.
    std::vector<std::string> args = {"set", "--device", "", "--line", "9600,8,N,1,RTU", "--station", "1",
                                     "--reg", "4701", "--value", "300"};
    // Extra arguments go after the write's own, so {"--lang", "zh"} makes the command end in
    // "--lang zh".
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST(CliLanguage, EachSourceChoosesTheLanguageOfTheMessages) {
    KorvanSim sim({"--pty", "--line", "9600,8,N,1,RTU", "--controller", "rx2@1", "--fault", "1:exception"});
    ASSERT_FALSE(sim.device().empty());
    const std::string chinese = "写入错误 : 不合法的指令 !!!\n";
    // The English expectation comes from the same catalogue the program uses, by switching this
    // process's language, localizing and switching back to Chinese for the rest of the test.
    text::SetLanguage(text::Language::English);
    const std::string english = text::Localize(chinese);
    text::SetLanguage(text::Language::Chinese);
    // If the two texts were equal, every case would pass whatever language was chosen.
    ASSERT_NE(english, chinese);

    // The table's order shows precedence: --lang beats KORVAN_LANG (case "option"), KORVAN_LANG
    // beats the settings file (case "environment"), the file beats the locale (case "setting"),
    // and a "C" locale with nothing else gives Chinese.
    struct Case {
        const char* name;
        std::optional<std::string> env;    // KORVAN_LANG
        std::optional<std::string> lang;   // LANG
        std::string setting;               // the settings file's language line
        std::vector<std::string> option;   // --lang
        // A reference to `chinese` or `english` above, so the table must not outlive those two
        // strings.
        const std::string& out;
    } cases[] = {
        {"nothing says", std::nullopt, "C", "", {}, chinese},
        {"locale", std::nullopt, "en_US.UTF-8", "", {}, english},
        {"chinese locale", std::nullopt, "zh_CN.UTF-8", "", {}, chinese},
        {"setting", std::nullopt, "zh_CN.UTF-8", "language = en\n", {}, english},
        {"environment", "en", "C", "language = zh\n", {}, english},
        {"option", "en", "en_US.UTF-8", "", {"--lang", "zh"}, chinese},
        {"option in english", std::nullopt, "C", "", {"--lang", "en"}, english},
    };
    for (const Case& c : cases) {
        ScopedEnv env("KORVAN_LANG", c.env);
        // LC_ALL and LC_MESSAGES outrank LANG in POSIX locale selection, so both are given nullopt
        // and LANG carries each case's locale.
        ScopedEnv lcAll("LC_ALL", std::nullopt);
        ScopedEnv lcMessages("LC_MESSAGES", std::nullopt);
        ScopedEnv lang("LANG", c.lang);
        // The settings file lives under XDG_CONFIG_HOME, which the test run is expected to
        // provide; an empty `setting` writes an empty file.
        const std::string settings = std::string(std::getenv("XDG_CONFIG_HOME")) + "/korvan/settings.conf";
        std::filesystem::create_directories(std::filesystem::path(settings).parent_path());
        std::ofstream(settings) << c.setting;
        std::vector<std::string> args = RefusedWrite(c.option);
        // Index 2 is the value slot after "--device" left empty by RefusedWrite.
        args[2] = sim.device();
        const RunResult r = RunCli(args, kRunMs);
        // Exit code 1 is the refused write; the refusal's text is checked on standard output.
        EXPECT_EQ(r.exitCode, 1) << c.name << r.err;
        EXPECT_EQ(r.out, c.out) << c.name;
        // Removed after each case so no settings file is left behind for later cases or tests.
        std::filesystem::remove(settings);
    }
}

TEST(CliLanguage, AnUnknownLanguageIsRefusedOnTheCommandLineAndPassedOverInTheEnvironment) {
    // An unknown value given on the command line is a usage error with exit code 2, while the same
    // value from KORVAN_LANG only draws a warning and the run goes on.
    const RunResult refused = RunCli({"scan", "--demo", "--addr-range", "1-2", "--lang", "fr"}, kRunMs);
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("--lang 'fr' is not a language: zh or en"), std::string::npos) << refused.err;

    ScopedEnv env("KORVAN_LANG", "fr");
    const RunResult passed = RunCli({"scan", "--demo", "--addr-range", "1-2"}, kRunMs);
    EXPECT_EQ(passed.exitCode, 0) << passed.err;
    EXPECT_NE(passed.err.find("korvan-cli: language \"fr\" is neither zh nor en, passed over"), std::string::npos)
        << passed.err;
}

// The monitor's JSON in English: each line is still JSON, its codes are the same words, and no
// Chinese is left in its texts.
TEST(CliLanguage, JsonLinesKeepTheirCodesAndCarryEnglishTexts) {
    KorvanSim sim({"--pty", "--line", "9600,8,N,1,RTU", "--controller", "rx2@1", "--fault", "1:bad-check:0.5"});
    ASSERT_FALSE(sim.device().empty());
    const std::vector<std::string> args = {"monitor", "--device", sim.device(), "--line", "9600,8,N,1,RTU",
                                           "--station", "1", "--count", "30"};
    std::vector<std::string> english = args;
    english.insert(english.end(), {"--lang", "en"});
    // The same monitor arguments are run twice, without and with --lang en, against the same
    // faulty simulator.
    const RunResult zh = RunCli(args, kRunMs), en = RunCli(english, kRunMs);
    ASSERT_EQ(zh.exitCode, en.exitCode) << en.err;
    std::set<std::string> zhCodes, enCodes;
    bool sawChinese = false;
    for (const auto& [run, codes] : {std::pair{&zh, &zhCodes}, std::pair{&en, &enCodes}}) {
        for (const std::string& line : Lines(run->out)) {
            const nlohmann::json j = nlohmann::json::parse(line);  // throws on a broken line
            if (j.contains("code")) codes->insert(j["code"].get<std::string>());
            // Chinese is only looked for in the zh run's lines; the en run must have none at all.
            sawChinese |= run == &zh && text::HasChinese(line);
            if (run == &en) {
                EXPECT_FALSE(text::HasChinese(line)) << line;
            }
        }
    }
    EXPECT_TRUE(sawChinese) << "the Chinese run reports a damaged reply in its own words";
    // The "code" values are not translated, so both runs yield the same set of codes.
    EXPECT_EQ(zhCodes, enCodes);
    // An empty set on both sides would make the equality above prove nothing.
    EXPECT_FALSE(enCodes.empty());
}

TEST(CliLanguage, ExportsAreInEnglish) {
    const std::string par = std::string(std::getenv("XDG_CONFIG_HOME")) + "/a.par";
    ASSERT_EQ(RunCli({"upload", "--demo", "--line", "9600,7,E,1,ASCII", "--addr", "4", "--out", par}, 120000).exitCode, 0);
    for (const char* format : {"--csv", "--html"}) {
        const RunResult zh = RunCli({"par", "show", par, format}, kRunMs);
        const RunResult en = RunCli({"par", "show", par, format, "--lang", "en"}, kRunMs);
        ASSERT_EQ(en.exitCode, 0) << en.err;
        EXPECT_TRUE(text::HasChinese(zh.out)) << format;
        EXPECT_FALSE(text::HasChinese(en.out)) << format << "\n" << en.out;
        // Translation must not add or remove lines in either export format.
        EXPECT_EQ(Lines(zh.out).size(), Lines(en.out).size()) << format;
    }
    // The CSV keeps its columns: the same number of fields on every row as in Chinese.
    const RunResult en = RunCli({"par", "show", par, "--csv", "--lang", "en"}, kRunMs);
    for (const std::string& row : Lines(en.out)) {
        // Fields start at one and each comma outside quotes adds one: a,"b,c",d toggles quoted
        // twice around b,c and counts 3.
        int fields = 1;
        bool quoted = false;
        for (char c : row) {
            if (c == '"') quoted = !quoted;
            fields += c == ',' && !quoted;
        }
        EXPECT_EQ(fields, 5) << row;
    }
}

// Everything korvan-cli writes, with its standard output and error on a terminal; waits at most
// `limitMs` for it to end.
std::string OnATerminal(const std::vector<std::string>& args, int limitMs) {
    std::vector<char*> argv;
    // argv holds pointers into `all`'s strings, so `all` must stay unchanged and alive until
    // execv.
    std::vector<std::string> all = {KORVAN_CLI_PATH};
    all.insert(all.end(), args.begin(), args.end());
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    int terminal = -1;
    // forkpty gives the child the pseudo-terminal's slave side as its standard input, output and
    // error; `terminal` is the master side read below.
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    std::string out;
    char buffer[4096];
    // Only poll timeouts count toward limitMs, so time spent reading data is not charged and the
    // real wait can run longer.
    for (int waited = 0; waited < limitMs;) {
        pollfd p{terminal, POLLIN, 0};
        if (::poll(&p, 1, 100) == 0) {
            waited += 100;
            continue;
        }
        const ssize_t n = ::read(terminal, buffer, sizeof buffer);
        if (n <= 0) break;  // the program has ended and closed the terminal
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(terminal);
    return out;
}

// In English, standard error is still known for a terminal: the progress bar shows there.
TEST(CliLanguage, TheProgressBarShowsOnATerminalInEnglish) {
    const std::string par = std::string(std::getenv("XDG_CONFIG_HOME")) + "/t.par";
    const std::string out =
        OnATerminal({"upload", "--demo", "--line", "9600,7,E,1,ASCII", "--addr", "4", "--out", par, "--lang", "en"}, 120000);
    // "] 100%" and "[####" are pieces of the finished progress bar, which shows only when standard
    // error is a terminal.
    EXPECT_NE(out.find("] 100%"), std::string::npos) << out;
    EXPECT_NE(out.find("[####"), std::string::npos) << out;
    EXPECT_FALSE(text::HasChinese(out)) << out;
}

}  // namespace
}  // namespace korvan::e2e
