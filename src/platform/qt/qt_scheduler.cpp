/*
 * Implements the Scheduler on single-shot QTimers owned by this object and kept in timers_ under
 * rising ids. Each entry is removed before its callback runs, so cancelling an id that already
 * fired does nothing.
 */
#include "qt/qt_scheduler.hpp"

#include <QTimer>

namespace korvan::platform {

QtScheduler::QtScheduler(QObject* parent) : QObject(parent) { clock_.start(); }

QtScheduler::~QtScheduler() {
    for (auto& [id, timer] : timers_) delete timer;
}

serial::TimerId QtScheduler::schedule(std::int64_t delayMs, std::function<void()> callback) {
    const serial::TimerId id = nextId_++;
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);  // time-outs of one tick (55 ms) must not stretch
    connect(timer, &QTimer::timeout, this, [this, id, callback = std::move(callback)] {
        auto it = timers_.find(id);
        if (it == timers_.end()) return;
        // deleteLater, not delete: this timer is still emitting the signal that runs this lambda.
        it->second->deleteLater();
        timers_.erase(it);
        callback();
    });
    timers_[id] = timer;
    timer->start(static_cast<int>(delayMs < 0 ? 0 : delayMs));
    return id;
}

void QtScheduler::cancel(serial::TimerId id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    it->second->stop();
    it->second->deleteLater();
    timers_.erase(it);
}

}  // namespace korvan::platform
