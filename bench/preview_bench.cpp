// The preview player's speed, measured at the audio device: SDL's
// file-writing driver writes the device's output into a pipe that this
// program reads as it comes, block by block, in real time.
//
//   preview_bench SONG.mid [--plays N] [--seeks N] [--use-seconds S]
//
// Reports, with the built-in sound (run it from the program folder, where
// gm.snd is):
// - Play click to the first non-silent block handed to the device, each
//   play on a file not played before, the first a second after the window
//   shows (the first play of the process: its instruments are read from
//   the font then), and the periods missed while these plays start;
// - the position bar's move in the song (the seek), on the window's thread;
// - missed periods while the window is used (tempo, key, volume, seeks),
//   as the engine's output callback counts them: a period whose rendering
//   took longer than the period lasts, or whose callback came late.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidgetItem>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <random>
#include <thread>
#include <vector>
#include <memory>

#include "app/main_window.h"
#include "core/engine_state.h"
#include "ui/help/help_manager.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDeviceFrames = 1024;  // the engine's device period
constexpr int kRate = 44100;
constexpr double kPeriodMs = 1000.0 * kDeviceFrames / kRate;

// Reads the device's blocks from the pipe and notes when each arrived and
// whether it held sound.
class DeviceListener {
public:
    explicit DeviceListener(const QByteArray& pipe) : pipe_(pipe) {
        thread_ = std::thread([this] { Run(); });
    }
    ~DeviceListener() {
        stop_ = true;
        thread_.join();
    }

    struct Block {
        Clock::time_point arrived;
        bool sound;
    };
    // The first block with sound that arrived after `after`; nullopt-like max when none yet.
    Clock::time_point FirstSoundAfter(Clock::time_point after) {
        std::lock_guard lock(mutex_);
        for (const Block& b : blocks_)
            if (b.arrived > after && b.sound) return b.arrived;
        return Clock::time_point::max();
    }

private:
    void Run() {
        const int fd = ::open(pipe_.constData(), O_RDONLY);  // waits for the device to open it
        if (fd < 0) return;
        std::vector<int16_t> block(kDeviceFrames * 2);
        size_t filled = 0;
        const size_t bytes = block.size() * 2;
        while (!stop_) {
            const ssize_t n = ::read(fd, reinterpret_cast<char*>(block.data()) + filled, bytes - filled);
            if (n <= 0) break;
            filled += size_t(n);
            if (filled < bytes) continue;
            filled = 0;
            const bool sound = std::any_of(block.begin(), block.end(), [](int16_t s) { return s > 64 || s < -64; });
            std::lock_guard lock(mutex_);
            blocks_.push_back({Clock::now(), sound});
        }
        ::close(fd);
    }

