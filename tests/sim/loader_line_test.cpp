// The firmware loader of RX2 and RX5 through the line: the PC switches its port to the loader's
// 38400 baud 8N1 and sends loader frames; an RX2 listens there from power-up, an RX5 only after
// its two Modbus start writes, and goes back to Modbus once the update is verified.
#include <gtest/gtest.h>

#include "sim_rig.hpp"

namespace korvan::simtest {
namespace {

using sim::Family;

const protocol::LineSettings kLoader{38400, 8, protocol::Parity::None, 1};

// A loader frame with its sum byte, built here rather than by the code under test.
Bytes LoaderFrame(std::uint8_t command, const Bytes& payload) {
    Bytes frame = {0x01, command, static_cast<std::uint8_t>(payload.size())};
    frame.insert(frame.end(), payload.begin(), payload.end());
    unsigned sum = 0;
    for (std::uint8_t b : frame) sum += b;
    frame.push_back(static_cast<std::uint8_t>(sum));
    return frame;
}

Bytes Status(std::uint8_t command, std::uint8_t status) { return LoaderFrame(command, {status}); }

struct Record {
    std::uint16_t address;
    Bytes data;
};

Bytes WriteFrame(const Record& r) {
    Bytes payload = {static_cast<std::uint8_t>(r.data.size()), static_cast<std::uint8_t>(r.address >> 8),
                     static_cast<std::uint8_t>(r.address)};
    payload.insert(payload.end(), r.data.begin(), r.data.end());
    return LoaderFrame(0x01, payload);
}

std::vector<Record> Records() {
    Bytes longRecord;
    for (int i = 0; i < 64; ++i) longRecord.push_back(static_cast<std::uint8_t>(i * 13 + 7));
    return {{0x1000, {0xAA, 0x55}}, {0x1002, {0x01, 0x02, 0x03, 0x04}}, {0x8000, longRecord}};
}

std::uint16_t DataSum(const std::vector<Record>& records) {
    unsigned sum = 0;
    for (const Record& r : records)
        for (std::uint8_t b : r.data) sum += b;
    return static_cast<std::uint16_t>(sum);
}

Bytes Verify(std::uint16_t checksum) {
    return LoaderFrame(0x06, {static_cast<std::uint8_t>(checksum), static_cast<std::uint8_t>(checksum >> 8)});
}

// The download as the PC sends it, one request at a time, with a record frame whose sum byte is
// wrong and a verify with the wrong checksum along the way. The port is at the loader line.
void RunDownload(Rig& rig, const sim::Controller& controller) {
    const auto& options = sim::kDefaultLoaderOptionBytes;
    EXPECT_EQ(rig.exchangeRaw({0x01, 0x05, 0x00, 0x06}), LoaderFrame(0x05, {options[0], options[1]}));
    EXPECT_EQ(rig.exchangeRaw({0x01, 0x03, 0x01, 0x01, 0x06}), (Bytes{0x01, 0x03, 0x01, 0x00, 0x05}));
    EXPECT_EQ(rig.exchangeRaw({0x01, 0x07, 0x00, 0x08}), (Bytes{0x01, 0x07, 0x02, 0x00, 0x00, 0x0A}));

    const auto records = Records();
    // The first record as the PC's example gives it, then one with its sum byte spoiled: no reply,
    // nothing written; the PC's time-out reports it.
    EXPECT_EQ(WriteFrame(records[0]), (Bytes{0x01, 0x01, 0x05, 0x02, 0x10, 0x00, 0xAA, 0x55, 0x18}));
    Bytes spoiled = WriteFrame(records[1]);
    spoiled.back() = static_cast<std::uint8_t>(spoiled.back() + 1);
    EXPECT_TRUE(rig.exchangeRaw(spoiled).empty());
    ASSERT_NE(controller.loader(), nullptr);
    EXPECT_EQ(controller.loader()->image()[0x1002], 0xFF);  // erased, not written

    for (const Record& r : records) EXPECT_EQ(rig.exchangeRaw(WriteFrame(r)), Status(0x01, 0x00));
    EXPECT_EQ(controller.loader()->recordsWritten(), 3);

    EXPECT_EQ(rig.exchangeRaw(Verify(static_cast<std::uint16_t>(DataSum(records) + 1))), Status(0x06, 0xFF));
    EXPECT_EQ(rig.exchangeRaw(Verify(DataSum(records))), Status(0x06, 0x00));

    const auto& image = controller.loader()->image();
    for (const Record& r : records)
        for (std::size_t i = 0; i < r.data.size(); ++i) EXPECT_EQ(image[r.address + i], r.data[i]) << std::hex << r.address + i;
    EXPECT_EQ(image[0x1006], 0xFF);
}

TEST(LoaderOnTheLine, Rx2TakesAnUpdateAtTheLoaderLineAndStillAnswersModbusAtItsOwn) {
    Rig rig(Line("9600,7,E,1,ASCII"), {true, 1});
    auto& rx2 = rig.add(Family::RX2, 1);
    const Bytes readSv = {0x01, 0x03, 0x47, 0x01, 0x00, 0x01};

    rig.pc->port->setLineSettings(kLoader);
    RunDownload(rig, rx2);
    EXPECT_TRUE(rx2.loader()->verified());

    // Its Modbus side never stopped.
    rig.pc->port->setLineSettings(Line("9600,7,E,1,ASCII").line);
    EXPECT_EQ(rig.ask(readSv), (Bytes{0x01, 0x03, 0x02, 0x03, 0xE8}));
}

TEST(LoaderOnTheLine, Rx5StartsItsLoaderAfterTheTwoStartWritesAndReturnsOnceVerified) {
    const auto modbus = Line("9600,7,E,1,ASCII");
    Rig rig(modbus, {true, 1});
    auto& rx5 = rig.add(Family::RX5, 3);
    auto& port = *rig.pc->port;
    const Bytes optionBytes = {0x01, 0x05, 0x00, 0x06};
    const Bytes readAdjustment = {0x03, 0x03, 0x47, 0x1D, 0x00, 0x01};

    // An adjustment that the start must not clear (the confirm goes to "clear the adjustments").
    ASSERT_EQ(rig.write(3, 0x472A, 0x1234)[1], 0x06);
    ASSERT_EQ(rig.write(3, 0x471D, 12)[1], 0x06);

    // No loader before the start writes.
    port.setLineSettings(kLoader);
    EXPECT_TRUE(rig.exchangeRaw(optionBytes).empty());

    port.setLineSettings(modbus.line);
    for (const Bytes& start : {protocol::RequestBody(3, 0x06, 0x472A, sim::kDefaultRx5UpdateStartValue),
                               protocol::RequestBody(3, 0x06, 0x474F, sim::kDefaultRx5UpdateConfirmValue)})
        EXPECT_EQ(rig.ask(start), start);  // echoed in Modbus, under the settings it came with
    EXPECT_TRUE(rx5.loaderListening());
    EXPECT_TRUE(rig.exchange(readAdjustment).empty());  // its Modbus program has stopped

    port.setLineSettings(kLoader);
    RunDownload(rig, rx5);
    EXPECT_FALSE(rx5.loaderListening());

    // The loader is deaf again and Modbus is back, adjustments as they were.
    EXPECT_TRUE(rig.exchangeRaw(optionBytes).empty());
    port.setLineSettings(modbus.line);
    EXPECT_EQ(rig.ask(readAdjustment), (Bytes{0x03, 0x03, 0x02, 0x00, 0x0C}));
}

}  // namespace
}  // namespace korvan::simtest
