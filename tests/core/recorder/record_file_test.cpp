// The record file on disk: its bytes, reading back, damaged and hostile files, and the CSV form.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "recorder/csv_export.hpp"
#include "recorder/record_file.hpp"
#ifndef _WIN32
#include "support/scoped_env.hpp"
#endif

namespace korvan::recorder {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

struct TempDir {
    TempDir() : path(fs::temp_directory_path() / ("korvan-rec-" + std::to_string(::getpid()) + "-" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    std::string file(const char* name) const { return (path / name).string(); }
    fs::path path;
};

Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Sample MakeSample(int n) {
    Sample s;
    s.words[0] = static_cast<std::uint16_t>(250 + n);
    s.words[1] = n == 2 ? kFailureMarker : 0xFF9C;  // -10.0, then dropped
    s.time = {13, 4, 59, 1000 * n % 256};
    return s;
}

// Three samples of addresses 1 and 2 at one second: the bytes as the format has them, and
// every sample reads back as written.
TEST(RecordFile, WritesTheFormatByteForByteAndReadsItBack) {
    TempDir dir;
    const std::string path = dir.file("r.rec");
    RecordWriter writer;
    RecordHeader header;
    header.addresses = {1, 2};
    header.sampleTime = 1;
    ASSERT_TRUE(writer.create(path, header));
    for (int n = 0; n < 3; ++n) {
        ASSERT_TRUE(writer.append(MakeSample(n)));
        // On the disk at once, before the file is closed.
        EXPECT_EQ(fs::file_size(path), 12u + 25u * static_cast<unsigned>(n + 1));
    }
    writer.close();

    const Bytes bytes = ReadAll(path);
    ASSERT_EQ(bytes.size(), 87u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 12), (Bytes{1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}));
    const Bytes third(bytes.begin() + 12 + 50, bytes.end());
    EXPECT_EQ(third, (Bytes{0x00, 0xFC, 0x80, 0xA5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
                            13, 4, 59, 2000 % 256, 'Z'}));

    RecordReader reader;
    ASSERT_TRUE(reader.open(path));
    EXPECT_EQ(reader.header(), header);
    EXPECT_EQ(reader.total(), 3u);
    SampleWindow window;
    ASSERT_TRUE(reader.load(0, window));
    ASSERT_EQ(window.samples.size(), 3u);
    for (int n = 0; n < 3; ++n) EXPECT_EQ(window.samples[n], MakeSample(n)) << n;
}

// A crash mid-write leaves part of a record: it is not counted. A file shorter than its header,
// a folder and a FIFO are refused with the file's name.
TEST(RecordFile, TruncatedRecordIgnoredAndHostileFilesRefused) {
    TempDir dir;
    Bytes fifty(50, 0);
    fifty[12 + 24] = 'Z';
    WriteAll(dir.file("fifty.rec"), fifty);
    RecordReader reader;
    ASSERT_TRUE(reader.open(dir.file("fifty.rec")));
    EXPECT_EQ(reader.total(), 1u);
    WriteAll(dir.file("empty.rec"), Bytes(12, 0));
    ASSERT_TRUE(reader.open(dir.file("empty.rec")));
    EXPECT_EQ(reader.total(), 0u);

    WriteAll(dir.file("short.rec"), Bytes(11, 0));
    std::vector<std::string> refusedFiles = {dir.file("short.rec"), dir.path.string(), dir.file("none.rec")};
#ifndef _WIN32  // Windows has no FIFO in its file system
    ASSERT_EQ(::mkfifo(dir.file("fifo.rec").c_str(), 0600), 0);
    refusedFiles.push_back(dir.file("fifo.rec"));
#endif
    for (const std::string& bad : refusedFiles) {
        std::string why;
        RecordReader refused;
        EXPECT_FALSE(refused.open(bad, &why)) << bad;
        EXPECT_NE(why.find(bad), std::string::npos) << why;
    }
    // A file of another kind under the name: text, a parameter file's 260 bytes, a damaged last record.
    WriteAll(dir.file("text.rec"), Bytes(std::string_view("root:x:0:0:root:/root:/bin/bash\n").begin(),
                                           std::string_view("root:x:0:0:root:/root:/bin/bash\n").end()));
    Bytes par(260, 0x11);
    par[11] = 0;
    WriteAll(dir.file("par.rec"), par);
    Bytes damaged(12 + 2 * 25, 0);
    damaged[12 + 24] = 'Z';
    damaged[12 + 25 + 24] = 'Y';
    WriteAll(dir.file("damaged.rec"), damaged);
    for (const char* name : {"text.rec", "par.rec", "damaged.rec"}) {
        std::string why;
        RecordReader refused;
        EXPECT_FALSE(refused.open(dir.file(name), &why)) << name;
        EXPECT_NE(why.find("not a record file"), std::string::npos) << why;
    }

    // Neither is a FIFO or a folder written to (opening a FIFO would wait for a reader).
    RecordWriter writer;
    EXPECT_FALSE(writer.create(dir.file("fifo.rec"), {}));
    EXPECT_FALSE(writer.create(dir.path.string(), {}));
    EXPECT_FALSE(writer.create(dir.file("no/such/folder.rec"), {}));
    EXPECT_FALSE(writer.isOpen());
    EXPECT_FALSE(writer.append(MakeSample(0)));
}

// Windows of at most 4096 samples, clamped to the file.
TEST(RecordFile, WindowsAreBoundedAndClamped) {
    TempDir dir;
    const std::string path = dir.file("long.rec");
    RecordWriter writer;
    ASSERT_TRUE(writer.create(path, {}));
    for (int n = 0; n < 10000; ++n) {
        Sample s;
        s.words[0] = static_cast<std::uint16_t>(n);
        ASSERT_TRUE(writer.append(s));
    }
    writer.close();
    RecordReader reader;
    ASSERT_TRUE(reader.open(path));
    SampleWindow window;
    struct Case {
        std::uint64_t from, first, size;
    };
    for (const Case& c : {Case{0, 0, 4096}, Case{4280, 4280, 4096}, Case{9000, 9000, 1000}, Case{20000, 10000, 0}}) {
        ASSERT_TRUE(reader.load(c.from, window));
        EXPECT_EQ(window.first, c.first);
        ASSERT_EQ(window.samples.size(), c.size);
        if (c.size) {
            EXPECT_EQ(window.samples.back().words[0], c.first + c.size - 1);
        }
    }
}

#ifndef _WIN32
// The machine's zone for one test: TZ as POSIX writes it ("XST-8" is eight hours east of UTC).
class ScopedZone {
public:
    explicit ScopedZone(const char* zone) : env_("TZ", std::string(zone)) { tzset(); }
    ~ScopedZone() { tzset(); }

private:
    korvan::testing::ScopedEnv env_;
};

// A record file whose samples are at the given times of day, last changed at `changedUtc`.
std::string RecordAt(const TempDir& dir, const std::vector<TimeOfDay>& times, std::chrono::sys_seconds changedUtc) {
    const std::string path = dir.file("r.rec");
    RecordWriter writer;
    RecordHeader header;
    header.addresses = {0, 7, 0, 3};
    EXPECT_TRUE(writer.create(path, header));
    for (std::size_t i = 0; i < times.size(); ++i) {
        Sample s;
        s.words[1] = 255;
        s.words[3] = i == 1 ? kFailureMarker : 0xFFFB;
        s.time = times[i];
        EXPECT_TRUE(writer.append(s));
    }
    writer.close();
    std::filesystem::last_write_time(path, std::chrono::file_clock::from_sys(changedUtc));
    return path;
}

std::vector<std::string> CsvLines(const std::string& path) {
    RecordReader reader;
    EXPECT_TRUE(reader.open(path));
    std::ostringstream out;
    EXPECT_TRUE(ExportCsv(reader, out));
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The record holds times of day only: the date comes from the file's last change, counted back
// over midnight (here the last day of a leap February), in the machine's zone with its offset.
TEST(RecordFile, CsvRowsCarryTheDateCountedBackOverMidnight) {
    using namespace std::chrono;
    const ScopedZone zone("XST-8");
    const std::vector<TimeOfDay> times{{23, 59, 58, 0}, {23, 59, 59, 0}, {0, 0, 0, 0}, {0, 0, 1, 0}};
    const std::vector<std::string> expected{
        "time,address 7,address 3,missed",
        "2028-02-29T23:59:58+08:00,25.5,-0.5,",
        "2028-02-29T23:59:59+08:00,25.5,,",
        "2028-03-01T00:00:00+08:00,25.5,-0.5,",
        "2028-03-01T00:00:01+08:00,25.5,-0.5,",
    };
    // Changed just after the last sample, or (a clock set a little back) just before midnight.
    for (const sys_seconds changed : {sys_days{2028y / 2 / 29} + 16h + 0min + 5s, sys_days{2028y / 2 / 29} + 15h + 59min + 50s}) {
        TempDir dir;
        EXPECT_EQ(CsvLines(RecordAt(dir, times, changed)), expected);
    }
}
#endif

TEST(RecordFile, OneDecimalTexts) {
    for (auto [v, text] : {std::pair<int, const char*>{-5, "-0.5"}, {123, "12.3"}, {-123, "-12.3"}, {0, "0.0"},
                           {-32768, "-3276.8"}})
        EXPECT_EQ(OneDecimal(static_cast<std::int16_t>(v)), text);
}

}  // namespace
}  // namespace korvan::recorder
