#include "recorder/record_file.hpp"

#include <algorithm>

#include "files/outside_file.hpp"

namespace korvan::recorder {
namespace {

// The longest record file read: kMaxSamples records, and a last incomplete one.
constexpr std::uint64_t kMaxFileBytes = kHeaderBytes + kSampleBytes * (kMaxSamples + 1) - 1;

}  // namespace

std::array<std::uint8_t, kHeaderBytes> EncodeHeader(const RecordHeader& header) {
    std::array<std::uint8_t, kHeaderBytes> bytes{};
    std::copy(header.addresses.begin(), header.addresses.end(), bytes.begin());
    bytes[10] = header.sampleTime;
    bytes[11] = 0;
    return bytes;
}

RecordHeader DecodeHeader(std::span<const std::uint8_t, kHeaderBytes> bytes) {
    RecordHeader header;
    std::copy_n(bytes.begin(), kPositions, header.addresses.begin());
    header.sampleTime = bytes[10];
    return header;
}

std::array<std::uint8_t, kSampleBytes> EncodeSample(const Sample& sample) {
    std::array<std::uint8_t, kSampleBytes> bytes{};
    for (int p = 0; p < kPositions; ++p) {
        bytes[2 * p] = static_cast<std::uint8_t>(sample.words[p] >> 8);
        bytes[2 * p + 1] = static_cast<std::uint8_t>(sample.words[p] & 0xFF);
    }
    bytes[20] = static_cast<std::uint8_t>(sample.time.hour);
    bytes[21] = static_cast<std::uint8_t>(sample.time.minute);
    bytes[22] = static_cast<std::uint8_t>(sample.time.second);
    bytes[23] = static_cast<std::uint8_t>(sample.time.millisecond % 256);
    bytes[24] = kSampleEnd;
    return bytes;
}

Sample DecodeSample(std::span<const std::uint8_t, kSampleBytes> bytes) {
    Sample sample;
    for (int p = 0; p < kPositions; ++p)
        sample.words[p] = static_cast<std::uint16_t>(bytes[2 * p] << 8 | bytes[2 * p + 1]);
    sample.time = {bytes[20], bytes[21], bytes[22], bytes[23]};
    return sample;
}

namespace {

// What the recorder writes: addresses 0..247, a sample time code 0..99 and a 0 at the end.
bool HeaderLooksRecorded(std::span<const std::uint8_t, kHeaderBytes> bytes) {
    constexpr std::uint8_t kMaxAddress = 247, kMaxSampleTime = 99;
    for (int p = 0; p < kPositions; ++p)
        if (bytes[static_cast<std::size_t>(p)] > kMaxAddress) return false;
    return bytes[10] <= kMaxSampleTime && bytes[11] == 0;
}

// A record ends with 'Z' and holds a time of day.
bool SampleLooksRecorded(std::span<const std::uint8_t, kSampleBytes> bytes) {
    return bytes[24] == kSampleEnd && bytes[20] < 24 && bytes[21] < 60 && bytes[22] < 60;
}

}  // namespace

std::uint64_t SampleCount(std::uint64_t size) { return size < kHeaderBytes ? 0 : (size - kHeaderBytes) / kSampleBytes; }

bool RecordWriter::create(const std::string& path, const RecordHeader& header) {
    close();
    if (path.empty()) return false;
    file_ = std::make_unique<files::FileReplacement>(path);
    const auto bytes = EncodeHeader(header);
    if (!file_->write(bytes) || !file_->placeNow()) {
        file_.reset();
        return false;
    }
    written_ = 0;
    return true;
}

bool RecordWriter::append(const Sample& sample) {
    if (!file_) return false;
    // Written at once: a program killed or a machine unplugged keeps every completed sample.
    if (!file_->write(EncodeSample(sample))) {
        file_.reset();
        return false;
    }
    ++written_;
    return true;
}

bool RecordWriter::close() {
    if (!file_) return true;
    // At the end of a recording the file is also put on the disk itself, so a power cut after
    // the stop loses nothing.
    const bool synced = !file_->commit();
    file_.reset();
    return synced;
}

bool RecordReader::open(const std::string& path, std::string* why) {
    auto fail = [&](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    // Only a regular file of at most kMaxSamples records (and a last incomplete one) is read.
    files::OutsideFileReader in(path, kMaxFileBytes);
    if (!in.ok()) return fail(in.message());
    if (in.size() < kHeaderBytes) return fail(path + ": shorter than a record file's header");
    std::array<std::uint8_t, kHeaderBytes> bytes{};
    if (in.readAt(0, bytes) != bytes.size()) return fail(path + ": cannot be read");
    // Another file under a .rec name (a parameter file, a text) would show as rows of nonsense:
    // the header and the first and last whole records must look as the recorder writes them.
    const std::uint64_t total = SampleCount(in.size());
    bool recorded = HeaderLooksRecorded(bytes);
    for (const std::uint64_t n : {std::uint64_t{0}, total - 1}) {
        std::array<std::uint8_t, kSampleBytes> sample{};
        if (!recorded || total == 0) break;
        recorded = in.readAt(kHeaderBytes + kSampleBytes * n, sample) == sample.size() && SampleLooksRecorded(sample);
    }
    if (!recorded) return fail(path + ": not a record file");
    path_ = path;
    header_ = DecodeHeader(bytes);
    total_ = total;
    return true;
}

bool RecordReader::load(std::uint64_t from, SampleWindow& window, std::size_t count) const {
    from = std::min(from, total_);
    const std::uint64_t n = std::min<std::uint64_t>({count, kReplayWindow, total_ - from});
    // Opened again with the same checks: the name may stand for something else by now.
    files::OutsideFileReader in(path_, kMaxFileBytes);
    if (!in.ok()) return false;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n) * kSampleBytes);
    const std::optional<std::size_t> read = in.readAt(kHeaderBytes + kSampleBytes * from, bytes);
    if (!read) return false;
    // The file may have shrunk since it was opened: what is there is taken, whole records only.
    const std::size_t got = *read / kSampleBytes;
    window.first = from;
    window.samples.resize(got);
    for (std::size_t i = 0; i < got; ++i)
        window.samples[i] = DecodeSample(std::span<const std::uint8_t, kSampleBytes>(bytes.data() + i * kSampleBytes, kSampleBytes));
    return true;
}

}  // namespace korvan::recorder
