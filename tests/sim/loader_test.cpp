// The simulated controllers' firmware loader at the byte level: what the PC sends, what comes back.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sim/loader.hpp"

namespace korvan::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Option bytes other than the defaults, so that the reply shows they come from the settings.
LoaderSettings TestSettings() {
    LoaderSettings settings;
    settings.optionBytes = {0x12, 0x34};
    settings.startValue = 0x1111;
    settings.confirmValue = 0x2222;
    return settings;
}

// A request with its sum byte, built here rather than by the code under test.
Bytes Request(std::uint8_t command, const Bytes& payload) {
    Bytes frame = {0x01, command, static_cast<std::uint8_t>(payload.size())};
    frame.insert(frame.end(), payload.begin(), payload.end());
    unsigned sum = 0;
    for (std::uint8_t b : frame) sum += b;
    frame.push_back(static_cast<std::uint8_t>(sum));
    return frame;
}

struct LoaderFixture : testing::Test {
    Loader loader{TestSettings()};
    Bytes send(const Bytes& bytes) { return loader.receive(bytes); }
    void prepare() {
        loader.enter();
        ASSERT_EQ(send({0x01, 0x05, 0x00, 0x06}), (Bytes{0x01, 0x05, 0x02, 0x12, 0x34, 0x4E}));
        ASSERT_EQ(send({0x01, 0x03, 0x01, 0x01, 0x06}), (Bytes{0x01, 0x03, 0x01, 0x00, 0x05}));
        ASSERT_EQ(send({0x01, 0x07, 0x00, 0x08}), (Bytes{0x01, 0x07, 0x02, 0x00, 0x00, 0x0A}));
    }
};

TEST_F(LoaderFixture, AcceptsAValidUpdateAndKeepsTheRecordsInItsImage) {
    prepare();
    EXPECT_TRUE(loader.cleared());
    EXPECT_EQ(send({0x01, 0x01, 0x05, 0x02, 0x10, 0x00, 0xAA, 0x55, 0x18}), (Bytes{0x01, 0x01, 0x01, 0x00, 0x03}));
    EXPECT_EQ(send(Request(0x01, {0x03, 0x00, 0x00, 0x10, 0x20, 0x30})), (Bytes{0x01, 0x01, 0x01, 0x00, 0x03}));
    EXPECT_EQ(loader.recordsWritten(), 2);
    EXPECT_EQ(loader.dataSum(), 0xAA + 0x55 + 0x10 + 0x20 + 0x30);

    const Bytes& image = loader.image();
    ASSERT_EQ(image.size(), 0x10000u);
    EXPECT_EQ(image[0x1000], 0xAA);
    EXPECT_EQ(image[0x1001], 0x55);
    EXPECT_EQ(image[0x1002], 0xFF);  // erased, never written
    EXPECT_EQ(image[0x0000], 0x10);
    EXPECT_EQ(image[0x0002], 0x30);
    EXPECT_EQ(image[0x0003], 0xFF);
    EXPECT_EQ(image[0xFFFF], 0xFF);

    // Verify with the 16-bit data sum 0x015F, low byte first.
    EXPECT_EQ(send({0x01, 0x06, 0x02, 0x5F, 0x01, 0x69}), (Bytes{0x01, 0x06, 0x01, 0x00, 0x08}));
    EXPECT_TRUE(loader.verified());
}

TEST_F(LoaderFixture, RefusesAVerifyWithAnotherChecksum) {
    prepare();
    send({0x01, 0x01, 0x05, 0x02, 0x10, 0x00, 0xAA, 0x55, 0x18});
    // The PC's verify frame for checksum 0x1234; the memory sums to 0x00FF.
    EXPECT_EQ(send({0x01, 0x06, 0x02, 0x34, 0x12, 0x4F}), (Bytes{0x01, 0x06, 0x01, 0xFF, 0x07}));
    EXPECT_FALSE(loader.verified());
    // Checksum bytes swapped (high first) are another checksum too.
    EXPECT_EQ(send(Request(0x06, {0x00, 0xFF})), (Bytes{0x01, 0x06, 0x01, 0xFF, 0x07}));
    EXPECT_EQ(send(Request(0x06, {0xFF, 0x00})), (Bytes{0x01, 0x06, 0x01, 0x00, 0x08}));
}

TEST_F(LoaderFixture, RefusesRecordsOutOfOrderOrOutOfRangeWithoutTouchingTheImage) {
    const Bytes refusedWrite = {0x01, 0x01, 0x01, 0x12, 0x15};
    loader.enter();
    // Before the memory is cleared and writing prepared.
    EXPECT_EQ(send({0x01, 0x01, 0x05, 0x02, 0x10, 0x00, 0xAA, 0x55, 0x18}), refusedWrite);
    EXPECT_EQ(loader.image()[0x1000], Loader::kOldFirmwareByte);
    send({0x01, 0x03, 0x01, 0x01, 0x06});
    EXPECT_EQ(send({0x01, 0x01, 0x05, 0x02, 0x10, 0x00, 0xAA, 0x55, 0x18}), refusedWrite);

    send({0x01, 0x07, 0x00, 0x08});
    const Bytes bad[] = {
        Request(0x01, {0x02, 0xFF, 0xFF, 0x01, 0x02}),  // runs past the end of the address space
        Request(0x01, {0x03, 0x10, 0x00, 0x01, 0x02}),  // says 3 data bytes, carries 2
        Request(0x01, {0x01, 0x10, 0x00, 0x01, 0x02}),  // says 1, carries 2
        Request(0x01, {0x02, 0x10}),                    // no room for an address
        Request(0x01, {}),
    };
    for (const Bytes& frame : bad) EXPECT_EQ(send(frame), refusedWrite);
    EXPECT_EQ(loader.recordsWritten(), 0);
    EXPECT_EQ(loader.dataSum(), 0);
    for (std::size_t a : {0xFFFFu, 0x1000u, 0x1001u}) EXPECT_EQ(loader.image()[a], 0xFF) << a;

    // The last byte of the address space is writable.
    EXPECT_EQ(send(Request(0x01, {0x01, 0xFF, 0xFF, 0x5A})), (Bytes{0x01, 0x01, 0x01, 0x00, 0x03}));
    EXPECT_EQ(loader.image()[0xFFFF], 0x5A);

    EXPECT_EQ(send(Request(0x03, {})), (Bytes{0x01, 0x03, 0x01, 0x12, 0x17}));  // clear without its byte
    EXPECT_EQ(send(Request(0x09, {})), (Bytes{0x01, 0x09, 0x01, 0x12, 0x1D}));  // no such command
}

