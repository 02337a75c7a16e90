// The firmware update file: header, unscrambling, every check, and the bounded reading of a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "firmware/update_file.hpp"
#include "support/ku_file.hpp"

namespace korvan::testing {
namespace {

using firmware::Verdict;

// The plain file is a header of ten bytes (record count 0001, checksum 0030, model 11, version
// digits 1 2 3, two zero bytes) and then one record, whose check byte is 0x100 minus the sum of
// length, address and data: 0x100 − (2+0+0+0x10+0x20) = 0xCE.
TEST(FirmwareFile, AcceptsAValidFileAndShowsItsHeader) {
    // One record: L 2, address 0000, data 10 20, check CE; data sum 0030.
    const std::vector<std::uint8_t> plain = {0, 1, 0x00, 0x30, 11, 1, 2, 3, 0, 0, 2, 0, 0, 0x10, 0x20, 0xCE};
    // MakeKu must build exactly these bytes, so its other tests describe the same layout.
    EXPECT_EQ(MakeKu(11, {{0, {0x10, 0x20}}}), plain);
    // Key 0 is passed because byte 8 marks the file as unscrambled.
    const firmware::FirmwareImage image = firmware::ParseFirmware(plain, 0);
    ASSERT_TRUE(image.valid());
    EXPECT_EQ(image.modelText, "RX2");
    EXPECT_EQ(image.versionText, "V1.23");
    EXPECT_EQ(image.checksumText, "00 30");
    ASSERT_EQ(image.records.size(), 1u);
    EXPECT_EQ(image.records[0].data, (std::vector<std::uint8_t>{0x10, 0x20}));

    // The same record scrambled: one record lies in the second half, so key % 100 counts.
    std::vector<std::uint8_t> scrambled = plain;
    // Setting byte 8 marks the file as scrambled, and every byte after the length byte is shifted
    // up by 34.
    scrambled[8] = 1;
    for (std::size_t i = 11; i < scrambled.size(); ++i) scrambled[i] = static_cast<std::uint8_t>(scrambled[i] + 34);
    EXPECT_TRUE(firmware::NeedsKey(scrambled));
    // Keys 1234 and 9934 share 34 as key % 100, so both undo the shift; 1235 shifts by 35, the
    // check byte no longer matches, and the file is refused.
    EXPECT_TRUE(firmware::ParseFirmware(scrambled, 1234).valid());
    EXPECT_TRUE(firmware::ParseFirmware(scrambled, 9934).valid());
    EXPECT_EQ(firmware::ParseFirmware(scrambled, 1235).verdict, Verdict::ContentOrLengthWrong);

    // A longer scrambled file uses both halves of the key.
    const std::vector<KuRecord> records = ImageRecords(300, 31, 0x1000);
    // The arguments are model 12, key 4321 and version digits 2 0 9; the parse must give "V2.09"
    // and keep every record, down to the last one.
    const firmware::FirmwareImage big = firmware::ParseFirmware(MakeKu(12, records, 4321, {}, {}, {2, 0, 9}), 4321);
    ASSERT_TRUE(big.valid());
    EXPECT_EQ(big.modelText, "RX5");
    EXPECT_EQ(big.versionText, "V2.09");
    ASSERT_EQ(big.records.size(), records.size());
    EXPECT_EQ(big.records.back().address, records.back().address);
    EXPECT_EQ(big.records.back().data, records.back().data);
}

TEST(FirmwareFile, EveryDamageIsRefused) {
    // ImageRecords(64, 16) gives four records of sixteen data bytes each, so a declared count of 5
    // runs past the end of the file.
    const std::vector<KuRecord> records = ImageRecords(64, 16);
    const std::vector<std::uint8_t> good = MakeKu(12, records);
    auto truncated = [&](std::size_t size) { return std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size)); };
    std::vector<std::uint8_t> badCheck = good;
    // This flips one data byte of the first record, which starts at offset 10, so its check byte
    // no longer matches.
    badCheck[10 + 5] ^= 0x01;
    std::vector<std::uint8_t> tooLong = good;
    tooLong[10] = 32;  // a record longer than the table's 31 data bytes
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
        Verdict verdict;
    };
    const Case cases[] = {
        {"empty", {}, Verdict::ContentOrLengthWrong},
        {"shorter than the header", truncated(9), Verdict::ContentOrLengthWrong},
        {"no records", MakeKu(12, {}), Verdict::ContentOrLengthWrong},
        {"more records than the table", MakeKu(12, records, {}, {}, 5120), Verdict::ContentOrLengthWrong},
        {"a record count past the end", MakeKu(12, records, {}, {}, 5), Verdict::ContentOrLengthWrong},
        {"last record one byte short", truncated(good.size() - 1), Verdict::ContentOrLengthWrong},
        {"record check byte", badCheck, Verdict::ContentOrLengthWrong},
        {"record length", tooLong, Verdict::ContentOrLengthWrong},
        {"unknown model", MakeKu(13, records), Verdict::ContentOrLengthWrong},
        {"program checksum", MakeKu(12, records, {}, 0x1234), Verdict::ChecksumWrong},
        {"wrong key", MakeKu(12, records, 1111), Verdict::ContentOrLengthWrong},
    };
    // Each case is parsed with key 0; the "wrong key" file is scrambled with 1111, so it cannot be
    // read.
    for (const Case& c : cases) {
        const firmware::FirmwareImage image = firmware::ParseFirmware(c.file, 0);
        EXPECT_EQ(image.verdict, c.verdict) << c.what;
        // A refused image must carry no records, whatever the verdict.
        EXPECT_TRUE(image.records.empty()) << c.what << ": nothing of a refused file may be sent";
    }
    EXPECT_EQ(firmware::ParseFirmware(MakeKu(13, records), 0).modelText, "未知");
    EXPECT_STREQ(firmware::ParseFirmware(truncated(9), 0).verdictText(), "资料内容或档案长度错误 !");
    EXPECT_STREQ(firmware::ParseFirmware(MakeKu(12, records, {}, 1), 0).verdictText(), "程序检查码错误 !");
    // The last record ending exactly at the end of the file is fine; trailing bytes do not matter.
    EXPECT_TRUE(firmware::ParseFirmware(good, 0).valid());
}

