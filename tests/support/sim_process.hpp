#pragma once
// korvan-sim as a child process for one test: it prints the device it serves (a pseudo-terminal,
// or the --device it was given) as its first line; it is stopped when the handle goes.
// Test programs that use it define KORVAN_SIM_PATH.
#include <signal.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/process.hpp"

namespace korvan::testing {

class KorvanSim {
public:
    static constexpr std::int64_t kStartMs = 5000;

    // `args` are korvan-sim's options, e.g. {"--pty", "--line", "9600,8,N,1,RTU", "--controller", "rx2@1"}.
    explicit KorvanSim(std::vector<std::string> args) {
        args.insert(args.begin(), KORVAN_SIM_PATH);
        child_ = std::make_unique<ChildProcess>(args);
        if (auto first = child_->readLine(kStartMs)) device_ = *first;
    }
    ~KorvanSim() {
        child_->signal(SIGTERM);
        child_->waitExit(2000);  // the ChildProcess kills it if it is still there
    }
    KorvanSim(const KorvanSim&) = delete;
    KorvanSim& operator=(const KorvanSim&) = delete;

    // Empty when it printed none in time.
    const std::string& device() const { return device_; }
    ChildProcess& process() { return *child_; }

private:
    std::unique_ptr<ChildProcess> child_;
    std::string device_;
};

}  // namespace korvan::testing
