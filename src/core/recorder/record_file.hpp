#pragma once
// The record file: a 12-byte header (the ten addresses, the sample time, 0) and one 25-byte record
// per completed sample (ten big-endian words, hour, minute, second, millisecond mod 256, 'Z').
//
// The writer hands every sample to the system when it completes (written, nothing kept back), so a
// crash or a pulled cable loses no completed sample; closing the file also waits until the system
// has written it to the disk, so a power cut after a stop loses nothing. The file is made like
// every save (files::FileReplacement), put in place at once: a link under its name is replaced,
// never written through. The reader takes any bytes: a last incomplete record
// (a crash mid-write) is not counted, and only regular files of a bounded size are read, in
// windows of at most 4096 samples.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "files/file_system.hpp"

namespace korvan::recorder {

inline constexpr int kPositions = 10;
inline constexpr std::size_t kHeaderBytes = 12;
inline constexpr std::size_t kSampleBytes = 25;
inline constexpr std::uint16_t kFailureMarker = 0x80A5;
inline constexpr std::uint8_t kSampleEnd = 'Z';
inline constexpr std::size_t kReplayWindow = 4096;
// 40 million samples: more than 200 days at the shortest sample time, a gigabyte of file. A larger
// file is not a record of this program.
inline constexpr std::uint64_t kMaxSamples = 40'000'000;

using Addresses = std::array<std::uint8_t, kPositions>;

struct RecordHeader {
    Addresses addresses{};
    std::uint8_t sampleTime = 1;  // seconds; 0 stands for 0.5 s
    friend bool operator==(const RecordHeader&, const RecordHeader&) = default;
};

struct TimeOfDay {
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
};

struct Sample {
    std::array<std::uint16_t, kPositions> words{};  // tenths, two's complement; kFailureMarker; 0 when free
    TimeOfDay time;
    friend bool operator==(const Sample&, const Sample&) = default;
};

std::array<std::uint8_t, kHeaderBytes> EncodeHeader(const RecordHeader& header);
RecordHeader DecodeHeader(std::span<const std::uint8_t, kHeaderBytes> bytes);
// The millisecond is kept modulo 256, as the file holds it.
std::array<std::uint8_t, kSampleBytes> EncodeSample(const Sample& sample);
Sample DecodeSample(std::span<const std::uint8_t, kSampleBytes> bytes);

// Samples in a file of `size` bytes: the header and whole records only.
std::uint64_t SampleCount(std::uint64_t size);

// Appends samples to a new record file.
class RecordWriter {
public:
    RecordWriter() = default;
    ~RecordWriter() { close(); }
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;

    // Puts a new file in the place of `path` and writes the header. False when something other
    // than a regular file (or a link) is under the name, or it cannot be created or written;
    // nothing is open then.
    bool create(const std::string& path, const RecordHeader& header);
    // Writes one record to the system. False when it could not be written whole; the file is
    // closed then (what was written before stays).
    bool append(const Sample& sample);
    // Syncs the file to the disk and closes it; false when that failed (or a write had failed).
    bool close();
    bool isOpen() const { return file_ != nullptr; }
    std::uint64_t samplesWritten() const { return written_; }

private:
    std::unique_ptr<files::FileReplacement> file_;
    std::uint64_t written_ = 0;
};

// A window of consecutive samples of a file.
struct SampleWindow {
    std::uint64_t first = 0;      // number of the first sample held
    std::vector<Sample> samples;  // at most kReplayWindow
    bool holds(std::uint64_t n) const { return n >= first && n < first + samples.size(); }
    std::uint64_t end() const { return first + samples.size(); }
};

class RecordReader {
public:
    // Reads the header and takes the file's length. False (with nothing changed) when the file is
    // not a regular file, cannot be opened or read, is shorter than its header or longer than
    // kMaxSamples records; `why` then says which, naming the file.
    bool open(const std::string& path, std::string* why = nullptr);
    const RecordHeader& header() const { return header_; }
    std::uint64_t total() const { return total_; }
    const std::string& path() const { return path_; }
    // Reads up to kReplayWindow samples from `from` on (clamped to the file). False when the file
    // could not be read again; `window` is unchanged then.
    bool load(std::uint64_t from, SampleWindow& window, std::size_t count = kReplayWindow) const;

private:
    std::string path_;
    RecordHeader header_;
    std::uint64_t total_ = 0;
};

}  // namespace korvan::recorder
