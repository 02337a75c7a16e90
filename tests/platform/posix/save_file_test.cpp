// The one writer of every save on a real file system: links planted beside or at the target are
// never written through, a failed save leaves the old file as it was and says which file and
// why, and a save replaces the file whole instead of rewriting it in place.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "files/save_file.hpp"
#include "scratch_folder.hpp"

namespace korvan::files {
namespace {

namespace fs = std::filesystem;

using testing::AsNobody;

class SaveFileTest : public testing::ScratchFolderTest {
protected:
    static std::string Slurp(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The names in the folder: a save leaves nothing of its own behind.
    std::set<std::string> names() const {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir_)) found.insert(entry.path().filename().string());
        return found;
    }
};

// Links planted at the name a careless writer would use for its new file (NAME.part) and at the
// name itself: the victim they point at keeps its content, the link at the name is replaced by
// the saved file, and the planted NAME.part is never opened.
TEST_F(SaveFileTest, PlantedLinksAreReplacedOrLeftAloneButNeverWrittenThrough) {
    const fs::path victim = put("victim.txt", "victim");
    const fs::path target = dir_ / "prog.r$s";
    fs::create_symlink(victim, dir_ / "prog.r$s.part");
    fs::create_symlink(victim, target);

    ASSERT_EQ(SaveWholeFile(target, std::string_view("program")), std::nullopt);

    EXPECT_EQ(Slurp(victim), "victim");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
    EXPECT_EQ(Slurp(target), "program");
    EXPECT_EQ(fs::read_symlink(dir_ / "prog.r$s.part"), victim);
    EXPECT_EQ(names(), (std::set<std::string>{"victim.txt", "prog.r$s", "prog.r$s.part"}));
}

// Whatever fails, the old file (or whatever is under the name) stays as it was, nothing is left
// beside it, and the failure names the file and the system's reason.
TEST_F(SaveFileTest, AFailedSaveLeavesTheOldFileAndNamesTheFileAndTheReason) {
    const fs::path old = put("settings", "old");
    fs::create_directory(dir_ / "folder");
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    struct Case {
        fs::path target;
        const char* reason;
    } cases[] = {
        {dir_ / "folder", "Is a directory"},
        {dir_ / "fifo", "not a regular file"},
        {dir_ / "no-such-folder" / "settings", "No such file or directory"},
    };
    for (const Case& c : cases) {
        const auto failed = SaveWholeFile(c.target, std::string_view("new"));
        ASSERT_TRUE(failed.has_value()) << c.target;
        EXPECT_NE(failed->find(c.target.string()), std::string::npos) << *failed;
        EXPECT_NE(failed->find(c.reason), std::string::npos) << *failed;
    }
    EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
    EXPECT_TRUE(fs::is_fifo(dir_ / "fifo"));

    // A folder that may not be written to.
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec);
    AsNobody([&] {
        const auto failed = SaveWholeFile(old, std::string_view("new"));
        ASSERT_TRUE(failed.has_value());
        EXPECT_NE(failed->find(old.string()), std::string::npos) << *failed;
        EXPECT_NE(failed->find("Permission denied"), std::string::npos) << *failed;
    });
    EXPECT_EQ(Slurp(old), "old");
    EXPECT_EQ(names(), (std::set<std::string>{"settings", "folder", "fifo"}));
}

// A write that fails half-way (the process may write no more than 10 bytes into a file): the new
// file is dropped, the old one is whole.
TEST_F(SaveFileTest, AWriteThatFailsHalfWayLeavesTheOldFileWhole) {
    const fs::path old = put("p.r$s", "the old program");
    const auto ignored = std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    small.rlim_cur = 10;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto failed = SaveWholeFile(old, std::string(100, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, ignored);

    ASSERT_TRUE(failed.has_value());
    EXPECT_NE(failed->find(old.string()), std::string::npos) << *failed;
    EXPECT_NE(failed->find("File too large"), std::string::npos) << *failed;
    EXPECT_EQ(Slurp(old), "the old program");
    EXPECT_EQ(names(), std::set<std::string>{"p.r$s"});
}

// The saved file is a new one put in place: a reader that had the old one open reads it whole,
// a second name of the old file keeps the old content, and the new file gets the user's
// permissions (umask 022: rw-r--r--).
TEST_F(SaveFileTest, ASaveReplacesTheFileWholeInsteadOfRewritingIt) {
    const fs::path target = put("menu.m$s", std::string(3000, 'o'));
    fs::create_hard_link(target, dir_ / "second name");
    std::ifstream reader(target, std::ios::binary);
    const mode_t umaskBefore = ::umask(022);
    const auto failed = SaveWholeFile(target, std::string_view("new menu"));
    ::umask(umaskBefore);

    ASSERT_EQ(failed, std::nullopt);
    EXPECT_EQ(Slurp(target), "new menu");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(reader), std::istreambuf_iterator<char>()), std::string(3000, 'o'));
    EXPECT_EQ(Slurp(dir_ / "second name"), std::string(3000, 'o'));
    EXPECT_EQ(fs::status(target).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(names(), (std::set<std::string>{"menu.m$s", "second name"}));
}

// Content made piece by piece: more than the stream holds at once arrives whole; content that
// could not be made is not saved; a live stream is in place (a link at its name replaced) before
// it is committed.
TEST_F(SaveFileTest, StreamedSavesArriveWholeOrNotAtAll) {
    const fs::path csv = put("export.csv", "old export");
    std::string rows;
    for (int i = 0; i < 20000; ++i) rows += std::to_string(i) + ",25.0\r\n";
    ASSERT_EQ(SaveStreamed(csv, [&](std::ostream& out) { return static_cast<bool>(out << rows); }), std::nullopt);
    EXPECT_EQ(Slurp(csv), rows);

    const auto failed = SaveStreamed(csv, [](std::ostream& out) {
        out << "half a record";
        return false;
    });
    ASSERT_TRUE(failed.has_value());
    EXPECT_NE(failed->find(csv.string()), std::string::npos) << *failed;
    EXPECT_EQ(Slurp(csv), rows);

    const fs::path victim = put("victim.txt", "victim");
    const fs::path trace = dir_ / "trace.txt";
    fs::create_symlink(victim, trace);
    SaveStream live(trace);
    ASSERT_TRUE(live.placeNow()) << live.failure().value_or("");
    live << "TX 01 03" << std::endl;
    EXPECT_EQ(Slurp(trace), "TX 01 03\n");
    live << "RX 01 03" << std::endl;
    ASSERT_EQ(live.commit(), std::nullopt);
    EXPECT_EQ(Slurp(trace), "TX 01 03\nRX 01 03\n");
    EXPECT_EQ(Slurp(victim), "victim");
    EXPECT_EQ(names(), (std::set<std::string>{"export.csv", "victim.txt", "trace.txt"}));
}

}  // namespace
}  // namespace korvan::files
