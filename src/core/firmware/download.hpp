#pragma once
// The firmware download. First the controller at the address is identified at the PC's settings:
// an image goes only into a controller of its own model, and one that does not answer (it may
// wait in its loader after an update that stopped half-way) only when the user chose to recover
// it. An RX5 is then told in the line's framing to start its loader (two writes of fixed values);
// then the loader protocol at 38400 8N1: read option bytes, clear memory, prepare writing, one
// write per record, verify. Every reply is checked; the first failure ends the download with its
// text and nothing more is sent. The caller opens the port (and owns the line) before start() and
// closes it when it has ended.
//
// Told to, an update records itself in the journal of unfinished transfers from the moment the
// controller may leave its own program (the loader entered), follows the records written, says
// how it ended when it failed or was stopped, and goes from the journal when it is done.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "shell/loader_settings.hpp"
#include "shell/notice.hpp"
#include "comset/identity_probe.hpp"
#include "firmware/update_file.hpp"
#include "journal/transfer_journal.hpp"
#include "serial/exchange.hpp"
#include "serial/scheduler.hpp"
#include "serial/serial_port.hpp"
#include "ui/control_def.hpp"

namespace korvan::firmware {

inline const protocol::LineSettings kLoaderLine{38400, 8, protocol::Parity::None, 1};

enum DownloadStep : int {
    kStepStart = 0,
    kStepConfirm = 1,
    kStepSwitchToLoader = 2,
    kStepOptionBytes = 3,
    kStepClear = 4,
    kStepPrepare = 5,
    kStepFirstRecord = 6,
    kStepVerify = 0xFFF0,
    kStepDone = 0xFFFE,
    kStepAborted = 0xFFFF,
};

// Time-outs in ticks of each step.
inline constexpr int kStartTimeoutTicks = 36;
inline constexpr int kShortTimeoutTicks = 9;
inline constexpr int kClearTimeoutTicks = 1080;
inline constexpr int kMaxClearExtraTicks = 2160;
inline constexpr int kWriteTimeoutTicks = 180;
inline constexpr int kVerifyTimeoutTicks = 36;
// The RX5 needs this long to start its loader (the notice is shown meanwhile).
inline constexpr std::int64_t kLoaderStartMs = 3000;

// Where the image goes: the controller's address and the PC's settings, at which it is identified
// and an RX5 is started; `recover`: a controller that does not answer there is taken to wait in
// its loader and is loaded all the same.
struct UpdateTarget {
    int address = 1;
    protocol::LineConfig line;
    bool recover = false;
};

// What the controller holds after an update that ended before it was done.
enum class Held {
    OwnProgram,     // its loader was never entered
    LoaderIntact,   // it waits in its loader; its memory is not cleared yet
    LoaderPartial,  // it waits in its loader with its memory cleared and the image not complete
};
// The system's words for it.
const char* HeldText(Held held);

class FirmwareDownload {
public:
    struct Hooks {
        std::function<void(const std::string& text, ui::Rgb color)> status;  // ErrMess
        std::function<void(int percent)> progress;
        std::function<void(shell::NoticeMode)> notice;
        std::function<void(bool done)> ended;  // true: "软件成功更新"; false: ended with a red text
    };

    FirmwareDownload(serial::Scheduler& scheduler, serial::Exchange& exchange, serial::SerialPort& port,
                     shell::LoaderSettings settings = {})
        : scheduler_(scheduler), exchange_(exchange), port_(port), settings_(settings), identify_(exchange, port) {}
    ~FirmwareDownload() { abort(); }
    FirmwareDownload(const FirmwareDownload&) = delete;
    FirmwareDownload& operator=(const FirmwareDownload&) = delete;

    // Starts the download of a valid image (false, nothing sent, for any other) with the port open.
    bool start(const FirmwareImage& image, const UpdateTarget& target, Hooks hooks);
    // Stops at once without a word on the line: the controller stays in its loader, where a new
    // download can start again.
    void abort();
    // Stops at the next safe point: the request on the line gets its reply (or its time-out),
    // nothing more is sent, and the update ends with the text of what the controller holds.
    void stop();
    bool running() const { return running_; }
    Held held() const;
    int recordsWritten() const { return recordsWritten_; }
    int step() const { return step_; }
    // The downloads from now on record themselves in `journal` (none: nowhere), on the line's
    // `port`, as an update from `file`.
    void recordIn(journal::Journal* journal, std::string port, std::string file);
    // Why the journal could not be kept in the last download; none when it was.
    const std::optional<std::string>& journalFailure() const { return journalFailure_; }
    // Added to the clear-memory time-out after a clear that timed out (kept for the next download).
    int clearExtraTicks() const { return clearExtra_; }

    // The loader frame of a command: 01, command, length, payload, 8-bit sum.
    static std::vector<std::uint8_t> LoaderRequest(std::uint8_t command, std::span<const std::uint8_t> payload);

private:
    void identified(const comset::Identity& identity);
    void enterLoader();
    void send();
    void sendModbusStart();
    void sendLoader(std::uint8_t command, std::vector<std::uint8_t> payload, int timeoutTicks);
    void modbusReplied(const serial::ExchangeResult& result);
    void loaderReplied(const serial::ExchangeResult& result);
    void next(int step);
    void fail(const std::string& text);
    bool stopHere();
    void status(const std::string& text, ui::Rgb color);
    void loaderEntered();
    void recordProgress();
    void recordEnd(journal::State state, const std::string& reason);
    void noteJournal();

    serial::Scheduler& scheduler_;
    serial::Exchange& exchange_;
    serial::SerialPort& port_;
    shell::LoaderSettings settings_;
    comset::IdentityProbe identify_;
    Hooks hooks_;
    const FirmwareImage* image_ = nullptr;
    UpdateTarget target_;
    bool stopRequested_ = false;
    bool inLoader_ = false;
    bool cleared_ = false;
    int recordsWritten_ = 0;
    int step_ = kStepAborted;
    bool running_ = false;
    int clearExtra_ = 0;
    serial::TimerId pause_ = 0;
    std::uint64_t generation_ = 0;
    std::uint8_t identifiedModel_ = 0;  // the model letter that answered at the start; 0: none
    journal::Journal* journal_ = nullptr;
    journal::Entry entry_;
    bool recording_ = false;
    std::optional<std::string> journalFailure_;
};

}  // namespace korvan::firmware
