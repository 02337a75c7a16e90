#pragma once
// Reading and writing the menu settings of an RX7 through the monitor engine, as pending work:
// one item (select, level, hide), all 93 items (279 requests), or writing all (hide word, then
// level word, 186 writes). The transfer keeps its own item code and settings: edits in the window
// while it runs change neither. It runs as a transfer of the engine: pinned to its station, an item
// whose request failed sent again from its select write, a bounded number of times.
#include <functional>
#include <optional>

#include "menusetup/menu_set.hpp"
#include "monitor/transfer_runner.hpp"

namespace korvan::menusetup {

class MenuTransfer : public monitor::TransferRunner {
public:
    struct Listener {
        std::function<void(int percent)> progress;                       // 0..100
        std::function<void(int level, int hide)> singleRead;              // one item read
        std::function<void(int item, int level, int hide)> itemRead;      // each item of a read-all
        std::function<void(const MenuSet& set)> readAllComplete;
        std::function<void()> writeAllComplete;
        // Ended before the end: failed, cancelled or abandoned.
        std::function<void(const monitor::TransferOutcome& outcome)> stopped;
    };
    explicit MenuTransfer(Listener listener);

    // Each goes to `target` only, an item sent again at most `retries` times; each refused (false)
    // while another operation runs or, for one item, when `code` is no item.
    bool startSingleRead(const monitor::WorkTarget& target, int code, int retries);
    bool startReadAll(const monitor::WorkTarget& target, int retries);
    bool startWriteAll(const monitor::WorkTarget& target, const MenuSet& set, int retries);
    bool busy() const { return active(); }

private:
    enum class Op { SingleRead, ReadAll, WriteAll };
    void start(Op op, const monitor::WorkTarget& target, std::vector<int> items, int retries);
    bool store(int item, int request, std::span<const std::uint16_t> words) override;
    void completed() override;

    Listener listener_;
    Op op_ = Op::ReadAll;
    std::vector<int> items_;  // the menu items, in order
    int level_ = 0;
    int hide_ = 0;
    MenuSet set_;
};

}  // namespace korvan::menusetup
