// The parameter file: a set saved and opened again is the same set, for both layouts; files of
// another length, of the old byte-slot form or with a damaged trailer are refused; only regular
// files are read. And the set as a document: its rows, the difference of two sets, CSV.
#include <gtest/gtest.h>

#include <algorithm>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "paramset/par_file.hpp"
#include "paramset/set_document.hpp"
#include "text/csv.hpp"

namespace korvan::paramset {
namespace {

namespace cat = korvan::family;
namespace fs = std::filesystem;

// Fills all 256 byte slots with k*7+3 cut to 8 bits, so neighbouring slots differ and a shifted or
// swapped slot fails the comparison. For example, slot 0 holds 3 and slot 40 holds 283-256 = 27.
// finishUpload then gets the model letter and version that the trailer checks below expect.
ParameterImage ByteSlotSet(std::uint8_t model, std::uint16_t version) {
    ParameterImage image{};
    for (std::size_t k = 0; k < 256; ++k) cat::setImageSlot(image, k, static_cast<std::uint8_t>(k * 7 + 3));
    finishUpload(image, model, version);
    return image;
}

// Fills every word with k*301 cut to 16 bits, so that no two nearby words are equal. The encoding
// tests below expect this set's trailer to begin with 'G' and to add up from version 0x0231.
ParameterImage Rx7Set() {
    ParameterImage image{};
    for (std::size_t k = 0; k < cat::kImageWords; ++k) cat::setImageWord(image, k, static_cast<std::uint16_t>(k * 301));
    finishUpload(image, cat::kModelRx7, 0x0231);
    return image;
}

// Each test gets a folder of its own, named after the steady clock's tick count. The destructor
// removes the folder and everything in it, and it runs even when an ASSERT leaves the test early.
struct TempDir {
    TempDir()
        : path(fs::temp_directory_path() /
               ("korvan-par-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()))) {
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    std::string file(const std::string& name) const { return (path / name).string(); }
    fs::path path;
};

TEST(ParFile, SavedAndOpenedGivesTheSameSet) {
    TempDir dir;
    // All four sets go through the same path one after another, so each writeParFile has to
    // replace the previous file rather than append to it.
    for (const ParameterImage& set : {ByteSlotSet('A', 0x0320), ByteSlotSet('B', 0x0105), ByteSlotSet('C', 0x0120), Rx7Set()}) {
        const auto bytes = encodePar(set);
        ASSERT_TRUE(bytes);
        const std::string path = dir.file("set.par");
        ASSERT_TRUE(writeParFile(path, *bytes));
        const ParRead read = readParFile(path);
        ASSERT_EQ(read.status, ParRead::Status::Ok);
        // The length is checked before decodePar, so a failure here points at writing or reading
        // and not at decoding.
        ASSERT_EQ(read.bytes.size(), kParFileSize);
        const auto opened = decodePar(read.bytes);
        ASSERT_TRUE(opened);
        EXPECT_EQ(setModel(*opened), setModel(set));
        EXPECT_EQ(*opened, set) << "every slot the download uses, and the trailer";
    }
    // RX7 files keep their layout: the first 260 bytes of the image, trailer bytes at 256..259.
    const ParameterImage rx7 = Rx7Set();
    // std::equal is given only the file's byte range, so it compares the 260 file bytes with the
    // first 260 bytes of the image and ignores the rest of the image.
    const auto bytes = *encodePar(rx7);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), rx7.begin()));
    EXPECT_EQ(bytes[256], 'G');
    // The last trailer byte is the model letter plus both version bytes: 'G' is 71, and 71 + 0x02
    // + 0x31 = 122, which fits in one byte without wrapping.
    EXPECT_EQ(bytes[259], static_cast<std::uint8_t>('G' + 0x02 + 0x31));
}

TEST(ParFile, RefusesOtherLengthsOldFormAndDamagedTrailers) {
    const ParameterImage set = ByteSlotSet('B', 0x0105);
    const auto good = *encodePar(set);
    // The byte-slot trailer has the same form: 'B' (66) plus version bytes 1 and 5 gives 72 at
    // byte 259.
    EXPECT_EQ(good[256], 'B');
    EXPECT_EQ(good[259], static_cast<std::uint8_t>('B' + 1 + 5));

    // A file one byte short or one byte long is refused, so decodePar accepts only the exact file
    // length.
    std::vector<std::uint8_t> shorter(good.begin(), good.end() - 1);
    std::vector<std::uint8_t> longer(good.begin(), good.end());
    longer.push_back(0);
    EXPECT_FALSE(decodePar(shorter));
    EXPECT_FALSE(decodePar(longer));

    // The old form: 65 slots of four bytes, the first 260 bytes of the byte-slot image.
    std::vector<std::uint8_t> old(set.begin(), set.begin() + 260);
    EXPECT_FALSE(decodePar(old));

    struct Damage {
        const char* what;
        std::size_t at;
        std::uint8_t value;
    };
    // The three damages are a zeroed sum, a version byte changed from 5 to 6 with the sum left
    // alone, and an unknown model letter 'D'.
    const Damage damages[] = {{"sum", 259, 0x00}, {"version", 258, 0x06}, {"unknown model", 256, 'D'}};
    for (const Damage& d : damages) {
        auto bytes = good;
        bytes[d.at] = d.value;
        // For the model case the sum is recomputed ('D' is 68, and 68+1+5 = 74), so the only fault
        // left is the unknown family.
        if (d.at == 256) bytes[259] = static_cast<std::uint8_t>(d.value + 1 + 5);  // adds up, names no family
        EXPECT_FALSE(decodePar(bytes)) << d.what;
    }
}

TEST(ParFile, ReadsRegularFilesOnlyAndAtMostOneByteTooMany) {
    TempDir dir;
    // A directory is reported as CannotOpen rather than as a read error, and the reason has to
    // contain its path.
    const ParRead directory = readParFile(dir.path.string());
    EXPECT_EQ(directory.status, ParRead::Status::CannotOpen);
    EXPECT_NE(directory.reason.find(dir.path.string()), std::string::npos) << "the message names the file";

#if !defined(_WIN32)
    const std::string fifo = dir.file("pipe.par");
    // Opening a FIFO for reading waits for a writer, so the reader has to refuse it before it
    // reads anything.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(readParFile(fifo).status, ParRead::Status::CannotOpen) << "a FIFO would block the window";
#endif
    EXPECT_EQ(readParFile(dir.file("missing.par")).status, ParRead::Status::CannotOpen);
    // Writing to a path that is a directory must fail instead of replacing the directory.
    EXPECT_FALSE(writeParFile(dir.path.string(), std::vector<std::uint8_t>(260)));

    const std::string big = dir.file("big.par");
    // In a 100000-byte file, reading stops at kParFileSize+1 bytes. That is enough for decodePar
    // to see the file is too long without loading all of it.
    std::ofstream(big, std::ios::binary) << std::string(100000, 'x');
    const ParRead read = readParFile(big);
    EXPECT_EQ(read.status, ParRead::Status::Ok);
    EXPECT_EQ(read.bytes.size(), kParFileSize + 1);
}

TEST(SetDocument, RowsByNameAndTheDifferenceOfTwoSets) {
    ParameterImage a{};
    finishUpload(a, cat::kModelRx2, 0x0105);
    ParameterImage b = a;
    // The value spans two slots with the high byte first: 0x04 and 0xD2 give 0x04D2 = 1234.
    cat::setImageSlot(b, 24, 0x04);  // SV 1234
    cat::setImageSlot(b, 25, 0xD2);
    cat::setImageSlot(b, 130, 0x5A);

    const auto rows = setRows(b);
    // The lambda returns a default SetRow when the name is missing, so a missing row fails the
    // value checks rather than crashing.
    auto row = [&rows](const std::string& name) {
        for (const auto& r : rows)
            if (r.name == name) return r;
        return SetRow{};
    };
    EXPECT_EQ(row("SV").value, 1234);
    // A slot with no named parameter gets a row named S[index].
    EXPECT_EQ(row("S[130]").value, 0x5A);
    EXPECT_EQ(row("InputB").shown, "热电偶K") << "enumerations show their item";

    const auto diff = diffSets(a, b);
    // Slots 24 and 25 together make one parameter, so three changed slots give two differences.
    // They come in row order, with SV before S[130].
    ASSERT_EQ(diff.size(), 2u);
    EXPECT_EQ(diff[0].name, "SV");
    EXPECT_EQ(diff[0].caption, "设定值");
    EXPECT_EQ(diff[1].name, "S[130]");
    EXPECT_TRUE(diffSets(b, b).empty());

    // CSV as every export writes it; the window's export is the spreadsheet form of the same rows.
    const std::string csv = setCsv(rows);
    // rfind with start position 0 succeeds only when the header is at the very start of the text.
    EXPECT_EQ(csv.rfind("caption,text,name,register,value\n", 0), 0u) << csv;
    EXPECT_NE(csv.find("\n设定值,123,SV,0x4701,1234\n"), std::string::npos) << csv;
    const std::string sheet = text::SpreadsheetCsv(csv);
    EXPECT_EQ(sheet.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(sheet.find("\r\n设定值,123,SV,0x4701,1234\r\n"), std::string::npos) << sheet;
    // SpreadsheetCsv adds a 3-byte UTF-8 byte-order mark and turns each \n into \r\n. The result
    // is therefore 3 bytes longer, plus one byte for every newline in the input.
    EXPECT_EQ(sheet.size(), csv.size() + 3 + static_cast<std::size_t>(std::count(csv.begin(), csv.end(), '\n')));
}

// A set reads as the panel of its family reads: the family's own control and its items, the
// panel's caption, numbers with the decimals the set's own words give.
TEST(SetDocument, RowsShowWhatThePanelOfTheSetsFamilyShows) {
    ParameterImage rx2{};
    finishUpload(rx2, cat::kModelRx2, 0x0105);
    // Slots 24 and 25 below hold 0x07D0 = 2000, which this input type shows as 200.0.
    cat::setImageSlot(rx2, 12, 0x10);  // temperature input with one decimal
    cat::setImageSlot(rx2, 24, 0x07);  // SV 2000
    cat::setImageSlot(rx2, 25, 0xD0);
    cat::setImageSlot(rx2, 51, 1);     // 0x471F: the system fault alarm follows alarm 1
    // This copy differs only in the input type and the decimals, so the same 2000 is shown as
    // 20.00.
    ParameterImage rx2Linear = rx2;
    cat::setImageSlot(rx2Linear, 14, 16);  // 4~20mA
    cat::setImageSlot(rx2Linear, 52, 2);   // two decimals
    ParameterImage rx5{};
    finishUpload(rx5, cat::kModelRx5, 0x0105);
    cat::setImageSlot(rx5, 54, 2);  // 0x471A: output 1 is an alarm
    cat::setImageSlot(rx5, 55, 1);  // 0x471F: output 2 cools
    // The RX2 and RX5 cases share registers 0x471A and 0x471F, yet they must be named and shown by
    // each set's own family.
    const struct {
        const char* what;
        const ParameterImage& set;
        std::uint16_t reg;
        const char* name;
        const char* caption;
        const char* shown;
    } cases[] = {
        {"RX2 SV in tenths", rx2, 0x4701, "SV", "设定值", "200.0"},
        {"RX2 system fault alarm", rx2, 0x471F, "SALMode", "系统故障警报", "警报一"},
        {"RX2 heating/cooling", rx2, 0x471A, "HeatCool", "加热/冷却", "加热"},
        {"RX2 linear input, two decimals", rx2Linear, 0x4701, "SV", "设定值", "20.00"},
        {"RX5 output 1", rx5, 0x471A, "Out1Sel", "输出一", "警报"},
        {"RX5 output 2", rx5, 0x471F, "Out2Sel", "输出二", "冷却"},
        {"RX5 alarm 1 upper limit", rx5, 0x4706, "UpLimit1", "警报一上限", "0.0"},
    };
    for (const auto& c : cases) {
        const auto rows = setRows(c.set);
        // Rows are looked up by register and not by name, so that a row under the wrong name is
        // still found and reported.
        const auto r = std::find_if(rows.begin(), rows.end(), [&c](const SetRow& x) { return x.reg == c.reg; });
        ASSERT_NE(r, rows.end()) << c.what;
        EXPECT_EQ(r->name, c.name) << c.what;
        EXPECT_EQ(r->caption, c.caption) << c.what;
        EXPECT_EQ(r->shown, c.shown) << c.what;
    }
    ParameterImage read = rx2;
    cat::setImageSlot(read, 51, 2);
    // checkWritten is given the family explicitly. Each difference carries the shown text for both
    // sides, here item 1 as written against item 2 as read.
    const auto differences = checkWritten(Family::Rx2, rx2, read, {});
    ASSERT_EQ(differences.size(), 1u);
    EXPECT_EQ(differences[0].caption, "系统故障警报");
    EXPECT_EQ(differences[0].writtenShown, "警报一");
    EXPECT_EQ(differences[0].readShown, "警报二");
}

TEST(SetDocument, CheckOfASetReadBackListsWhatDiffers) {
    ParameterImage written{};
    // This set has no trailer from finishUpload, so checkWritten depends only on the family it is
    // passed.
    cat::setImageSlot(written, 24, 0x04);
    cat::setImageSlot(written, 25, 0xD2);
    cat::setImageSlot(written, 200, 9);
    ParameterImage read = written;
    // Identical images give an empty list, not a list of matching rows.
    EXPECT_TRUE(checkWritten(Family::Rx2, written, read, {}).empty());
    cat::setImageSlot(read, 200, 8);
    const auto differences = checkWritten(Family::Rx2, written, read, {});
    ASSERT_EQ(differences.size(), 1u);
    EXPECT_EQ(differences[0].name, "S[200]");
    // For an unnamed slot, the value reported puts the slot index in the high byte and the slot's
    // byte in the low byte: 200*256+9 = 51209.
    EXPECT_EQ(differences[0].written, 200 * 256 + 9);
    EXPECT_EQ(differences[0].read, 200 * 256 + 8);
}

}  // namespace
}  // namespace korvan::paramset
