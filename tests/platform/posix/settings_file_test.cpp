// The settings file as the programs read it at start: silent when there is none yet, one warning
// that names it when it is there but cannot be used.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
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

}  // namespace
}  // namespace korvan::platform
