#include "firmware/download.hpp"

#include <algorithm>

#include "protocol/frame.hpp"
#include "protocol/messages.hpp"

namespace korvan::firmware {
namespace {

constexpr std::uint8_t kCmdWrite = 0x01, kCmdClear = 0x03, kCmdOptionBytes = 0x05, kCmdVerify = 0x06, kCmdPrepare = 0x07;

bool StatusGood(std::uint8_t status) { return status < 0x10; }

}  // namespace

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

bool FirmwareDownload::start(const FirmwareImage& image, int address, Hooks hooks) {
    abort();
    // Nothing of a file that failed a check is ever sent.
    if (!image.valid() || image.records.empty() || image.model == Model::Unknown) return false;
    image_ = &image;
    address_ = address;
    hooks_ = std::move(hooks);
    running_ = true;
    ++generation_;
    status("", ui::colors::kWhite);
    if (hooks_.progress) hooks_.progress(0);
    if (image.model == Model::RX2) port_.setLineSettings(kLoaderLine);
    step_ = image.model == Model::RX5 ? kStepStart : kStepOptionBytes;
    send();
    return true;
}

void FirmwareDownload::abort() {
    if (!running_) return;
    running_ = false;
    ++generation_;
    scheduler_.cancel(pause_);
    pause_ = 0;
    exchange_.cancel();
    step_ = kStepAborted;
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
        if (hooks_.notice) hooks_.notice(NoticeMode::UpdateStarts);
        const std::uint64_t generation = generation_;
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
        sendLoader(kCmdClear, {0x01}, kClearTimeoutTicks + clearExtra_);
    } else if (step_ == kStepPrepare) {
        sendLoader(kCmdPrepare, {}, kShortTimeoutTicks);
    } else if (step_ >= kStepFirstRecord && step_ < kStepFirstRecord + n) {
        if (step_ == kStepFirstRecord) status(msg::kStepWriting, ui::colors::kYellow);
        const FirmwareRecord& r = image_->records[static_cast<std::size_t>(step_ - kStepFirstRecord)];
        std::vector<std::uint8_t> payload;
        payload.reserve(r.data.size() + 3);
        payload.push_back(static_cast<std::uint8_t>(r.data.size()));
        payload.push_back(static_cast<std::uint8_t>(r.address >> 8));
        payload.push_back(static_cast<std::uint8_t>(r.address & 0xFF));
        for (std::uint8_t b : r.data) payload.push_back(b);
        sendLoader(kCmdWrite, std::move(payload), kWriteTimeoutTicks);
    } else if (step_ == kStepVerify) {
        status(msg::kStepVerifyChecksum, ui::colors::kLime);
        sendLoader(kCmdVerify, {static_cast<std::uint8_t>(image_->checksum & 0xFF), static_cast<std::uint8_t>(image_->checksum >> 8)},
                   kVerifyTimeoutTicks);
    }
}

void FirmwareDownload::sendModbusStart() {
    serial::ExchangeRequest request;
    const bool start = step_ == kStepStart;
    request.request = protocol::Request::Write(static_cast<std::uint8_t>(address_),
                                              start ? settings_.startRegister : settings_.confirmRegister,
                                              start ? settings_.startValue : settings_.confirmValue);
    request.framing = serial::Framing::Ascii;  // always ASCII, whatever the PC's framing
    request.completion = serial::Completion::LineFeed;
    request.timeoutTicks = kStartTimeoutTicks;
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
    next(step_ + 1);
}

void FirmwareDownload::loaderReplied(const serial::ExchangeResult& result) {
    if (result.outcome == serial::Outcome::Timeout) {
        if (step_ == kStepClear && clearExtra_ < kMaxClearExtraTicks) clearExtra_ += kClearTimeoutTicks;
        fail(msg::kTimeout);
        return;
    }
    const std::vector<std::uint8_t>& r = result.received;
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i + 1 < r.size(); ++i) sum = static_cast<std::uint8_t>(sum + r[i]);
    if (r.size() < 5 || sum != r.back()) {
        fail(msg::kLoaderChecksumWrong);
        return;
    }
    const int n = static_cast<int>(image_->records.size());
    if (step_ == kStepOptionBytes) {
        if (r[3] != settings_.optionBytes[0] || r[4] != settings_.optionBytes[1]) return fail(msg::kOptionByteWrong);
        next(kStepClear);
    } else if (step_ == kStepClear) {
        if (!StatusGood(r[3])) return fail(msg::kClearMemoryFailed);
        next(kStepPrepare);
    } else if (step_ == kStepPrepare) {
        next(kStepFirstRecord);
    } else if (step_ >= kStepFirstRecord && step_ < kStepFirstRecord + n) {
        if (!StatusGood(r[3])) return fail(msg::kWriteMemoryFailed);
        next(step_ + 1 == kStepFirstRecord + n ? static_cast<int>(kStepVerify) : step_ + 1);
    } else if (step_ == kStepVerify) {
        if (r[3] == 0xFF) return fail(msg::kMemoryChecksumWrong);
        next(kStepDone);
    }
}

void FirmwareDownload::next(int step) {
    step_ = step;
    const int n = static_cast<int>(image_->records.size());
    if (hooks_.progress) hooks_.progress(step_ > 0xEFFF ? 100 : std::min(100, step_ * 100 / n + 6));
    if (step_ == kStepDone) {
        running_ = false;
        status(msg::kUpdateSucceeded, ui::colors::kLime);
        if (hooks_.notice) hooks_.notice(image_->model == Model::RX5 ? NoticeMode::UpdateDoneRx5 : NoticeMode::UpdateDoneRx2);
        if (hooks_.ended) hooks_.ended(true);
        return;
    }
    send();
}

void FirmwareDownload::fail(const char* text) {
    running_ = false;
    ++generation_;
    step_ = kStepAborted;
    status(text, ui::colors::kRed);
    if (hooks_.progress) hooks_.progress(100);
    if (hooks_.ended) hooks_.ended(false);
}

}  // namespace korvan::firmware
