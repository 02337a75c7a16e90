// The reader of outside files on a real file system: FIFOs, devices and directories are refused
// without waiting, large files without reading them whole, unreadable files are not "missing".
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>

#include "files/outside_file.hpp"
#include "protocol/comm_settings.hpp"
#include "scratch_folder.hpp"

namespace korvan::files {
namespace {

namespace fs = std::filesystem;

using OutsideFileTest = testing::ScratchFolderTest;
using testing::AsNobody;

TEST_F(OutsideFileTest, EachKindOfNameGetsItsStatusAndAMessageNamingTheFile) {
    const fs::path fifo = dir_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir_ / "zero");
    fs::create_symlink("/dev/null", dir_ / "null");
    fs::create_directory(dir_ / "folder");
    fs::create_symlink(dir_ / "nowhere", dir_ / "dangling");
    put("small", "804");
    put("large", std::string(101, '7'));
    put("exact", std::string(100, '7'));

    struct Case {
        const char* name;
        ReadStatus status;
        const char* inMessage;
    } cases[] = {
        {"fifo", ReadStatus::NotRegular, "FIFO"},      {"zero", ReadStatus::NotRegular, "设备"},
        {"null", ReadStatus::NotRegular, "设备"},      {"folder", ReadStatus::NotRegular, "目录"},
        {"dangling", ReadStatus::Missing, "不存在"},   {"absent", ReadStatus::Missing, "不存在"},
        {"large", ReadStatus::TooLarge, "100"},        {"small", ReadStatus::Ok, ""},
        {"exact", ReadStatus::Ok, ""},
    };
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        const OutsideFile file = ReadOutsideFile(dir_ / c.name, 100);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.name;
        EXPECT_EQ(file.status, c.status) << c.name;
        if (c.status == ReadStatus::Ok) {
            EXPECT_TRUE(file.message.empty());
            continue;
        }
        EXPECT_TRUE(file.bytes.empty()) << c.name;
        EXPECT_NE(file.message.find((dir_ / c.name).string()), std::string::npos) << file.message;
        EXPECT_NE(file.message.find(c.inMessage), std::string::npos) << file.message;
    }
    EXPECT_EQ(ReadOutsideFile(dir_ / "small", 100).bytes, "804");
    EXPECT_EQ(ReadOutsideFile(dir_ / "exact", 100).bytes.size(), 100u);
}

// A file whose size says nothing (the kernel's own files read as size 0) is still cut at the cap.
TEST_F(OutsideFileTest, AFileLongerThanItsSizeSaysIsStillCapped) {
    const OutsideFile file = ReadOutsideFile("/proc/self/maps", 16);
    EXPECT_EQ(file.status, ReadStatus::TooLarge);
    EXPECT_TRUE(file.bytes.empty());
}

TEST_F(OutsideFileTest, AFileThatExistsButCannotBeReadIsNotMissing) {
    const fs::path file = put("SETRX.$$$", "804");
    fs::permissions(file, fs::perms::none);
    AsNobody([&] {
        const OutsideFile read = ReadOutsideFile(file, 100);
        EXPECT_EQ(read.status, ReadStatus::Unreadable);
        EXPECT_NE(read.message.find("存在但无法读取"), std::string::npos) << read.message;
        EXPECT_NE(read.message.find(file.string()), std::string::npos) << read.message;

        protocol::CommSettings s;
        s.commSettings = 1459;
        std::string problem;
        EXPECT_EQ(protocol::LoadSettingsFile(s, dir_.string(), &problem), protocol::LoadResult::Refused);
        EXPECT_EQ(problem, read.message);
        EXPECT_EQ(s.commSettings, 1459);
        EXPECT_TRUE(s.settingsLoaded);
    });
}

// A FIFO under the settings file's name neither blocks the load nor the save.
TEST_F(OutsideFileTest, SettingsFileAsFifoIsRefusedBothWays) {
    ASSERT_EQ(::mkfifo((dir_ / "SETRX.$$$").c_str(), 0600), 0);
    protocol::CommSettings s;
    s.commSettings = 804;
    std::string problem;
    EXPECT_EQ(protocol::LoadSettingsFile(s, dir_.string(), &problem), protocol::LoadResult::Refused);
    EXPECT_NE(problem.find("FIFO"), std::string::npos) << problem;
    EXPECT_EQ(s.commSettings, 804);
    EXPECT_FALSE(protocol::SaveCommSettings(s, 1459, dir_.string()));
    EXPECT_EQ(s.commSettings, 1459);  // kept in memory all the same
}

// The reader that takes a file piece by piece refuses what the whole-file reader refuses, with the
// same message, and reads at any offset (fewer bytes at the end, none past it).
TEST_F(OutsideFileTest, PieceByPieceReaderHasTheSameChecksAndReadsAtOffsets) {
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir_ / "folder");
    put("large", std::string(101, '7'));
    for (const char* name : {"fifo", "folder", "large", "absent"}) {
        const auto start = std::chrono::steady_clock::now();
        OutsideFileReader reader(dir_ / name, 100);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << name;
        EXPECT_FALSE(reader.ok()) << name;
        const OutsideFile whole = ReadOutsideFile(dir_ / name, 100);
        EXPECT_EQ(reader.status(), whole.status) << name;
        EXPECT_EQ(reader.message(), whole.message) << name;
        std::uint8_t byte = 0;
        EXPECT_FALSE(reader.readAt(0, std::span(&byte, 1)).has_value()) << name;
    }

    put("digits", "0123456789");
    OutsideFileReader reader(dir_ / "digits", 10);
    ASSERT_TRUE(reader.ok()) << reader.message();
    EXPECT_EQ(reader.size(), 10u);
    std::array<std::uint8_t, 4> four{};
    EXPECT_EQ(reader.readAt(3, four), 4u);
    EXPECT_EQ(std::string(four.begin(), four.end()), "3456");
    EXPECT_EQ(reader.readAt(8, four), 2u);
    EXPECT_EQ(std::string(four.begin(), four.begin() + 2), "89");
    EXPECT_EQ(reader.readAt(10, four), 0u);
}

// A name that holds a control sequence is shown escaped, not sent to the terminal.
TEST_F(OutsideFileTest, MessageEscapesTheFileName) {
    const OutsideFile file = ReadOutsideFile(dir_ / "a\x1b]0;owned\x07", 100);
    EXPECT_EQ(file.message.find('\x1b'), std::string::npos);
    EXPECT_NE(file.message.find("a\\x1b]0;owned\\x07"), std::string::npos) << file.message;
}

}  // namespace
}  // namespace korvan::files
