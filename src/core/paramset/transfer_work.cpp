/*
 * Runs whole-set uploads and downloads on the monitor engine's TransferRunner, which calls store
 * with each reply and completed at the end of a run. An upload fills a scratch image and hands it
 * over only in completed. A download runs twice: the fact reads, collected while writing_ is
 * false, then the writes that beginWrites plans through decide, so only the second completed
 * reaches complete. downloadStart builds the Start whose decide turns the facts into a plan or a
 * refusal.
 */
#include "paramset/transfer_work.hpp"

#include <utility>

#include "family/family.hpp"
#include "protocol/messages.hpp"

namespace korvan::paramset {

namespace cat = korvan::family;

namespace {

// Read asks for one word of reg and is never broadcast; Write carries the value and the broadcast
// flag.
monitor::WorkRequest Read(std::uint16_t reg) { return {3, reg, 1, false}; }
monitor::WorkRequest Write(std::uint16_t reg, std::uint16_t value, bool broadcast) { return {6, reg, value, broadcast}; }

}  // namespace

// ---- upload -------------------------------------------------------------------------------------

bool UploadWork::start(const WorkTarget& target, std::uint16_t unlockWord, int retries) {
    const auto plan = uploadPlan(target.model);
    if (!plan) return false;
    model_ = target.model;
    // Cleared so a slot the dump never delivers reads 0, not a value of an earlier upload.
    scratch_.fill(0);
    std::vector<monitor::TransferItem> items;
    if (plan->dump) {
        // One dump of every slot; an RX1 is unlocked before it answers.
        monitor::TransferItem dump{{Read(uploadRegister(model_, 0))}, static_cast<int>(plan->reads)};
        if (plan->unlockFirst)
            dump.requests.insert(dump.requests.begin(), Write(cat::unlockRegister(model_).value_or(0), unlockWord, false));
        items.push_back(std::move(dump));
    } else {
        for (std::size_t n = 0; n < plan->reads; ++n) items.push_back({{Read(uploadRegister(model_, n))}});
    }
    run(target, std::move(items), retries, false);
    return true;
}

bool UploadWork::store(int item, int /*request*/, std::span<const std::uint16_t> words) {
    // Only the first reply word is used; item is the read index a word layout stores by, while a
    // dump word brings its own slot.
    storeUploadWord(scratch_, model_, static_cast<std::size_t>(item), words[0]);
    return true;
}

void UploadWork::completed() {
    if (complete) complete(scratch_);
}

// ---- download -----------------------------------------------------------------------------------

void DownloadWork::start(const WorkTarget& target, Start start, int retries) {
    setup_ = std::move(start);
    target_ = target;
    retries_ = retries;
    // Facts of an earlier download are dropped so decide sees only this run's reads, in
    // factRegisters order.
    facts_.clear();
    writing_ = false;
    std::vector<monitor::TransferItem> reads;
    for (std::uint16_t reg : setup_.factRegisters) reads.push_back({{Read(reg)}});
    run(target, std::move(reads), retries, false);
}

bool DownloadWork::store(int /*item*/, int /*request*/, std::span<const std::uint16_t> words) {
    if (!writing_) facts_.push_back(words[0]);
    return true;
}

void DownloadWork::completed() {
    if (!writing_) return beginWrites();
    if (complete) complete();
}

void DownloadWork::beginWrites() {
    auto plan = setup_.decide ? setup_.decide(facts_) : std::nullopt;
    // Without a plan (refused, or no decide) the work stops here: writing_ stays false and neither
    // started nor complete is called.
    if (!plan) return;
    writing_ = true;
    if (started) started();
    const bool all = setup_.broadcast;
    std::vector<monitor::TransferItem> items;
    for (const DownloadWrite& w : *plan) {
        monitor::TransferItem item{{Write(w.reg, w.value, all)}};
        // The unlock sits inside the item, so a retry of the item repeats it too.
        if (w.unlockFirst) item.requests.insert(item.requests.begin(), Write(setup_.unlockRegister, setup_.unlockWord, all));
        items.push_back(std::move(item));
    }
    run(target_, std::move(items), retries_, true);
}

std::optional<DownloadWork::Start> downloadStart(std::uint8_t modelCode, std::uint16_t version, const ParameterImage& image,
                                                 bool broadcast, std::uint16_t unlockWord,
                                                 std::function<void(const std::string& text)> refused,
                                                 std::shared_ptr<StationFacts> facts) {
    const family::FamilyEntry* fam = family::find(modelCode);
    const auto unlock = cat::unlockRegister(modelCode);
    if (!fam || !unlock) return std::nullopt;
    const Family family = fam->id;
    // The SV control mode (a single download refuses from 2 on) and the hardware options (bit 1:
    // remote input), where the family's download reads them.
    const bool readsFirst = fam->downloadReads.svControlMode != 0;
    DownloadWork::Start start;
    // Only a family naming an SV control mode register reads facts, in this order, which read[0]
    // and read[1] below rely on.
    if (readsFirst) start.factRegisters = {fam->downloadReads.svControlMode, fam->downloadReads.hardwareOptions};
    start.decide = [family, readsFirst, version, broadcast, image, refused = std::move(refused), facts](
                       std::span<const std::uint16_t> read) -> std::optional<std::vector<DownloadWrite>> {
        StationFacts f{version, 0};
        // With any other count of words the facts keep hardware options 0; a broadcast skips the
        // mode check but still takes the options.
        if (readsFirst && read.size() == 2) {
            if (!broadcast && read[0] > 1) {
                if (refused) refused(msg::kSwitchSvControlFirst);
                return std::nullopt;
            }
            f.hardwareOptions = read[1];
        }
        if (facts) *facts = f;
        return downloadPlan(family, image, f);
    };
    start.broadcast = broadcast;
    start.unlockRegister = *unlock;
    start.unlockWord = unlockWord;
    return start;
}

}  // namespace korvan::paramset
