// The monitor engine in virtual time with every reply taken from the fuzzer's bytes, in both
// framings and with up to four stations: it never reads out of bounds, never stalls while a
// station is connected, and keeps its queue bounded.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_port.hpp"
#include "monitor/monitor_engine.hpp"
#include "monitor/reconnect.hpp"
#include "shell/app_state.hpp"

using namespace korvan;

namespace {

class Host : public monitor::MonitorHost {
public:
    void showMessage(const std::string&) override {}
    void closeWindow() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    const std::uint8_t setup = input.byte();
    shell::AppState app;
    // 9600 baud, ASCII 7E1 or RTU 8N1.
    app.comm.commSettings = 256 + ((setup & 1) ? 0x80 + 0x20 + 0x02 : 0x24);
    protocol::DecodeCommSettings(app.comm);
    platform::VirtualScheduler clock;
    fuzz::ReplyPort port(clock, input);
    Host host;
    monitor::MonitorEngine engine(app, clock, port, host);
    monitor::LineReturn lineReturn(engine, clock, [] { return true; });
    engine.FormShow();
    const int stations = 1 + (setup >> 1) % 4;
    for (int s = 0; s < stations; ++s) {
        engine.ComAddr0Change(s, 1 + input.byte() % 8);
        engine.RunBt0Click(s);
    }
    // Runs until the input is used up; a connected station must keep requests going.
    int idleRounds = 0;
    while (!input.empty() && idleRounds < 3) {
        const int before = port.writes;
        clock.advance(5000);
        bool connected = false;
        for (int s = 0; s < monitor::kStationCount; ++s) connected = connected || engine.state().connected(s);
        if (!connected) break;
        idleRounds = port.writes == before ? idleRounds + 1 : 0;
    }
    if (idleRounds >= 3) __builtin_trap();  // stations connected but nothing sent for 15 s
    engine.FormClose();
    return 0;
}
