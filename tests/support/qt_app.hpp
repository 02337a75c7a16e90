#pragma once
// The one QApplication of a GUI test process, made by whichever test needs it first, offscreen
// unless QT_QPA_PLATFORM names another platform. The offscreen screen is 1280 x 800, the smallest
// screen the windows are laid out for. It is never destroyed: Qt's input devices must not outlive
// it at exit, so it stays until the end.
#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace korvan::testing {

// The offscreen platform with a screen of 1280 x 800 at 96 dots per inch. The screen file has
// one fixed name and content: test processes running side by side share it, and a missing or
// different one is replaced whole (written aside, then renamed), so no process reads half a file.
inline QByteArray OffscreenPlatform() {
    static const QByteArray kScreens =
        R"({"screens": [{"name": "offscreen", "x": 0, "y": 0, "width": 1280, "height": 800,)"
        R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    const QString path = QDir::temp().filePath(QStringLiteral("korvan-offscreen-1280x800.json"));
    QFile existing(path);
    if (!existing.open(QIODevice::ReadOnly) || existing.readAll() != kScreens) {
        existing.close();
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(kScreens);
            file.commit();
        }
    }
    return "offscreen:configfile=" + path.toLocal8Bit();
}

inline QApplication& App() {
    static int argc = 1;
    static char name[] = "gui_tests";
    static char* argv[] = {name, nullptr};
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") qputenv("QT_QPA_PLATFORM", OffscreenPlatform());
    static QApplication* instance = qobject_cast<QApplication*>(QCoreApplication::instance())
                                        ? qobject_cast<QApplication*>(QCoreApplication::instance())
                                        : new QApplication(argc, argv);
    return *instance;
}

}  // namespace korvan::testing
