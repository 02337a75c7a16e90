#pragma once
// The scheduler of the GUI: callbacks run from Qt's event loop on the GUI thread.
#include <QElapsedTimer>
#include <QObject>
#include <map>

#include "serial/scheduler.hpp"

class QTimer;

namespace korvan::platform {

class QtScheduler : public QObject, public serial::Scheduler {
    Q_OBJECT
public:
    explicit QtScheduler(QObject* parent = nullptr);
    ~QtScheduler() override;

    std::int64_t nowMs() const override { return clock_.elapsed(); }
    serial::TimerId schedule(std::int64_t delayMs, std::function<void()> callback) override;
    void cancel(serial::TimerId id) override;

private:
    QElapsedTimer clock_;
    serial::TimerId nextId_ = 1;
    std::map<serial::TimerId, QTimer*> timers_;
};

}  // namespace korvan::platform
