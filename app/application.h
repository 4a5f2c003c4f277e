// The application object. Every exception that escapes an event handler and
// reaches the event loop is caught here and handed to the exception handler
// the main window installs (which drops it); the program then goes on.
#pragma once

#include <QApplication>
#include <exception>
#include <functional>

class TApplication : public QApplication {
    Q_OBJECT
public:
    using ExceptionHandler = std::function<void(QObject* sender, std::exception_ptr error)>;

    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Installed by the main window; without one, exceptions are dropped too.
    static void SetExceptionHandler(ExceptionHandler handler);
    // Hands the current exception to the handler; for catch blocks that must
    // not let an error through (a window's close).
    static void HandleException(QObject* sender, std::exception_ptr error);

    // Asks the program to end: the event loop ends, or is never entered when
    // asked during start-up. The process then exits with `exitCode`.
    static void Terminate(int exitCode = 0);
    static bool Terminated();
    static int ExitCode();

    // The application's title, shown where a window has none of its own.
    // Other windows' titles stay exactly as set (a display name would be
    // appended to every one of them).
    static void SetTitle(const QString& title);

    // A run without a user (the "extract" run, a conversion started by a
    // script, an offscreen window): nobody could answer a modal box, so
    // messages go to standard error instead.
    static void SetUnattended(bool unattended);
    static bool Unattended();

private:
    // The running application object; null before it is made and after it
    // has gone, when the calls above do nothing and answer as at the start.
    static TApplication* Running();

    ExceptionHandler exceptionHandler_;
    bool terminated_ = false;
    int exitCode_ = 0;
    bool unattended_ = false;
};
