#pragma once
// The monitor engine's window, for the commands that run the engine without one: what the window
// would show in a message box goes to standard error, under the command's name.
#include <ostream>
#include <string>

#include "monitor/monitor_hooks.hpp"
#include "text/display_text.hpp"

namespace korvan::cli {

class StderrMonitorHost : public monitor::MonitorHost {
public:
    StderrMonitorHost(std::ostream& err, std::string command) : err_(err), prefix_("korvan-cli " + command + ": ") {}
    void showMessage(const std::string& text) override { err_ << prefix_ << text::EscapeText(text) << "\n"; }
    void closeWindow() override {}

private:
    std::ostream& err_;
    std::string prefix_;
};

}  // namespace korvan::cli
