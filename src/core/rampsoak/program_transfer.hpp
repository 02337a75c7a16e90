#pragma once
// Reading and writing a controller's whole program set through the monitor engine, one register
// per request, as pending work of the engine. The transfer keeps its own requests and its own
// copy of the set: edits in the window while it runs change neither. When its station is
// deselected, dropped or disconnected the engine abandons it and the transfer says so.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "monitor/monitor_hooks.hpp"
#include "rampsoak/program_set.hpp"

namespace korvan::rampsoak {

class ProgramTransfer : public monitor::PendingWork {
public:
    struct Listener {
        std::function<void(int permille)> progress;
        // The set as read; `problem` names a header value the controller gave out of range (it
        // has been brought into range).
        std::function<void(const ProgramSet& set, const std::optional<std::string>& problem)> readComplete;
        std::function<void()> writeComplete;
        std::function<void()> stopped;  // abandoned before the end
    };
    explicit ProgramTransfer(Listener listener) : listener_(std::move(listener)) {}

    // RX7: 560 single reads of 0x1200..0x142F, then the start program (0x4767) and start step
    // (0x4760). Others: 256 reads of the parameter dump 0x474C (the header lives in its bytes
    // 231..255), then 256 reads of the program dump 0x474D.
    void startRead(ProgramFamily family);
    // RX7: 563 writes (start program, start step, 48 header words, 512 step words, 1 to 0x1129);
    // others: 153 writes of 0x4767..0x47FF. Refused (false) while a transfer runs.
    bool startWrite(const ProgramSet& set);
    bool busy() const { return mode_ != Mode::Idle; }
    bool writing() const { return mode_ == Mode::Write; }

    // The request of item `index` of a write of `set` (tests check the tables through it).
    static monitor::WorkRequest WriteItem(const ProgramSet& set, int index);
    static int WriteCount(ProgramFamily family) { return family == ProgramFamily::Large ? 563 : 153; }
    static int ReadCount(ProgramFamily family) { return family == ProgramFamily::Large ? 562 : 512; }

    std::optional<monitor::WorkRequest> next() override;
    void done(std::span<const std::uint16_t> words) override;
    void abandon() override;

private:
    enum class Mode { Idle, Read, Write };
    monitor::WorkRequest readItem(int index) const;
    void store(int index, std::uint16_t word);
    void finishRead();
    void progress(int count, int total);

    Listener listener_;
    Mode mode_ = Mode::Idle;
    ProgramSet set_;
    int index_ = 0;
    std::vector<std::uint8_t> raw_;
    std::array<std::uint8_t, 256> dump_{};  // small family: the parameter bytes from the dump
};

}  // namespace korvan::rampsoak
