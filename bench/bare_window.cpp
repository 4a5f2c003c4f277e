// The least Qt program with a window: the yardstick for the program's start-up
// (startup_time 20 bare_window). It carries the program's title, so that
// startup_time finds its window.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Tonvale Midi to Audio Converter"));
    window.resize(640, 480);
    window.show();
    return app.exec();
}
