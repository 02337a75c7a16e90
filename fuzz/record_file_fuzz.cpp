// Any bytes as a record file: opening, every window and the CSV form must take them without
// reading out of bounds, and never give more samples than whole records.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "recorder/csv_export.hpp"
#include "recorder/record_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvan::recorder;
    static const std::string path = "/tmp/korvan-record-fuzz-" + std::to_string(::getpid()) + ".rec";
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    RecordReader reader;
    if (!reader.open(path)) return 0;
    if (reader.total() != (size - kHeaderBytes) / kSampleBytes) __builtin_trap();
    SampleWindow window;
    // The first byte picks a window start, anywhere and past the end.
    const std::uint64_t from = size > 0 ? data[0] % (reader.total() + 3) : 0;
    if (reader.load(from, window) && window.end() > reader.total()) __builtin_trap();
    std::ostringstream csv;
    ExportCsv(reader, csv);
    return 0;
}
