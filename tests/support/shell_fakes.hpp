#pragma once
// Fakes for the shell's tests: a serial port driven byte by byte on the virtual clock, and the
// shared recording host, which answers when the test tells it to.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <unistd.h>

#include "serial/serial_port.hpp"
#include "shell/app_state.hpp"
#include "support/recording_host.hpp"
#include "virtual/virtual_scheduler.hpp"

namespace korvan::testing {

class FakePort : public serial::SerialPort {
public:
    explicit FakePort(platform::VirtualScheduler& clock) : SerialPort(clock), clock_(clock) {}

    std::string deviceName() const override { return "COM" + std::to_string(comNumber()) + " (fake)"; }

    // Bytes from the line; the data event follows once the clock runs what is due.
    void inject(std::string_view bytes) {
        receive(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    }
    void inject(std::initializer_list<std::uint8_t> bytes) { receive(std::span(bytes.begin(), bytes.size())); }
    void inject(std::span<const std::uint8_t> bytes) { receive(bytes); }

    struct Write {
        std::int64_t atMs;
        std::string bytes;
    };
    std::vector<Write> writes;
    serial::OpenResult openResult{true, {}};
    int opens = 0;

protected:
    serial::OpenResult openDevice() override {
        ++opens;
        return openResult;
    }
    void closeDevice() override {}
    void writeDevice(std::span<const std::uint8_t> bytes) override {
        writes.push_back({clock_.nowMs(), std::string(bytes.begin(), bytes.end())});
    }

private:
    platform::VirtualScheduler& clock_;
};

using FakeHost = RecordingHost;

// A fresh directory for the settings file, removed afterwards.
class TempDir {
public:
    TempDir() {
        static int counter = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("korvan-shell-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    std::string str() const { return path_.string(); }
    std::filesystem::path file(const char* name) const { return path_ / name; }
    void write(const char* name, const std::string& content) const { std::ofstream(file(name)) << content; }
    std::string read(const char* name) const {
        std::ifstream in(file(name));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool exists(const char* name) const { return std::filesystem::exists(file(name)); }

private:
    std::filesystem::path path_;
};

}  // namespace korvan::testing
