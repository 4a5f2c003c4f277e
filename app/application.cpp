#include "app/application.h"

namespace {
TApplication::ExceptionHandler& Handler() {
    static TApplication::ExceptionHandler handler;
    return handler;
}
bool terminated = false;
}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    terminated = false;
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException(receiver, std::current_exception());
        return false;
    }
}

void TApplication::SetExceptionHandler(ExceptionHandler handler) { Handler() = std::move(handler); }

void TApplication::HandleException(QObject* sender, std::exception_ptr error) {
    if (Handler()) Handler()(sender, error);
}

void TApplication::Terminate() {
    terminated = true;
    QCoreApplication::quit();
}

bool TApplication::Terminated() { return terminated; }
