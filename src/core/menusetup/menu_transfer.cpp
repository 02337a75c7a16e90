/*
 * Turns each operation into one engine transfer item per menu item, runs it through
 * TransferRunner, takes read words in store and the end of the run in completed. An item's read
 * words arrive in request order, so the level waits in level_ until the hide word completes the
 * pair. Read-all results collect in set_, and the Listener hears of each item and of the end.
 */
#include "menusetup/menu_transfer.hpp"


namespace korvan::menusetup {
namespace {

using monitor::WorkRequest;

constexpr int kSelectForReading = 2;

// The value goes in bits 12..15 and the item code in bits 0..11, so selecting item 205 for reading
// gives (2 << 12) | 205 = 0x20CD.
WorkRequest Write(std::uint16_t reg, int value, int code) {
    return WorkRequest{6, reg, static_cast<std::uint16_t>((value & 0xF) << 12 | (code & 0xFFF)), false};
}

}  // namespace

MenuTransfer::MenuTransfer(Listener listener) : listener_(std::move(listener)) {
    // The engine reports progress in thousandths, so 537 becomes 53 percent.
    events.progress = [this](int permille) {
        if (listener_.progress) listener_.progress(permille / 10);
    };
    events.stopped = [this](const monitor::TransferOutcome& outcome) {
        if (listener_.stopped) listener_.stopped(outcome);
    };
}

bool MenuTransfer::startSingleRead(const monitor::WorkTarget& target, int code, int retries) {
    const auto item = ItemOfCode(code);
    if (busy() || !item) return false;
    start(Op::SingleRead, target, {*item}, retries);
    return true;
}

bool MenuTransfer::startReadAll(const monitor::WorkTarget& target, int retries) {
    if (busy()) return false;
    // The set is cleared here so that items whose reads never arrive stay unknown.
    set_ = MenuSet{};
    std::vector<int> all(kItemCount);
    for (int i = 0; i < kItemCount; ++i) all[static_cast<std::size_t>(i)] = i;
    start(Op::ReadAll, target, std::move(all), retries);
    return true;
}

bool MenuTransfer::startWriteAll(const monitor::WorkTarget& target, const MenuSet& set, int retries) {
    if (busy()) return false;
    // The set is copied here, so later edits in the window do not change what is written.
    set_ = set;
    std::vector<int> all(kItemCount);
    for (int i = 0; i < kItemCount; ++i) all[static_cast<std::size_t>(i)] = i;
    start(Op::WriteAll, target, std::move(all), retries);
    return true;
}

// A read selects the item with its hide register, then reads its level and hide words; a write
// gives the hide word, then the level word.
void MenuTransfer::start(Op op, const monitor::WorkTarget& target, std::vector<int> items, int retries) {
    op_ = op;
    items_ = std::move(items);
    std::vector<monitor::TransferItem> requests;
    for (int item : items_) {
        const int code = ItemCode(item);
        const auto i = static_cast<std::size_t>(item);
        if (op == Op::WriteAll)
            requests.push_back({{Write(kHideRegister, set_.hide[i], code), Write(kLevelRegister, set_.level[i], code)}});
        else
            requests.push_back({{Write(kHideRegister, kSelectForReading, code), WorkRequest{3, kLevelRegister, 1, false},
                                 WorkRequest{3, kHideRegister, 1, false}}});
    }
    run(target, std::move(requests), retries, op == Op::WriteAll);
}

bool MenuTransfer::store(int n, int request, std::span<const std::uint16_t> words) {
    const int value = words[0] & 0xFF;
    // Request 0 is the select write. Request 1 reads the level and request 2 the hide word, which
    // arrives after the level and completes the item.
    if (request == 1) {
        level_ = value;
        return true;
    }
    hide_ = value;
    if (op_ != Op::ReadAll) return true;
    // n indexes items_, which maps it back to the menu item.
    const int item = items_[static_cast<std::size_t>(n)];
    const auto i = static_cast<std::size_t>(item);
    set_.level[i] = level_;
    set_.hide[i] = hide_;
    set_.known[i] = true;
    if (listener_.itemRead) listener_.itemRead(item, level_, hide_);
    return true;
}

void MenuTransfer::completed() {
    // Progress is reported as 100 whatever the engine's last report was.
    if (listener_.progress) listener_.progress(100);
    switch (op_) {
        case Op::SingleRead:
            // In a single read, level_ and hide_ hold the pair of the one item read.
            if (listener_.singleRead) listener_.singleRead(level_, hide_);
            break;
        case Op::ReadAll:
            if (listener_.readAllComplete) listener_.readAllComplete(set_);
            break;
        case Op::WriteAll:
            if (listener_.writeAllComplete) listener_.writeAllComplete();
            break;
    }
}

}  // namespace korvan::menusetup
