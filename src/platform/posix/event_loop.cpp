#include "posix/event_loop.hpp"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace korvan::platform {
namespace {

// Write end of the pipe of the loop that catches termination signals; the handler may only
// touch this and write().
volatile sig_atomic_t gSignalWriteFd = -1;

extern "C" void onTerminationSignal(int signo) {
    const int savedErrno = errno;
    const int fd = gSignalWriteFd;
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signo);
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

}  // namespace

PosixEventLoop::PosixEventLoop() = default;

PosixEventLoop::~PosixEventLoop() {
    if (signalPipe_[1] >= 0) {
        if (gSignalWriteFd == signalPipe_[1]) {
            struct sigaction dfl {};
            dfl.sa_handler = SIG_DFL;
            sigemptyset(&dfl.sa_mask);
            sigaction(SIGINT, &dfl, nullptr);
            sigaction(SIGTERM, &dfl, nullptr);
            gSignalWriteFd = -1;
        }
        ::close(signalPipe_[0]);
        ::close(signalPipe_[1]);
    }
}

WatchId PosixEventLoop::watch(int fd, short events, std::function<void(short)> onEvent) {
    const WatchId id = nextWatchId_++;
    watches_[id] = Watch{fd, events, std::move(onEvent)};
    return id;
}

void PosixEventLoop::unwatch(WatchId id) { watches_.erase(id); }

void PosixEventLoop::waitForEvents(std::int64_t wait) {  // microseconds
    std::vector<pollfd> fds;
    std::vector<WatchId> ids;
    fds.reserve(watches_.size());
    for (const auto& [id, w] : watches_) {
        fds.push_back(pollfd{w.fd, w.events, 0});
        ids.push_back(id);
    }
    // ppoll: the wait ends when the next timer is due, to the microsecond.
    const std::int64_t us = std::min<std::int64_t>(wait, std::int64_t{1} << 40);
    const timespec timeout{static_cast<time_t>(us / 1'000'000), static_cast<long>(us % 1'000'000) * 1000};
    const int ready = ::ppoll(fds.data(), fds.size(), wait < 0 ? nullptr : &timeout, nullptr);
    if (ready <= 0) return;  // time-out, or EINTR: a signal's byte is in the pipe for the next round
    for (std::size_t i = 0; i < fds.size() && !quitting(); ++i) {
        if (fds[i].revents == 0) continue;
        auto it = watches_.find(ids[i]);  // an earlier callback may have removed it
        if (it == watches_.end() || it->second.fd != fds[i].fd) continue;
        auto onEvent = it->second.onEvent;  // the callback may unwatch itself
        onEvent(fds[i].revents);
    }
}

bool PosixEventLoop::catchTerminationSignals() {
    if (signalPipe_[0] < 0) {
        if (::pipe2(signalPipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
            signalPipe_[0] = signalPipe_[1] = -1;
            return false;
        }
        signalWatch_ = watchReadable(signalPipe_[0], [this](short revents) { drainSignalPipe(revents); });
    }
    gSignalWriteFd = signalPipe_[1];
    struct sigaction sa {};
    sa.sa_handler = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: poll() returns at once
    return sigaction(SIGINT, &sa, nullptr) == 0 && sigaction(SIGTERM, &sa, nullptr) == 0;
}

void PosixEventLoop::drainSignalPipe(short) {
    unsigned char buffer[16];
    ssize_t n;
    while ((n = ::read(signalPipe_[0], buffer, sizeof buffer)) > 0) {
        terminate(buffer[n - 1]);
    }
}

}  // namespace korvan::platform