// Only the digits are kept, blanks and letters are skipped, at most four digits count, and text
// without digits gives 0.
TEST(FirmwareFile, KeyTextTakesItsDigits) {
    EXPECT_EQ(firmware::KeyFromText("  1234"), 1234);
    EXPECT_EQ(firmware::KeyFromText("  12  "), 12);
    EXPECT_EQ(firmware::KeyFromText("      "), 0);
    EXPECT_EQ(firmware::KeyFromText("a1b2"), 12);
    EXPECT_EQ(firmware::KeyFromText("123456"), 1234);
}

// FIFOs and process ids: a POSIX test.
#if !defined(_WIN32)
TEST(FirmwareFile, ReadingIsBoundedAndTakesRegularFilesOnly) {
    // Each process gets its own directory, so runs at the same time do not share a FIFO or a file.
    const std::string dir = (std::filesystem::temp_directory_path() / ("korvan-ku-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(dir);
    const std::string file = dir + "/a.ku", fifo = dir + "/pipe.ku";
    WriteFile(file, std::vector<std::uint8_t>(100, 7));
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    // The limit is inclusive: a 100-byte file is read under a limit of 100 and refused under 99.
    const firmware::FileBytes read = firmware::ReadBoundedFile(file, 100);
    EXPECT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.bytes.size(), 100u);
    const firmware::FileBytes tooBig = firmware::ReadBoundedFile(file, 99);
    EXPECT_FALSE(tooBig.ok);
    EXPECT_NE(tooBig.error.find(file), std::string::npos);
    // A FIFO, a directory, a character device and a missing path are each refused, and the error
    // names the path.
    for (const std::string& path : {fifo, dir, std::string("/dev/null"), dir + "/missing.ku"}) {
        const firmware::FileBytes refused = firmware::ReadBoundedFile(path, 1000);
        EXPECT_FALSE(refused.ok) << path;
        EXPECT_NE(refused.error.find(path), std::string::npos) << refused.error;
    }
    std::filesystem::remove_all(dir);
}

#endif

}  // namespace
}  // namespace korvan::testing
