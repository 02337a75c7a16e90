#include "win32/event_loop.hpp"

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <vector>

namespace korvan::platform {
namespace {

// The event of the loop that catches termination requests, and the request. The console runs its
// handler on a thread of its own; the handler only stores the number and sets the event.
std::atomic<HANDLE> gTerminationEvent{nullptr};
std::atomic<int> gTerminationSignal{0};

BOOL WINAPI onConsoleControl(DWORD type) {
    int signo = 0;
    switch (type) {
        case CTRL_C_EVENT: signo = SIGINT; break;
        case CTRL_BREAK_EVENT: signo = SIGBREAK; break;
        case CTRL_CLOSE_EVENT: signo = SIGTERM; break;
        default: return FALSE;
    }
    const HANDLE event = gTerminationEvent.load();
    if (event == nullptr) return FALSE;
    gTerminationSignal.store(signo);
    ::SetEvent(event);
    return TRUE;
}

}  // namespace

Win32EventLoop::Win32EventLoop() {
    // Waits are otherwise rounded to the system tick of about 16 ms, a good part of the 55 ms
    // ticks of the serial component.
    timerPeriodSet_ = ::timeBeginPeriod(1) == TIMERR_NOERROR;
}

Win32EventLoop::~Win32EventLoop() {
    if (terminationEvent_ != nullptr) {
        HANDLE expected = terminationEvent_;
        if (gTerminationEvent.compare_exchange_strong(expected, nullptr)) {
            ::SetConsoleCtrlHandler(onConsoleControl, FALSE);
        }
        ::CloseHandle(terminationEvent_);
    }
    if (timerPeriodSet_) ::timeEndPeriod(1);
}

WatchId Win32EventLoop::watch(Handle handle, std::function<void()> onSignaled) {
    const WatchId id = nextWatchId_++;
    watches_[id] = Watch{handle, std::move(onSignaled)};
    return id;
}

void Win32EventLoop::unwatch(WatchId id) { watches_.erase(id); }

void Win32EventLoop::waitForEvents(std::int64_t wait) {
    // Microseconds to the whole milliseconds Windows waits, rounded up: never before the timer.
    const DWORD timeout = wait < 0 ? INFINITE : static_cast<DWORD>(std::min<std::int64_t>((wait + 999) / 1000, 1 << 30));

    std::vector<HANDLE> handles;
    std::vector<WatchId> ids;
    for (const auto& [id, w] : watches_) {
        if (handles.size() == MAXIMUM_WAIT_OBJECTS) break;
        handles.push_back(w.handle);
        ids.push_back(id);
    }
    if (handles.empty()) {
        ::Sleep(timeout);
        return;
    }
    const DWORD result = ::WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, timeout);
    if (result >= WAIT_OBJECT_0 + handles.size()) return;  // time-out or failure: timers are next
    // The wait reports the first signaled handle only; the later ones get their turn in this
    // round too, so a busy handle early in the list cannot starve the others.
    const std::size_t first = result - WAIT_OBJECT_0;
    dispatch(ids[first]);
    for (std::size_t i = first + 1; i < handles.size() && !quitting(); ++i) {
        if (!watches_.count(ids[i])) continue;  // an earlier callback removed it
        if (::WaitForSingleObject(handles[i], 0) == WAIT_OBJECT_0) dispatch(ids[i]);
    }
}

void Win32EventLoop::dispatch(WatchId id) {
    auto it = watches_.find(id);
    if (it == watches_.end()) return;
    auto onSignaled = it->second.onSignaled;  // the callback may unwatch itself
    onSignaled();
}

bool Win32EventLoop::catchTerminationSignals() {
    if (terminationEvent_ == nullptr) {
        terminationEvent_ = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);  // auto-reset
        if (terminationEvent_ == nullptr) return false;
        watch(terminationEvent_, [this] { onTerminationRequest(); });
    }
    gTerminationEvent.store(terminationEvent_);
    return ::SetConsoleCtrlHandler(onConsoleControl, TRUE) != 0;
}

void Win32EventLoop::onTerminationRequest() {
    terminate(gTerminationSignal.exchange(0));
}

}  // namespace korvan::platform
