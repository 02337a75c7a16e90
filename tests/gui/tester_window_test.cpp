// The tester panel in the real main window: on the demo line in virtual time, and on korvan-sim
// behind a pseudo-terminal through QSerialPort in real time: what a user types, sends and sees.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <ostream>
#include <string>

#include "ui/view_model.hpp"

#include "gui/main_window.hpp"
#include "protocol/comm_settings.hpp"
#include "qt/qt_scheduler.hpp"
#include "qt/qt_serial_port.hpp"
#include "support/gui_rig.hpp"
#include "support/qt_app.hpp"
#include "support/sim_process.hpp"

namespace korvan::testing {
namespace {

// Settings word for COM1 with the given line, as the settings dialog would save it.
int comWord(int baudIndex, int parity, int dataLen, int stop, int format) {
    return protocol::ComposeCommWord(1, baudIndex, parity, dataLen, stop, format);
}

// What the user does on the panel of a main window.
class TesterPanel {
public:
    explicit TesterPanel(gui::MainWindow& window) : window_(window) {}

    template <typename W>
    W* find(const char* name) {
        W* widget = window_.findChild<W*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    void type(const char* field, const char* text) {
        QLineEdit* edit = find<QLineEdit>(field);
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    void chooseKind(int kind) {
        auto* box = find<QComboBox>("SCmdBox");
        box->setCurrentIndex(kind);
        emit box->activated(kind);
    }
    // Address `address`, "讀取暫存器", register 4700, quantity 2, as the user types them.
    void composeRead(const char* address) {
        type("SCOMAddr", address);
        chooseKind(0);
        type("SFunc", "4700");
        type("SDataLen", "2");
    }
    void clickSend() { QTest::mouseClick(find<QPushButton>("SendBt"), Qt::LeftButton); }
    QString shown(const char* field) { return find<QLineEdit>(field)->text(); }

private:
    gui::MainWindow& window_;
};

// The panel on the demo line, opened by its command.
class TesterOnDemoLine : public DemoWindows {
public:
    explicit TesterOnDemoLine(int word = comWord(2, 1, 0, 0, 0)) : DemoWindows(word) {
        window().logic().MenuItemClick("TESTER1");
        flush();
    }
    // Sends and runs the clock until the tester has its reply or time-out.
    QString sendAndWait() {
        panel.clickSend();
        EXPECT_TRUE(runUntil([&] { return !window().logic().tester().busy(); }, 5000));
        flush();
        return panel.shown("RcvEdit");
    }
    TesterPanel panel{window()};
};

TEST(TesterWindow, ReadsFromTheDemoLineInAscii) {
    TesterOnDemoLine w;
    w.panel.composeRead("01");
    w.flush();
    EXPECT_EQ(w.panel.shown("SendEdit"), ":010347000002B3");
    EXPECT_EQ(w.panel.shown("SChkSum"), "B3");
    const QString reply = w.sendAndWait();
    EXPECT_TRUE(reply.startsWith(":010304")) << reply.toStdString();
    EXPECT_EQ(w.app.portOwner, 0) << "the line is given back after the reply";

    w.panel.composeRead("20");  // nobody at address 0x20
    w.flush();
    EXPECT_EQ(w.sendAndWait(), QString::fromUtf8("接收资料愈时 !"));
}

TEST(TesterWindow, EveryKindChangeLeavesTheFieldAndTheSendTextInAgreement) {
    TesterOnDemoLine w;
    const ui::ViewModel& view = w.window().logic().view();
    w.panel.type("SCOMAddr", "01");
    w.panel.type("SFunc", "4700");
    w.panel.chooseKind(2);
    w.flush();
    w.panel.type("Edit1", "1234");
    for (int from = 0; from < 6; ++from) {
        for (int to = 0; to < 6; ++to) {
            SCOPED_TRACE("kind " + std::to_string(from) + " to " + std::to_string(to));
            w.panel.chooseKind(from);
            w.flush();
            // As long a value as the field takes.
            if (from != 5) w.panel.type("SDataLen", "1203");
            w.panel.chooseKind(to);
            w.flush();
            const QString field = w.panel.shown("SDataLen");
            const QString send = w.panel.shown("SendEdit");
            EXPECT_EQ(field.toStdString(), view.text("SDataLen"));
            EXPECT_EQ(send.toStdString(), view.text("SendEdit"));
            // The request carries what the field shows, in the place after the register.
            const QString quantity = send.mid(9, 4);
            if (to == 4) {
                EXPECT_EQ(quantity, field == "0" ? "0000" : "FF00");
            } else if (to != 5) {
                EXPECT_EQ(quantity, field.rightJustified(4, '0'));
            }
            if (to == 2) {
                EXPECT_EQ(send.mid(13, 2), QString("%1").arg(2 * field.toInt(), 2, 16, QChar('0')).toUpper());
            }
        }
    }
    EXPECT_TRUE(w.host.messages.empty());
}

// korvan-sim on a pseudo-terminal through QSerialPort: a real device, so the events come from
// Qt's own loop in real time.
class TesterOnDevice {
public:
    TesterOnDevice(serial::SerialPort& main, serial::SerialPort& port1, int word) {
        App();
        state.comm.commSettings = word;
        protocol::DecodeCommSettings(state.comm);
        state.portPresent = protocol::PortPresentFromNames({"COM1"});
        window = std::make_unique<gui::MainWindow>(state, scheduler, main, port1, [](int) { return std::string(); });
        window->setActivationLoadsSettings(false);
        window->show();
        window->logic().MenuItemClick("TESTER1");
        QApplication::processEvents();
    }

    // Clicks send and waits (bounded) until the tester has its reply or time-out.
    QString sendAndWait() {
        panel().clickSend();
        QElapsedTimer clock;
        clock.start();
        while (window->logic().tester().busy() && clock.elapsed() < 5000) QTest::qWait(10);
        QApplication::processEvents();
        QTest::qWait(20);  // the render of the last change
        return panel().shown("RcvEdit");
    }
    TesterPanel panel() { return TesterPanel(*window); }

    platform::QtScheduler scheduler;
    shell::AppState state;
    std::unique_ptr<gui::MainWindow> window;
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
    const PtyCase& c = GetParam();
    KorvanSim sim({"--pty", "--line", c.simLine, "--controller", "rx2@1"});
    ASSERT_FALSE(sim.device().empty()) << "korvan-sim printed no device path";

    App();
    platform::QtScheduler portScheduler;
    const std::string device = sim.device();
    auto resolve = [device](int) { return device; };
    platform::QtSerialPort main(portScheduler, resolve);
    platform::QtSerialPort port1(portScheduler, resolve);
    TesterOnDevice window(main, port1, c.word);

    window.panel().composeRead("01");
    QApplication::processEvents();
    EXPECT_EQ(window.panel().shown("SendEdit"), QString(c.expectedSend));
    const QString reply = window.sendAndWait();
    EXPECT_TRUE(reply.startsWith(c.replyStart)) << reply.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Framings, TesterOverPty,
    ::testing::Values(PtyCase{"9600,7,E,1,ASCII", comWord(2, 1, 0, 0, 0), ":010347000002B3", ":010304"},
                      PtyCase{"9600,8,N,1,RTU", comWord(2, 0, 1, 0, 1), " 010347000002D0BF", "010304"}),
    [](const auto& info) { return info.index == 0 ? std::string("Ascii") : std::string("Rtu"); });

}  // namespace
}  // namespace korvan::testing
