#pragma once
// The built-in demo line: controllers of every family at the default settings, so that every window
// can be used with no hardware at hand.
#include <memory>
#include <vector>

#include "sim/bus.hpp"

namespace korvan::sim {

// 9600 baud, 7 data bits, even parity, 1 stop bit, ASCII: what a controller leaves the factory with.
protocol::LineConfig DefaultControllerLine();

// RX1, RX2, RX5, RX7, RX2, RX7 at addresses 1 to 6.
std::vector<ControllerEntry> DemoControllers();

// A bus with the demo controllers, each with its own set value so that the processes differ.
std::unique_ptr<Bus> MakeDemoBus();

}  // namespace korvan::sim
