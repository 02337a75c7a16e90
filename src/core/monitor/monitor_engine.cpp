#include "monitor/monitor_engine.hpp"

#include <algorithm>

#include "parameters/catalogue.hpp"
#include "protocol/frame.hpp"
#include "protocol/messages.hpp"
#include "shell/main_port.hpp"

namespace korvan::monitor {

namespace cat = korvan::parameters;
namespace colors = ui::colors;

namespace {

constexpr int kMinAddress = 1;
constexpr int kMaxAddress = 247;
// Skipped poll steps (no block for the family) before the engine concludes that no connected
// station has anything to read; a whole cycle of four stations is well below this.
constexpr int kMaxSkippedSteps = 96;

bool IsWrite(std::uint8_t function) { return function == 0x06 || function == 0x68; }
bool IsRead(std::uint8_t function) { return function == 0x03 || function == 0x67; }

}  // namespace

MonitorEngine::MonitorEngine(shell::AppState& app, serial::Scheduler& scheduler, serial::SerialPort& port,
                             MonitorHost& host)
    : app_(app),
      scheduler_(scheduler),
      port_(port),
      host_(host),
      display_(view_, state_),
      timer1_(scheduler, [this] { hooks().trendTick(); }) {
    timer1_.setInterval(kTimer1IntervalMs);
    display_.defineControls();
    port_.setEvents({[this](std::size_t count) { onData(count); },
                     [this](serial::TriggerHandle handle) { onTimer(handle); }});
}

MonitorEngine::~MonitorEngine() {
    scheduler_.cancel(scheduledSend_);
    port_.setEvents({});
    if (port_.isOpen()) closePort();
}

// ---- window handlers ----------------------------------------------------------------------------

void MonitorEngine::FormShow() {
    state_.connectedCount = 0;
    state_.pollStep = state_.targetAddress = state_.polledStation = state_.selectedStation = 0;
    state_.restartAtSelected = false;
    state_.timeoutTicks = rtu() ? 2 : kAsciiTimeoutTicks;
    state_.closeRequested = state_.requestBusy = false;
    state_.panelRefresh = true;
    state_.parameterPanelShown = state_.factoryView = state_.factoryPanelShown = false;
    state_.unlockDone = state_.factoryUnlockPending = state_.writePending = false;
    state_.securityWritePending = false;
    state_.timeoutCount = state_.writeExceptionCount = state_.readExceptionCount = 0;
    abandonWork();
    scheduler_.cancel(scheduledSend_);
    scheduledSend_ = 0;
    for (const char* item : {"SAVE1", "SAVEAS1", "DOWNLOAD1", "WRITEALL", "RampSoakprogram1"})
        view_.setEnabled(item, false);
    for (int i = 0; i < kStationCount; ++i) {
        StationState& s = station(i);
        s.identifyPending = false;
        s.stationConnected = false;
        s.commWriteEnabled = 0xFF;
        s.execCount = s.errorCount = 0;
        s.lastLedBits = 0xFF;
        display_.resetStationView(i);
        display_.showCounters(i);
    }
    display_.clearBigPanel();
    state_.graphView = false;
    for (int i = 0; i < kStationCount; ++i) hooks().trendReset(i);
}

void MonitorEngine::RunBt0Click(int tag) {
    if (tag < 0 || tag >= kStationCount) return;
    StationState& s = station(tag);
    if (!s.stationConnected) {
        // The port is claimed before anything changes, so a refused or failed connection leaves
        // the station as it was.
        if (!port_.isOpen() && !openPort()) return;
        s.stationConnected = true;
        ++state_.connectedCount;
        s.identifyPending = true;
    } else {
        s.stationConnected = false;
        s.programActive = 0;
        if (state_.connectedCount > 0) --state_.connectedCount;
        if (tag == state_.selectedStation) {
            abandonWork();
            if (s.modelCode == cat::kModelRx5) state_.restartAtSelected = true;
        }
    }
    stationChanged(tag);
}

void MonitorEngine::ComAddr0Change(int tag, int value) {
    if (tag < 0 || tag >= kStationCount) return;
    spinValue_[static_cast<std::size_t>(tag)] = std::clamp(value, kMinAddress, kMaxAddress);
    view_.setText(Indexed("ComAddr", tag), std::to_string(spinValue_[static_cast<std::size_t>(tag)]));
    if (!state_.connected(tag)) return;
    station(tag).identifyPending = true;
    rereadAddresses();
    if (tag == state_.selectedStation) {
        hooks().trendReset(tag);
        clearEngineeringFlags();
    }
}

void MonitorEngine::Adr0LbClick(int tag) {
    if (!state_.connected(tag) || tag == state_.selectedStation) return;
    state_.restartAtSelected = true;
    station(tag).lastLedBits = 0xFF;
    display_.setSelectionFrame(tag, true);
    display_.setSelectionFrame(state_.selectedStation, false);
    display_.setRunLamp(tag, kLampGood);
    display_.setRunLamp(state_.selectedStation, kLampGood);
    state_.selectedStation = tag;
    display_.showModelPanel();
    state_.panelRefresh = true;
    clearEngineeringFlags();
    abandonWork();
}

void MonitorEngine::Close2Click() {
    if (state_.requestBusy) {
        state_.closeRequested = true;
        return;
    }
    closeWindowNow();
}

void MonitorEngine::FormClose() {
    timer1_.setEnabled(false);
    for (const char* menu : {"FILE1", "PARAMETER1", "VIEW1"}) view_.setEnabled(menu, false);
    state_.parameterPanelShown = state_.graphView = false;
    view_.setChecked("SETTING1", false);
    view_.setChecked("RECORD1", false);
    scheduler_.cancel(scheduledSend_);
    scheduledSend_ = 0;
    closePort();
    // With the port closed nothing can answer the request that was out.
    state_.requestBusy = false;
    state_.closeRequested = false;
}

void MonitorEngine::ClrBt0MouseDown(int tag) {
    if (tag < 0 || tag >= kStationCount) return;
    station(tag).execCount = station(tag).errorCount = 0;
    display_.showCounters(tag);
    const bool allClear = std::all_of(state_.stations.begin(), state_.stations.end(),
                                      [](const StationState& s) { return s.errorCount == 0; });
    if (!allClear) return;
    view_.setFontColor("ErrMessage", colors::kGreen);
    view_.setText("ErrMessage", msg::kAllNormal);
    errorShown_ = false;
}

void MonitorEngine::queueWrite(std::uint16_t reg, std::uint16_t value, bool unlockFirst) {
    state_.pendingRegister = reg;
    state_.pendingValue = value;
    state_.writePending = true;
    if (unlockFirst && !state_.unlockDone) state_.factoryUnlockPending = true;
}

void MonitorEngine::abandonWork() {
    for (PendingWork* w : work_)
        if (w) w->abandon();
}

// ---- stations, selection, port ------------------------------------------------------------------

void MonitorEngine::rereadAddresses() {
    for (int i = 0; i < kStationCount; ++i)
        station(i).stationAddress = static_cast<std::uint16_t>(spinValue_[static_cast<std::size_t>(i)]);
}

void MonitorEngine::clearEngineeringFlags() {
    state_.unlockDone = state_.factoryUnlockPending = state_.writePending = state_.factoryView = false;
    if (state_.factoryPanelShown) display_.factoryControls(false);
}

void MonitorEngine::stationChanged(int i) {
    bool selectionSet = false;
    if (state_.connected(i)) {
        display_.showConnected(i);
        if (state_.connectedCount == 1) {
            state_.selectedStation = i;
            station(i).lastLedBits = 0xFF;
            state_.panelRefresh = true;
            state_.unlockDone = state_.factoryUnlockPending = state_.writePending = state_.factoryView = false;
            selectionSet = true;
        }
    } else {
        display_.resetStationView(i);
        if (i == state_.selectedStation) {
            state_.selectedStation = kNoStation;
            for (int k = 1; k < kStationCount; ++k) {
                const int candidate = (i + k) % kStationCount;
                if (!state_.connected(candidate)) continue;
                state_.selectedStation = candidate;
                station(candidate).lastLedBits = 0xFF;
                display_.showModelPanel();
                state_.panelRefresh = true;
                break;
            }
            clearEngineeringFlags();
            abandonWork();
            selectionSet = true;
        }
    }
    if (selectionSet && state_.hasSelection()) {
        display_.setSelectionFrame(state_.selectedStation, true);
        display_.setRunLamp(state_.selectedStation, kLampGood);
    }

    if (state_.connected(i)) {
        hooks().trendReset(i);
        rereadAddresses();
        if (state_.connectedCount == 1) {
            for (const char* menu : {"FILE1", "PARAMETER1", "VIEW1"}) view_.setEnabled(menu, true);
            view_.setChecked("SETTING1", true);
            view_.setChecked("RECORD1", false);
            state_.polledStation = i;
            state_.pollStep = 0;
            station(i).identifyPending = false;
            ++cycle_;
            if (!port_.isOpen() && !openPort()) return;
            // A request still out (to a station disconnected a moment ago) sends the next one
            // when it ends; a second one now would put two on the line.
            if (!state_.requestBusy && scheduledSend_ == 0) chooseAndSend();
            timer1_.setEnabled(true);
        } else if (!state_.requestBusy && scheduledSend_ == 0 && port_.isOpen()) {
            // Normally the running cycle reaches the new station; one that stopped (the window
            // was closed with stations still in the table) starts again here.
            sendNextRequest();
        }
    } else if (state_.connectedCount == 0) {
        timer1_.setEnabled(false);
        for (const char* menu : {"FILE1", "PARAMETER1", "VIEW1"}) view_.setEnabled(menu, false);
        state_.parameterPanelShown = state_.graphView = false;
        view_.setChecked("SETTING1", false);
        view_.setChecked("RECORD1", false);
    }
}

bool MonitorEngine::openPort() {
    if (port_.isOpen()) return true;
    if (!shell::LineFreeFor(app_.portOwner, shell::kOwnerMonitor)) {
        host_.showMessage(msg::kPortInUse);
        notifyEvent(EventKind::PortFailed, kNoStation, msg::kPortInUse);
        return false;
    }
    shell::ApplyPcSettings(port_, app_.comm);
    app_.portOwner = shell::kOwnerMonitor;
    const serial::OpenResult result = port_.open();
    if (!result.ok) {
        app_.portOwner = shell::kOwnerNobody;
        const std::string text = result.message.empty() ? std::string(msg::kNoSerialPort) : result.message;
        host_.showMessage(text);
        notifyEvent(EventKind::PortFailed, kNoStation, text);
        return false;
    }
    trigger_ = port_.addTimerTrigger();
    port_.setTimerTrigger(trigger_, state_.timeoutTicks, false);
    return true;
}

void MonitorEngine::closePort() {
    if (!port_.isOpen()) return;
    if (app_.portOwner == shell::kOwnerMonitor) app_.portOwner = shell::kOwnerNobody;
    port_.setTimerTrigger(trigger_, state_.timeoutTicks, false);
    port_.close();
    trigger_ = 0;
}

void MonitorEngine::closeWindowNow() {
    FormClose();
    host_.closeWindow();
}

// ---- choosing and sending the next request ------------------------------------------------------

void MonitorEngine::sendNextRequest() {
    if (scheduledSend_ != 0) return;
    if (rtu() && state_.connectedCount > 1) {
        // Separate consecutive RTU frames to different controllers by more than 20 ms of silence.
        scheduledSend_ = scheduler_.schedule(kRtuPauseMs, [this] {
            scheduledSend_ = 0;
            chooseAndSend();
        });
        return;
    }
    chooseAndSend();
}

void MonitorEngine::chooseAndSend() {
    if (state_.requestBusy) return;
    if (state_.connectedCount == 0) {
        display_.clearBigPanel();
        closePort();
        return;
    }
    if (!port_.isOpen()) return;
    if (!state_.hasSelection()) return;
    const int selected = state_.selectedStation;
    state_.targetAddress = station(selected).stationAddress;

    if (sendWork(WorkKind::TransferItems)) return;
    if (state_.factoryUnlockPending) {
        if (const auto reg = cat::unlockRegister(station(selected).modelCode)) {
            sent_.kind = SentKind::FactoryUnlock;
            sent_.station = selected;
            buildAndSend(0x06, *reg, factoryUnlockWord_, false);
            return;
        }
        state_.factoryUnlockPending = false;  // a family without one cannot be unlocked
    }
    if (state_.writePending) {
        sent_.kind = SentKind::SingleWrite;
        sent_.station = selected;
        state_.unlockDone = false;
        buildAndSend(0x06, state_.pendingRegister, state_.pendingValue, false);
        return;
    }
    for (WorkKind kind : {WorkKind::ParameterUpload, WorkKind::ProgramUpload, WorkKind::MenuTransfer})
        if (sendWork(kind)) return;
    sendPoll();
}

bool MonitorEngine::sendWork(WorkKind kind) {
    PendingWork* w = work(kind);
    if (!w) return false;
    const auto request = w->next();
    if (!request) return false;
    sent_.kind = SentKind::Work;
    sent_.work = kind;
    sent_.station = state_.selectedStation;
    if (request->broadcast) state_.targetAddress = 0;
    buildAndSend(request->function, request->reg, request->value, request->broadcast);
    return true;
}

void MonitorEngine::sendPoll() {
    for (int skipped = 0;; ++skipped) {
        if (state_.connectedCount == 0) {
            display_.clearBigPanel();
            closePort();
            return;
        }
        if (skipped >= kMaxSkippedSteps) {
            // No connected station has anything to read (every one is of an unknown family):
            // identify the polled one again, so that the line keeps being watched and a station
            // that does not answer is dropped.
            state_.pollStep = 0;
        }
        const int step = state_.pollStep;
        const int s = step <= 10 ? state_.polledStation : state_.selectedStation;
        if (state_.connected(s)) {
            const StationState& x = station(s);
            const auto block = cat::readBlock(x.modelCode, step, cat::isRestricted(x.modelCode, x.rx5AccessCode));
            if (block || step == 0) {
                const cat::ReadBlock b =
                    block.value_or(cat::ReadBlock{cat::kIdentifyFunction, cat::kIdentifyRegister, cat::kIdentifyCount});
                state_.targetAddress = x.stationAddress;
                sent_.kind = SentKind::Poll;
                sent_.station = s;
                sent_.step = step;
                sent_.cycle = cycle_;
                buildAndSend(b.function, b.first, b.count, false);
                return;
            }
        }
        // The family has nothing to read at this step: go on with the next one.
        advanceStep();
    }
}

int MonitorEngine::rtuTimeoutTicks() const {
    const int baud = port_.lineSettings().baudRate;
    if (baud >= 38400) return 1;
    if (baud >= 9600) return 2;
    return 3;
}

void MonitorEngine::buildAndSend(std::uint8_t function, std::uint16_t reg, std::uint16_t value, bool broadcast) {
    const std::uint8_t address = broadcast ? 0 : static_cast<std::uint8_t>(state_.targetAddress);
    const protocol::Bytes body = protocol::RequestBody(address, function, reg, value);
    std::copy_n(body.begin(), sent_.body.size(), sent_.body.begin());
    sent_.broadcast = broadcast;

    if (rtu()) {
        if (state_.longTimeoutOnce) {
            state_.timeoutTicks = kLongTimeoutTicks;
            state_.longTimeoutOnce = false;
        } else {
            state_.timeoutTicks = rtuTimeoutTicks();
        }
    } else if (broadcast) {
        state_.timeoutTicks = kBroadcastTimeoutTicks;
    } else {
        state_.timeoutTicks = IsWrite(function) ? kAsciiWriteTimeoutTicks : kAsciiTimeoutTicks;
    }
    minReplyLength_ = IsRead(function) ? 2 * value + 5 : IsWrite(function) ? 8 : 3;

    rxLength_ = 0;
    rxOverflow_ = false;
    expectedReplyLength_ = 0;
    state_.rtuGrace = false;
    port_.setTimerTrigger(trigger_, state_.timeoutTicks, true);
    if (rtu()) {
        port_.send(protocol::BuildRtuRequest(body));
    } else {
        port_.send(protocol::BuildAsciiRequest(body));
    }
    state_.requestBusy = true;

    const int counted = sent_.station;
    if (counted >= 0 && counted < kStationCount) {
        ++station(counted).execCount;
        display_.showCounters(counted);
    }
}

// ---- reception ----------------------------------------------------------------------------------

void MonitorEngine::onData(std::size_t count) {
    state_.timeoutCount = 0;
    port_.setTimerTrigger(trigger_, state_.timeoutTicks, false);
    std::uint8_t last = 0;
    bool any = false;
    for (std::size_t k = 0; k < count; ++k) {
        const int byte = port_.readByte();
        if (byte < 0) break;
        last = static_cast<std::uint8_t>(byte);
        any = true;
        if (!state_.requestBusy) continue;  // nothing was asked: stray bytes are dropped
        if (rxLength_ >= rx_.size()) {
            rxOverflow_ = true;
            continue;
        }
        rx_[rxLength_++] = last;
        if (rtu())
            expectedReplyLength_ = protocol::UpdateExpectedReplyLength(
                expectedReplyLength_, std::span<const std::uint8_t>(rx_.data(), rxLength_), true);
    }
    if (!state_.requestBusy || !any) return;

    const bool complete = rxOverflow_ || (rtu() ? static_cast<int>(rxLength_) == expectedReplyLength_ : last == '\n');
    if (!complete) {
        port_.setTimerTrigger(trigger_, state_.timeoutTicks, true);
        return;
    }
    state_.requestBusy = false;
    if (state_.closeRequested) {
        closeWindowNow();
        return;
    }
    finish();
}

void MonitorEngine::onTimer(serial::TriggerHandle handle) {
    if (handle != trigger_ || !state_.requestBusy) return;
    port_.setTimerTrigger(trigger_, state_.timeoutTicks, false);
    if (state_.closeRequested) {
        state_.requestBusy = false;
        closeWindowNow();
        return;
    }
    if (rtu() && rxLength_ > 0 && static_cast<int>(rxLength_) < minReplyLength_ && !state_.rtuGrace) {
        // A short RTU reply (an exception, or one whose length no byte announced) gets one more
        // period before it is taken as it is.
        state_.rtuGrace = true;
        port_.setTimerTrigger(trigger_, state_.timeoutTicks, true);
        return;
    }
    state_.requestBusy = false;
    state_.rtuGrace = false;
    if (rtu() && rxLength_ > 0) {
        finish();
        return;
    }
    if (sent_.broadcast) {
        // A broadcast has no reply: its time-out is its pacing, and it counts as done.
        if (sent_.kind == SentKind::Work && work(sent_.work)) work(sent_.work)->done({});
        sendNextRequest();
        return;
    }
    rxLength_ = 0;
    if (sent_.kind == SentKind::Poll && sent_.cycle != cycle_) {
        sendNextRequest();  // the station it went to was disconnected and the cycle restarted
        return;
    }
    state_.errorState = kErrorTimeout;
    errorReport();
    sendNextRequest();
}

void MonitorEngine::finish() {
    if (sent_.kind == SentKind::Poll && sent_.cycle != cycle_) {
        sendNextRequest();
        return;
    }
    handleReply();
    sendNextRequest();
}

// ---- reply handling -----------------------------------------------------------------------------

void MonitorEngine::handleReply() {
    state_.errorState = kErrorNone;
    std::span<const std::uint8_t> payload;  // the reply without its check bytes
    std::array<std::uint8_t, kReceiveBufferSize> decoded{};
    std::size_t n = 0;  // bytes the check runs over

    if (rxOverflow_) {
        state_.errorState = kErrorFormat;
    } else if (!rtu()) {
        if (rxLength_ >= 1 && rx_[0] == ':') {
            n = rxLength_ >= 3 ? (rxLength_ - 3) / 2 : 0;
            std::copy_n(rx_.begin(), rxLength_, decoded.begin());
            n = protocol::HexTextToBytes(std::span<std::uint8_t>(decoded.data(), rxLength_), n);
        }
        // Address, function and LRC at the least.
        if (n < 3) state_.errorState = kErrorFormat;
        else payload = std::span<const std::uint8_t>(decoded.data(), n - 1);
    } else {
        std::copy_n(rx_.begin(), rxLength_, decoded.begin());
        n = rxLength_;
        // Address, function and the two CRC bytes at the least.
        if (n < 4) state_.errorState = kErrorFormat;
        else payload = std::span<const std::uint8_t>(decoded.data(), n - 2);
    }
    if (state_.errorState != kErrorNone) {
        errorReport();
        return;
    }

    const std::uint8_t address = decoded[0];
    const std::uint8_t function = decoded[1];
    if (address != state_.targetAddress) {
        // A well-formed reply from another controller: counted as an error, the request repeated.
        state_.errorState = kErrorWrongAddress;
        errorReport();
        return;
    }
    bool intact = true;
    if (!rtu()) {
        if (function != 0x77) {
            unsigned sum = 0;
            for (std::size_t k = 0; k < n; ++k) sum += decoded[k];
            intact = (sum & 0xFF) == 0;
        }
    } else {
        const std::uint16_t crc = protocol::Crc16(std::span<const std::uint8_t>(decoded.data(), n - 2));
        intact = crc == (decoded[n - 2] | decoded[n - 1] << 8);
    }
    if (!intact) {
        state_.errorState = kErrorCheck;
        errorReport();
        return;
    }

    if (IsRead(function)) {
        readReply(function, payload);
    } else if (function == 0x06 || function == 0x86) {
        writeReply(payload);
    } else if (sent_.kind == SentKind::Poll && sent_.step == 0 && (function == 0x77 || function == 0xE7)) {
        // An RX1 has no identification function: it answers with its own code or refuses.
        station(sent_.station).modelCode = cat::kModelRx1;
        if (sent_.station == state_.selectedStation) display_.showModelPanel();
        advanceStep();
    } else {
        state_.errorState = kErrorException;
        state_.errorFunction = function;
        state_.errorCode = payload.size() > 2 ? payload[2] : -1;
    }
    errorReport();
}

void MonitorEngine::readReply(std::uint8_t function, std::span<const std::uint8_t> payload) {
    // Only the words that actually arrived are taken; a short reply leaves the rest as they were.
    const std::size_t announced = payload.size() > 2 ? payload[2] / 2u : 0;
    const std::size_t present = payload.size() > 3 ? (payload.size() - 3) / 2 : 0;
    const std::size_t count = std::min({announced, present, static_cast<std::size_t>(kMaxReplyWords)});
    std::array<std::uint16_t, kMaxReplyWords> words{};
    for (std::size_t i = 0; i < count; ++i)
        words[i] = static_cast<std::uint16_t>(payload[3 + 2 * i] << 8 | payload[4 + 2 * i]);
    const std::span<const std::uint16_t> got(words.data(), count);

    if (sent_.kind == SentKind::Work) {
        if (PendingWork* w = work(sent_.work)) w->done(got);
        return;
    }
    if (sent_.kind != SentKind::Poll) {
        // A read reply cannot confirm the write that was sent.
        state_.errorState = kErrorEcho;
        state_.writePending = state_.factoryUnlockPending = false;
        state_.panelRefresh = true;
        return;
    }
    std::copy(got.begin(), got.end(), state_.replyWords.begin());
    state_.replyWordCount = static_cast<int>(count);
    const std::span<const std::uint16_t> replyWords(state_.replyWords.data(), kMaxReplyWords);
    const int step = sent_.step;
    const int s = sent_.station;
    if (step == 0) {
        identification(function, got);
    } else if (step == 1) {
        step1Decoding(replyWords);
    } else if (step <= 11) {
        if (display_.decode(step, s, replyWords, hooks())) notifyReading(s);
    } else {
        hooks().parameterStep(step, s, replyWords);
    }
    advanceStep();
}

void MonitorEngine::writeReply(std::span<const std::uint8_t> payload) {
    if (state_.hasSelection() && station(state_.selectedStation).modelCode == cat::kModelRx5 &&
        state_.securityWritePending) {
        state_.securityWritePending = false;
        state_.writePending = false;
        state_.restartAtSelected = true;
        advanceStep();
        state_.panelRefresh = true;
        return;
    }
    const bool echo = payload.size() >= sent_.body.size() && std::equal(sent_.body.begin(), sent_.body.end(), payload.begin());
    if (!echo) {
        state_.errorState = kErrorEcho;
        state_.writePending = state_.factoryUnlockPending = false;
        state_.panelRefresh = true;
        if (sent_.kind == SentKind::Work && work(sent_.work)) work(sent_.work)->rejected();
        return;
    }
    // Act on the request that was sent: an unlock echo leaves a waiting write in place.
    switch (sent_.kind) {
        case SentKind::FactoryUnlock:
            state_.factoryUnlockPending = false;
            state_.unlockDone = true;
            break;
        case SentKind::SingleWrite:
            state_.panelRefresh = true;
            state_.writePending = false;
            break;
        case SentKind::Work:
            if (PendingWork* w = work(sent_.work)) w->done({});
            break;
        case SentKind::Poll:
        case SentKind::None: break;
    }
}

void MonitorEngine::identification(std::uint8_t function, std::span<const std::uint16_t> words) {
    const int s = sent_.station;
    station(s).modelCode = cat::identifyModel(function, words);
    if (s == state_.selectedStation) display_.showModelPanel();
}

void MonitorEngine::step1Decoding(std::span<const std::uint16_t> w) {
    const int s = sent_.station;
    StationState& x = station(s);
    switch (cat::familyOf(x.modelCode)) {
        case cat::Family::Rx1:
            x.heatCoolMode = static_cast<std::uint32_t>(cat::rx1HeatCoolMode(w[0]));
            x.decimals = cat::rx1Decimals(w[1]);
            break;
        case cat::Family::Rx2:
        case cat::Family::Rx7: x.decimals = cat::pointerDecimals(w[1], w[0]); break;
        case cat::Family::Rx5:
            x.rx5AccessCode = cat::rx5AccessCodeOf(w[0]);
            x.rx5PasswordFlags = cat::rx5PasswordFlagsOf(w[0]);
            hooks().securityChanged(s);
            x.decimals = cat::kRx5Decimals;
            break;
        case cat::Family::Other: break;
    }
    if (s != state_.selectedStation) return;
    if (x.modelCode == cat::kModelRx5) {
        const bool open = (x.rx5AccessCode & 0x0C) != 0;
        view_.setEnabled("UPLOAD1", open);
        view_.setEnabled("RampSoakprogram1", open);
    } else {
        view_.setEnabled("UPLOAD1", true);
        view_.setEnabled("RampSoakprogram1", false);
    }
}

// ---- the step cycle -----------------------------------------------------------------------------

void MonitorEngine::advanceStep() {
    MonitorState& m = state_;
    auto moveToConnected = [&] {
        // Forward to the next connected station; none up to station 3 ends polling.
        while (m.polledStation < kStationCount && !m.connected(m.polledStation)) ++m.polledStation;
        if (m.polledStation >= kStationCount) {
            m.connectedCount = 0;
            m.polledStation = 0;
            return false;
        }
        return true;
    };
    auto firstConnected = [&] {
        for (int i = 0; i < kStationCount; ++i)
            if (m.connected(i)) return i;
        return 0;
    };

    if (m.connectedCount == 0) {
        moveToConnected();
        return;
    }
    if (m.restartAtSelected && m.hasSelection()) {
        m.restartAtSelected = false;
        m.polledStation = m.selectedStation;
        station(m.polledStation).identifyPending = true;
        m.pollStep = 0;
    } else if (m.pollStep <= 11) {
        if (m.pollStep == 0) {
            m.pollStep = 1;
        } else if (m.pollStep == 1) {
            m.pollStep = 2;
            m.polledStation = 0;
        } else {
            ++m.polledStation;
        }
        // Each status step goes to every connected station in index order before the next step.
        for (int guard = 0; !m.connected(m.polledStation) && guard < 64; ++guard) {
            if (m.polledStation >= kStationCount - 1) {
                ++m.pollStep;
                m.polledStation = 0;
            } else {
                ++m.polledStation;
            }
        }
        if (m.pollStep == 8) {
            // The program step only for stations that run a program.
            while (m.polledStation < kStationCount &&
                   !(m.connected(m.polledStation) && station(m.polledStation).programActive != 0))
                ++m.polledStation;
            if (m.polledStation >= kStationCount) {
                m.pollStep = 9;
                m.polledStation = firstConnected();
            }
        }
        if (m.pollStep >= 11) {
            const int sel = m.selectedStation;
            const bool restrictedSelected = m.hasSelection() &&
                                            cat::isRestricted(station(sel).modelCode, station(sel).rx5AccessCode);
            if (restrictedSelected) {
                m.panelRefresh = false;
                m.pollStep = 2;
                hooks().limitedPanels(sel);
                if (!m.parameterPanelShown && !m.graphView) {
                    view_.setVisible("ParaPL", true);
                    m.parameterPanelShown = true;
                }
            } else if (m.panelRefresh && m.hasSelection()) {
                m.panelRefresh = false;
                m.polledStation = sel;
                m.pollStep = 15;
                display_.setRunLamp(sel, kLampParameters);
            } else {
                m.pollStep = 2;
            }
        }
    } else {
        const bool rx7 = m.hasSelection() && station(m.selectedStation).modelCode == cat::kModelRx7;
        if (m.pollStep == 19 && !rx7) {
            if (m.factoryView) {
                m.pollStep = 25;
                if (!m.unlockDone) m.factoryUnlockPending = true;
                display_.setRunLamp(m.selectedStation, kLampFactory);
            } else {
                if (m.factoryPanelShown) display_.factoryControls(false);
                display_.setRunLamp(m.selectedStation, kLampGood);
                m.pollStep = 2;
                m.polledStation = 0;
            }
        } else if ((m.pollStep >= 32 && rx7) || (m.pollStep >= 26 && !rx7)) {
            m.pollStep = 2;
            display_.setRunLamp(m.selectedStation, kLampGood);
            m.polledStation = 0;
        } else {
            ++m.pollStep;
        }
    }

    if (!moveToConnected()) return;
    StationState& polled = station(m.polledStation);
    if (polled.identifyPending) {
        m.pollStep = 0;
        polled.identifyPending = false;
        if (m.polledStation == m.selectedStation) m.panelRefresh = true;
    }
}

// ---- errors -------------------------------------------------------------------------------------

std::string MonitorEngine::errorText() const {
    switch (state_.errorState) {
        case kErrorFormat: return msg::kMalformed;
        case kErrorCheck: return msg::kBadCheck;
        case kErrorException:
            if (state_.errorFunction == 0x83 || state_.errorFunction == 0xE7)
                return std::string(msg::kReadErrorPrefix) + msg::ExceptionText(state_.errorCode);
            if (state_.errorFunction == 0x86 || state_.errorFunction == 0xE8)
                return std::string(msg::kWriteErrorPrefix) + msg::ExceptionText(state_.errorCode);
            return msg::kUnknownCommand;
        case kErrorTimeout: return msg::kTimeout;
        case kErrorEcho: return msg::kEchoMismatch;
        case kErrorWrongAddress: return msg::kWrongAddress;
        default: return {};
    }
}

void MonitorEngine::errorReport() {
    // The station concerned is the one the request went to.
    const int s = sent_.station;
    const bool valid = s >= 0 && s < kStationCount;
    if (state_.errorState == kErrorNone) {
        state_.timeoutCount = state_.writeExceptionCount = state_.readExceptionCount = 0;
        if (valid && state_.connected(s)) display_.setRunLamp(s, kLampGood);
        return;
    }
    if (valid) ++station(s).errorCount;
    for (int i = 0; i < kStationCount; ++i) display_.showCounters(i);
    if (valid && state_.connected(s)) {
        view_.setFontColor("ErrMessage", colors::kRed);
        display_.setRunLamp(s, kLampFailed);
        errorShown_ = true;
    }
    const std::string text = errorText();
    view_.setText("ErrMessage", text);
    notifyEvent(EventKind::Error, valid ? s : kNoStation, text);

    if (state_.errorState == kErrorException) {
        const int f = state_.errorFunction;
        if (f == 0x83 || f == 0xE7) ++state_.readExceptionCount;
        if (f == 0x86 || f == 0xE8) ++state_.writeExceptionCount;
        if (state_.readExceptionCount > 3 || state_.writeExceptionCount > 3) {
            // The fourth exception in a row: give up what was being sent and move the poll on.
            state_.factoryUnlockPending = state_.writePending = false;
            abandonWork();
            if (s == state_.selectedStation) state_.panelRefresh = true;
            state_.readExceptionCount = state_.writeExceptionCount = 0;
            advanceStep();
        }
    } else if (state_.errorState == kErrorTimeout) {
        if (++state_.timeoutCount > 3) {
            state_.timeoutCount = 0;
            if (valid) dropStation(s);
            advanceStep();
        }
    }
}

void MonitorEngine::dropStation(int s) {
    if (!state_.connected(s)) return;
    station(s).stationConnected = false;
    if (state_.connectedCount > 0) --state_.connectedCount;
    if (s == state_.selectedStation) abandonWork();
    stationChanged(s);
    notifyEvent(EventKind::Dropped, s, msg::kTimeout);
}

// ---- observer -----------------------------------------------------------------------------------

void MonitorEngine::notifyReading(int s) {
    if (!observer_) return;
    const StationState& x = station(s);
    Reading r;
    r.station = s;
    r.address = x.stationAddress;
    r.modelCode = x.modelCode;
    r.pv = view_.text(Indexed("PV", s));
    r.sv = view_.text(Indexed("SV", s));
    r.lamps = x.ledBits;
    if (!cat::isRestricted(x.modelCode, x.rx5AccessCode)) {
        const OutputLayout layout = display_.outputLayout(s);
        if (layout.output1) r.out1 = static_cast<int>(x.output1Percent);
        if (layout.output2) r.out2 = static_cast<int>(x.output2Percent);
    }
    if (errorShown_) r.error = view_.text("ErrMessage");
    observer_->reading(r);
}

void MonitorEngine::notifyEvent(EventKind kind, int s, const std::string& text) {
    if (observer_) observer_->event({kind, s, text});
}

}  // namespace korvan::monitor
