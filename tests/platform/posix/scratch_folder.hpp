#pragma once
// A new folder under /tmp for each test of files on the real file system, removed after it, and a
// way to run a step as an ordinary user (permissions do not bind root).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace korvan::testing {

class ScratchFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/korvan-files-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // Others may enter (and read), so that a step run as "nobody" reaches its files.
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all | std::filesystem::perms::group_exec |
                                               std::filesystem::perms::others_exec);
    }
    void TearDown() override {
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path put(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
        return dir_ / name;
    }
    std::filesystem::path dir_;
};

// Runs `body` with the effective user "nobody", so that file permissions apply even under root.
template <typename Body>
void AsNobody(Body body) {
    const uid_t before = ::geteuid();
    if (before == 0) {
        ASSERT_EQ(::seteuid(65534), 0);
    }
    body();
    if (before == 0) {
        ASSERT_EQ(::seteuid(0), 0);
    }
}

}  // namespace korvan::testing
