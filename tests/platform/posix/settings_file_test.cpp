// The settings file as the programs read it at start: silent when there is none yet, one warning
// that names it when it is there but cannot be used.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "scratch_folder.hpp"
#include "settings_file.hpp"

namespace korvan::platform {
namespace {

namespace fs = std::filesystem;

using SettingsFileTest = korvan::testing::ScratchFolderTest;

TEST_F(SettingsFileTest, AMissingFileIsTheFirstStartAndAnyOtherFaultIsNamed) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;  // puts something (or nothing) under the name
        const char* warning;                        // empty: none
        bool asNobody = false;
    } cases[] = {
        {"missing", [](const fs::path&) {}, ""},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }, "not a regular file"},
        {"link to nothing", [](const fs::path& p) { fs::create_symlink(p.string() + ".gone", p); }, "cannot be read"},
        {"malformed", [](const fs::path& p) { std::ofstream(p) << "factory_word = xyz\n"; }, "line 1"},
        {"unreadable",
         [](const fs::path& p) {
             std::ofstream(p) << "factory_word = 1234\n";
             fs::permissions(p, fs::perms::owner_write);
         },
         "cannot be read", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir_ / (std::string(c.name) + ".conf");
        c.make(path);
        shell::SettingsRead read;
        if (c.asNobody) korvan::testing::AsNobody([&] { read = ReadSettingsFile(path.string()); });
        else read = ReadSettingsFile(path.string());
        if (*c.warning == '\0') {
            EXPECT_EQ(read.warning, "");
        } else {
            EXPECT_EQ(read.warning.rfind(path.string() + ": ", 0), 0u) << read.warning;
            EXPECT_NE(read.warning.find(c.warning), std::string::npos) << read.warning;
        }
        EXPECT_EQ(read.settings.factoryWord, shell::PanelSettings().factoryWord);
    }
}

// The language menu's choice: written into the file (made, with its folder, when missing) with every
// other line kept; a file the program cannot read whole is left as it is and the refusal names it.
TEST_F(SettingsFileTest, TheLanguageIsKeptBesideTheUsersOwnLines) {
    auto text = [](const fs::path& p) {
        std::ifstream in(p);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const fs::path fresh = dir_ / "new" / "settings.conf";
    EXPECT_EQ(SaveLanguageSetting(fresh.string(), text::Language::English), std::nullopt);
    EXPECT_EQ(text(fresh), "language = en\n");
    EXPECT_EQ(ReadSettingsFile(fresh.string()).settings.language, "en");

    const fs::path mine = dir_ / "settings.conf";
    std::ofstream(mine) << "# my codes\nengineering_code = XYZ\nlanguage = en\n";
    EXPECT_EQ(SaveLanguageSetting(mine.string(), text::Language::Chinese), std::nullopt);
    EXPECT_EQ(text(mine), "# my codes\nengineering_code = XYZ\nlanguage = zh\n");

    const fs::path malformed = dir_ / "malformed.conf";
    std::ofstream(malformed) << "factory_word = xyz\n";
    const fs::path folder = dir_ / "folder.conf";
    fs::create_directory(folder);
    for (const fs::path& refused : {malformed, folder}) {
        const auto problem = SaveLanguageSetting(refused.string(), text::Language::English);
        ASSERT_TRUE(problem.has_value()) << refused;
        EXPECT_EQ(problem->rfind(refused.string() + ": ", 0), 0u) << *problem;
    }
    EXPECT_EQ(text(malformed), "factory_word = xyz\n");
    EXPECT_TRUE(fs::is_directory(folder));
}

}  // namespace
}  // namespace korvan::platform
