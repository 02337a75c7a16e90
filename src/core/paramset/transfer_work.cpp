#include "paramset/transfer_work.hpp"

#include <utility>

#include "protocol/messages.hpp"

namespace korvan::paramset {

namespace cat = korvan::parameters;

namespace {

constexpr int kPermille = 1000;
// RX7 registers a download depends on: the SV control mode (a single download refuses from 2 on)
// and the hardware options (bit 1: remote input).
constexpr std::uint16_t kRx7SvControlMode = 0x1120;
constexpr std::uint16_t kRx7HardwareOptions = 0x1180;

monitor::WorkRequest Read(std::uint16_t reg) { return {3, reg, 1, false}; }
monitor::WorkRequest Write(std::uint16_t reg, std::uint16_t value, bool broadcast) { return {6, reg, value, broadcast}; }

}  // namespace

// ---- upload -------------------------------------------------------------------------------------

bool UploadWork::start(std::uint8_t modelCode, std::uint16_t unlockWord) {
    const auto plan = uploadPlan(modelCode);
    if (!plan) return false;
    plan_ = *plan;
    model_ = modelCode;
    unlockWord_ = unlockWord;
    unlockPending_ = plan_.unlockFirst;
    count_ = 0;
    scratch_.fill(0);
    active_ = true;
    return true;
}

std::optional<monitor::WorkRequest> UploadWork::next() {
    if (!active_) return std::nullopt;
    sentUnlock_ = unlockPending_;
    if (unlockPending_) return Write(cat::unlockRegister(model_).value_or(0), unlockWord_, false);
    return Read(uploadRegister(model_, count_));
}

void UploadWork::done(std::span<const std::uint16_t> words) {
    if (!active_) return;
    if (sentUnlock_) {
        unlockPending_ = false;
        return;
    }
    if (words.empty()) return;  // not a read reply: ask again
    storeUploadWord(scratch_, model_, count_, words[0]);
    ++count_;
    if (count_ < plan_.reads) {
        if (events.progress) events.progress(static_cast<int>(count_ * kPermille / plan_.reads));
        return;
    }
    active_ = false;
    if (complete) complete(scratch_);
}

void UploadWork::abandon() {
    if (!active_) return;
    active_ = false;
    if (events.stopped) events.stopped();
}

// ---- download -----------------------------------------------------------------------------------

void DownloadWork::start(Start start) {
    setup_ = std::move(start);
    facts_.clear();
    plan_.clear();
    position_ = 0;
    index_ = 0;
    writing_ = false;
    unlockPending_ = sentUnlock_ = false;
    active_ = true;
    if (setup_.factRegisters.empty()) beginWrites();
}

void DownloadWork::beginWrites() {
    auto plan = setup_.decide ? setup_.decide(facts_) : std::nullopt;
    if (!plan) {
        active_ = false;
        return;
    }
    plan_ = std::move(*plan);
    writing_ = true;
    if (started) started();
    if (plan_.empty()) {
        active_ = false;
        if (complete) complete();
        return;
    }
    unlockPending_ = plan_.front().unlockFirst;
}

std::optional<monitor::WorkRequest> DownloadWork::next() {
    if (!active_) return std::nullopt;
    if (!writing_) return Read(setup_.factRegisters[facts_.size()]);
    const DownloadWrite& item = plan_[position_];
    sentUnlock_ = unlockPending_;
    if (unlockPending_) return Write(setup_.unlockRegister, setup_.unlockWord, setup_.broadcast);
    return Write(item.reg, item.value, setup_.broadcast);
}

void DownloadWork::done(std::span<const std::uint16_t> words) {
    if (!active_) return;
    if (!writing_) {
        if (words.empty()) return;
        facts_.push_back(words[0]);
        if (facts_.size() == setup_.factRegisters.size()) beginWrites();
        return;
    }
    if (sentUnlock_) {
        // The unlock (its echo, or the pacing time of a broadcast one) is not an item.
        unlockPending_ = false;
        return;
    }
    index_ = plan_[position_].item + 1;
    ++position_;
    if (position_ < plan_.size()) {
        unlockPending_ = plan_[position_].unlockFirst;
        if (events.progress && setup_.itemCount > 0) events.progress(index_ * kPermille / setup_.itemCount);
        return;
    }
    active_ = false;
    if (complete) complete();
}

void DownloadWork::rejected() {
    // The controller took neither the unlock nor the item: both go again.
    if (active_ && writing_) unlockPending_ = plan_[position_].unlockFirst;
}

void DownloadWork::abandon() {
    if (!active_) return;
    active_ = false;
    if (events.stopped) events.stopped();
}

std::optional<DownloadWork::Start> downloadStart(std::uint8_t modelCode, std::uint16_t version, const ParameterImage& image,
                                                 bool broadcast, std::uint16_t unlockWord,
                                                 std::function<void(const std::string& text)> refused,
                                                 std::shared_ptr<StationFacts> facts) {
    const Family family = cat::familyOf(modelCode);
    const auto unlock = cat::unlockRegister(modelCode);
    if (family == Family::Other || !unlock) return std::nullopt;
    DownloadWork::Start start;
    if (family == Family::Rx7) start.factRegisters = {kRx7SvControlMode, kRx7HardwareOptions};
    start.decide = [family, version, broadcast, image, refused = std::move(refused), facts](
                       std::span<const std::uint16_t> read) -> std::optional<std::vector<DownloadWrite>> {
        StationFacts f{version, 0};
        if (family == Family::Rx7 && read.size() == 2) {
            if (!broadcast && read[0] > 1) {
                if (refused) refused(msg::kSwitchSvControlFirst);
                return std::nullopt;
            }
            f.hardwareOptions = read[1];
        }
        if (facts) *facts = f;
        return downloadPlan(family, image, f);
    };
    start.itemCount = downloadItemCount(family);
    start.broadcast = broadcast;
    start.unlockRegister = *unlock;
    start.unlockWord = unlockWord;
    return start;
}

}  // namespace korvan::paramset
