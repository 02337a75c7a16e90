// The monitor's side of a finished exchange: the reply dispatched by the request that was sent,
// the poll cycle moved on, errors reported and counted, observers told.
#include <algorithm>

#include "monitor/monitor_engine.hpp"
#include "monitor/poll_cycle.hpp"
#include "monitor/station_values.hpp"
#include "family/catalogue.hpp"
#include "monitor/hardware_options.hpp"
#include "protocol/messages.hpp"

namespace korvan::monitor {

namespace cat = korvan::family;
namespace colors = ui::colors;
using serial::Outcome;

namespace {

// The RX1 has no identification function: it answers with its own code 0x77 or refuses (0xE7).
constexpr std::uint8_t kRx1OwnCode = protocol::kRx1IdentificationReply;
// The refusal is the controller-read function code with the exception flag set; rx1Identification
// compares both constants with result.function, and only at poll step 0.
constexpr std::uint8_t kRx1Refusal = protocol::Code(protocol::Function::ControllerRead) | protocol::kExceptionFlag;

// Another kind of controller answers at the station's address: the option boards read from the
// one before are not this one's, and its status row goes until its own option word is read.
void ModelChanged(ui::ViewModel& view, StationState& x, int s, std::uint8_t previous) {
    // An unchanged model keeps its option boards, so identifying the same controller again leaves
    // its status row as it was; only a switch clears them.
    if (x.modelCode == previous) return;
    x.hardwareOptions = 0;
    ShowStationOptions(view, s, 0, 0);
}

// A frame from the controller itself: a reply or a refusal, right or wrong for the request.
bool AnswerFrame(Outcome outcome) {
    // Time-outs, fragments and broadcasts are not answers. Only these outcomes mark a station as
    // answered, which dropStation later passes on to the display.
    return outcome == Outcome::Reply || outcome == Outcome::Exception || outcome == Outcome::OtherFunction ||
           outcome == Outcome::EchoMismatch;
}

// A model code that find() does not know counts as having no access code, so writeReply's
// protection branch never applies to it.
bool HasAccessCode(const StationState& x) {
    const family::FamilyEntry* fam = family::find(x.modelCode);
    return fam && fam->hasAccessCode;
}

}  // namespace

// Clearing requestBusy first lets closeWindowNow proceed when Close2Click was waiting for this
// request; the reply is then discarded and nothing more is sent.
void MonitorEngine::exchanged(const serial::ExchangeResult& result) {
    state_.requestBusy = false;
    if (state_.closeRequested) {
        closeWindowNow();
        return;
    }
    if (result.outcome == Outcome::Broadcast) {
        // A broadcast has no reply: its time-out is its pacing, and it counts as done.
        if (sent_.kind == SentKind::Work && work(sent_.work)) work(sent_.work)->done({});
        // A broadcast returns before errorReport, so it neither counts towards a drop nor resets
        // the run of time-outs.
        sendNextRequest();
        return;
    }
    // The stale poll reply is skipped before dispatch, so it neither decodes into the new cycle's
    // step nor feeds the error counters.
    if (sent_.kind == SentKind::Poll && sent_.cycle != cycle_) {
        sendNextRequest();  // the station it went to was disconnected and the cycle restarted
        return;
    }
    // Bytes that arrived break a run of time-outs, unless they never made a frame.
    if (!result.received.empty() && !result.fragment) state_.errorCounts.timeouts = 0;
    // dispatch sets state_.lastError, which the lines below and errorReport read, so it must come
    // first.
    dispatch(result);
    // The work hears of its failed request before the error rules may give the work up.
    if (sent_.kind == SentKind::Work && state_.lastError.state != ErrorState::None && work(sent_.work))
        work(sent_.work)->failed(errorText());
    // errorReport may abandon the work, drop the station and advance the step, which is why the
    // work hears of failed() before it.
    errorReport();
    // std::exchange empties writeDone_ before the call, so the callback fires once, for the first
    // outcome, even if the write stays pending and is sent again.
    if (sent_.kind == SentKind::SingleWrite && writeDone_) std::exchange(writeDone_, {})(state_.lastError);
    sendNextRequest();
}

void MonitorEngine::dispatch(const serial::ExchangeResult& result) {
    // The error comes from the outcome first; the RX1 path below and writeReply's protection
    // branch may clear it again.
    state_.lastError = ErrorOf(result, sent_.write());
    // The range check guards the station table, since sent_.station may lie outside
    // 0..kStationCount-1.
    if (AnswerFrame(result.outcome) && sent_.station >= 0 && sent_.station < kStationCount)
        station(sent_.station).answered = true;
    // Checked before the switch because an RX1's answer arrives as OtherFunction or Exception,
    // which would otherwise remain an error.
    if (rx1Identification(result)) {
        state_.lastError = {};
        return;
    }
    switch (result.outcome) {
        case Outcome::Reply:
            // A Reply to a single-register write is its confirmed echo; a Reply to a read carries
            // the words.
            if (sent_.write()) writeReply(true);
            else readReply(result.words, result.function);
            break;
        case Outcome::EchoMismatch: writeReply(false); break;
        // To a read, another function code only leaves the error that ErrorOf set; to a write, it
        // counts as an echo that was not confirmed.
        case Outcome::OtherFunction:
            if (sent_.write()) writeReply(false);
            break;
        default: break;
    }
}

bool MonitorEngine::rx1Identification(const serial::ExchangeResult& result) {
    // Only the identification step of a poll can be an RX1 answer; work and writes that get the
    // same codes follow the normal rules.
    if (sent_.kind != SentKind::Poll || sent_.step != 0) return false;
    const bool ownCode = result.outcome == Outcome::OtherFunction && result.function == kRx1OwnCode;
    const bool refusal = result.outcome == Outcome::Exception && result.function == kRx1Refusal;
    if (!ownCode && !refusal) return false;
    const std::uint8_t previous = station(sent_.station).modelCode;
    // The model is set directly rather than through identifyModel, since this answer carries no
    // identification words.
    station(sent_.station).modelCode = cat::kModelRx1;
    ModelChanged(view_, station(sent_.station), sent_.station, previous);
    if (sent_.station == state_.selectedStation) display_.showModelPanel();
    // dispatch returns right after this, so this is the only step move for the reply.
    advanceStep();
    return true;
}

void MonitorEngine::readReply(std::span<const std::uint16_t> got, std::uint8_t function) {
    // Work gets the words exactly as received, with no kMaxReplyWords cap, and bypasses replyWords
    // and the poll decoders.
    if (sent_.kind == SentKind::Work) {
        if (PendingWork* w = work(sent_.work)) w->done(got);
        return;
    }
    if (sent_.kind != SentKind::Poll) return;
    // Words beyond kMaxReplyWords are dropped; replyWordCount records how many of the buffer's
    // words came from this reply.
    const std::size_t count = std::min(got.size(), static_cast<std::size_t>(kMaxReplyWords));
    std::copy_n(got.begin(), count, state_.replyWords.begin());
    state_.replyWordCount = static_cast<int>(count);
    // The decoders get the whole fixed-size buffer, whose words past replyWordCount are not
    // cleared here; only identification gets just the received words.
    const std::span<const std::uint16_t> replyWords(state_.replyWords.data(), kMaxReplyWords);
    const int step = sent_.step;
    const int s = sent_.station;
    if (step == 0) {
        identification(function, got.first(count));
    } else if (step == 1) {
        step1Decoding(replyWords);
    } else if (step <= 11) {
        // Status steps 2..11 go to the live display; only a decode that returns true tells
        // observers.
        if (display_.decode(step, s, replyWords, hooks())) notifyReading(s);
    } else {
        // advanceStep then reads state_.pollStep, so a step the hook changed is where the cycle
        // moves on from.
        hooks().parameterStep(step, s, replyWords);
    }
    advanceStep();
}

void MonitorEngine::writeReply(bool echoed) {
    // Only an access-code family takes this branch; a security write to any other model falls
    // through to the ordinary echo handling.
    if (sent_.kind == SentKind::SingleWrite && sent_.security && state_.hasSelection() &&
        HasAccessCode(station(state_.selectedStation))) {
        // The protection write changes what the controller answers: its reply is not compared.
        state_.lastError = {};
        state_.securityWritePending = false;
        state_.writePending = false;
        // restartAtSelected reaches AdvancePoll through the CycleState that advanceStep builds.
        state_.restartAtSelected = true;
        advanceStep();
        requestPanelRefresh();
        return;
    }
    // A differing echo clears both the write and the unlock, so neither goes out again, and the
    // panel is read again.
    if (!echoed) {
        state_.writePending = state_.factoryUnlockPending = false;
        requestPanelRefresh();
        return;
    }
    // Act on the request that was sent: an unlock echo leaves a waiting write in place.
    switch (sent_.kind) {
        case SentKind::FactoryUnlock:
            state_.factoryUnlockPending = false;
            // unlockDone is passed to AdvancePoll; writePending is left alone, so the write
            // waiting behind the unlock goes out next.
            state_.unlockDone = true;
            break;
        case SentKind::SingleWrite:
            requestPanelRefresh();
            // An edit made while this write was out stays in the slot for the next turn.
            if (sent_.request.reg() == state_.pendingRegister && sent_.request.quantity() == state_.pendingValue)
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
    const std::uint8_t previous = station(s).modelCode;
    // previous is kept so that ModelChanged and the unknown-model notice react only to a change.
    station(s).modelCode = cat::identifyModel(function, words);
    ModelChanged(view_, station(s), s, previous);
    // Only the selected station's model panel is shown again.
    if (s == state_.selectedStation) display_.showModelPanel();
    // A controller of no known family is polled for identification only; say so once.
    if (!family::find(station(s).modelCode) && previous != station(s).modelCode)
        notifyEvent(EventKind::UnknownModel, s, msg::kUnknownModel);
}

void MonitorEngine::step1Decoding(std::span<const std::uint16_t> w) {
    const int s = sent_.station;
    StationState& x = station(s);
    // An unknown model skips decoding, but the upload controls below are still set when it is
    // selected.
    const family::FamilyEntry* fam = family::find(x.modelCode);
    if (fam) {
        const family::StepValues values =
            family::decodeStep(*fam, 1, cat::isRestricted(x.modelCode, x.rx5AccessCode), w);
        StoreStationValues(x, *fam, values);
        if (values.has(family::Field::Rx5AccessCode)) hooks().securityChanged(s);
        // Set after StoreStationValues, so for a family with the PC rule these decimals are what
        // stays.
        if (fam->decimals == family::DecimalsRule::Pc) x.decimals = cat::kRx5Decimals;
    }
    if (s != state_.selectedStation) return;
    if (fam && fam->hasAccessCode) {
        // Upload and the program button are enabled when either bit of 0x0C is set in the stored
        // access code.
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
    // CycleState is a copy for the pure AdvancePoll; only fields copied back below change, so the
    // selection, factoryView, unlockDone, factoryPanelShown and graphView stay the engine's own.
    CycleState c;
    c.connectedCount = state_.connectedCount;
    c.selectedStation = state_.selectedStation;
    c.polledStation = state_.polledStation;
    c.pollStep = state_.pollStep;
    c.restartAtSelected = state_.restartAtSelected;
    c.panelRefresh = state_.panelRefresh;
    c.factoryView = state_.factoryView;
    c.unlockDone = state_.unlockDone;
    c.factoryUnlockPending = state_.factoryUnlockPending;
    c.factoryPanelShown = state_.factoryPanelShown;
    c.parameterPanelShown = state_.parameterPanelShown;
    c.graphView = state_.graphView;
    for (int i = 0; i < kStationCount; ++i) {
        const StationState& x = station(i);
        c.connected[static_cast<std::size_t>(i)] = x.stationConnected;
        c.programActive[static_cast<std::size_t>(i)] = x.programActive != 0;
        c.identifyPending[static_cast<std::size_t>(i)] = x.identifyPending;
    }
    // Without a selection, selectedRx7 and selectedRestricted keep CycleState's defaults.
    if (state_.hasSelection()) {
        const StationState& sel = station(state_.selectedStation);
        const family::FamilyEntry* fam = family::find(sel.modelCode);
        c.selectedRx7 = fam && fam->extendedPanel;
        c.selectedRestricted = cat::isRestricted(sel.modelCode, sel.rx5AccessCode);
    }

    const CycleMove move = AdvancePoll(c);
    const CycleState& m = move.state;
    state_.connectedCount = m.connectedCount;
    state_.polledStation = m.polledStation;
    state_.pollStep = m.pollStep;
    state_.restartAtSelected = m.restartAtSelected;
    // Routed through these calls rather than assigned, so clearPanelRefresh remains the one place
    // the request is taken back.
    if (m.panelRefresh) requestPanelRefresh();
    else clearPanelRefresh();
    state_.factoryUnlockPending = m.factoryUnlockPending;
    state_.parameterPanelShown = m.parameterPanelShown;
    for (int i = 0; i < kStationCount; ++i) station(i).identifyPending = m.identifyPending[static_cast<std::size_t>(i)];

    const int sel = state_.selectedStation;
    // Effects run after the state is copied back, so a hook such as limitedPanels sees the new
    // step.
    for (CycleEffect effect : move.effects) {
        switch (effect) {
            case CycleEffect::LampParametersOnSelected: display_.setRunLamp(sel, kLampParameters); break;
            case CycleEffect::LampFactoryOnSelected: display_.setRunLamp(sel, kLampFactory); break;
            case CycleEffect::LampGoodOnSelected: display_.setRunLamp(sel, kLampGood); break;
            case CycleEffect::HideFactoryControls: display_.factoryControls(false); break;
            case CycleEffect::LimitedPanels: hooks().limitedPanels(sel); break;
            case CycleEffect::ShowParameterPanel: view_.setVisible("ParaPL", true); break;
        }
    }
}

// ---- errors -------------------------------------------------------------------------------------

void MonitorEngine::errorReport() {
    // The station concerned is the one the request went to.
    const int s = sent_.station;
    // An index out of range is still counted and reported as an event, but touches no station
    // record or lamp.
    const bool valid = s >= 0 && s < kStationCount;
    // Every outcome is counted, good ones included, before the no-error return.
    const ErrorConsequence consequence = state_.errorCounts.count(state_.lastError);
    if (state_.lastError.state == ErrorState::None) {
        // A good reply only lights the lamp; the status line keeps its last text.
        if (valid && state_.connected(s)) display_.setRunLamp(s, kLampGood);
        return;
    }
    if (valid) ++station(s).errorCount;
    // All four counters are redrawn, not only station s.
    for (int i = 0; i < kStationCount; ++i) display_.showCounters(i);
    // The line turns red only for a connected station; its text is set for any error.
    if (valid && state_.connected(s)) {
        view_.setFontColor("ErrMessage", colors::kRed);
        display_.setRunLamp(s, kLampFailed);
        errorShown_ = true;
    }
    const std::string text = errorText();
    view_.setText("ErrMessage", text);
    const std::string code = ErrorCode(state_.lastError);
    if (valid) {
        // Held until notifyReading for this station hands them on and clears them.
        errorSinceReading_[static_cast<std::size_t>(s)] = text;
        errorCodeSinceReading_[static_cast<std::size_t>(s)] = code;
    }
    notifyEvent(EventKind::Error, valid ? s : kNoStation, text, code);

    switch (consequence) {
        case ErrorConsequence::GiveUpWork:
            // The fourth exception in a row: give up what was being sent and move the poll on.
            state_.factoryUnlockPending = state_.writePending = state_.securityWritePending = false;
            abandonWork(text);
            if (s == state_.selectedStation) requestPanelRefresh();
            advanceStep();
            break;
        case ErrorConsequence::DropStation:
            // The time-out text is given as the reason, whatever the last error's own text was.
            if (valid) dropStation(s, msg::kTimeout);
            advanceStep();
            break;
        case ErrorConsequence::None: break;
    }
}

void MonitorEngine::dropStation(int s, const std::string& why) {
    // A station that is not connected is left alone, so a second drop never decrements
    // connectedCount twice.
    if (!state_.connected(s)) return;
    station(s).stationConnected = false;
    if (state_.connectedCount > 0) --state_.connectedCount;
    if (s == state_.selectedStation) abandonWork(msg::kStationGone);
    stationChanged(s);
    // !answered tells the display whether this station has ever sent an answer frame.
    display_.showDropped(s, why, !station(s).answered);
    notifyEvent(EventKind::Dropped, s, why);
}

// ---- observers ----------------------------------------------------------------------------------

void MonitorEngine::notifyReading(int s) {
    // The pending error is taken even with no observers, so a later reading never reports a stale
    // one.
    std::optional<std::string> error = std::exchange(errorSinceReading_[static_cast<std::size_t>(s)], std::nullopt);
    std::optional<std::string> errorCode = std::exchange(errorCodeSinceReading_[static_cast<std::size_t>(s)], std::nullopt);
    if (observers_->empty()) return;
    const StationState& x = station(s);
    Reading r;
    r.station = s;
    r.address = x.stationAddress;
    r.modelCode = x.modelCode;
    // PV and SV are the texts the view already shows, not values recomputed here.
    r.pv = view_.text(Indexed("PV", s));
    r.sv = view_.text(Indexed("SV", s));
    r.lamps = x.ledBits;
    // A restricted station's reading carries no outputs; otherwise only outputs the layout has are
    // filled in.
    if (!cat::isRestricted(x.modelCode, x.rx5AccessCode)) {
        const OutputLayout layout = display_.outputLayout(s);
        if (layout.output1) r.out1 = static_cast<int>(x.output1Percent);
        if (layout.output2) r.out2 = static_cast<int>(x.output2Percent);
    }
    r.error = std::move(error);
    r.errorCode = std::move(errorCode);
    // A copy: an observer may unsubscribe while being told.
    for (MonitorObserver* o : std::vector<MonitorObserver*>(*observers_)) o->reading(r);
}

void MonitorEngine::notifyEvent(EventKind kind, int s, const std::string& text, const std::string& code) {
    const Event e{kind, s, text, code};
    // Observers are called on a copy, as in notifyReading, so one may unsubscribe during the call.
    for (MonitorObserver* o : std::vector<MonitorObserver*>(*observers_)) o->event(e);
}

}  // namespace korvan::monitor
