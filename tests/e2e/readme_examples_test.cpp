// The README's examples as a user types them: the block between "<!-- examples -->" and
// "<!-- end of examples -->" run in order by bash in a fresh folder whose build/ is this build's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/process.hpp"

namespace korvan::e2e {
namespace {

using namespace korvan::testing;
namespace fs = std::filesystem;

// The examples' lines without their indent; empty when the markers are missing.
std::string ExampleScript(const std::string& readmePath) {
    std::ifstream readme(readmePath);
    std::string script;
    bool inside = false;
    for (std::string line; std::getline(readme, line);) {
        if (line == "<!-- examples -->") {
            inside = true;
        } else if (line == "<!-- end of examples -->") {
            return script;
        } else if (inside) {
            script += (line.rfind("    ", 0) == 0 ? line.substr(4) : line) + "\n";
        }
    }
    return {};
}

TEST(README, ExamplesRunAsWritten) {
    const std::string script = ExampleScript(KORVAN_README_PATH);
    ASSERT_NE(script.find("build/korvan-cli"), std::string::npos) << "no examples between the markers";
    const fs::path dir = fs::temp_directory_path() / ("korvan-readme-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::create_directory_symlink(fs::path(KORVAN_CLI_PATH).parent_path(), dir / "build");
    // A simulator still in the background when an example fails goes with the script.
    std::ofstream(dir / "examples.sh") << "cd '" << dir.string() << "'\ntrap 'status=$?; kill $(jobs -p) 2>/dev/null || :; exit $status' EXIT\n"
                                       << script;

    // Every command must end well (bash -e stops at the first that does not).
    const RunResult r = RunToEnd({"/bin/bash", "-e", (dir / "examples.sh").string()}, 300'000);
    EXPECT_EQ(r.exitCode, 0) << r.err.substr(r.err.size() > 4000 ? r.err.size() - 4000 : 0);
    // What the last examples print: the broadcast read back equal, the protocol changed, the
    // update done and the controller at the update's version.
    EXPECT_NE(r.out.find("3\tequal\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("RX5 通讯协议设定完成"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("软件成功更新\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(R"("version":"3.45")"), std::string::npos) << r.out;
    fs::remove_all(dir);
}

}  // namespace
}  // namespace korvan::e2e
