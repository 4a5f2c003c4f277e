// Time from starting the program to its main window on screen: starts a
// private Xvfb and, as a desktop session has one, a private session bus
// (unless --no-bus, or there is no dbus-daemon), then starts the program
// RUNS times, timing from the spawn to the X server's map notification of the window titled "Tonvale Midi to
// Audio Converter", and closes it each time as a window manager would.
// Prints each run and the median, in milliseconds: the wall time, and the
// processor time the program had used by then (all its threads), which a
// busy machine disturbs much less.
//   startup_time [--no-bus] [RUNS] [PROGRAM]
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/x11/x_display.h"

extern char** environ;

namespace {

// Processor time used so far by all threads of `pid`, in milliseconds.
double ProcessorMs(pid_t pid) {
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    double ns = 0;
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks + QLatin1Char('/') + task + QStringLiteral("/schedstat"));
        if (stat.open(QIODevice::ReadOnly)) ns += stat.readAll().split(' ').value(0).toDouble();
    }
    return ns / 1e6;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

// A session bus of our own for the runs: Qt's accessibility and SDL connect
// to it at start. Without one they try to start one, which a desktop never
// makes them do. Ends with the object.
class PrivateSessionBus {
public:
    PrivateSessionBus() {
        daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                      QStringLiteral("--print-address=1")});
        if (!daemon_.waitForStarted(5000) || !daemon_.waitForReadyRead(5000)) return;
        address_ = daemon_.readLine().trimmed().toStdString();
    }
    ~PrivateSessionBus() {
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }
    const std::string& Address() const { return address_; }

private:
    QProcess daemon_;
    std::string address_;
};

int main(int argc, char** argv) {
    const bool withBus = !(argc > 1 && std::string(argv[1]) == "--no-bus");
    if (!withBus) {
        --argc;
        ++argv;
    }
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    const std::string program = argc > 2 ? argv[2] : TONVALE_EXECUTABLE;
    const QString title = QStringLiteral("Tonvale Midi to Audio Converter");

    xtest::XvfbServer server;
    if (!server.Running()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    xtest::XConnection x(server.Display());
    if (!x.Open()) return 1;
    x.WatchMaps();

    char runtime[] = "/tmp/tonvale-startup-XXXXXX";
    if (!mkdtemp(runtime)) return 1;
    setenv("DISPLAY", server.Display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("XDG_RUNTIME_DIR", runtime, 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);  // no sound card needed; override to measure a real device
    std::unique_ptr<PrivateSessionBus> bus;
    if (withBus) {
        bus = std::make_unique<PrivateSessionBus>();
        if (bus->Address().empty()) {
            std::fprintf(stderr, "no dbus-daemon: measuring without a session bus\n");
        } else {
            setenv("DBUS_SESSION_BUS_ADDRESS", bus->Address().c_str(), 1);
        }
    } else {
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    std::vector<double> times, processorTimes;
    for (int run = 0; run < runs; ++run) {
        char* args[] = {const_cast<char*>(program.c_str()), nullptr};
        pid_t pid = 0;
        const auto start = std::chrono::steady_clock::now();
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, args, environ) != 0) {
            std::fprintf(stderr, "cannot start %s\n", program.c_str());
            return 1;
        }
        const unsigned long window = x.NextMappedWindow(title, 30000);
        const auto shown = std::chrono::steady_clock::now();
        const double processor = ProcessorMs(pid);
        if (window == 0) {
            std::fprintf(stderr, "run %d: no window within 30 s\n", run + 1);
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return 1;
        }
        x.RequestClose(window);
        int status = 0;
        waitpid(pid, &status, 0);
        times.push_back(std::chrono::duration<double, std::milli>(shown - start).count());
        processorTimes.push_back(processor);
        std::printf("run %2d: %7.1f ms, processor %6.1f ms\n", run + 1, times.back(), processor);
    }
    rmdir(runtime);

    const auto [lowest, highest] = std::minmax_element(times.begin(), times.end());
    std::printf("start to main window shown: median %.1f ms, min %.1f ms, max %.1f ms over %zu runs; "
                "processor time by then: median %.1f ms\n",
                Median(times), *lowest, *highest, times.size(), Median(processorTimes));
    return 0;
}
