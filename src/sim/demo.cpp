#include "sim/demo.hpp"

#include "sim/controller.hpp"

#include <iterator>

namespace korvan::sim {

protocol::LineConfig DefaultControllerLine() { return protocol::LineConfig{}; }

std::vector<ControllerEntry> DemoControllers() {
    const Family families[] = {Family::RX1, Family::RX2, Family::RX5, Family::RX7, Family::RX2, Family::RX7};
    std::vector<ControllerEntry> controllers;
    int address = 1;
    for (Family f : families) controllers.push_back(ControllerEntry{f, address++, std::nullopt});
    return controllers;
}

namespace {

// A firing curve for the demo's program runners: up, hold, higher, hold, down, then again. RX7:
// SV mode 2 (program); RX2: control mode 3 (program control). Both leave the factory running.
void RunDemoProgram(Controller& controller) {
    struct Step {
        int setPoint;  // tenths
        int minutes;
    };
    constexpr Step kSteps[] = {{1500, 2}, {1500, 3}, {2500, 3}, {2500, 2}, {600, 4}};
    ProgramMemory* memory = controller.programMemory();
    const bool rx7 = controller.family() == Family::RX7;
    const std::uint16_t stepBase = rx7 ? Rx7ProgramMemory::kStepBase : SmallProgramMemory::kStepBase;
    for (int k = 0; k < static_cast<int>(std::size(kSteps)); ++k) {
        memory->write(static_cast<std::uint16_t>(stepBase + 2 * k), static_cast<std::uint16_t>(kSteps[k].setPoint));
        memory->write(static_cast<std::uint16_t>(stepBase + 2 * k + 1), static_cast<std::uint16_t>(kSteps[k].minutes));
    }
    const int lastStep = static_cast<int>(std::size(kSteps)) - 1;
    if (rx7) {
        memory->write(Rx7ProgramMemory::kLastStepBase, static_cast<std::uint16_t>(lastStep));
        memory->write(Rx7ProgramMemory::kCyclesBase, kMaxCycles);
        memory->write(Rx7ProgramMemory::kLinkBase, 0);  // back to itself: the demo never ends
        controller.setReg(0x1120, 2);
    } else {
        memory->write(SmallProgramMemory::kFirst + 1, static_cast<std::uint16_t>(lastStep));
        memory->write(SmallProgramMemory::kFirst + 9, kMaxCycles);
        memory->write(SmallProgramMemory::kFirst + 17, 0);
        controller.setReg(0x4719, 3);
    }
}

}  // namespace

std::unique_ptr<Bus> MakeDemoBus() {
    auto bus = std::make_unique<Bus>(DefaultControllerLine());
    // Set values in tenths of a degree; each process climbs from room temperature toward its own.
    const int setValues[] = {800, 1200, 1500, 2000, 600, 2500};
    int i = 0;
    for (const auto& entry : DemoControllers()) {
        Controller& controller = bus->add(entry);
        controller.setReg(kRegSetValue, static_cast<std::uint16_t>(setValues[i++]));
        // The second RX2 and RX7 (addresses 5 and 6) run a ramp/soak program; 1 to 4 hold their SV.
        if (entry.address >= 5) RunDemoProgram(controller);
        // The demo's RX2s run their program: an RX5 of the line can be updated without two RX2
        // loaders answering its loader frames too.
        if (entry.family == Family::RX2) controller.stopLoader();
    }
    return bus;
}

}  // namespace korvan::sim
