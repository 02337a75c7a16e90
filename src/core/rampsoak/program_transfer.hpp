#pragma once
// Reading and writing a controller's whole program set through the monitor engine, one register
// per request, as a transfer of the engine (pinned to its station, items retried, dumps read until
// every slot has answered). The transfer keeps its own requests and its own copy of the set: edits
// in the window while it runs change neither.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "monitor/transfer_runner.hpp"
#include "rampsoak/program_set.hpp"

namespace korvan::rampsoak {

class ProgramTransfer : public monitor::TransferRunner {
public:
    struct Listener {
        std::function<void(int permille)> progress;
        // The set as read; `problem` names a header value the controller gave out of range (it
        // has been brought into range).
        std::function<void(const ProgramSet& set, const std::optional<std::string>& problem)> readComplete;
        std::function<void()> writeComplete;
        // Ended before the end: failed, cancelled or abandoned.
        std::function<void(const monitor::TransferOutcome& outcome)> stopped;
    };
    explicit ProgramTransfer(Listener listener);

    // RX7: 560 single reads of 0x1200..0x142F, then the start program (0x4767) and start step
    // (0x4760). Others: 256 reads of the parameter dump 0x474C (the header lives in its bytes
    // 231..255), then 256 reads of the program dump 0x474D.
    // The transfer goes to `target` only; an item is sent again at most `retries` times.
    void startRead(const monitor::WorkTarget& target, ProgramFamily family, int retries);
    // RX7: 563 writes (start program, start step, 48 header words, 512 step words, 1 to 0x1129);
    // others: 153 writes of 0x4767..0x47FF. Refused (false) while a transfer runs.
    bool startWrite(const monitor::WorkTarget& target, const ProgramSet& set, int retries);
    bool busy() const { return active(); }
    bool writing() const { return active() && mode_ == Mode::Write; }

    // The request of item `index` of a write of `set` (tests check the tables through it).
    static monitor::WorkRequest WriteItem(const ProgramSet& set, int index);
    static int WriteCount(ProgramFamily family) { return family == ProgramFamily::Large ? 563 : 153; }
    static int ReadCount(ProgramFamily family) { return family == ProgramFamily::Large ? 562 : 512; }

private:
    enum class Mode { Read, Write };
    bool store(int item, int request, std::span<const std::uint16_t> words) override;
    void completed() override;
    void finishRead();

    Listener listener_;
    Mode mode_ = Mode::Read;
    ProgramSet set_;
    std::vector<std::uint8_t> raw_;
    std::array<std::uint8_t, 256> dump_{};  // small family: the parameter bytes from the dump
};

}  // namespace korvan::rampsoak
