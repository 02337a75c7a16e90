// korvan: the desktop program. With --demo it runs on the built-in demo line of simulated
// controllers; otherwise on the machine's serial ports.
#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QMessageBox>
#include <QScreen>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/main_window.hpp"
#include "gui/window_scale.hpp"
#include "gui/monitor_window.hpp"
#include "gui/qt_translations.hpp"
#include "gui/traffic_window.hpp"
#include "journal/transfer_journal.hpp"
#include "monitor/monitor_engine.hpp"
#include "ports.hpp"
#include "settings_file.hpp"
#include "protocol/comm_settings.hpp"
#include "text/display_text.hpp"
#include "text/language.hpp"
#include "qt/qt_scheduler.hpp"
#include "qt/qt_serial_port.hpp"
#include "serial/com_port_table.hpp"
#include "shell/main_window.hpp"
#include "traffic/traffic_log.hpp"
#include "virtual/virtual_line.hpp"

namespace {

using namespace korvan;

// What every window's caption says on the demo line.
constexpr const char* kDemoCaption = " - 演示线路 (模拟控制器)";

// The serial side of the program: the main window's two ports, and what COM numbers stand for.
struct Ports {
    std::unique_ptr<platform::VirtualLine> demoLine;
    serial::ComPortTable table;
    std::unique_ptr<serial::SerialPort> main;
    std::unique_ptr<serial::SerialPort> port1;
    std::unique_ptr<serial::SerialPort> monitor;  // the monitor window's own port
    std::function<std::string(int)> describe;
};

Ports makeDemoPorts(serial::Scheduler& scheduler, shell::AppState& state) {
    Ports ports;
    ports.demoLine = platform::MakeDemoLine(scheduler);
    // Every COM number is the demo line: a settings file made with real hardware (COM2, say)
    // works as it is.
    ports.demoLine->serveComNumbers({});
    ports.demoLine->setName("demo line");
    // Replies reach the program in chunks, as through a USB adapter, rather than as one timer
    // event per character: the line keeps its timing and the program stays idle between chunks.
    ports.demoLine->setOptions({.lineTiming = true, .chunkBytes = 16});
    ports.main = ports.demoLine->makePort();
    ports.port1 = ports.demoLine->makePort();
    ports.monitor = ports.demoLine->makePort();
    std::vector<std::string> names;
    for (int n = 1; n <= serial::kMaxComNumber; ++n) names.push_back("COM" + std::to_string(n));
    state.portPresent = protocol::PortPresentFromNames(names);
    ports.describe = [](int n) { return "COM" + std::to_string(n) + text::Localize(" (演示线路)"); };
    return ports;
}

Ports makeRealPorts(serial::Scheduler& scheduler, shell::AppState& state, const QString& portMap) {
    Ports ports;
    std::vector<std::string> rejected;
    std::vector<std::string> problems;
    if (!portMap.isEmpty()) qputenv("KORVAN_PORTS", portMap.toUtf8());
    ports.table = platform::LoadComPortTable(&rejected, &problems);
    for (const auto& entry : rejected)
        std::fprintf(stderr, "korvan: ignoring port mapping \"%s\"\n", text::EscapeText(entry).c_str());
    for (const auto& problem : problems) std::fprintf(stderr, "korvan: %s\n", problem.c_str());
    state.portPresent = protocol::PortPresentFromNames(ports.table.portNames());
    auto resolve = [table = ports.table](int n) { return table.device(n).value_or(std::string()); };
    ports.main = std::make_unique<platform::QtSerialPort>(scheduler, resolve);
    ports.port1 = std::make_unique<platform::QtSerialPort>(scheduler, resolve);
    ports.monitor = std::make_unique<platform::QtSerialPort>(scheduler, resolve);
    ports.describe = [table = ports.table](int n) {
        return platform::DescribeComNumber(table, n, &platform::StableNameOf);
    };
    return ports;
}

// "korvan --version" and "korvan --help" answer before the application connects to a display, so
// they work where there is none. Anything the parser does not take is left to the full parse after
// start-up.
bool ParsedBeforeStart(QCommandLineParser& parser, int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return parser.parse(arguments);
}

}  // namespace

