#include "app/termination_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace {

// The write end of the pipe from the signal handler to the event loop; a
// signal handler can reach nothing but a global.
int signalWriteEnd = -1;

void Forward(int signal) {
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(signalWriteEnd, &byte, 1);
    // The next one is not caught: a program that does not end can still be stopped.
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigaction(signal, &fallback, nullptr);
}

}  // namespace

void OnTerminationSignal(QObject* context, std::function<void()> handler) {
    OnTerminationSignalNumber(context, [handler = std::move(handler)](int) { handler(); });
}

void OnTerminationSignalNumber(QObject* context, std::function<void(int signal)> handler) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
    ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
    signalWriteEnd = ends[1];
    auto* notifier = new QSocketNotifier(ends[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [readEnd = ends[0], handler] {
        char byte = 0;
        int signal = 0;
        // The first signal counts; any later one has already restored the default action.
        while (::read(readEnd, &byte, 1) > 0)
            if (signal == 0) signal = byte;
        if (signal != 0) handler(signal);
    });
    struct sigaction action = {};
    action.sa_handler = Forward;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}
