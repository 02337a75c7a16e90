/*
 * Tests for the serial-port settings word and its file, with no port opened. `ComposeCommWord`
 * packs dialog choices into an int and `DecodeCommSettings` unpacks it into the fields of
 * `CommSettings`. `PortLineSettings` turns those fields into line settings. The text helpers and
 * the load and save functions keep the word in a settings file. `PortPresentFromNames` and
 * `DefaultCommWord` choose a default port from the names of the ports present.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "protocol/comm_settings.hpp"

namespace korvan::protocol {
namespace {

namespace fs = std::filesystem;

// The table's words trace through the packing that the round-trip test proves. For example, 804 =
// 3×256 + baud index 2×16 + parity 1×4, which decodes to COM3 at 9600 baud, even parity, 7 data
// bits, 1 stop bit and ASCII.
TEST(DecodeCommSettings, Table) {
    const struct {
        int word;
        int com, baud, data, stop, parity;
        bool rtu;
    } cases[] = {
        {36, 0, 9600, 7, 1, 1, false},     // the default bits alone
        {804, 3, 9600, 7, 1, 1, false},    // COM3, 9600, even, 7, 1, ASCII
        {1459, 5, 19200, 8, 2, 0, true},   // COM5, 19200, none, 8, 2, RTU
        {548, 2, 9600, 7, 1, 1, false},
        {3364, 13, 9600, 7, 1, 1, false},  // no port found
        {3146, 12, 38400, 8, 1, 2, false},
        {256 + 0x00, 1, 2400, 7, 1, 0, false},
        {256 + 0x10, 1, 4800, 7, 1, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        CommSettings s;
        s.commSettings = c.word;
        DecodeCommSettings(s);
        EXPECT_EQ(s.comNumber, c.com);
        EXPECT_EQ(s.baudRate, c.baud);
        EXPECT_EQ(s.dataBits, c.data);
        EXPECT_EQ(s.stopBits, c.stop);
        EXPECT_EQ(s.parityIndex, c.parity);
        EXPECT_EQ(s.rtuMode, c.rtu);
    }
}

// Each index from 5 to 7 still fits the baud field, but `kBaudRates` has no entry for it. In that
// case decoding leaves `baudRate` as it was, which is 19200 here.
TEST(DecodeCommSettings, BaudIndexBeyondTheTableKeepsThePreviousRate) {
    for (int baudIndex : {5, 6, 7}) {
        CommSettings s;
        s.baudRate = 19200;
        s.commSettings = ComposeCommWord(4, baudIndex, 2, 1, 0, 1);
        DecodeCommSettings(s);
        EXPECT_EQ(s.baudRate, 19200) << baudIndex;
        // The other fields are decoded all the same.
        EXPECT_EQ(s.comNumber, 4);
        EXPECT_EQ(s.parityIndex, 2);
        EXPECT_EQ(s.dataBits, 8);
        EXPECT_TRUE(s.rtuMode);
    }
}

TEST(ComposeCommWord, KnownWordsAndRoundTripOfEveryDialogChoice) {
    EXPECT_EQ(ComposeCommWord(3, 2, 1, 0, 0, 0), 804);
    EXPECT_EQ(ComposeCommWord(5, 3, 0, 1, 1, 1), 1459);
    // The loops cover every dialog choice: COM1 to COM12, five baud indexes, three parities, two
    // data widths, two stop widths and two formats. `ASSERT` stops at the first mismatch so that a
    // broken packing does not flood the log.
    for (int com = 1; com <= 12; ++com)
        for (int baud = 0; baud < 5; ++baud)
            for (int parity = 0; parity < 3; ++parity)
                for (int data = 0; data < 2; ++data)
                    for (int stop = 0; stop < 2; ++stop)
                        for (int format = 0; format < 2; ++format) {
                            CommSettings s;
                            s.commSettings = ComposeCommWord(com, baud, parity, data, stop, format);
                            DecodeCommSettings(s);
                            ASSERT_EQ(s.comNumber, com);
                            ASSERT_EQ(s.baudRate, kBaudRates[baud]);
                            ASSERT_EQ(s.parityIndex, parity);
                            ASSERT_EQ(s.dataBits, data ? 8 : 7);
                            ASSERT_EQ(s.stopBits, stop + 1);
                            ASSERT_EQ(s.rtuMode, format == 1);
                        }
}

// With no port present the result is 3364, which is COM13 with the default bits 36. Otherwise the
// lowest present index wins, and index 0 counts, so `com0` gives 36.
TEST(DefaultCommWord, LowestPresentPort) {
    PortPresent none{};
    EXPECT_EQ(DefaultCommWord(none), 3364);
    PortPresent com2{};
    com2[2] = true;
    EXPECT_EQ(DefaultCommWord(com2), 548);
    PortPresent several{};
    several[5] = several[1] = several[12] = true;
    EXPECT_EQ(DefaultCommWord(several), 292);
    PortPresent com0{};
    com0[0] = com0[3] = true;
    EXPECT_EQ(DefaultCommWord(com0), 36);
}

// Parity index 3 has no parity of its own, so the port's previous parity is kept. Baud index 3
// gives 19200 baud in every case, with 7 data bits and 1 stop bit.
TEST(PortLineSettings, ParityThreeKeepsThePortsParity) {
    const protocol::LineSettings previous{4800, 8, protocol::Parity::Odd, 2};
    const struct {
        int parityIndex;
        protocol::Parity parity;
    } cases[] = {{0, protocol::Parity::None}, {1, protocol::Parity::Even}, {2, protocol::Parity::Odd}, {3, protocol::Parity::Odd}};
    for (const auto& c : cases) {
        CommSettings s;
        s.commSettings = ComposeCommWord(1, 3, c.parityIndex, 0, 0, 0);
        DecodeCommSettings(s);
        const protocol::LineSettings line = PortLineSettings(s, previous);
        EXPECT_EQ(line, (protocol::LineSettings{19200, 7, c.parity, 1})) << c.parityIndex;
    }
    // A second previous parity, Even, shows that index 3 copies whatever parity the port had
    // before rather than always giving Odd.
    protocol::LineSettings evenBefore = previous;
    evenBefore.parity = protocol::Parity::Even;
    CommSettings s;
    s.commSettings = ComposeCommWord(1, 2, 3, 1, 1, 0);
    DecodeCommSettings(s);
    EXPECT_EQ(PortLineSettings(s, evenBefore).parity, protocol::Parity::Even);
}

// Leading white space is skipped and one sign is taken. Reading stops at the first character that
// is not a digit. An empty text, a missing digit or a value outside int gives `nullopt`.
TEST(ParseSettingsText, ReadsLikePercentD) {
    const struct {
        std::string_view text;
        std::optional<int> word;
    } cases[] = {
        {"804", 804},
        {"1459", 1459},
        {" \t\r\n804", 804},
        {"804\r\n", 804},
        {"804xyz", 804},
        {"+12", 12},
        {"-3", -3},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"abc", std::nullopt},
        {"x804", std::nullopt},
        {"- 1", std::nullopt},
        {"+", std::nullopt},
        {"2147483648", std::nullopt},
        {"99999999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseSettingsText(c.text), c.word) << '"' << c.text << '"';
    EXPECT_EQ(FormatSettingsText(804), "804");
    EXPECT_EQ(FormatSettingsText(-7), "-7");
}

class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        // Two random numbers in the directory name keep separate test runs from sharing a settings
        // file.
        dir_ = fs::temp_directory_path() / ("korvan-settings-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        // The `error_code` overload keeps a failed clean-up from throwing inside `TearDown`.
        fs::remove_all(dir_, ec);
    }
    std::string dir() const { return dir_.string(); }
    fs::path file() const { return dir_ / "SETRX.$$$"; }
    std::string content() const {
        std::ifstream in(file(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void put(const std::string& text) const { std::ofstream(file(), std::ios::binary) << text; }

    fs::path dir_;
};

TEST_F(SettingsFile, RoundTripHoldsOnlyTheNumber) {
    // The -5 shows that negative words are written and read back like any other.
    for (int word : {804, 1459, 3364, -5}) {
        ASSERT_TRUE(WriteSettingsFile(word, dir()));
        EXPECT_EQ(content(), std::to_string(word));  // no line end
        CommSettings s;
        // Zero is set first, so the check on `commSettings` below proves that the load stored the
        // word.
        s.commSettings = 0;
        EXPECT_EQ(LoadSettingsFile(s, dir()), LoadResult::Loaded);
        EXPECT_EQ(s.commSettings, word);
        EXPECT_TRUE(s.settingsLoaded);
    }
    // A shorter word overwrites a longer one completely.
    ASSERT_TRUE(WriteSettingsFile(1459, dir()));
    // The file must hold "36", not "3659", so writing truncates the file.
    ASSERT_TRUE(WriteSettingsFile(36, dir()));
    EXPECT_EQ(content(), "36");
}

TEST_F(SettingsFile, MissingFileLeavesTheWord) {
    CommSettings s;
    s.commSettings = 804;
    s.settingsLoaded = true;
    // A missing file clears `settingsLoaded` but keeps the word in memory.
    EXPECT_EQ(LoadSettingsFile(s, dir()), LoadResult::Missing);
    EXPECT_FALSE(s.settingsLoaded);
    EXPECT_EQ(s.commSettings, 804);
}

TEST_F(SettingsFile, GarbageLeavesTheWordButCountsAsAFile) {
    // An empty file still counts as a file. It gives `Garbage`, not `Missing`, and sets
    // `settingsLoaded`.
    for (const std::string text : {"abc", "", "\n\n", "-x12"}) {
        put(text);
        CommSettings s;
        s.commSettings = 1459;
        EXPECT_EQ(LoadSettingsFile(s, dir()), LoadResult::Garbage) << '"' << text << '"';
        EXPECT_EQ(s.commSettings, 1459);
        EXPECT_TRUE(s.settingsLoaded);
    }
    // A hand-edited file with a line end and trailing words still reads its number.
    put("  548\r\nCOM2\r\n");
    CommSettings s;
    EXPECT_EQ(LoadSettingsFile(s, dir()), LoadResult::Loaded);
    EXPECT_EQ(s.commSettings, 548);
}

TEST_F(SettingsFile, SaveRule) {
    const struct {
        const char* name;
        bool loaded;
        int before, word;
        bool writes;
    } cases[] = {
        {"unchanged after a load", true, 804, 804, false},
        {"changed after a load", true, 804, 1459, true},
        {"unchanged after defaults", false, 804, 804, true},
        {"changed after defaults", false, 804, 548, true},
    };
    // Only a word unchanged since a successful load is left unwritten. Every case still stores the
    // new word in `commSettings`.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // Removing the file first makes `fs::exists` reflect only this case's write.
        fs::remove(file(), ec);
        CommSettings s;
        s.settingsLoaded = c.loaded;
        s.commSettings = c.before;
        EXPECT_TRUE(SaveCommSettings(s, c.word, dir()));
        EXPECT_EQ(s.commSettings, c.word);
        EXPECT_EQ(fs::exists(file()), c.writes);
        if (c.writes) {
            EXPECT_EQ(content(), std::to_string(c.word));
        }
    }
}

// `Garbage` sets `settingsLoaded` as a real load does, yet this save still writes. So the rule
// does not rest on `settingsLoaded` alone.
TEST_F(SettingsFile, AFileWithoutANumberIsWrittenAtTheNextSaveEvenWithTheSameWord) {
    put("garbage");
    CommSettings s;
    s.commSettings = 804;
    ASSERT_EQ(LoadSettingsFile(s, dir()), LoadResult::Garbage);
    EXPECT_TRUE(SaveCommSettings(s, 804, dir()));
    EXPECT_EQ(content(), "804");
    EXPECT_EQ(LoadSettingsFile(s, dir()), LoadResult::Loaded);
    // From a file that holds the number, the same word again writes nothing.
    put(" 804");
    // The content " 804" left untouched after the save proves that no write took place.
    ASSERT_EQ(LoadSettingsFile(s, dir()), LoadResult::Loaded);
    EXPECT_TRUE(SaveCommSettings(s, 804, dir()));
    EXPECT_EQ(content(), " 804");
}

TEST_F(SettingsFile, UnwritableDirectoryFailsAndKeepsTheWordInMemory) {
    // A regular file where the directory should be: no user, root included, can create below it.
    const fs::path notADir = dir_ / "plain-file";
    std::ofstream(notADir) << "x";
    const std::string bad = (notADir / "sub").string();
    EXPECT_FALSE(WriteSettingsFile(804, bad));
    EXPECT_FALSE(WriteSettingsFile(804, notADir.string()));

    CommSettings s;
    s.commSettings = 804;
    s.settingsLoaded = false;
    // The save fails, yet the word is already changed in memory.
    EXPECT_FALSE(SaveCommSettings(s, 1459, bad));
    EXPECT_EQ(s.commSettings, 1459);
    // Nothing needed writing: no failure to report.
    s.settingsLoaded = true;
    EXPECT_TRUE(SaveCommSettings(s, 1459, bad));
    // And nothing to load from there.
    EXPECT_EQ(LoadSettingsFile(s, bad), LoadResult::Missing);
    EXPECT_EQ(s.commSettings, 1459);
}

// Only "COM" followed by one or two digits, giving a number from 0 to 12, marks a port. A name of
// that shape whose tail is not all digits ends the scan, as "COMX", "COM-1" and "COM1A" show.
// Other names and numbers are skipped.
TEST(PortPresentFromNames, Table) {
    const struct {
        const char* name;
        std::vector<std::string> names;
        std::vector<int> present;
    } cases[] = {
        {"one digit", {"COM3"}, {3}},
        {"two digits", {"COM1", "COM12"}, {1, 12}},
        {"zero only by COM0", {"COM0"}, {0}},
        {"leading zero", {"COM05"}, {5}},
        {"13 and up ignored", {"COM13", "COM15", "COM99", "COM4"}, {4}},
        {"other lengths ignored", {"COM", "COM100", "COM1234", "COM2"}, {2}},
        {"other names ignored", {"LPT1", "com3", "/dev/ttyUSB0", "COM6"}, {6}},
        {"bad number ends the list", {"COM1", "COMX", "COM2"}, {1}},
        {"a sign is not a number", {"COM-1", "COM3"}, {}},
        {"two characters, one not a digit", {"COM7", "COM1A", "COM8"}, {7}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PortPresent expected{};
        for (int n : c.present) expected[static_cast<std::size_t>(n)] = true;
        EXPECT_EQ(PortPresentFromNames(c.names), expected);
    }
}

}  // namespace
}  // namespace korvan::protocol
