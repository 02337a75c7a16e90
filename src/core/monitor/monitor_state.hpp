#pragma once
// The monitor's station table, its poll state and the single pending write: the records every
// part of the monitor reads and the parameter panels, the bulk transfers and the trend graph
// read through MonitorAccess::state().
#include <array>
#include <cstdint>

#include "monitor/error_rules.hpp"

namespace korvan::monitor {

inline constexpr int kStationCount = 4;
inline constexpr int kNoStation = 255;
inline constexpr int kMaxReplyWords = 10;

// One monitored controller: its address and connection, what identification found, the
// counters of the debug line and the values the status loop decoded last.
struct StationState {
    std::uint16_t stationAddress = 1;
    bool stationConnected = false;
    bool identifyPending = false;
    // A frame came from the controller (a reply or a refusal) since the station was connected:
    // the line settings fit it.
    bool answered = false;
    std::uint8_t modelCode = 0;
    std::uint32_t firmwareVersion = 0;
    int decimals = 0;
    std::uint32_t commWriteEnabled = 0xFF;
    std::uint32_t execCount = 0;
    std::uint32_t errorCount = 0;

    // Decoded status (register meanings in the parameter catalogue).
    std::uint32_t processValue = 0;
    std::uint32_t setValue = 0;
    std::uint32_t pvErrorCode = 0;
    std::uint32_t output1Percent = 0;  // tenths of a percent
    std::uint32_t output2Percent = 0;
    std::uint32_t heatCoolMode = 0;
    std::uint32_t output1Function = 0;
    std::uint32_t output2Function = 0;
    std::uint32_t programActive = 0;
    // Where a running program is, as the controller said last (poll step 8); forgotten when the
    // program stops or the station is disconnected.
    bool programPositionKnown = false;
    std::uint16_t programPattern = 0;
    std::uint16_t programStep = 0;
    std::uint32_t programRemainingSeconds = 0;
    std::uint32_t workingSetValue = 0;
    std::uint32_t atState = 0;
    std::uint32_t runState = 0;
    std::uint32_t coldJunctionTemp = 0;
    std::uint32_t coldJunctionMillivolt = 0;
    std::uint32_t inputSignalRaw = 0;
    std::uint32_t ct1Current = 0;
    std::uint32_t ct2Current = 0;
    std::uint32_t rx5AccessCode = 0;
    std::uint32_t rx5PasswordFlags = 0;
    std::uint32_t outputConfigWord = 0;  // RX7, filled by the parameter decoding
    std::uint32_t statusBits = 0;
    std::uint32_t remoteInput = 0;       // RX7, thousandths
    std::uint32_t eventBits = 0;         // RX7 event inputs 1..3
    std::uint32_t hardwareOptions = 0;   // RX7 option bits, filled by the parameter decoding
    std::uint8_t ledBits = 0;            // as shown (an RX1's already remapped)
    std::uint8_t lastLedBits = 0xFF;     // raw LED byte last shown; 0xFF forces a repaint
};

// What kind of request is in flight, so that its reply is applied to what was actually sent.
enum class SentKind { None, Poll, FactoryUnlock, SingleWrite, Work };

struct MonitorState {
    std::array<StationState, kStationCount> stations{};

    int connectedCount = 0;
    int selectedStation = 0;
    int polledStation = 0;
    int pollStep = 0;
    int targetAddress = 0;
    bool restartAtSelected = false;
    // The selected station's parameters are read at the end of the status loop; asked for by
    // MonitorEngine::requestPanelRefresh() only, taken back by the engine when the status loop
    // ends with it (the read starts, or a restricted RX5 shows its limited panels).
    bool panelRefresh = true;
    bool requestBusy = false;
    bool closeRequested = false;
    int timeoutTicks = 18;

    // Engineering view (protection part): the unlock write and its result.
    bool factoryView = false;
    bool factoryPanelShown = false;
    bool unlockDone = false;
    bool factoryUnlockPending = false;
    // The single pending write; the last edit wins.
    bool writePending = false;
    std::uint16_t pendingRegister = 0;
    std::uint16_t pendingValue = 0;
    // RX5 protection write: its reply restarts the cycle at the selected station, uncompared.
    bool securityWritePending = false;
    // The next RTU request gets 10 ticks.
    bool longTimeoutOnce = false;

    bool parameterPanelShown = false;
    bool graphView = false;
    // The parameter decoding's last output configuration of an RX7; 8 makes the next read apply it.
    std::uint32_t previousOutputConfigWord = 0;

    // Result of the last reply, and the exceptions and time-outs in a row.
    ReplyError lastError;
    ErrorCounters errorCounts;
    std::array<std::uint16_t, kMaxReplyWords> replyWords{};
    int replyWordCount = 0;

    bool connected(int i) const { return i >= 0 && i < kStationCount && stations[i].stationConnected; }
    bool hasSelection() const { return selectedStation >= 0 && selectedStation < kStationCount; }
};

}  // namespace korvan::monitor
