#include "app/application.h"

namespace {
TApplication::ExceptionHandler& Handler() {
    static TApplication::ExceptionHandler handler;
    return handler;
}
bool terminated = false;
int exitCode = 0;
bool unattended = false;
}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    terminated = false;
    exitCode = 0;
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

void TApplication::Terminate(int code) {
    terminated = true;
    exitCode = code;
    QCoreApplication::exit(code);
}

bool TApplication::Terminated() { return terminated; }

int TApplication::ExitCode() { return exitCode; }

void TApplication::SetUnattended(bool value) { unattended = value; }

bool TApplication::Unattended() { return unattended; }

void TApplication::SetTitle(const QString& title) { setApplicationName(title); }
