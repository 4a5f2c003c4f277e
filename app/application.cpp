/*
 * Catches every exception that escapes event delivery and passes it to the installed handler; the
 * event then counts as not handled. Every static call goes through Running, so before the
 * application object exists, or after it is gone, setters do nothing and getters answer false or
 * 0.
 */
#include "app/application.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

// qobject_cast also gives null when the instance is a plain QCoreApplication, as in a second copy
// that only hands its files over.
TApplication* TApplication::Running() { return qobject_cast<TApplication*>(QCoreApplication::instance()); }

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException(receiver, std::current_exception());
        return false;
    }
}

void TApplication::SetExceptionHandler(ExceptionHandler handler) {
    if (TApplication* app = Running()) app->exceptionHandler_ = std::move(handler);
}

void TApplication::HandleException(QObject* sender, std::exception_ptr error) {
    TApplication* app = Running();
    if (app && app->exceptionHandler_) app->exceptionHandler_(sender, error);
}

// The flag and code are kept so that main, asked during start-up, can skip the event loop and
// still return this code.
void TApplication::Terminate(int code) {
    if (TApplication* app = Running()) {
        app->terminated_ = true;
        app->exitCode_ = code;
    }
    QCoreApplication::exit(code);
}

bool TApplication::Terminated() {
    const TApplication* app = Running();
    return app && app->terminated_;
}

int TApplication::ExitCode() {
    const TApplication* app = Running();
    return app ? app->exitCode_ : 0;
}

void TApplication::SetUnattended(bool value) {
    if (TApplication* app = Running()) app->unattended_ = value;
}

bool TApplication::Unattended() {
    const TApplication* app = Running();
    return app && app->unattended_;
}

void TApplication::SetTitle(const QString& title) { setApplicationName(title); }
