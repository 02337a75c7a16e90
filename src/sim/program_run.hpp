#pragma once
// A ramp/soak program as a simulated controller runs it. Each step ramps the set point in a
// straight line from where the previous step ended to its own target within its time (a step
// whose target equals the previous one is a soak); after its last step a program runs again as
// many times as its cycles say and then goes where its link points: another program, the end
// (the set point stays where it is) or, on an RX7, the end with the controller stopped.
#include <cstdint>

#include "sim/program_memory.hpp"

namespace korvan::sim {

class ProgramRun {
public:
    enum class State { Idle, Running, Ended, EndedStop };

    // Starts at the memory's start program and start step, ramping from `fromTenths`.
    void start(const ProgramMemory& memory, double fromTenths);
    void reset() { state_ = State::Idle; }
    // Lets `ms` of process time pass. The memory may have changed since the last call (a program
    // write): positions are taken from it as they are now.
    void advance(const ProgramMemory& memory, double ms);

    State state() const { return state_; }
    bool running() const { return state_ == State::Running; }
    int program() const { return program_; }
    int step() const { return step_; }
    // The set point the program asks for now, in tenths.
    double setPoint(const ProgramMemory& memory) const;
    // Whole seconds left in the present step (0 once the program has ended).
    int remainingSeconds(const ProgramMemory& memory) const;

private:
    double stepMs(const ProgramMemory& memory) const;
    void nextStep(const ProgramMemory& memory);

    State state_ = State::Idle;
    int program_ = 0;
    int step_ = 0;
    int cycle_ = 0;         // runs of the present program completed
    double elapsedMs_ = 0;  // in the present step
    double fromTenths_ = 0; // where the present step's ramp starts
};

}  // namespace korvan::sim
