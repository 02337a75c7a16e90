#pragma once
// The main window with its two ports on fake devices and the virtual clock.
#include "support/shell_fakes.hpp"
#include "protocol/comm_settings.hpp"
#include "shell/main_window.hpp"

namespace korvan::testing {

struct ShellFixture {
    explicit ShellFixture(int commWord = 36 + 256) {
        state.comm.commSettings = commWord;
        protocol::DecodeCommSettings(state.comm);
        state.portPresent.fill(true);
    }

    platform::VirtualScheduler clock;
    shell::AppState state;
    FakeHost host;
    FakePort mainPort{clock};
    FakePort port1{clock};
    shell::MainWindowLogic window{state, host, clock, mainPort, port1};
    shell::TesterLogic& tester = window.tester();
    ui::ViewModel& view = window.view();

    const std::string& text(const char* name) const { return view.text(name); }
};

}  // namespace korvan::testing
