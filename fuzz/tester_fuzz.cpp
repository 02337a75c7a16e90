// The single-command tester with any reply: the text shown in its reply field stays bounded and
// holds no control byte, and every request ends.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "fuzz_port.hpp"
#include "shell/main_window.hpp"

using namespace korvan;

namespace {

// Host answers every window request with nothing: messages are dropped, and the callbacks given to
// ask and openModal are never called, so no question or modal window ever gets an answer.
class Host : public shell::MainWindowHost {
public:
    void showMessage(const std::string&) override {}
    void ask(const std::string&, const std::string&, std::function<void(bool)>) override {}
    void openModal(shell::ModalWindow, std::function<void()>) override {}
    void showMonitor() override {}
    void closeMainWindow() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    shell::AppState state;
    // The lowest bit of the input's first byte picks one of two settings words, and
    // DecodeCommSettings fills the rest of state.comm from it before the window is built on that
    // state.
    state.comm.commSettings = 256 + ((input.byte() & 1) ? 0x80 + 0x20 + 0x02 : 0x24);
    protocol::DecodeCommSettings(state.comm);
    state.portPresent.fill(true);
    platform::VirtualScheduler clock;
    // Both ports take their replies from the same input and share one virtual clock.
    fuzz::ReplyPort mainPort(clock, input);
    fuzz::ReplyPort port1(clock, input);
    Host host;
    shell::MainWindowLogic window(state, host, clock, mainPort, port1);
    shell::TesterLogic& tester = window.tester();
    tester.show();
    // The kind is taken modulo kKindCount and the address modulo 247 plus one, so both stay in
    // range whatever the byte (a byte of 250 gives address 4).
    tester.SCmdBoxSelect(input.byte() % shell::TesterLogic::kKindCount);
    tester.SCOMAddrChange(std::to_string(1 + input.byte() % 247));
    tester.SFuncChange("4700");
    tester.SDataLenChange(std::to_string(1 + input.byte() % 8));
    // At most four requests go out, fewer when the input runs out first.
    for (int round = 0; round < 4 && !input.empty(); ++round) {
        tester.SendBtClick();
        clock.advance(3000);
        const std::string& shown = window.view().text("RcvEdit");
        // The reply field fails the run when it grows past 4096 bytes or holds any byte below 0x20
        // or 0x7f.
        if (shown.size() > 4096) __builtin_trap();
        for (const char c : shown)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) __builtin_trap();
    }
    tester.SExitBtClick();
    return 0;
}
