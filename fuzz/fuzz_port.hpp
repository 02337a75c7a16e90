#pragma once
// What the fuzz targets share: a port on the virtual clock whose replies are taken from the
// fuzzer's bytes, and a reader of those bytes.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "serial/serial_port.hpp"
#include "virtual/virtual_scheduler.hpp"

namespace korvan::fuzz {

// The fuzzer's bytes, taken from the front; zeros once they run out.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data, size) {}
    std::uint8_t byte() { return at_ < data_.size() ? data_[at_++] : 0; }
    std::span<const std::uint8_t> take(std::size_t n) {
        n = std::min(n, data_.size() - at_);
        const auto piece = data_.subspan(at_, n);
        at_ += n;
        return piece;
    }
    bool empty() const { return at_ >= data_.size(); }

private:
    std::span<const std::uint8_t> data_;
    std::size_t at_ = 0;
};

// Every request written to it is answered, after a delay the input gives, by bytes the input gives.
class ReplyPort : public serial::SerialPort {
public:
    ReplyPort(platform::VirtualScheduler& clock, Input& input) : SerialPort(clock), clock_(clock), input_(input) {}
    std::string deviceName() const override { return "fuzz"; }
    int writes = 0;

protected:
    serial::OpenResult openDevice() override { return {true, {}}; }
    void closeDevice() override {}
    void writeDevice(std::span<const std::uint8_t>) override {
        ++writes;
        // A length byte, then that many reply bytes in up to three chunks.
        const std::size_t length = input_.byte();
        const auto reply = input_.take(length);
        std::size_t at = 0;
        for (int chunk = 0; chunk < 3 && at < reply.size(); ++chunk) {
            const std::size_t n = chunk == 2 ? reply.size() - at : std::min<std::size_t>(reply.size() - at, 1 + input_.byte() % 64);
            std::vector<std::uint8_t> bytes(reply.begin() + static_cast<std::ptrdiff_t>(at),
                                            reply.begin() + static_cast<std::ptrdiff_t>(at + n));
            clock_.schedule(1 + input_.byte() % 40 + 10 * chunk, [this, bytes] {
                if (isOpen()) receive(bytes);
            });
            at += n;
        }
    }

private:
    platform::VirtualScheduler& clock_;
    Input& input_;
};

}  // namespace korvan::fuzz
