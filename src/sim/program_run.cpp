#include "sim/program_run.hpp"

#include <algorithm>
#include <cmath>

namespace korvan::sim {
namespace {

constexpr double kMinuteMs = 60000.0;
// Steps of zero time pass in no time at all; a chain of them that links back on itself would
// never let time go on. After this many such steps in a row the program holds where it is.
constexpr int kMaxInstantSteps = 4096;

}  // namespace

void ProgramRun::start(const ProgramMemory& memory, double fromTenths) {
    state_ = State::Running;
    program_ = std::clamp(memory.startProgram(), 0, memory.programCount() - 1);
    step_ = std::clamp(memory.startStep(), 0, memory.stepsPerProgram() - 1);
    cycle_ = 0;
    elapsedMs_ = 0;
    fromTenths_ = fromTenths;
}

double ProgramRun::stepMs(const ProgramMemory& memory) const { return memory.stepTime(program_, step_) * kMinuteMs; }

void ProgramRun::advance(const ProgramMemory& memory, double ms) {
    int instant = 0;
    while (state_ == State::Running && ms >= 0) {
        const double left = stepMs(memory) - elapsedMs_;
        if (left > ms) {
            elapsedMs_ += ms;
            return;
        }
        ms -= std::max(left, 0.0);
        if (left <= 0 && ++instant > kMaxInstantSteps) return;
        if (left > 0) instant = 0;
        nextStep(memory);
    }
}

void ProgramRun::nextStep(const ProgramMemory& memory) {
    fromTenths_ = memory.setPoint(program_, step_);
    elapsedMs_ = 0;
    if (step_ < memory.lastStep(program_) && step_ + 1 < memory.stepsPerProgram()) {
        ++step_;
        return;
    }
    if (++cycle_ <= memory.cycles(program_)) {
        step_ = 0;
        return;
    }
    cycle_ = 0;
    const int link = memory.link(program_);
    if (link >= 0 && link < memory.programCount()) {
        program_ = link;
        step_ = 0;
        return;
    }
    // Past the last program: the end (the position stays on the last step), and on an RX7 the
    // highest link value stops the controller as well.
    state_ = link == memory.maxLink() && memory.maxLink() > memory.programCount() ? State::EndedStop : State::Ended;
}

double ProgramRun::setPoint(const ProgramMemory& memory) const {
    if (state_ != State::Running) return fromTenths_;
    const double target = memory.setPoint(program_, step_);
    const double total = stepMs(memory);
    if (total <= 0) return target;
    return fromTenths_ + (target - fromTenths_) * std::clamp(elapsedMs_ / total, 0.0, 1.0);
}

int ProgramRun::remainingSeconds(const ProgramMemory& memory) const {
    if (state_ != State::Running) return 0;
    return static_cast<int>(std::ceil(std::max(0.0, stepMs(memory) - elapsedMs_) / 1000.0));
}

}  // namespace korvan::sim
