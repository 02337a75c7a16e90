/*
 * Drives the monitor window's serial polling of up to four stations. The window handlers change
 * the shared MonitorState (connections, selection, station addresses), and LiveDisplay draws that
 * state into the view model. Each request is chosen in chooseAndSend and sent through the
 * exchange, and its completion leads to the next one. That keeps at most one request on the line;
 * state_.requestBusy marks it, and sent_ records what it was for. The engine also takes the serial
 * line under the shared ownership rule, gives it back, and drops every station when the device
 * fails.
 */
#include "monitor/monitor_engine.hpp"

#include <algorithm>

#include "family/family.hpp"
#include "family/catalogue.hpp"
#include "protocol/frame.hpp"
#include "protocol/messages.hpp"
#include "shell/main_port.hpp"
#include "monitor/station_values.hpp"
#include "monitor/transfer_runner.hpp"
#include "traffic/traffic_log.hpp"

namespace korvan::monitor {

namespace cat = korvan::family;
namespace colors = ui::colors;

namespace {

// Spin values are clamped into this range, so a value of 0 becomes 1 and 300 becomes 247, and each
// station address fits the 8-bit address byte.
constexpr int kMinAddress = 1;
constexpr int kMaxAddress = 247;
// Skipped poll steps (no block for the family) before the engine concludes that no connected
// station has anything to read; a whole cycle of four stations is well below this.
constexpr int kMaxSkippedSteps = 96;


// The menus that stay enabled only while at least one station is being polled; startPolling
// enables them and stopPolling disables them.
const char* const kStationMenus[] = {"FILE1", "PARAMETER1", "VIEW1"};

}  // namespace

// Routes the port's events: received data and timer triggers go to the exchange, and device errors
// go to deviceFailed. Timer1 ticks drive the trend.
MonitorEngine::MonitorEngine(shell::AppState& app, serial::Scheduler& scheduler, serial::SerialPort& port,
                             MonitorHost& host)
    : app_(app),
      scheduler_(scheduler),
      port_(port),
      host_(host),
      display_(view_, state_, [this] { requestPanelRefresh(); }),
      timer1_(scheduler, [this] { hooks().trendTick(); }),
      exchange_(scheduler, port) {
    timer1_.setInterval(kTimer1IntervalMs);
    exchange_.setTap(app.traffic);
    display_.defineControls();
    port_.setEvents({[this](std::size_t count) { exchange_.onData(count); },
                     [this](serial::TriggerHandle handle) { exchange_.onTimer(handle); },
                     [this](const std::string& message) { deviceFailed(message); }});
}

// The pending send and the exchange are cancelled and the port's events are cleared before the
// port closes, so no callback reaches the engine while it is being destroyed.
MonitorEngine::~MonitorEngine() {
    scheduler_.cancel(scheduledSend_);
    exchange_.cancel();
    port_.setEvents({});
    if (port_.isOpen()) closePort();
}

// The subscription holds the shared observer list together with this observer's pointer.
Subscription MonitorEngine::subscribe(MonitorObserver& observer) {
    observers_->push_back(&observer);
    return Subscription(observers_, &observer);
}

// ---- window handlers ----------------------------------------------------------------------------

void MonitorEngine::FormShow() {
    // The window starts from nothing: there are no connections, no selection and no queued writes,
    // and any work in progress is abandoned with msg::kMonitorReset. Every station view and
    // counter is redrawn in its reset state.
    state_.connectedCount = 0;
    state_.pollStep = state_.targetAddress = state_.polledStation = state_.selectedStation = 0;
    state_.restartAtSelected = false;
    // In RTU mode the initial time-out is 2 ticks. Each request then replaces it through
    // timeoutTicksFor.
    state_.timeoutTicks = rtu() ? 2 : kAsciiTimeoutTicks;
    state_.closeRequested = state_.requestBusy = false;
    requestPanelRefresh();
    state_.parameterPanelShown = state_.factoryView = state_.factoryPanelShown = false;
    state_.unlockDone = state_.factoryUnlockPending = state_.writePending = false;
    state_.securityWritePending = false;
    state_.errorCounts = {};
    errorSinceReading_ = {};
    errorCodeSinceReading_ = {};
    abandonWork(msg::kMonitorReset);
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

// Toggles the connection of station `tag`. Connecting needs the port first. Disconnecting the
// selected station abandons its work, and for a family with an access code the poll restarts at
// the new selection. In both cases stationChanged then moves the selection and starts or stops
// polling.
void MonitorEngine::RunBt0Click(int tag) {
    if (tag < 0 || tag >= kStationCount) return;
    StationState& s = station(tag);
    if (!s.stationConnected) {
        // The port is claimed before anything changes, so a refused or failed connection leaves
        // the station as it was.
        if (!port_.isOpen() && !openPort()) return;
        s.stationConnected = true;
        s.answered = false;
        ++state_.connectedCount;
        s.identifyPending = true;
        if (app_.traffic) app_.traffic->stationConnected(spinValue_[static_cast<std::size_t>(tag)]);
    } else {
        s.stationConnected = false;
        s.programActive = 0;
        s.programPositionKnown = false;
        // The guard keeps the count from going below zero.
        if (state_.connectedCount > 0) --state_.connectedCount;
        if (tag == state_.selectedStation) {
            abandonWork(msg::kStationGone);
            // As after a protection write: the poll starts again at the selected station.
            if (family::flag(s.modelCode, &family::FamilyEntry::hasAccessCode)) state_.restartAtSelected = true;
        }
    }
    stationChanged(tag);
}

// Clamps the spin value and writes the clamped value back, so the field never shows an address
// that was not accepted. A connected station identifies again at its new address; if it is the
// selected one, its trend and its factory state are reset.
void MonitorEngine::ComAddr0Change(int tag, int value) {
    if (tag < 0 || tag >= kStationCount) return;
    spinValue_[static_cast<std::size_t>(tag)] = std::clamp(value, kMinAddress, kMaxAddress);
    view_.setText(Indexed("ComAddr", tag), std::to_string(spinValue_[static_cast<std::size_t>(tag)]));
    if (!state_.connected(tag)) return;
    if (app_.traffic) app_.traffic->stationConnected(spinValue_[static_cast<std::size_t>(tag)]);
    station(tag).identifyPending = true;
    // Copies all four spin values into the station records, not just this one.
    rereadAddresses();
    if (tag == state_.selectedStation) {
        hooks().trendReset(tag);
        clearEngineeringFlags();
    }
}

// Moves the selection to another connected station. The frames are swapped before selectedStation
// changes, because the second call needs the old index. Work pinned to the old station is
// abandoned, and the poll restarts at the new station.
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
    requestPanelRefresh();
    clearEngineeringFlags();
    abandonWork(msg::kStationChanged);
}

void MonitorEngine::Close2Click() {
    // While a request is out, the close is deferred. deviceFailed finishes it when the line fails,
    // since it checks closeRequested.
    if (state_.requestBusy) {
        state_.closeRequested = true;
        return;
    }
    closeWindowNow();
}

void MonitorEngine::FormClose() {
    stopPolling();
    scheduler_.cancel(scheduledSend_);
    scheduledSend_ = 0;
    closePort();
    // With the port closed nothing can answer the request that was out.
    exchange_.reset();
    state_.requestBusy = false;
    state_.closeRequested = false;
}

// Zeroes station `tag`'s counters. The status line goes back to "all normal" only when every
// station's error count is zero, so one station's clear leaves another station's error shown.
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

// A single write slot: a new call replaces the register, the value and the completion of a write
// not yet sent. The unlock is requested only when unlockDone is false, and chooseAndSend sends it
// before the write.
void MonitorEngine::queueWrite(std::uint16_t reg, std::uint16_t value, bool unlockFirst, WriteDone done) {
    writeDone_ = std::move(done);
    // An ordinary write in the slot is not the protection write, whose reply goes uncompared.
    state_.securityWritePending = false;
    state_.pendingRegister = reg;
    state_.pendingValue = value;
    state_.writePending = true;
    if (unlockFirst && !state_.unlockDone) state_.factoryUnlockPending = true;
}

void MonitorEngine::withdrawWrite() {
    writeDone_ = {};
    state_.writePending = state_.securityWritePending = state_.factoryUnlockPending = false;
}

void MonitorEngine::queueSecurityWrite(std::uint16_t reg, std::uint16_t value) {
    queueWrite(reg, value);
    // Set after queueWrite, because queueWrite clears it.
    state_.securityWritePending = true;
}

// ---- what the parameter panel, the protection part and the trend change ------------------------

void MonitorEngine::requestPanelRefresh() { state_.panelRefresh = true; }

void MonitorEngine::clearPanelRefresh() { state_.panelRefresh = false; }

// Does nothing for a station whose model code has no family entry.
void MonitorEngine::storeParameterValues(int s, const family::StepValues& values) {
    if (s < 0 || s >= kStationCount) return;
    StationState& x = station(s);
    if (const family::FamilyEntry* fam = family::find(x.modelCode)) StoreStationValues(x, *fam, values);
}

void MonitorEngine::setStationDecimals(int s, int decimals) {
    if (s >= 0 && s < kStationCount) station(s).decimals = decimals;
}

void MonitorEngine::setHardwareOptions(int s, std::uint32_t options) {
    if (s >= 0 && s < kStationCount) station(s).hardwareOptions = options;
}

// previousOutputConfigWord is one value shared by all stations. The outputs are redrawn only when
// the word differs from the one last applied, whichever station that word came from.
void MonitorEngine::applyOutputConfig(int s) {
    if (s < 0 || s >= kStationCount) return;
    const std::uint32_t word = station(s).outputConfigWord;
    if (state_.previousOutputConfigWord == word) return;
    state_.previousOutputConfigWord = word;
    display_.showOutputs(s);
}

void MonitorEngine::skipToPollStep(int step) { state_.pollStep = step; }

// Turning the view on only requests a panel refresh. Turning it off hides the factory controls
// right away.
void MonitorEngine::showFactoryView(bool on) {
    if (on) {
        state_.factoryView = true;
        requestPanelRefresh();
    } else {
        display_.factoryControls(false);
        state_.factoryView = false;
    }
}

void MonitorEngine::showFactoryControls(bool visible) { display_.factoryControls(visible); }

// Shown once, and not while the graph view is on. stopPolling clears parameterPanelShown so the
// panel can be shown again.
void MonitorEngine::showParameterPanel() {
    if (state_.parameterPanelShown || state_.graphView) return;
    state_.parameterPanelShown = true;
    view_.setVisible("ParaPL", true);
}

void MonitorEngine::setGraphView(bool on) { state_.graphView = on; }

// Null slots in work_ are skipped.
void MonitorEngine::abandonWork(const std::string& why) {
    for (PendingWork* w : work_)
        if (w) w->abandon(why);
}

// ---- stations, selection, port ------------------------------------------------------------------

void MonitorEngine::rereadAddresses() {
    for (int i = 0; i < kStationCount; ++i)
        station(i).stationAddress = static_cast<std::uint16_t>(spinValue_[static_cast<std::size_t>(i)]);
}

// Also hides the factory controls when they were shown, so a new selection never inherits an
// unlock or a pending write.
void MonitorEngine::clearEngineeringFlags() {
    state_.unlockDone = state_.factoryUnlockPending = state_.writePending = state_.factoryView = false;
    if (state_.factoryPanelShown) display_.factoryControls(false);
}

// Updates the station view and the selection after station i connects or drops, then starts or
// stops polling. The first station to connect becomes the selected one.
void MonitorEngine::stationChanged(int i) {
    bool selectionSet = false;
    if (state_.connected(i)) {
        display_.showConnected(i);
        if (state_.connectedCount == 1) {
            state_.selectedStation = i;
            station(i).lastLedBits = 0xFF;
            requestPanelRefresh();
            state_.unlockDone = state_.factoryUnlockPending = state_.writePending = state_.factoryView = false;
            selectionSet = true;
        }
    } else {
        display_.resetStationView(i);
        if (i == state_.selectedStation) {
            state_.selectedStation = kNoStation;
            // Looks for the next connected station after i, wrapping around: with four stations
            // and i = 2 it tries 3, 0 and 1. When none is connected, the selection stays
            // kNoStation.
            for (int k = 1; k < kStationCount; ++k) {
                const int candidate = (i + k) % kStationCount;
                if (!state_.connected(candidate)) continue;
                state_.selectedStation = candidate;
                station(candidate).lastLedBits = 0xFF;
                display_.showModelPanel();
                requestPanelRefresh();
                break;
            }
            clearEngineeringFlags();
            abandonWork(msg::kStationGone);
            selectionSet = true;
        }
    }
    // The frame and run lamp are set only when the selection was changed here and a station is
    // still selected.
    if (selectionSet && state_.hasSelection()) {
        display_.setSelectionFrame(state_.selectedStation, true);
        display_.setRunLamp(state_.selectedStation, kLampGood);
    }

    if (state_.connected(i)) {
        startPolling(i);
    } else if (state_.connectedCount == 0) {
        stopPolling();
    }
}

// The first station to connect starts a new cycle at step 0, which reads the identify block, so
// its identifyPending is cleared here. cycle_ is copied into each poll request (sent_.cycle).
void MonitorEngine::startPolling(int i) {
    hooks().trendReset(i);
    rereadAddresses();
    if (state_.connectedCount == 1) {
        for (const char* menu : kStationMenus) view_.setEnabled(menu, true);
        view_.setChecked("SETTING1", true);
        view_.setChecked("RECORD1", false);
        state_.polledStation = i;
        state_.pollStep = 0;
        station(i).identifyPending = false;
        ++cycle_;
        // If the port cannot be opened, the timer is not enabled and nothing is sent.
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
}

// Disables the station menus and the timer, and clears the panel and graph flags so a later first
// connection starts clean.
void MonitorEngine::stopPolling() {
    timer1_.setEnabled(false);
    for (const char* menu : kStationMenus) view_.setEnabled(menu, false);
    state_.parameterPanelShown = state_.graphView = false;
    view_.setChecked("SETTING1", false);
    view_.setChecked("RECORD1", false);
}

// The line is shared: another owner makes this call fail with a message. Ownership is claimed
// before the open and given back if the open fails. The message falls back to msg::kNoSerialPort
// when the port returns an empty one.
bool MonitorEngine::openPort() {
    if (port_.isOpen()) return true;
    if (!shell::LineFreeFor(app_.portOwner, shell::kOwnerMonitor)) {
        const std::string busy = shell::PortInUseText(app_.portOwner);
        host_.showMessage(busy);
        notifyEvent(EventKind::PortFailed, kNoStation, busy);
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
    // A freshly opened port gets a reset exchange and a new timer trigger for its time-outs.
    exchange_.reset();
    exchange_.setTrigger(port_.addTimerTrigger());
    return true;
}

void MonitorEngine::closePort() {
    if (!port_.isOpen()) return;
    // Ownership is released only if the monitor holds it.
    if (app_.portOwner == shell::kOwnerMonitor) app_.portOwner = shell::kOwnerNobody;
    exchange_.reset();
    port_.close();
    exchange_.setTrigger(0);
}

// The adapter was pulled or the device failed: the line is given back and every station dropped,
// as after time-outs; the status line says why.
void MonitorEngine::deviceFailed(const std::string& message) {
    // Returns at once once the port is closed, so a repeated failure report after the first one
    // has no effect.
    if (!port_.isOpen()) return;
    scheduler_.cancel(scheduledSend_);
    scheduledSend_ = 0;
    closePort();
    state_.requestBusy = false;
    view_.setFontColor("ErrMessage", colors::kRed);
    view_.setText("ErrMessage", message);
    errorShown_ = true;
    notifyEvent(EventKind::PortFailed, kNoStation, message);
    // Each station is dropped with the device's message as the reason.
    for (int s = 0; s < kStationCount; ++s) dropStation(s, message);
    if (state_.closeRequested) closeWindowNow();
}

void MonitorEngine::closeWindowNow() {
    FormClose();
    host_.closeWindow();
}

// ---- choosing and sending the next request ------------------------------------------------------

void MonitorEngine::sendNextRequest() {
    // A send already scheduled covers this request.
    if (scheduledSend_ != 0) return;
    // The pause counts from the last byte on the line. For example, with the last byte at
    // 1,000,000 µs, rtuPauseMs of 25 and now at 1,010,000 µs, the delay is 15,000 µs. If the pause
    // has already passed, the delay is clamped to 0 and the send is only deferred to the
    // scheduler.
    if (rtu() && state_.connectedCount > 1 && app_.rtuPauseMs > 0) {
        // Separate consecutive RTU frames to different controllers by more than 20 ms of silence,
        // counted from the end of the last frame on the line.
        const std::int64_t delayUs =
            std::max<std::int64_t>(0, exchange_.lastByteUs() + app_.rtuPauseMs * 1000 - scheduler_.nowUs());
        scheduledSend_ = scheduler_.scheduleUs(delayUs, [this] {
            scheduledSend_ = 0;
            chooseAndSend();
        });
        return;
    }
    chooseAndSend();
}

// Requests are chosen in priority order: transfer items, factory unlock, the single queued write,
// then parameter, program and menu work, and finally the poll. Every request except a poll goes to
// the selected station.
void MonitorEngine::chooseAndSend() {
    // Never puts a second request on the line.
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
            buildAndSend(protocol::Code(protocol::Function::WriteRegister), *reg, factoryUnlockWord_, false);
            return;
        }
        state_.factoryUnlockPending = false;  // a family without one cannot be unlocked
    }
    if (state_.writePending) {
        sent_.kind = SentKind::SingleWrite;
        sent_.station = selected;
        sent_.security = state_.securityWritePending;
        // A write cancels any earlier unlock, so a later unlock-first write sends the unlock
        // again.
        state_.unlockDone = false;
        buildAndSend(protocol::Code(protocol::Function::WriteRegister), state_.pendingRegister, state_.pendingValue, false);
        return;
    }
    for (WorkKind kind : {WorkKind::ParameterUpload, WorkKind::ProgramUpload, WorkKind::MenuTransfer})
        if (sendWork(kind)) return;
    sendPoll();
}

// Returns false when there is no work, when its pinned target no longer matches the selection
// (which abandons the work), or when the work has no next request. In each of these cases
// chooseAndSend moves on to the next priority.
bool MonitorEngine::sendWork(WorkKind kind) {
    PendingWork* w = work(kind);
    if (!w) return false;
    // Work pinned to a station goes nowhere else: another station, address or controller there
    // ends it before anything is sent.
    const auto now = SelectedTarget(state_);
    if (const auto pinned = w->target(); pinned && !(now && pinned->sameAs(*now))) {
        w->abandon(msg::kStationChanged);
        return false;
    }
    const auto request = w->next();
    if (!request) return false;
    sent_.kind = SentKind::Work;
    sent_.work = kind;
    sent_.station = state_.selectedStation;
    // A broadcast goes to address 0. buildAndSend also forces this address from the broadcast
    // flag.
    if (request->broadcast) state_.targetAddress = 0;
    // A one-shot flag that the RTU branch of timeoutTicksFor reads and clears.
    if (request->longTimeout) state_.longTimeoutOnce = true;
    buildAndSend(request->function, request->reg, request->value, request->broadcast);
    return true;
}

void MonitorEngine::sendPoll() {
    // Walks the poll steps until one has a block to read. Steps up to 10 read the station being
    // cycled through, and higher steps read the selected station.
    for (int skipped = 0;; ++skipped) {
        if (state_.connectedCount == 0) {
            display_.clearBigPanel();
            closePort();
            return;
        }
        // From here on every pass restarts at step 0, which always sends the identify read to a
        // connected station.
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
            // Step 0 is sent even without a block in the family, as the identify read.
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

// Time-out in ticks falls as the baud rate rises: 115200 gives 1, 19200 gives 2 and 4800 gives 3.
int MonitorEngine::rtuTimeoutTicks() const {
    const int baud = port_.lineSettings().baudRate;
    if (baud >= 38400) return 1;
    if (baud >= 9600) return 2;
    return 3;
}

// ASCII time-outs depend on the request: broadcasts get the broadcast time-out, single-register
// writes get the write time-out, and everything else gets the default.
int MonitorEngine::timeoutTicksFor(std::uint8_t function, bool broadcast) {
    if (rtu()) {
        if (!state_.longTimeoutOnce) return rtuTimeoutTicks();
        state_.longTimeoutOnce = false;
        return kLongTimeoutTicks;
    }
    if (broadcast) return kBroadcastTimeoutTicks;
    return protocol::WritesOneRegister(function) ? kAsciiWriteTimeoutTicks : kAsciiTimeoutTicks;
}

void MonitorEngine::buildAndSend(std::uint8_t function, std::uint16_t reg, std::uint16_t value, bool broadcast) {
    // Uses the address last set by sendWork, sendPoll or chooseAndSend. The cast keeps its low 8
    // bits.
    const std::uint8_t address = broadcast ? 0 : static_cast<std::uint8_t>(state_.targetAddress);
    state_.timeoutTicks = timeoutTicksFor(function, broadcast);

    serial::ExchangeRequest request;
    request.request = protocol::Request::OfCode(address, function, reg, value);
    sent_.request = request.request;
    request.framing = rtu() ? protocol::Framing::Rtu : protocol::Framing::Ascii;
    request.completion = rtu() ? serial::Completion::ReplyLength : serial::Completion::LineFeed;
    request.timeoutTicks = state_.timeoutTicks;
    request.maxReplyBytes = kReceiveBufferSize;
    // Set before the exchange starts, so a completion from start already sees the line as busy and
    // exchanged can clear the flag.
    state_.requestBusy = true;
    exchange_.start(std::move(request), [this](const serial::ExchangeResult& result) { exchanged(result); });

    // The request counter goes to the station recorded in sent_. Out-of-range stations are not
    // counted.
    const int counted = sent_.station;
    if (counted >= 0 && counted < kStationCount) {
        ++station(counted).execCount;
        display_.showCounters(counted);
    }
}

}  // namespace korvan::monitor
