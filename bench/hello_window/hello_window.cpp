// The least a Qt Widgets program shows: one label in a maximized window. bench/first_window.sh
// times the desktop program's first window against this one.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel window("Hello");
    window.setWindowTitle("hello window");
    window.showMaximized();
    return app.exec();
}
