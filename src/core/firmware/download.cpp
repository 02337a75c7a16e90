/*
 * Runs a firmware update as a chain of asynchronous steps. start() identifies the controller,
 * identified() chooses the Modbus start or the loader, send() issues the request of step_, and
 * modbusReplied/loaderReplied check each reply and call next(), which reports progress, honours a
 * pending stop and sends again. Each callback captures generation_, which start, abort and fail
 * bump, so a reply or timer from an ended download is ignored. Only fail() and next(kStepDone)
 * call the ended hook; abort() ends without it. Journal writes begin in loaderEntered, and
 * inLoader_ and cleared_ feed held().
 */
#include "firmware/download.hpp"

#include <algorithm>

#include "family/family.hpp"
#include "family/catalogue.hpp"
#include "protocol/frame.hpp"
#include "protocol/messages.hpp"
#include "text/utc_time.hpp"

namespace korvan::firmware {
namespace {

// Command codes placed in the second byte of each loader frame.
constexpr std::uint8_t kCmdWrite = 0x01, kCmdClear = 0x03, kCmdOptionBytes = 0x05, kCmdVerify = 0x06, kCmdPrepare = 0x07;

// A status byte below 0x10 counts as success in the clear and write replies.
bool StatusGood(std::uint8_t status) { return status < 0x10; }

// Whether the controller that answered is of the family the image is for.
bool TakesImage(const comset::Identity& identity, const FirmwareImage& image) {
    if (identity.presence != comset::Identity::Presence::Answered) return false;
    // The image's model byte must equal the firmwareModel of the family found for the reported
    // model; a model with no family entry is refused.
    const family::FamilyEntry* fam = family::find(identity.model);
    return fam && fam->firmwareModel == image.modelByte;
}

// The percentage of the bar: one record's share per step, but 100 only once the update is done, so
// that the last figure shown after a failure is never more than what happened.
int Percent(int step, int records) {
    // Progress is counted in steps, not records, so with 50 records the reply to the first write
    // (next step 7) shows 7*100/50+6 = 20. kStepVerify (0xFFF0) is above 0xEFFF, so it shows 99,
    // and record steps are capped at 99.
    if (step == kStepDone) return 100;
    if (step > 0xEFFF) return 99;
    return std::min(99, step * 100 / records + 6);
}

}  // namespace

// LoaderPartial, and any value outside the enum, fall through to the partial text.
const char* HeldText(Held held) {
    switch (held) {
        case Held::OwnProgram: return msg::kHeldOwnProgram;
        case Held::LoaderIntact: return msg::kHeldLoaderIntact;
        case Held::LoaderPartial: break;
    }
    return msg::kHeldLoaderPartial;
}

// Example: command 0x05 with no payload gives 01 05 00 06, where the last byte is the 8-bit sum of
// every byte before it.
std::vector<std::uint8_t> FirmwareDownload::LoaderRequest(std::uint8_t command, std::span<const std::uint8_t> payload) {
    std::vector<std::uint8_t> frame;
    frame.reserve(payload.size() + 4);
    frame.push_back(0x01);
    frame.push_back(command);
    frame.push_back(static_cast<std::uint8_t>(payload.size()));
    for (std::uint8_t b : payload) frame.push_back(b);
    std::uint8_t sum = 0;
    for (std::uint8_t b : frame) sum = static_cast<std::uint8_t>(sum + b);
    frame.push_back(sum);
    return frame;
}

bool FirmwareDownload::start(const FirmwareImage& image, const UpdateTarget& target, Hooks hooks) {
    // A download still running is abandoned first, so its journal entry ends as cancelled and its
    // late replies are ignored.
    abort();
    // Nothing of a file that failed a check is ever sent.
    if (!image.valid() || image.records.empty() || image.model == Model::Unknown) return false;
    image_ = &image;
    target_ = target;
    hooks_ = std::move(hooks);
    running_ = true;
    stopRequested_ = inLoader_ = cleared_ = recording_ = false;
    recordsWritten_ = 0;
    identifiedModel_ = 0;
    journalFailure_.reset();
    ++generation_;
    status("", ui::colors::kWhite);
    if (hooks_.progress) hooks_.progress(0);
    step_ = kStepStart;
    const std::uint64_t generation = generation_;
    // Identification runs at the target's own line settings; its answer reaches identified only if
    // no later start, abort or fail has bumped the generation.
    identify_.start(target_.address, target_.line, [this, generation](const comset::Identity& identity) {
        if (generation == generation_) identified(identity);
    });
    return true;
}

void FirmwareDownload::identified(const comset::Identity& identity) {
    if (stopHere()) return;
    // The reported model is kept for the journal entry even when it does not match the image; 0xFF
    // is not kept.
    if (identity.presence == comset::Identity::Presence::Answered && identity.model != 0xFF) identifiedModel_ = identity.model;
    if (TakesImage(identity, *image_)) {
        // A running RX5 is started in Modbus; an RX2 was put into its loader by hand.
        if (image_->model == Model::RX5) return send();
        return enterLoader();
    }
    // An answer from a controller of the wrong model names its family, or gives the unknown-model
    // text when the model belongs to no known family.
    if (identity.presence == comset::Identity::Presence::Answered) {
        const std::uint8_t model = identity.model;
        const bool known = family::familyOf(model) != family::Family::Other;
        return fail(std::string(msg::kUpdateModelMismatch) + (known ? family::familyName(model) : msg::kUnknownModel));
    }
    // A failure to identify that is not silence ends here; only silence, and then only with
    // recover chosen, goes on to loading.
    if (!identity.silent()) return fail(msg::kUpdateNotIdentified);
    if (!target_.recover) return fail(msg::kUpdateNoAnswer);
    status(msg::kUpdateRecovering, ui::colors::kYellow);
    // A silent RX5 goes through next, so the progress hook and a pending stop are handled before
    // its loader is started; a silent RX2 goes straight to its loader.
    if (image_->model == Model::RX5) return next(kStepSwitchToLoader);
    enterLoader();
}

void FirmwareDownload::enterLoader() {
    port_.setLineSettings(kLoaderLine);
    // The update is recorded before the first loader request, so the journal is never behind what
    // reached the controller.
    loaderEntered();
    step_ = kStepOptionBytes;
    send();
}

void FirmwareDownload::abort() {
    // Abort ends the journal entry as cancelled with the held text, but sets no status and does
    // not call the ended hook.
    if (!running_) return;
    running_ = false;
    recordEnd(journal::State::Cancelled, std::string(msg::kUpdateStopped) + HeldText(held()));
    ++generation_;
    // The loader-start pause, the identification and any exchange in flight are all cancelled, so
    // none of them acts afterwards.
    scheduler_.cancel(pause_);
    pause_ = 0;
    identify_.abort();
    exchange_.cancel();
    step_ = kStepAborted;
}

void FirmwareDownload::stop() {
    if (!running_) return;
    // When no pause is pending, the flag is read by stopHere once identification or the request on
    // the line has finished.
    stopRequested_ = true;
    // Waiting for the loader to start, nothing is on the line: the stop comes at once.
    if (pause_ != 0) {
        scheduler_.cancel(pause_);
        pause_ = 0;
        stopHere();
    }
}

bool FirmwareDownload::stopHere() {
    if (!stopRequested_) return false;
    fail(std::string(msg::kUpdateStopped) + HeldText(held()));
    return true;
}

Held FirmwareDownload::held() const {
    // Before the loader is entered the controller keeps its own program; once the clear has been
    // sent, its memory counts as possibly gone.
    if (!inLoader_) return Held::OwnProgram;
    return cleared_ ? Held::LoaderPartial : Held::LoaderIntact;
}

void FirmwareDownload::status(const std::string& text, ui::Rgb color) {
    if (hooks_.status) hooks_.status(text, color);
}

void FirmwareDownload::send() {
    const int n = static_cast<int>(image_->records.size());
    if (step_ == kStepStart || step_ == kStepConfirm) {
        sendModbusStart();
    } else if (step_ == kStepSwitchToLoader) {
        // The RX5 starts its loader; the loader listens at its own settings.
        port_.setLineSettings(kLoaderLine);
        loaderEntered();
        if (hooks_.notice) hooks_.notice(shell::NoticeMode::UpdateStarts);
        const std::uint64_t generation = generation_;
        // During the pause nothing is on the line; pause_ holds the timer so that stop and abort
        // can cancel it.
        pause_ = scheduler_.schedule(kLoaderStartMs, [this, generation] {
            pause_ = 0;
            if (generation != generation_) return;
            step_ = kStepOptionBytes;
            send();
        });
    } else if (step_ == kStepOptionBytes) {
        status(msg::kStepReadOptionByte, ui::colors::kLime);
        sendLoader(kCmdOptionBytes, {}, kShortTimeoutTicks);
    } else if (step_ == kStepClear) {
        status(msg::kStepClearMemory, ui::colors::kYellow);
        cleared_ = true;  // from here on the old program may be gone, whatever the reply says
        // Each earlier clear that timed out has added to clearExtra_, so over repeated downloads
        // this time-out grows from 1080 to 2160 to 3240 ticks.
        sendLoader(kCmdClear, {0x01}, kClearTimeoutTicks + clearExtra_);
    } else if (step_ == kStepPrepare) {
        sendLoader(kCmdPrepare, {}, kShortTimeoutTicks);
    } else if (step_ >= kStepFirstRecord && step_ < kStepFirstRecord + n) {
        if (step_ == kStepFirstRecord) status(msg::kStepWriting, ui::colors::kYellow);
        // Record k is sent at step kStepFirstRecord + k.
        const FirmwareRecord& r = image_->records[static_cast<std::size_t>(step_ - kStepFirstRecord)];
        std::vector<std::uint8_t> payload;
        payload.reserve(r.data.size() + 3);
        // Write payload: data length, address high byte, address low byte, then the data.
        payload.push_back(static_cast<std::uint8_t>(r.data.size()));
        payload.push_back(static_cast<std::uint8_t>(r.address >> 8));
        payload.push_back(static_cast<std::uint8_t>(r.address & 0xFF));
        for (std::uint8_t b : r.data) payload.push_back(b);
        sendLoader(kCmdWrite, std::move(payload), kWriteTimeoutTicks);
    } else if (step_ == kStepVerify) {
        status(msg::kStepVerifyChecksum, ui::colors::kLime);
        // The image checksum goes low byte first.
        sendLoader(kCmdVerify, {static_cast<std::uint8_t>(image_->checksum & 0xFF), static_cast<std::uint8_t>(image_->checksum >> 8)},
                   kVerifyTimeoutTicks);
    }
}

void FirmwareDownload::sendModbusStart() {
    const bool start = step_ == kStepStart;
    if (!start) loaderEntered();  // with the confirmation the controller switches to its loader
    // In the line's own framing: an RX5 on an RTU line cannot answer ASCII.
    port_.setLineSettings(target_.line.line);
    // The start writes startValue to startRegister and the confirmation writes confirmValue to
    // confirmRegister, each with kStartTimeoutTicks to answer.
    serial::ExchangeRequest request = comset::FramedRequest(
        protocol::Request::Write(static_cast<std::uint8_t>(target_.address),
                                 start ? settings_.startRegister : settings_.confirmRegister,
                                 start ? settings_.startValue : settings_.confirmValue),
        target_.line.framing, kStartTimeoutTicks);
    const std::uint64_t generation = generation_;
    exchange_.start(std::move(request), [this, generation](const serial::ExchangeResult& result) {
        if (generation == generation_) modbusReplied(result);
    });
}

void FirmwareDownload::sendLoader(std::uint8_t command, std::vector<std::uint8_t> payload, int timeoutTicks) {
    serial::ExchangeRequest request;
    request.request = protocol::Request::Raw(LoaderRequest(command, payload));
    request.completion = serial::Completion::LoaderFrame;
    request.timeoutTicks = timeoutTicks;
    // Loader replies are read as loader frames of at most 100 bytes.
    request.maxReplyBytes = 100;
    const std::uint64_t generation = generation_;
    exchange_.start(std::move(request), [this, generation](const serial::ExchangeResult& result) {
        if (generation == generation_) loaderReplied(result);
    });
}

void FirmwareDownload::modbusReplied(const serial::ExchangeResult& result) {
    // A silent RX5 may be in its loader already (an update that stopped half-way): go on there.
    if (result.outcome == serial::Outcome::Timeout) {
        next(kStepSwitchToLoader);
        return;
    }
    // The echo, and nothing else, starts the update.
    if (result.outcome != serial::Outcome::Reply) {
        fail(msg::kUpdateStartFailed);
        return;
    }
    // A reply to the start moves to kStepConfirm, and a reply to the confirmation moves to
    // kStepSwitchToLoader.
    next(step_ + 1);
}

void FirmwareDownload::loaderReplied(const serial::ExchangeResult& result) {
    if (result.outcome == serial::Outcome::Timeout) {
        // A timed-out clear lengthens the next download's clear time-out by kClearTimeoutTicks, up
        // to kMaxClearExtraTicks extra; this download still fails.
        if (step_ == kStepClear && clearExtra_ < kMaxClearExtraTicks) clearExtra_ += kClearTimeoutTicks;
        // An RX2 whose loader is silent from the first request was most likely not put into it.
        const bool rx2NotInLoader = image_->model == Model::RX2 && step_ == kStepOptionBytes;
        fail(std::string(msg::kTimeout) + (rx2NotInLoader ? msg::kRx2LoaderHint : ""));
        return;
    }
    const std::vector<std::uint8_t>& r = result.received;
    std::uint8_t sum = 0;
    // The last byte must equal the 8-bit sum of all bytes before it, and at least five bytes are
    // needed because indexes 3 and 4 are read below.
    for (std::size_t i = 0; i + 1 < r.size(); ++i) sum = static_cast<std::uint8_t>(sum + r[i]);
    if (r.size() < 5 || sum != r.back()) {
        fail(msg::kLoaderChecksumWrong);
        return;
    }
    const int n = static_cast<int>(image_->records.size());
    if (step_ == kStepOptionBytes) {
        // Both option bytes must match the configured ones before memory is cleared.
        if (r[3] != settings_.optionBytes[0] || r[4] != settings_.optionBytes[1]) return fail(msg::kOptionByteWrong);
        next(kStepClear);
    } else if (step_ == kStepClear) {
        if (!StatusGood(r[3])) return fail(msg::kClearMemoryFailed);
        next(kStepPrepare);
    } else if (step_ == kStepPrepare) {
        // The prepare reply is accepted on its checksum alone.
        next(kStepFirstRecord);
    } else if (step_ >= kStepFirstRecord && step_ < kStepFirstRecord + n) {
        if (!StatusGood(r[3])) return fail(msg::kWriteMemoryFailed);
        ++recordsWritten_;
        recordProgress();
        // After the reply for the last record the verify step follows: for n = 3 the writes are
        // steps 6, 7 and 8, and the reply to step 8 leads to kStepVerify instead of step 9.
        next(step_ + 1 == kStepFirstRecord + n ? static_cast<int>(kStepVerify) : step_ + 1);
    } else if (step_ == kStepVerify) {
        // Only 0xFF at index 3 is taken as a checksum mismatch.
        if (r[3] == 0xFF) return fail(msg::kMemoryChecksumWrong);
        next(kStepDone);
    }
}

void FirmwareDownload::next(int step) {
    step_ = step;
    if (hooks_.progress) hooks_.progress(Percent(step_, static_cast<int>(image_->records.size())));
    // Success removes the journal entry, since nothing is left unfinished.
    if (step_ == kStepDone) {
        running_ = false;
        if (recording_) {
            recording_ = false;
            journal_->remove(entry_);
            noteJournal();
        }
        status(msg::kUpdateSucceeded, ui::colors::kLime);
        if (hooks_.notice) hooks_.notice(image_->model == Model::RX5 ? shell::NoticeMode::UpdateDoneRx5 : shell::NoticeMode::UpdateDoneRx2);
        if (hooks_.ended) hooks_.ended(true);
        return;
    }
    // A requested stop takes effect here, between a reply and the next request, so no request is
    // cut off half-way.
    if (stopHere()) return;
    send();
}

void FirmwareDownload::fail(const std::string& text) {
    // The bar stays where the update stopped.
    running_ = false;
    // Bumping generation_ drops any callback still pending for this download.
    ++generation_;
    step_ = kStepAborted;
    // A stop the user asked for is recorded as cancelled; any other failure is recorded as failed.
    recordEnd(stopRequested_ ? journal::State::Cancelled : journal::State::Failed, text);
    status(text, ui::colors::kRed);
    if (hooks_.ended) hooks_.ended(false);
}

void FirmwareDownload::recordIn(journal::Journal* journal, std::string port, std::string file) {
    journal_ = journal;
    // The entry is only prepared here; it is written from loaderEntered on, and a null journal
    // leaves recording off.
    entry_ = {};
    entry_.kind = journal::Kind::FirmwareUpdate;
    entry_.port = std::move(port);
    entry_.file = std::move(file);
}

// From here the controller may no longer run its own program: the update is recorded before
// anything is sent to the loader.
void FirmwareDownload::loaderEntered() {
    inLoader_ = true;
    // The loader can be entered twice for an RX5 (at the confirmation and at the switch step);
    // only the first entry writes a Running entry.
    if (recording_ || !journal_) return;
    recording_ = true;
    entry_.address = target_.address;
    entry_.model = identifiedModel_;
    entry_.version = 0;
    entry_.started = text::UtcTimestamp(journal_->nowMs(), false);
    entry_.done = 0;
    // The count is capped at journal::kMaxItems, and done is always kept within it.
    entry_.count = std::min(static_cast<int>(image_->records.size()), journal::kMaxItems);
    entry_.state = journal::State::Running;
    entry_.reason.clear();
    journal_->put(entry_);
    noteJournal();
}

void FirmwareDownload::recordProgress() {
    // The entry is rewritten only after at least count/kSaveSteps more records (and at least one)
    // since the last saved figure, so the number of journal writes stays bounded.
    const int step = std::max(1, entry_.count / journal::kSaveSteps);
    if (!recording_ || recordsWritten_ - entry_.done < step) return;
    entry_.done = std::min(recordsWritten_, entry_.count);
    journal_->put(entry_);
    noteJournal();
}

void FirmwareDownload::recordEnd(journal::State state, const std::string& reason) {
    // Nothing is written when the loader was never reached or the entry has already ended.
    if (!recording_) return;
    recording_ = false;
    entry_.done = std::min(recordsWritten_, entry_.count);
    entry_.state = state;
    entry_.reason = reason;
    journal_->put(entry_);
    noteJournal();
}

void FirmwareDownload::noteJournal() {
    // Only the first journal failure of a download is kept.
    if (!journalFailure_) journalFailure_ = journal_->failure();
}

}  // namespace korvan::firmware
