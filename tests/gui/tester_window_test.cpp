// The tester panel in the real main window, on the demo line and on korvan-sim behind a
// pseudo-terminal through QSerialPort: what a user types, sends and sees.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <memory>
#include <ostream>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "gui/main_window.hpp"
#include "protocol/comm_settings.hpp"
#include "qt/qt_scheduler.hpp"
#include "qt/qt_serial_port.hpp"
#include "virtual/virtual_line.hpp"

namespace {

using namespace korvan;

QApplication& app() {
    static int argc = 1;
    static char name[] = "gui_tests";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: Qt's input devices must not outlive it at exit, so it stays until the end.
    static QApplication* instance = qobject_cast<QApplication*>(QCoreApplication::instance())
                                        ? qobject_cast<QApplication*>(QCoreApplication::instance())
                                        : new QApplication(argc, argv);
    return *instance;
}

// Settings word for COM1 with the given line, as the settings dialog would save it.
int comWord(int baudIndex, int parity, int dataLen, int stop, int format) {
    return protocol::ComposeCommWord(1, baudIndex, parity, dataLen, stop, format);
}

class TesterWindow {
public:
    TesterWindow(serial::SerialPort& main, serial::SerialPort& port1, int word) {
        state.comm.commSettings = word;
        protocol::DecodeCommSettings(state.comm);
        state.portPresent = protocol::PortPresentFromNames({"COM1"});
        window = std::make_unique<gui::MainWindow>(state, scheduler, main, port1, [](int) { return std::string(); });
        window->setActivationLoadsSettings(false);
        window->show();
        window->logic().MenuItemClick("TESTER1");
        QApplication::processEvents();
    }

    template <typename W>
    W* find(const char* name) {
        W* widget = window->findChild<W*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    void type(const char* field, const char* text) {
        QLineEdit* edit = find<QLineEdit>(field);
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    // Composes address 01, "讀取暫存器", register 4700, quantity 2, as the user types it.
    void composeRead(const char* address) {
        type("SCOMAddr", address);
        auto* box = find<QComboBox>("SCmdBox");
        box->setCurrentIndex(0);
        emit box->activated(0);
        type("SFunc", "4700");
        type("SDataLen", "2");
        QApplication::processEvents();
    }

    // Clicks send and waits (bounded) until the tester has its reply or time-out.
    QString sendAndWait() {
        QTest::mouseClick(find<QPushButton>("SendBt"), Qt::LeftButton);
        QElapsedTimer clock;
        clock.start();
        while (window->logic().tester().busy() && clock.elapsed() < 5000) QTest::qWait(10);
        QApplication::processEvents();
        QTest::qWait(20);  // the render of the last change
        return find<QLineEdit>("RcvEdit")->text();
    }

    platform::QtScheduler scheduler;
    shell::AppState state;
    std::unique_ptr<gui::MainWindow> window;
};

TEST(TesterWindow, ReadsFromTheDemoLineInAscii) {
    app();
    platform::QtScheduler lineScheduler;
    auto line = platform::MakeDemoLine(lineScheduler);
    auto main = line->makePort();
    auto port1 = line->makePort();
    TesterWindow window(*main, *port1, 36 + 256);
    TesterWindow* w = &window;

    w->composeRead("01");
    EXPECT_EQ(w->find<QLineEdit>("SendEdit")->text(), ":010347000002B3");
    EXPECT_EQ(w->find<QLineEdit>("SChkSum")->text(), "B3");
    const QString reply = w->sendAndWait();
    EXPECT_TRUE(reply.startsWith(":010304")) << reply.toStdString();
    EXPECT_EQ(window.state.portOwner, 0) << "the line is given back after the reply";

    w->composeRead("20");  // nobody at address 0x20
    EXPECT_EQ(w->sendAndWait(), QString::fromUtf8("接收资料愈时 !"));
}

// korvan-sim on a pseudo-terminal, started for one test and always stopped.
class SimProcess {
public:
    explicit SimProcess(const std::string& args) {
        const std::string command = std::string(KORVAN_SIM_PATH) + " --pty " + args;
        int out[2];
        if (pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        FILE* stream = fdopen(out[0], "r");
        char buffer[256] = {};
        if (stream && fgets(buffer, sizeof buffer, stream)) path_ = buffer;
        while (!path_.empty() && (path_.back() == '\n' || path_.back() == '\r')) path_.pop_back();
        stream_ = stream;
    }
    ~SimProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (stream_) fclose(stream_);
    }
    const std::string& path() const { return path_; }

private:
    pid_t pid_ = -1;
    FILE* stream_ = nullptr;
    std::string path_;
};

struct PtyCase {
    const char* simLine;
    int word;
    const char* expectedSend;
    const char* replyStart;
};

void PrintTo(const PtyCase& c, std::ostream* os) { *os << c.simLine; }

class TesterOverPty : public ::testing::TestWithParam<PtyCase> {};

TEST_P(TesterOverPty, GetsTheReplyThroughQSerialPort) {
    app();
    const PtyCase& c = GetParam();
    SimProcess sim(std::string("--line ") + c.simLine + " --controller rx2@1");
    ASSERT_FALSE(sim.path().empty()) << "korvan-sim printed no device path";

    platform::QtScheduler portScheduler;
    const std::string device = sim.path();
    auto resolve = [device](int) { return device; };
    platform::QtSerialPort main(portScheduler, resolve);
    platform::QtSerialPort port1(portScheduler, resolve);
    TesterWindow window(main, port1, c.word);

    window.composeRead("01");
    EXPECT_EQ(window.find<QLineEdit>("SendEdit")->text(), QString(c.expectedSend));
    const QString reply = window.sendAndWait();
    EXPECT_TRUE(reply.startsWith(c.replyStart)) << reply.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Framings, TesterOverPty,
    ::testing::Values(PtyCase{"9600,7,E,1,ASCII", comWord(2, 1, 0, 0, 0), ":010347000002B3", ":010304"},
                      PtyCase{"9600,8,N,1,RTU", comWord(2, 0, 1, 0, 1), " 010347000002D0BF", "010304"}),
    [](const auto& info) { return info.index == 0 ? std::string("Ascii") : std::string("Rtu"); });

}  // namespace
