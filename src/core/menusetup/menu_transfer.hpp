#pragma once
// Reading and writing the menu settings of an RX7 through the monitor engine, as pending work:
// one item (select, level, hide), all 93 items (279 requests), or writing all (hide word, then
// level word, 186 writes). The transfer keeps its own item code and settings: edits in the window
// while it runs change neither. A request whose reply failed is sent again at the next turn.
#include <functional>
#include <optional>

#include "menusetup/menu_set.hpp"
#include "monitor/monitor_hooks.hpp"

namespace korvan::menusetup {

class MenuTransfer : public monitor::PendingWork {
public:
    struct Listener {
        std::function<void(int percent)> progress;                       // 0..100
        std::function<void(int level, int hide)> singleRead;              // one item read
        std::function<void(int item, int level, int hide)> itemRead;      // each item of a read-all
        std::function<void(const MenuSet& set)> readAllComplete;
        std::function<void()> writeAllComplete;
        std::function<void()> stopped;                                    // abandoned before the end
    };
    explicit MenuTransfer(Listener listener) : listener_(std::move(listener)) {}

    // Each refused (false) while another operation runs or, for one item, when `code` is no item.
    bool startSingleRead(int code);
    bool startReadAll();
    bool startWriteAll(const MenuSet& set);
    bool busy() const { return op_ != Op::Idle; }

    std::optional<monitor::WorkRequest> next() override;
    void done(std::span<const std::uint16_t> words) override;
    void abandon() override;

private:
    enum class Op { Idle, SingleRead, ReadAll, WriteAll };
    enum class Phase { Select, Level, Hide };  // reading; writing uses Select for the hide word
    void itemDone();
    int code() const { return ItemCode(item_); }

    Listener listener_;
    Op op_ = Op::Idle;
    Phase phase_ = Phase::Select;
    int item_ = 0;
    int level_ = 0;
    MenuSet set_;
};

}  // namespace korvan::menusetup
