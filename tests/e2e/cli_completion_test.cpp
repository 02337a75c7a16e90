// The bash completion of korvan-cli as bash runs it: commands, the options of each command (the
// same as its --help lists), commands of commands, and file names for an option's value.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/cli.hpp"
#include "support/process.hpp"

namespace korvan::e2e {
namespace {

using namespace korvan::testing;

// Time limit in milliseconds for each bash or korvan-cli run.
constexpr std::int64_t kRunMs = 8000;

// What the completion offers for `line`; its last word (after the last blank) is the one completed.
std::vector<std::string> Offers(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    // Single quotes make bash take each word as one element of the COMP_WORDS array.
    for (std::string word; in >> word;) words.push_back("'" + word + "'");
    // A trailing blank means a new, empty word is being completed; "korvan-cli par " becomes
    // 'korvan-cli' 'par' '' with COMP_CWORD 2.
    if (line.empty() || line.back() == ' ') words.push_back("''");
    std::string array;
    for (const std::string& word : words) array += word + " ";
    // Sources the completion script, sets COMP_WORDS and COMP_CWORD the way bash completion would,
    // calls _korvan_cli and prints each COMPREPLY entry on its own line.
    const RunResult r =
        RunToEnd({"bash", "--norc", "-c",
                  "source '" KORVAN_CLI_COMPLETION_PATH "' && COMP_WORDS=(" + array + ") && COMP_CWORD=" +
                      std::to_string(words.size() - 1) + " && _korvan_cli && printf '%s\\n' \"${COMPREPLY[@]}\""},
                 kRunMs);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> offers;
    for (const std::string& offer : Lines(r.out))
        if (!offer.empty()) offers.push_back(offer);
    // Sorting makes the comparison independent of the order in which the completion offers its
    // words.
    std::sort(offers.begin(), offers.end());
    return offers;
}

TEST(CliCompletion, OffersWhatMayComeAtThatPlace) {
    // mkdtemp fills in the XXXXXX in place, so pattern then holds the created directory's path.
    char pattern[] = "/tmp/korvan-completion-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    // Creates an empty set.par, the one file that the file-name cases expect to be offered.
    std::ofstream(dir + "/set.par") << "";
    struct Case {
        std::string line;
        std::vector<std::string> offers;
    } cases[] = {
        {"korvan-cli sc", {"scan"}},
        {"korvan-cli pro", {"program", "protocol-change"}},
        {"korvan-cli --ver", {"--version"}},
        {"korvan-cli scan --demo --fr", {"--framing"}},
        {"korvan-cli par ", {"diff", "show"}},
        {"korvan-cli par show --c", {"--csv"}},
        {"korvan-cli rec show --r", {"--raw"}},
        {"korvan-cli upload --demo --out " + dir + "/s", {dir + "/set.par"}},
        {"korvan-cli download --demo " + dir + "/se", {dir + "/set.par"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Offers(c.line), c.offers);
    }
    std::filesystem::remove_all(dir);
}

// The first group of `row` in each line of a help text that it matches.
std::set<std::string> HelpRows(const std::string& help, const std::regex& row) {
    std::set<std::string> names;
    for (const std::string& line : Lines(help)) {
        std::smatch match;
        // regex_match must match the whole line, so only lines shaped like a row count.
        if (std::regex_match(line, match, row)) names.insert(match[1]);
    }
    return names;
}

TEST(CliCompletion, OffersEveryCommandAndEachCommandsOptionsAsItsHelpListsThem) {
    const RunResult help = RunCli({"--help"}, kRunMs);
    ASSERT_EQ(help.exitCode, 0) << help.err;
    // The command list runs from "commands:" to the first blank line after it; cutting there keeps
    // indented lines of later sections out.
    const std::string list = help.out.substr(0, help.out.find("\n\n", help.out.find("commands:")));
    // A command row is two blanks, a lowercase hyphenated name, two blanks and text, so "  scan
    // ..." gives "scan".
    const std::set<std::string> commands = HelpRows(list.substr(list.find("commands:")), std::regex("  ([a-z-]+)  .*"));
    // Requiring ten or more rows makes sure the pattern really found the command list.
    ASSERT_GE(commands.size(), 10u) << help.out;
    const std::vector<std::string> offered = Offers("korvan-cli ");
    EXPECT_EQ(std::set<std::string>(offered.begin(), offered.end()), commands);
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        const RunResult own = RunCli({command, "--help"}, kRunMs);
        ASSERT_EQ(own.exitCode, 0) << own.err;
        // An option row is two blanks and a long option, optionally followed by a blank and more
        // text.
        const std::set<std::string> options = HelpRows(own.out, std::regex("  (--[a-z0-9-]+)( .*)?"));
        // The trailing "--" asks for every option of that command, compared as a set with its help
        // rows.
        const std::vector<std::string> offers = Offers("korvan-cli " + command + " --");
        EXPECT_EQ(std::set<std::string>(offers.begin(), offers.end()), options);
    }
}

}  // namespace
}  // namespace korvan::e2e