int main(int argc, char* argv[]) {
    QCommandLineParser parser;
    parser.setApplicationDescription("Korvan temperature controller utility (RX1, RX2, RX5, RX7)");
    const QCommandLineOption help = parser.addHelpOption();
    // Qt's own version option would print the window title (the application name) instead of the
    // program's name.
    QCommandLineOption version(QStringList{"v", "version"}, "Show the program's name and version, then exit.");
    QCommandLineOption demo("demo", "Run on the built-in demo line of simulated controllers (no hardware).");
    QCommandLineOption portMap("port-map", "COM numbers for devices, e.g. \"COM1=/dev/ttyUSB0;COM2=/dev/pts/4\".",
                               "map");
    QCommandLineOption settingsDir("settings-dir", "Folder of the settings file SETRX.$$$ (default: working folder).",
                                   "dir");
    QCommandLineOption rtuPause("rtu-pause",
                                "Pause in ms before an RTU request when the monitor polls several stations (default 21; 0: none).",
                                "ms");
    QCommandLineOption language("lang",
                                "zh (Chinese) or en (English); else KORVAN_LANG, the settings file's language or the "
                                "system's locale say, and Chinese when none does.",
                                "lang");
    parser.addOptions({version, demo, portMap, settingsDir, rtuPause, language});
    if (ParsedBeforeStart(parser, argc, argv) && parser.isSet(version)) {
        std::printf("korvan %s\n", KORVAN_VERSION);
        return 0;
    }
    if (parser.isSet(help)) {
        // With no application yet the parser cannot name the program: its usage line says it.
        QString text = parser.helpText();
        text.replace(0, text.indexOf('\n'), "Usage: korvan [options]");
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return 0;
    }

#ifndef Q_OS_WIN
    // The monitor wakes the event loop many times a second; Qt's own loop costs less per wake-up
    // than GLib's (1.4 % against 2.0 % of a CPU polling four stations). Dialogs are then Qt's own
    // too: a desktop's native ones would need GLib's loop to run.
    if (qEnvironmentVariableIsEmpty("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
#endif
    QApplication app(argc, argv);
    QApplication::setApplicationVersion(KORVAN_VERSION);
    parser.process(app);
    if (parser.isSet(language) && !text::ParseLanguage(parser.value(language).toStdString())) {
        std::fprintf(stderr, "korvan: --lang wants zh or en\n");
        return 2;
    }
    // The settings file: a missing or malformed one leaves the built-in values, with a warning.
    const shell::SettingsRead settings = platform::ReadSettingsFile(platform::SettingsFilePath());
    if (!settings.warning.empty()) std::fprintf(stderr, "korvan: %s\n", settings.warning.c_str());
    const text::LanguageChoice chosen = text::ChooseLanguage(
        text::ProcessLanguageSources(parser.value(language).toStdString(), settings.settings.language));
    if (!chosen.problem.empty()) std::fprintf(stderr, "korvan: %s, passed over\n", chosen.problem.c_str());
    if (!gui::InstallLanguage(app, chosen.language))
        std::fprintf(stderr, "korvan: the English translation could not be loaded\n");
    QApplication::setApplicationName(gui::Shown(shell::kApplicationTitle));
    gui::ChooseApplicationFont(app);

    platform::QtScheduler scheduler;
    shell::AppState state;
    // Every exchange of every window reports here; the traffic window and the monitor's bus
    // statistics show it.
    traffic::TrafficLog trafficLog(traffic::DefaultSecretRules(monitor::kDefaultFactoryUnlockWord));
    state.traffic = &trafficLog;
    state.settingsDirectory = parser.value(settingsDir).toStdString();
    if (parser.isSet(rtuPause)) {
        bool ok = false;
        const int ms = parser.value(rtuPause).toInt(&ok);
        if (!ok || ms < 0 || ms > 10'000) {
            std::fprintf(stderr, "korvan: --rtu-pause wants milliseconds 0..10000\n");
            return 2;
        }
        state.rtuPauseMs = ms;
    }
    state.demoLine = parser.isSet(demo);
    // Write transfers that do not finish are remembered for the next run; not those of the demo
    // line, whose controllers start anew with every run.
    std::optional<journal::FileJournal> transferJournal;
    if (!state.demoLine) {
        transferJournal.emplace(platform::JournalFilePath(), [] { return QDateTime::currentMSecsSinceEpoch(); });
        state.journal = &*transferJournal;
    }
    state.panelSettings = settings.settings;
    state.userSettingsFile = platform::SettingsFilePath();
    Ports ports = parser.isSet(demo) ? makeDemoPorts(scheduler, state)
                                     : makeRealPorts(scheduler, state, parser.value(portMap));

    // Until a settings file says otherwise, the line is this machine's default.
    state.comm.commSettings = protocol::DefaultCommWord(state.portPresent);
    protocol::DecodeCommSettings(state.comm);

    gui::MainWindow window(state, scheduler, *ports.main, *ports.port1, *ports.monitor, ports.describe);
    // Nobody may take the simulated controllers for real ones.
    if (parser.isSet(demo)) window.markCaptions(kDemoCaption);
    // Without a window manager (a bare X server) maximizing does nothing: take the screen's size.
    if (QScreen* screen = QGuiApplication::primaryScreen()) window.setGeometry(screen->availableGeometry());
    window.showMaximized();
    window.activateWindow();
    return app.exec();
}
