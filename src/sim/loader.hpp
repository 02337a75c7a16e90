#pragma once
// The firmware loader of a simulated RX2 or RX5, at the byte level: the PC's bytes go in, the
// loader's reply bytes come out. The loader speaks its own protocol at 38400 baud, 8N1; every frame
// in either direction is 0x01, command, payload length n, n payload bytes, and the 8-bit sum of all
// bytes before it.
//
//   0x05 read option bytes   reply 01 05 02 o1 o2 sum
//   0x03 clear memory        payload 1 byte; erases the image; reply 01 03 01 status sum
//   0x07 prepare writing     reply 01 07 02 status 00 sum
//   0x01 write a record      payload L, address high, address low, L data bytes; reply 01 01 01 status sum
//   0x06 verify              payload checksum low, high: the 16-bit sum of every data byte written
//                            since the memory was cleared; reply 01 06 01 status sum, status 0xFF
//                            when the sums differ
// A status below 0x10 is good. A request whose own sum byte is wrong gets no reply: its command
// byte cannot be trusted either, and the PC's time-out reports the loss.
//
// An RX2 listens in its loader from power-up (enter()); an RX5 switches to it after two Modbus
// writes of fixed start values, which the controller passes to modbusWrite().
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "shell/loader_settings.hpp"
#include "protocol/line_settings.hpp"

namespace korvan::sim {

inline const protocol::LineSettings kLoaderLine{38400, 8, protocol::Parity::None, 1};

// Defaults the PC's update must use as well. The start values must differ from the factory unlock
// word, which goes to the same register: an unlock followed by a factory clear must not start an
// update.
// (The program's own update reads the same values from firmware/loader_settings.hpp.)
inline constexpr std::array<std::uint8_t, 2> kDefaultLoaderOptionBytes = shell::LoaderSettings{}.optionBytes;
inline constexpr std::uint16_t kRx5UpdateStartRegister = shell::LoaderSettings{}.startRegister;
inline constexpr std::uint16_t kRx5UpdateConfirmRegister = shell::LoaderSettings{}.confirmRegister;
inline constexpr std::uint16_t kDefaultRx5UpdateStartValue = shell::LoaderSettings{}.startValue;
inline constexpr std::uint16_t kDefaultRx5UpdateConfirmValue = shell::LoaderSettings{}.confirmValue;

struct LoaderSettings {
    std::array<std::uint8_t, 2> optionBytes = kDefaultLoaderOptionBytes;
    std::uint16_t startValue = kDefaultRx5UpdateStartValue;
    std::uint16_t confirmValue = kDefaultRx5UpdateConfirmValue;
};

class Loader {
public:
    static constexpr std::uint8_t kFrameStart = 0x01;
    static constexpr std::uint8_t kCmdWrite = 0x01;
    static constexpr std::uint8_t kCmdClear = 0x03;
    static constexpr std::uint8_t kCmdOptionBytes = 0x05;
    static constexpr std::uint8_t kCmdVerify = 0x06;
    static constexpr std::uint8_t kCmdPrepare = 0x07;
    static constexpr std::uint8_t kStatusOk = 0x00;
    static constexpr std::uint8_t kStatusFailed = 0x12;        // refused request: order, length, address
    static constexpr std::uint8_t kStatusChecksumWrong = 0xFF;  // verify found another sum
    static constexpr std::size_t kImageSize = 0x10000;          // a 16-bit address space
    static constexpr std::uint8_t kOldFirmwareByte = 0x00;      // image content before the first clear
    static constexpr std::uint8_t kErasedByte = 0xFF;

    explicit Loader(LoaderSettings settings = {});

    bool active() const { return active_; }
    // Starts listening; a new session has verified nothing yet (the image stays).
    void enter();
    // Back to the controller's own program (an RX5 after a verified update). Keeps the image.
    void leave();

    // Every Modbus write the controller acknowledges, in order. True when this write completes the
    // RX5's start sequence (start value to 0x472A, then confirm value to 0x474F, nothing in
    // between): the loader is then active; the controller still echoes this write in Modbus and
    // then listens at kLoaderLine.
    bool modbusWrite(std::uint16_t reg, std::uint16_t value);
    // Whether modbusWrite(reg, value) would complete the start sequence now. The controller asks
    // before it acts on the write: the confirm goes to a command register whose own action (clear
    // the adjustments) must not run when the write means "start the update".
    bool completesStart(std::uint16_t reg, std::uint16_t value) const;

    // Bytes from the PC; returns the reply bytes of every request they complete. Bytes before a
    // request's 0x01 are dropped. Ignores everything while not active.
    std::vector<std::uint8_t> receive(std::span<const std::uint8_t> bytes);
    // The line went quiet: a request begun but not finished is forgotten.
    void lineIdle();

    const std::vector<std::uint8_t>& image() const { return image_; }
    bool cleared() const { return cleared_; }
    int recordsWritten() const { return recordsWritten_; }
    std::uint16_t dataSum() const { return dataSum_; }
    bool verified() const { return verified_; }

private:
    std::vector<std::uint8_t> handle(std::span<const std::uint8_t> frame);
    std::uint8_t writeRecord(std::span<const std::uint8_t> payload);

    LoaderSettings settings_;
    bool active_ = false;
    bool startSeen_ = false;
    std::vector<std::uint8_t> frame_;  // request being received, at most 3 + 255 + 1 bytes
    std::vector<std::uint8_t> image_;
    bool cleared_ = false;
    bool prepared_ = false;
    int recordsWritten_ = 0;
    std::uint16_t dataSum_ = 0;
    bool verified_ = false;
};

// A loader frame: 0x01, command, payload length, payload, 8-bit sum.
std::vector<std::uint8_t> LoaderFrame(std::uint8_t command, std::span<const std::uint8_t> payload);

}  // namespace korvan::sim
