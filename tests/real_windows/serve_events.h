// Serving the program's events while a real window system catches up.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

namespace xtest {

// Serves the program's events until `done` or about five seconds passed.
inline bool ServeEventsUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

}  // namespace xtest
