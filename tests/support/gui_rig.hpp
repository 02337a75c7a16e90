#pragma once
// The program's windows on the demo line in virtual time. The clock moves only when the test
// moves it, and between its steps Qt's queued events run (renders, dialogs opening and closing):
// no test waits in real time and every run is the same.
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "gui/main_window.hpp"
#include "gui/monitor_window.hpp"
#include "protocol/comm_settings.hpp"
#include "support/line_rig.hpp"
#include "support/qt_app.hpp"

namespace korvan::testing {

// Runs what is due now: the virtual clock's callbacks and Qt's queued events, deleting what asked
// to be deleted, until both are quiet. The clock does not move.
inline void Flush(platform::VirtualScheduler& clock) {
    for (int round = 0; round < 8; ++round) {
        clock.runPending();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// With KORVAN_SCREENSHOT_DIR set, saves `widget` there as "<name>.png".
inline void Screenshot(QWidget& widget, const std::string& name) {
    if (const char* dir = std::getenv("KORVAN_SCREENSHOT_DIR"))
        widget.grab().save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
}

// The main window with its monitor on the demo line (RX1, RX2, RX5, RX7, RX2, RX7 at addresses
// 1 to 6), shown; its activation loads no settings file.
class DemoWindows : public VirtualLineRig {
public:
    static constexpr std::int64_t kStepMs = 10;

    explicit DemoWindows(int commWord = protocol::ComposeCommWord(1, 2, 1, 0, 0, 0)) : VirtualLineRig(DemoControllers{}) {
        App();
        app.comm.commSettings = commWord;
        protocol::DecodeCommSettings(app.comm);
        window_ = std::make_unique<gui::MainWindow>(app, clock, *mainPort, *port1, *monitorPort,
                                                    [](int) { return std::string(); });
        window_->setActivationLoadsSettings(false);
        window_->show();
        flush();
    }
    ~DemoWindows() {
        window_.reset();
        flush();
    }

    gui::MainWindow& window() { return *window_; }
    gui::MonitorWindow& monitor() { return *window_->monitor(); }

    void flush() { Flush(clock); }
    // Moves the clock by `ms`, in steps, with Qt's events between them.
    void advance(std::int64_t ms) {
        for (std::int64_t done = 0; done < ms; done += kStepMs) {
            clock.advance(std::min(kStepMs, ms - done));
            flush();
        }
    }
    // Moves the clock until `done` holds; false when limitMs of virtual time pass first.
    bool runUntil(const std::function<bool()>& done, std::int64_t limitMs = 20000) {
        for (std::int64_t waited = 0; !done(); waited += kStepMs) {
            if (waited >= limitMs) return false;
            advance(kStepMs);
        }
        return true;
    }

    std::unique_ptr<RecordingPort> mainPort = makePort();
    std::unique_ptr<RecordingPort> port1 = makePort();
    std::unique_ptr<RecordingPort> monitorPort = makePort();

private:
    std::unique_ptr<gui::MainWindow> window_;
};

// Clicks `button` of `window`, and the user picks `path` in the file dialog it opens (what the
// dialog tells when its choice is accepted).
inline void ChooseInFileDialog(DemoWindows& rig, QWidget& window, const char* button, const std::string& path) {
    QTest::mouseClick(window.findChild<QPushButton*>(button), Qt::LeftButton);
    rig.flush();
    auto* files = window.findChild<QFileDialog*>();
    ASSERT_NE(files, nullptr);
    emit files->fileSelected(QString::fromStdString(path));
    static_cast<QDialog*>(files)->done(QDialog::Accepted);
    rig.flush();
}

}  // namespace korvan::testing
