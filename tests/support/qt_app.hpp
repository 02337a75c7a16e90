#pragma once
// The one QApplication of a GUI test process, made by whichever test needs it first, offscreen
// unless QT_QPA_PLATFORM says otherwise. It is never destroyed: Qt's input devices must not
// outlive it at exit, so it stays until the end.
#include <QApplication>

namespace korvan::testing {

inline QApplication& App() {
    static int argc = 1;
    static char name[] = "gui_tests";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* instance = qobject_cast<QApplication*>(QCoreApplication::instance())
                                        ? qobject_cast<QApplication*>(QCoreApplication::instance())
                                        : new QApplication(argc, argv);
    return *instance;
}

}  // namespace korvan::testing
