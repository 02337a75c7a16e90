#pragma once
// The monitor window's word on write transfers that did not finish in an earlier run: when a
// station connects and the journal holds an entry for its controller, the window says what was
// interrupted, when and how far. A download or broadcast from a file is offered again (Yes opens
// the same file and starts the same transfer, with the window's usual questions); a program or
// menu write names the menu that writes it again. Each entry is told once a run.
#include <set>
#include <string>

#include "monitor/monitor_engine.hpp"
#include "paramset/parameter_sets.hpp"

namespace korvan::paramset {

// "请由 参数 > 过程控制规划 重新写入" and the like: where a program or menu write is made again.
std::string RepeatHint(journal::Kind kind);

class UnfinishedTransfers : public monitor::MonitorObserver {
public:
    UnfinishedTransfers(monitor::MonitorEngine& engine, ParameterSets& sets, ParameterSetsHost& host);

    void reading(const monitor::Reading& reading) override;

private:
    void offer(const journal::Entry& entry, int station);

    monitor::MonitorEngine& engine_;
    ParameterSets& sets_;
    ParameterSetsHost& host_;
    std::set<std::string> told_;  // the journal lines told already
    monitor::Subscription subscription_;
};

}  // namespace korvan::paramset
