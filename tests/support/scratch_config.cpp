// Every test program that links the support runs with a settings folder of its own
// (XDG_CONFIG_HOME), made at start and removed at exit: the programs it starts never read or
// write the user's settings or journal of unfinished transfers, and no two test runs share one.
// The programs speak Chinese, whatever the machine's locale, unless a test says otherwise.
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace {

struct ScratchConfig {
    ScratchConfig() {
        ::setenv("KORVAN_LANG", "zh", 1);
        std::string pattern = (std::filesystem::temp_directory_path() / "korvan-config-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) return;
        folder = pattern;
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
    ~ScratchConfig() {
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }
    std::string folder;
};

const ScratchConfig scratch;

}  // namespace
