#include "menusetup/menu_transfer.hpp"

#include <algorithm>

namespace korvan::menusetup {
namespace {

using monitor::WorkRequest;

constexpr int kSelectForReading = 2;

WorkRequest Write(std::uint16_t reg, int value, int code) {
    return WorkRequest{6, reg, static_cast<std::uint16_t>((value & 0xF) << 12 | (code & 0xFFF)), false};
}

}  // namespace

bool MenuTransfer::startSingleRead(int code) {
    const auto item = ItemOfCode(code);
    if (busy() || !item) return false;
    op_ = Op::SingleRead;
    phase_ = Phase::Select;
    item_ = *item;
    return true;
}

bool MenuTransfer::startReadAll() {
    if (busy()) return false;
    op_ = Op::ReadAll;
    phase_ = Phase::Select;
    item_ = 0;
    set_ = MenuSet{};
    if (listener_.progress) listener_.progress(0);
    return true;
}

bool MenuTransfer::startWriteAll(const MenuSet& set) {
    if (busy()) return false;
    op_ = Op::WriteAll;
    phase_ = Phase::Select;
    item_ = 0;
    set_ = set;
    if (listener_.progress) listener_.progress(0);
    return true;
}

std::optional<WorkRequest> MenuTransfer::next() {
    const auto i = static_cast<std::size_t>(item_);
    switch (op_) {
        case Op::Idle: return std::nullopt;
        case Op::WriteAll:
            if (phase_ == Phase::Select) return Write(kHideRegister, set_.hide[i], code());
            return Write(kLevelRegister, set_.level[i], code());
        case Op::SingleRead:
        case Op::ReadAll:
            if (phase_ == Phase::Select) return Write(kHideRegister, kSelectForReading, code());
            return WorkRequest{3, phase_ == Phase::Level ? kLevelRegister : kHideRegister, 1, false};
    }
    return std::nullopt;
}

void MenuTransfer::done(std::span<const std::uint16_t> words) {
    const auto i = static_cast<std::size_t>(item_);
    if (op_ == Op::WriteAll) {
        if (phase_ == Phase::Select) {
            phase_ = Phase::Level;
            return;
        }
        return itemDone();
    }
    if (op_ == Op::Idle) return;
    switch (phase_) {
        case Phase::Select: phase_ = Phase::Level; return;
        case Phase::Level:
            if (words.empty()) return;
            level_ = words[0] & 0xFF;
            phase_ = Phase::Hide;
            return;
        case Phase::Hide: {
            if (words.empty()) return;
            const int hide = words[0] & 0xFF;
            if (op_ == Op::SingleRead) {
                op_ = Op::Idle;
                if (listener_.singleRead) listener_.singleRead(level_, hide);
                return;
            }
            set_.level[i] = level_;
            set_.hide[i] = hide;
            set_.known[i] = true;
            if (listener_.itemRead) listener_.itemRead(item_, level_, hide);
            return itemDone();
        }
    }
}

void MenuTransfer::itemDone() {
    phase_ = Phase::Select;
    ++item_;
    if (listener_.progress) listener_.progress(std::min(item_ * 10 / 9, 100));
    if (item_ < kItemCount) return;
    const Op finished = op_;
    op_ = Op::Idle;
    if (finished == Op::ReadAll && listener_.readAllComplete) listener_.readAllComplete(set_);
    if (finished == Op::WriteAll && listener_.writeAllComplete) listener_.writeAllComplete();
}

void MenuTransfer::abandon() {
    if (op_ == Op::Idle) return;
    op_ = Op::Idle;
    if (listener_.stopped) listener_.stopped();
}

}  // namespace korvan::menusetup