    QByteArray pipe_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<Block> blocks_;
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void Serve(int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct Stats {
    double min, median, max;
};
Stats Summary(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

std::shared_ptr<engine::OutputDevice> Device() {
    std::lock_guard lock(engine::State().mutex);
    return engine::State().device;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: preview_bench SONG.mid [--plays N] [--seeks N] [--use-seconds S]\n");
        return 2;
    }
    int plays = 10, seeks = 50, useSeconds = 20;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (option == "--plays") plays = value;
        else if (option == "--seeks") seeks = value;
        else if (option == "--use-seconds") useSeconds = value;
    }

    // The device may still write a block after the listener has stopped reading.
    std::signal(SIGPIPE, SIG_IGN);
    QTemporaryDir work;
    const QByteArray pipe = QFile::encodeName(work.filePath(QStringLiteral("device.pipe")));
    if (::mkfifo(pipe.constData(), 0600) != 0) {
        std::perror("mkfifo");
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILE", pipe);
    qputenv("SDL_DISKAUDIODELAY", QByteArray::number(int(kPeriodMs)));
    DeviceListener device(pipe);

    QApplication app(argc, argv);
    const std::shared_ptr<THelpManager> helpSystem = THelpManager::Create();
    auto mainWindow = std::make_unique<TForm1>(QCoreApplication::applicationDirPath(), *helpSystem);
    TForm1& form = *mainWindow;
    form.show();
    const QString song = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    Serve(1000);  // no one clicks Play sooner after the window shows

    const std::shared_ptr<engine::OutputDevice> output = Device();
    if (!output) {
        std::fprintf(stderr, "no output device\n");
        return 1;
    }

    // Play click to first sound, each time a file that was not played before.
    output->ResetTimings();
    std::vector<double> latencies;
    std::vector<double> handlerTimes;  // the Play click's own work on the window's thread
    for (int i = 0; i < plays; ++i) {
        const QString copy = work.filePath(QStringLiteral("play%1.mid").arg(i));
        QFile::copy(song, copy);
        form.ListView1->clear();
        auto* row = new QTreeWidgetItem(form.ListView1, {QFileInfo(copy).fileName(), QString(), copy});
        form.ListView1->setCurrentItem(row);
        // The user's move from the selected row to the Play button (the
        // instruments of the row are read meanwhile); the device plays silence again.
        Serve(400);
        const auto click = Clock::now();
        form.BitBtn10->click();
        handlerTimes.push_back(Ms(Clock::now() - click));
        Clock::time_point sound;
        while ((sound = device.FirstSoundAfter(click)) == Clock::time_point::max() &&
               Clock::now() - click < std::chrono::seconds(5))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        latencies.push_back(Ms(sound - click));
        form.BitBtn11->click();
    }
    const engine::OutputDevice::Timings playing = output->ReadTimings();

    // Seeks while playing, as the user's moves of the position bar.
    form.BitBtn10->click();
    Serve(300);
    std::mt19937 random(7);
    std::vector<double> seekTimes;
    const int maximum = form.ThinTrackBar1->maximum();
    for (int i = 0; i < seeks; ++i) {
        const int target = int(random() % uint32_t(std::max(1, maximum)));
        const auto start = Clock::now();
        form.ThinTrackBar1->setValue(target);
        seekTimes.push_back(Ms(Clock::now() - start));
        Serve(60);
    }

    // The window in use while the song plays: tempo, key, volume, seeks.
    output->ResetTimings();
    const auto useStart = Clock::now();
    for (int step = 0; Clock::now() - useStart < std::chrono::seconds(useSeconds); ++step) {
        switch (step % 4) {
        case 0: form.ThinTrackBar2->setValue(25 + int(random() % 176)); break;
        case 1: form.ComboBox4->setCurrentIndex(int(random() % 25)); form.tempoKeyVolume->keyChosen(); break;
        case 2: form.ThinTrackBar4->setValue(int(random() % 201)); break;
        case 3: form.ThinTrackBar1->setValue(int(random() % uint32_t(std::max(1, form.ThinTrackBar1->maximum())))); break;
        }
        Serve(50);
    }
    const engine::OutputDevice::Timings use = output->ReadTimings();
    form.BitBtn11->click();

    const Stats latency = Summary(latencies);
    const Stats seek = Summary(seekTimes);
    const Stats handler = Summary(handlerTimes);
    std::printf("play click to first sound at the device (%d plays): min %.1f ms, median %.1f ms, max %.1f ms"
                " (first play %.1f ms)\n",
                plays, latency.min, latency.median, latency.max, latencies.front());
    std::printf("  each:");
    for (double ms : latencies) std::printf(" %.0f", ms);
    std::printf(" ms\n");
    std::printf("  of which the Play click's own work: min %.1f ms, median %.1f ms, max %.1f ms\n", handler.min,
                handler.median, handler.max);
    std::printf("  missed periods while these plays started: %llu of %llu, longest rendering %.1f ms\n",
                static_cast<unsigned long long>(playing.missed), static_cast<unsigned long long>(playing.periods),
                playing.longestRenderMs);
    std::printf("seek on the window's thread (%d seeks in a %d s song): min %.2f ms, median %.2f ms, max %.2f ms\n",
                seeks, maximum, seek.min, seek.median, seek.max);
    std::printf("device periods while the window was used (%llu periods of %.1f ms): %llu missed,"
                " longest rendering %.1f ms\n",
                static_cast<unsigned long long>(use.periods), kPeriodMs, static_cast<unsigned long long>(use.missed),
                use.longestRenderMs);
    std::fflush(stdout);
    mainWindow.reset();
    return 0;
}
