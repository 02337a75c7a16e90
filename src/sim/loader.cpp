/*
 * Runs the loader's state machine. receive() collects bytes into frame_ until the length byte says
 * the frame is complete, checks its 8-bit sum and passes it to handle(). handle() dispatches on
 * the command and answers with a frame built by LoaderFrame. Clear, prepare, write and verify must
 * come in that order, tracked by cleared_, prepared_ and the running dataSum_. modbusWrite()
 * follows the two-write start sequence that sets active_.
 */
#include "sim/loader.hpp"

#include <algorithm>
#include <numeric>

namespace korvan::sim {
namespace {

std::uint8_t Sum8(std::span<const std::uint8_t> bytes) {
    // The sum is taken in unsigned int and truncated to its low 8 bits, so overflow simply wraps.
    return static_cast<std::uint8_t>(std::accumulate(bytes.begin(), bytes.end(), 0u));
}

constexpr std::size_t kHeaderSize = 3;  // 0x01, command, payload length

}  // namespace

std::vector<std::uint8_t> LoaderFrame(std::uint8_t command, std::span<const std::uint8_t> payload) {
    std::vector<std::uint8_t> frame;
    frame.reserve(payload.size() + 4);
    frame.push_back(Loader::kFrameStart);
    frame.push_back(command);
    frame.push_back(static_cast<std::uint8_t>(payload.size()));
    for (std::uint8_t b : payload) frame.push_back(b);
    frame.push_back(Sum8(frame));
    return frame;
}

Loader::Loader(LoaderSettings settings) : settings_(settings), image_(kImageSize, kOldFirmwareByte) {}

void Loader::enter() {
    active_ = true;
    startSeen_ = false;
    verified_ = false;
    frame_.clear();
}

void Loader::leave() {
    active_ = false;
    frame_.clear();
}

bool Loader::completesStart(std::uint16_t reg, std::uint16_t value) const {
    // startSeen_ must already have been set by the write immediately before this one.
    return reg == kRx5UpdateConfirmRegister && value == settings_.confirmValue && startSeen_;
}

bool Loader::modbusWrite(std::uint16_t reg, std::uint16_t value) {
    if (completesStart(reg, value)) {
        enter();
        return true;
    }
    // Any write that does not complete the sequence either re-arms or clears startSeen_, so a
    // different write in between breaks the sequence.
    startSeen_ = reg == kRx5UpdateStartRegister && value == settings_.startValue;
    return false;
}

void Loader::lineIdle() { frame_.clear(); }

std::vector<std::uint8_t> Loader::receive(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> replies;
    if (!active_) return replies;
    for (std::uint8_t b : bytes) {
        // Bytes before a 0x01 are skipped only while no frame is open; inside a frame, 0x01 is
        // ordinary data.
        if (frame_.empty() && b != kFrameStart) continue;
        frame_.push_back(b);
        // The first test short-circuits, so frame_[2] is read only once it exists; a frame with
        // payload length 2 completes at its sixth byte.
        if (frame_.size() < kHeaderSize || frame_.size() < kHeaderSize + frame_[2] + 1) continue;
        const std::vector<std::uint8_t> request = std::move(frame_);
        frame_.clear();
        const auto body = std::span(request).first(request.size() - 1);
        // A wrong sum drops the request with no reply, and scanning resumes at the next 0x01.
        if (Sum8(body) != request.back()) continue;
        const auto reply = handle(request);
        replies.insert(replies.end(), reply.begin(), reply.end());
    }
    return replies;
}

std::vector<std::uint8_t> Loader::handle(std::span<const std::uint8_t> frame) {
    const std::uint8_t command = frame[1];
    const auto payload = frame.subspan(kHeaderSize, frame[2]);
    auto status = [command](std::uint8_t s) { return LoaderFrame(command, std::array<std::uint8_t, 1>{s}); };

    switch (command) {
        case kCmdOptionBytes:
            return LoaderFrame(command, settings_.optionBytes);
        case kCmdClear:
            if (payload.size() != 1) return status(kStatusFailed);
            std::fill(image_.begin(), image_.end(), kErasedByte);
            cleared_ = true;
            prepared_ = false;
            recordsWritten_ = 0;
            dataSum_ = 0;
            verified_ = false;
            return status(kStatusOk);
        case kCmdPrepare:
            // Preparing succeeds only after a clear, and each later clear resets it.
            prepared_ = cleared_;
            return LoaderFrame(command, std::array<std::uint8_t, 2>{prepared_ ? kStatusOk : kStatusFailed, 0});
        case kCmdWrite:
            return status(writeRecord(payload));
        case kCmdVerify: {
            if (payload.size() != 2) return status(kStatusFailed);
            // The checksum arrives low byte first: payload 34 12 means 0x1234.
            const auto expected = static_cast<std::uint16_t>(payload[0] | payload[1] << 8);
            verified_ = cleared_ && expected == dataSum_;
            return status(verified_ ? kStatusOk : kStatusChecksumWrong);
        }
        default:
            return status(kStatusFailed);
    }
}

std::uint8_t Loader::writeRecord(std::span<const std::uint8_t> payload) {
    if (!prepared_ || payload.size() < 3) return kStatusFailed;
    const std::size_t length = payload[0];
    const std::size_t address = static_cast<std::size_t>(payload[1] << 8 | payload[2]);
    // The payload must hold exactly L data bytes, and the record must fit below 0x10000: address
    // 0xFFF0 with L 0x10 fits, but L 0x11 fails.
    if (payload.size() != length + 3 || address + length > kImageSize) return kStatusFailed;
    for (std::size_t i = 0; i < length; ++i) {
        image_[address + i] = payload[3 + i];
        // The sum wraps modulo 0x10000, as a 16-bit value must.
        dataSum_ = static_cast<std::uint16_t>(dataSum_ + payload[3 + i]);
    }
    ++recordsWritten_;
    return kStatusOk;
}

}  // namespace korvan::sim
