#include "sim/demo.hpp"

#include "sim/controller.hpp"

namespace korvan::sim {

serial::LineConfig DefaultControllerLine() { return serial::LineConfig{}; }

std::vector<ControllerEntry> DemoControllers() {
    const Family families[] = {Family::RX1, Family::RX2, Family::RX5, Family::RX7, Family::RX2, Family::RX7};
    std::vector<ControllerEntry> controllers;
    int address = 1;
    for (Family f : families) controllers.push_back(ControllerEntry{f, address++, std::nullopt});
    return controllers;
}

std::unique_ptr<Bus> MakeDemoBus() {
    auto bus = std::make_unique<Bus>(DefaultControllerLine());
    // Set values in tenths of a degree; each process climbs from room temperature toward its own.
    const int setValues[] = {800, 1200, 1500, 2000, 600, 2500};
    int i = 0;
    for (const auto& controller : DemoControllers()) bus->add(controller).setReg(kRegSetValue, static_cast<std::uint16_t>(setValues[i++]));
    return bus;
}

}  // namespace korvan::sim