TEST_F(LoaderFixture, FindsRequestsInAnyChunkingAndDropsCorruptOnes) {
    loader.enter();
    // Garbage before the 0x01 and a request split byte by byte.
    const Bytes stream = {0xFF, 0x00, 0x3A, 0x01, 0x03, 0x01, 0x01, 0x06};
    Bytes replies;
    for (std::uint8_t b : stream) {
        const Bytes out = send({b});
        replies.insert(replies.end(), out.begin(), out.end());
    }
    EXPECT_EQ(replies, (Bytes{0x01, 0x03, 0x01, 0x00, 0x05}));

    // A wrong sum byte: no reply, nothing done; the next request in the same chunk is answered.
    send({0x01, 0x07, 0x00, 0x08});
    EXPECT_EQ(send({0x01, 0x01, 0x05, 0x02, 0x10, 0x00, 0xAA, 0x55, 0x19, 0x01, 0x05, 0x00, 0x06}),
              (Bytes{0x01, 0x05, 0x02, 0x12, 0x34, 0x4E}));
    EXPECT_EQ(loader.recordsWritten(), 0);
    EXPECT_EQ(loader.image()[0x1000], 0xFF);

    // Two requests in one chunk get both replies, in order.
    EXPECT_EQ(send({0x01, 0x05, 0x00, 0x06, 0x01, 0x07, 0x00, 0x08}),
              (Bytes{0x01, 0x05, 0x02, 0x12, 0x34, 0x4E, 0x01, 0x07, 0x02, 0x00, 0x00, 0x0A}));

    // A request cut off by silence is forgotten, so it cannot swallow the next one.
    EXPECT_TRUE(send({0x01, 0x01, 0x20, 0x1D, 0x00}).empty());
    loader.lineIdle();
    EXPECT_EQ(send({0x01, 0x05, 0x00, 0x06}), (Bytes{0x01, 0x05, 0x02, 0x12, 0x34, 0x4E}));

    // The longest payload the length byte allows is received whole and refused.
    Bytes longest = Request(0x01, Bytes(255, 0x00));
    EXPECT_EQ(send(longest), (Bytes{0x01, 0x01, 0x01, 0x12, 0x15}));
}

TEST_F(LoaderFixture, ListensOnlyOnceEntered) {
    EXPECT_FALSE(loader.active());
    EXPECT_TRUE(send({0x01, 0x05, 0x00, 0x06}).empty());
    loader.enter();
    EXPECT_EQ(send({0x01, 0x05, 0x00, 0x06}), (Bytes{0x01, 0x05, 0x02, 0x12, 0x34, 0x4E}));
    loader.leave();
    EXPECT_TRUE(send({0x01, 0x05, 0x00, 0x06}).empty());
}

// An RX5 starts its loader after the start value to 0x472A and the confirm value to 0x474F.
TEST(LoaderStart, NeedsBothStartWritesInOrderWithNothingBetween) {
    struct Write {
        std::uint16_t reg, value;
    };
    struct Case {
        const char* name;
        std::vector<Write> writes;
        bool enters;
    };
    const Case cases[] = {
        {"start then confirm", {{0x472A, 0x1111}, {0x474F, 0x2222}}, true},
        {"confirm alone", {{0x474F, 0x2222}}, false},
        {"confirm then start", {{0x474F, 0x2222}, {0x472A, 0x1111}}, false},
        {"another write between", {{0x472A, 0x1111}, {0x4701, 0x0100}, {0x474F, 0x2222}}, false},
        {"wrong start value", {{0x472A, 0x1112}, {0x474F, 0x2222}}, false},
        {"wrong confirm value", {{0x472A, 0x1111}, {0x474F, 0x2223}}, false},
        {"start repeated", {{0x472A, 0x1111}, {0x472A, 0x1111}, {0x474F, 0x2222}}, true},
        {"values swapped", {{0x472A, 0x2222}, {0x474F, 0x1111}}, false},
    };
    for (const Case& c : cases) {
        Loader loader(TestSettings());
        bool entered = false;
        for (std::size_t i = 0; i < c.writes.size(); ++i) {
            const bool result = loader.modbusWrite(c.writes[i].reg, c.writes[i].value);
            if (i + 1 < c.writes.size()) EXPECT_FALSE(result) << c.name;
            else entered = result;
        }
        EXPECT_EQ(entered, c.enters) << c.name;
        EXPECT_EQ(loader.active(), c.enters) << c.name;
    }
    EXPECT_EQ(kLoaderLine, (protocol::LineSettings{38400, 8, protocol::Parity::None, 1}));
}

}  // namespace
}  // namespace korvan::sim
