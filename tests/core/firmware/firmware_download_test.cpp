// The firmware download against simulated RX2 and RX5 loaders in virtual time: every step on the
// line, the new version afterwards, and the failures that end it.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "family/catalogue.hpp"
#include "firmware/download.hpp"
#include "firmware/update_file.hpp"
#include "journal/transfer_journal.hpp"
#include "protocol/frame.hpp"
#include "protocol/messages.hpp"
#include "shell/main_port.hpp"
#include "support/ku_file.hpp"
#include "support/line_rig.hpp"

namespace korvan::testing {
namespace {

class WirePort : public platform::VirtualSerialPort {
public:
    WirePort(platform::VirtualLine& line, serial::Scheduler& clock) : VirtualSerialPort(line), clock_(clock) {}
    struct Sent {
        std::int64_t atMs;
        protocol::LineSettings line;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Sent> sent;
    std::function<void()> onSend;

protected:
    void writeDevice(std::span<const std::uint8_t> bytes) override {
        sent.push_back({clock_.nowMs(), lineSettings(), {bytes.begin(), bytes.end()}});
        if (onSend) onSend();
        VirtualSerialPort::writeDevice(bytes);
    }

private:
    serial::Scheduler& clock_;
};

std::vector<KuRecord> ImageWithVersion(std::size_t bytes, std::uint8_t major, std::uint8_t minor) {
    std::vector<KuRecord> records = ImageRecords(bytes, 16, 0x0100);
    records.push_back({shell::kVersionImageAddress, {major, minor}});
    return records;
}

struct DownloadRig {
    explicit DownloadRig(const char* line = "9600,7,E,1,ASCII")
        : rig(line), port(*rig.line, rig.clock), mainPort(rig.app, rig.clock, port) {}
    firmware::FirmwareImage load(int model, const std::vector<KuRecord>& records) {
        return firmware::ParseFirmware(MakeKu(model, records), 0);
    }
    bool run(const firmware::FirmwareImage& image, int address = 1, bool recover = false) {
        EXPECT_TRUE(mainPort.open().ok);
        const bool started = download.start(image, {address, rig.config, recover}, {
            [this](const std::string& text, ui::Rgb color) { statuses.emplace_back(text, color); },
            [this](int percent) { progress.push_back(percent); },
            [this](shell::NoticeMode mode) { notices.push_back(mode); },
            [this](bool done) { ended = done; },
        });
        if (!started) return false;
        const bool finished = rig.runUntil([this] { return ended.has_value(); }, 600'000);
        mainPort.close();
        return finished;
    }
    std::string lastStatus() const { return statuses.empty() ? "" : statuses.back().first; }

    VirtualLineRig rig;
    WirePort port;
    shell::MainPort mainPort;
    firmware::FirmwareDownload download{rig.clock, mainPort.exchange(), mainPort.port()};
    std::vector<std::pair<std::string, ui::Rgb>> statuses;
    std::vector<int> progress;
    std::vector<shell::NoticeMode> notices;
    std::optional<bool> ended;
};

using Bytes = std::vector<std::uint8_t>;

TEST(FirmwareDownload, Rx5IsStartedLoadedVerifiedAndRunsTheNewVersion) {
    DownloadRig f;
    sim::Controller& c = f.rig.add(sim::Family::RX5, 1);
    const firmware::FirmwareImage image = f.load(12, ImageWithVersion(512, 3, 0x45));
    ASSERT_TRUE(image.valid());
    ASSERT_TRUE(f.run(image));
    EXPECT_TRUE(*f.ended);
    EXPECT_EQ(f.lastStatus(), "软件成功更新");
    EXPECT_EQ(f.statuses.back().second, ui::colors::kLime);
    EXPECT_EQ(f.progress.back(), 100);
    EXPECT_EQ(f.notices, (std::vector{shell::NoticeMode::UpdateStarts, shell::NoticeMode::UpdateDoneRx5}));

    // The identification and two Modbus ASCII writes at the PC's settings, then the loader at 38400 8N1.
    const std::size_t n = image.records.size();
    ASSERT_EQ(f.port.sent.size(), 1 + 2 + 3 + n + 1);
    EXPECT_EQ(std::string(f.port.sent[0].bytes.begin(), f.port.sent[0].bytes.end()).substr(0, 13), ":016700120003");
    f.port.sent.erase(f.port.sent.begin());
    EXPECT_EQ(std::string(f.port.sent[0].bytes.begin(), f.port.sent[0].bytes.end()).substr(0, 13), ":0106472A5A5A");
    EXPECT_EQ(std::string(f.port.sent[1].bytes.begin(), f.port.sent[1].bytes.end()).substr(0, 13), ":0106474FA5A5");
    EXPECT_EQ(f.port.sent[1].line, Line("9600,7,E,1,ASCII").line);
    EXPECT_EQ(f.port.sent[2].bytes, (Bytes{0x01, 0x05, 0x00, 0x06}));
    EXPECT_EQ(f.port.sent[2].line, firmware::kLoaderLine);
    EXPECT_GE(f.port.sent[2].atMs - f.port.sent[1].atMs, firmware::kLoaderStartMs);
    EXPECT_EQ(f.port.sent[3].bytes, (Bytes{0x01, 0x03, 0x01, 0x01, 0x06}));
    EXPECT_EQ(f.port.sent[4].bytes, (Bytes{0x01, 0x07, 0x00, 0x08}));
    EXPECT_EQ(f.port.sent[5].bytes[1], 0x01);
    EXPECT_EQ(f.port.sent.back().bytes,
              (Bytes{0x01, 0x06, 0x02, static_cast<std::uint8_t>(image.checksum & 0xFF), static_cast<std::uint8_t>(image.checksum >> 8),
                     static_cast<std::uint8_t>(9 + (image.checksum & 0xFF) + (image.checksum >> 8))}));

    // The loader holds the image, and the controller answers Modbus again with the new version.
    ASSERT_NE(c.loader(), nullptr);
    EXPECT_EQ(c.loader()->recordsWritten(), static_cast<int>(n));
    EXPECT_EQ(c.loader()->image()[0x0100], image.records[0].data[0]);
    EXPECT_FALSE(c.loaderListening());
    EXPECT_EQ(c.reg(0x472A), 0x0345);
}

TEST(FirmwareDownload, Rx2GoesStraightToItsLoaderAndAWriteFrameIsAsSpecified) {
    // One record: L 2, address 1000, data AA 55.
    DownloadRig f;
    f.rig.add(sim::Family::RX2, 1);
    const firmware::FirmwareImage image = f.load(11, {{0x1000, {0xAA, 0x55}}});
    ASSERT_TRUE(f.run(image));
    EXPECT_TRUE(*f.ended);
    // The identification at the PC's settings, then nothing but the loader.
    ASSERT_EQ(f.port.sent.size(), 1u + 5);
    EXPECT_EQ(f.port.sent[0].line, Line("9600,7,E,1,ASCII").line);
    EXPECT_EQ(f.port.sent[1].bytes, (Bytes{0x01, 0x05, 0x00, 0x06}));
    EXPECT_EQ(f.port.sent[1].line, firmware::kLoaderLine);
    EXPECT_EQ(f.port.sent[4].bytes, (Bytes{0x01, 0x01, 0x05, 0x02, 0x10, 0x00, 0xAA, 0x55, 0x18}));
    EXPECT_EQ(f.notices, std::vector{shell::NoticeMode::UpdateDoneRx2});
}

TEST(FirmwareDownload, FailuresEndItWithTheirTextAndNothingMoreIsSent) {
    {
        // The loader's sum differs from the header's: it says so at verify.
        DownloadRig f;
        f.rig.add(sim::Family::RX2, 1);
        firmware::FirmwareImage image = f.load(11, ImageRecords(64, 16));
        image.checksum = static_cast<std::uint16_t>(image.checksum + 1);
        ASSERT_TRUE(f.run(image));
        EXPECT_FALSE(*f.ended);
        EXPECT_EQ(f.lastStatus(), "记忆体检查码错误");
        EXPECT_EQ(f.statuses.back().second, ui::colors::kRed);
    }
    {
        // The controller stops answering half-way: the line breaks as the tenth write goes out.
        DownloadRig f;
        f.rig.add(sim::Family::RX2, 1);
        const firmware::FirmwareImage image = f.load(11, ImageRecords(640, 16));
        f.port.onSend = [&f] {
            if (f.port.sent.size() == 1 + 3 + 10) f.port.setLineSettings(Line("9600,8,N,1,RTU").line);
        };
        ASSERT_TRUE(f.run(image));
        EXPECT_FALSE(*f.ended);
        EXPECT_EQ(f.lastStatus(), "接收资料愈时");
        EXPECT_EQ(f.port.sent.size(), 1u + 3 + 10);
        EXPECT_EQ(f.download.step(), firmware::kStepAborted);
        // The bar stays where the update stopped: nine records of forty written.
        EXPECT_EQ(f.download.recordsWritten(), 9);
        EXPECT_LT(f.progress.back(), 100);
        EXPECT_EQ(f.download.held(), firmware::Held::LoaderPartial);
    }
    {
        // A refused file sends nothing at all.
        DownloadRig f;
        f.rig.add(sim::Family::RX2, 1);
        const firmware::FirmwareImage bad = firmware::ParseFirmware(MakeKu(11, ImageRecords(64, 16), {}, 7), 0);
        EXPECT_FALSE(f.run(bad));
        EXPECT_TRUE(f.port.sent.empty());
    }
    {
        // A controller that refuses the start writes does not start its update.
        DownloadRig f;
        sim::Controller& c = f.rig.add(sim::Family::RX5, 1);
        f.port.onSend = [&] {
            if (f.port.sent.size() == 2) c.addFault({sim::FaultKind::Exception});
        };
        ASSERT_TRUE(f.run(f.load(12, ImageRecords(64, 16))));
        EXPECT_EQ(f.lastStatus(), "启动更新程序功能失败");
        EXPECT_EQ(f.port.sent.size(), 2u);
    }
}

// Who is at the address decides: only a controller of the file's model is loaded, and a silent
// address only when the user chose to recover a controller that waits in its loader.
TEST(FirmwareDownload, OnlyTheFilesModelAtTheAddressIsLoaded) {
    struct Case {
        const char* what;
        int model;            // of the file
        sim::Family onLine;   // at address 1
        int address;          // asked
        bool recover;
        bool loaderFrames;    // whether anything went to a loader
        std::string text;
    };
    const Case cases[] = {
        // An RX5 image with nobody at 9 and an RX2 in its loader on the line: nothing for its loader.
        {"nobody at the address", 12, sim::Family::RX2, 9, false, false, msg::kUpdateNoAnswer},
        {"another model answers", 12, sim::Family::RX2, 1, false, false, std::string(msg::kUpdateModelMismatch) + "RX2"},
        {"an RX1 answers in its own way", 11, sim::Family::RX1, 1, true, false,
         std::string(msg::kUpdateModelMismatch) + "RX1"},
        {"recovery does not load another model", 11, sim::Family::RX5, 1, true, false,
         std::string(msg::kUpdateModelMismatch) + "RX5"},
        {"recovery loads what answers at the loader", 11, sim::Family::RX2, 9, true, true, "软件成功更新"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DownloadRig f;
        f.rig.add(c.onLine, 1);
        ASSERT_TRUE(f.run(f.load(c.model, ImageRecords(64, 16)), c.address, c.recover));
        EXPECT_EQ(f.lastStatus(), c.text);
        const bool loader = std::any_of(f.port.sent.begin(), f.port.sent.end(),
                                        [](const WirePort::Sent& s) { return s.line == firmware::kLoaderLine; });
        EXPECT_EQ(loader, c.loaderFrames);
        if (!c.loaderFrames) {
            EXPECT_EQ(f.port.sent.size(), 1u) << "only the identification";
        }
    }
}

TEST(FirmwareDownload, RecoveryLoadsAnRx5ThatWaitsInItsLoaderAndSaysSo) {
    DownloadRig f;
    sim::Controller& c = f.rig.add(sim::Family::RX5, 1);
    const firmware::FirmwareImage image = f.load(12, ImageWithVersion(64, 5, 0x01));
    // Its update stopped half-way: it answers no Modbus, only its loader.
    f.port.onSend = [&f] {
        if (f.port.sent.size() == 4) f.download.stop();
    };
    ASSERT_TRUE(f.run(image));
    ASSERT_TRUE(c.loaderListening());
    f.port.onSend = {};
    f.statuses.clear();
    f.ended.reset();

    ASSERT_TRUE(f.run(image));
    EXPECT_FALSE(*f.ended);
    EXPECT_EQ(f.lastStatus(), msg::kUpdateNoAnswer);
    f.statuses.clear();
    f.ended.reset();
    ASSERT_TRUE(f.run(image, 1, true));
    EXPECT_TRUE(*f.ended);
    ASSERT_GE(f.statuses.size(), 2u);
    EXPECT_EQ(f.statuses[1].first, msg::kUpdateRecovering);
    EXPECT_EQ(f.lastStatus(), "软件成功更新");
    EXPECT_EQ(c.reg(0x472A), 0x0501);
}

// On a line whose controllers speak RTU, the start writes go in RTU; an RX2 whose loader is
// silent is named as the likely cause.
TEST(FirmwareDownload, StartWritesGoInTheLinesFramingAndASilentRx2LoaderGetsAHint) {
    {
        DownloadRig f("9600,8,N,1,RTU");
        f.rig.add(sim::Family::RX5, 1);
        ASSERT_TRUE(f.run(f.load(12, ImageRecords(64, 16))));
        EXPECT_EQ(f.lastStatus(), "软件成功更新");
        ASSERT_GE(f.port.sent.size(), 3u);
        EXPECT_EQ(f.port.sent[1].bytes, protocol::BuildRtuRequest(protocol::RequestBody(1, 0x06, 0x472A, 0x5A5A)));
    }
    {
        DownloadRig f;
        sim::Controller& c = f.rig.add(sim::Family::RX2, 1);
        c.stopLoader();  // powered up without its update mode
        ASSERT_TRUE(f.run(f.load(11, ImageRecords(64, 16))));
        EXPECT_EQ(f.lastStatus(), std::string("接收资料愈时") + msg::kRx2LoaderHint);
        EXPECT_EQ(f.download.held(), firmware::Held::LoaderIntact);
    }
}

// A stop comes at the next safe point: the request on the line gets its reply, nothing more is
// sent, and the text says what the controller holds.
TEST(FirmwareDownload, StopEndsAtTheNextReplyAndSaysWhatTheControllerHolds) {
    struct Case {
        const char* what;
        std::size_t stopAtSend;  // the stop comes as this frame goes out (1 = the identification)
        firmware::Held held;
    };
    const Case cases[] = {
        {"during the identification", 1, firmware::Held::OwnProgram},
        {"during the start write", 2, firmware::Held::OwnProgram},
        {"during the option bytes", 4, firmware::Held::LoaderIntact},
        {"during the writes", 10, firmware::Held::LoaderPartial},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DownloadRig f;
        sim::Controller& rx5 = f.rig.add(sim::Family::RX5, 1);
        f.port.onSend = [&] {
            if (f.port.sent.size() == c.stopAtSend) f.download.stop();
        };
        ASSERT_TRUE(f.run(f.load(12, ImageRecords(640, 16))));
        EXPECT_FALSE(*f.ended);
        EXPECT_EQ(f.port.sent.size(), c.stopAtSend) << "nothing after the stop";
        EXPECT_EQ(f.download.held(), c.held);
        EXPECT_EQ(f.lastStatus(), std::string(msg::kUpdateStopped) + firmware::HeldText(c.held));
        EXPECT_EQ(rx5.loaderListening(), c.held != firmware::Held::OwnProgram);
    }
}

// An update records itself from the moment the controller may leave its own program: a failed
// or stopped one stays in the journal with how far it got, a completed one or one that never
// reached the loader leaves nothing.
TEST(FirmwareDownload, AnUpdateThatLeftItsLoaderUnfinishedStaysInTheJournal) {
    enum class Turn { None, StopAt, BreakLineAt };
    struct Case {
        const char* what;
        sim::Family family;
        Turn turn;
        std::size_t atSend;
        std::optional<journal::State> left;  // none: the journal ends empty
        int done;
    };
    const Case cases[] = {
        {"completed", sim::Family::RX5, Turn::None, 0, std::nullopt, 0},
        {"another model at the address", sim::Family::RX2, Turn::None, 0, std::nullopt, 0},
        {"stopped before the loader", sim::Family::RX5, Turn::StopAt, 2, std::nullopt, 0},
        {"stopped during the writes", sim::Family::RX5, Turn::StopAt, 1 + 2 + 3 + 10, journal::State::Cancelled, 10},
        {"line broken during the writes", sim::Family::RX5, Turn::BreakLineAt, 1 + 2 + 3 + 10, journal::State::Failed, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DownloadRig f;
        f.rig.add(c.family, 1);
        journal::MemoryJournal memory([&f] { return f.rig.clock.nowMs(); });
        f.download.recordIn(&memory, "/dev/ttyUSB0", "/data/rx5.ku");
        std::vector<journal::Entry> duringWrites;
        f.port.onSend = [&] {
            if (f.port.sent.size() == 1 + 2 + 3 + 5) duringWrites = memory.entries();
            if (f.port.sent.size() != c.atSend) return;
            if (c.turn == Turn::StopAt) f.download.stop();
            if (c.turn == Turn::BreakLineAt) f.port.setLineSettings(Line("9600,8,N,1,RTU").line);
        };
        const firmware::FirmwareImage image = f.load(12, ImageRecords(640, 16));
        ASSERT_TRUE(f.run(image));
        if (c.family == sim::Family::RX5 && c.atSend != 2) {
            ASSERT_EQ(duringWrites.size(), 1u);
            EXPECT_EQ(duringWrites[0].state, journal::State::Running);
            EXPECT_EQ(duringWrites[0].count, static_cast<int>(image.records.size()));
        }
        const std::vector<journal::Entry> left = memory.entries();
        if (!c.left) {
            EXPECT_TRUE(left.empty());
            continue;
        }
        ASSERT_EQ(left.size(), 1u);
        const journal::Entry& e = left[0];
        EXPECT_EQ(e.kind, journal::Kind::FirmwareUpdate);
        EXPECT_EQ(e.port, "/dev/ttyUSB0");
        EXPECT_EQ(e.address, 1);
        EXPECT_EQ(e.model, family::kModelRx5);
        EXPECT_EQ(e.file, "/data/rx5.ku");
        EXPECT_EQ(e.state, *c.left);
        EXPECT_EQ(e.done, c.done);
        EXPECT_EQ(e.reason, f.lastStatus());
    }
}

}  // namespace
}  // namespace korvan::testing
