// The program over long use: the main window (offscreen) converts short
// generated songs one after another, in every format, and previews songs
// with Play and Stop in between, as a user's long session would. Resident
// memory, open file descriptors and threads are read after the first 100
// conversions and at the end; the goal is at most 20 MB more memory at the
// end than at 100, and no more descriptors or threads.
//
//   long_use_bench [--conversions N] [--previews N] [--font FONT]
//
// Defaults: 1000 conversions, 200 previews, a small generated sine font.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTreeWidgetItem>
#include <chrono>
#include <cstdio>
#include <exception>
#include <thread>
#include <memory>

#include "app/main_window.h"
#include "tests/support/midi_builder.h"
#include "tests/support/sf2_builder.h"
#include "ui/help/help_manager.h"

namespace {

struct Usage {
    double residentMb = 0;
    int descriptors = 0;
    int threads = 0;
};

int Entries(const char* folder) {
    return int(QDir(QString::fromLatin1(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}

Usage ReadUsage() {
    Usage usage;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:")) usage.residentMb = line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
    usage.descriptors = Entries("/proc/self/fd");
    usage.threads = Entries("/proc/self/task");
    return usage;
}

void Print(const char* when, const Usage& u) {
    std::printf("%-22s resident %7.1f MB, descriptors %3d, threads %3d\n", when, u.residentMb, u.descriptors, u.threads);
}

// Serves the window's events for a while, as a user's pause would.
void Serve(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// A song of about one second whose notes and instrument differ with `n`.
testsupport::MidiFile Song(int n) {
    testsupport::MidiFile song(1, 480);
    auto& track = song.AddTrack();
    track.Tempo(500000);
    for (uint32_t beat = 0; beat < 2; ++beat) track.At(beat * 480).Note(0, uint8_t(60 + (n + beat) % 24), 100, 400);
    track.EndOfTrack();
    return song;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER")) qputenv("SDL_AUDIODRIVER", "dummy");
    QApplication app(argc, argv);
    int conversions = 1000;
    int previews = 200;
    QString font;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--conversions")) conversions = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--previews")) previews = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--font")) font = QFileInfo(args[i + 1]).absoluteFilePath();
    }
    if (conversions < 100 || previews < 0) {
        std::fprintf(stderr, "usage: long_use_bench [--conversions N>=100] [--previews N] [--font FONT]\n");
        return 2;
    }

    QTemporaryDir work;
    const QDir folder(work.path());
    if (font.isEmpty()) {
        font = folder.filePath(QStringLiteral("sine.sf2"));
        testsupport::Sf2Builder::Standard().WriteSf2(font.toStdString());
    }
    constexpr int kSongs = 12;
    for (int n = 0; n < kSongs; ++n) Song(n).Write(folder.filePath(QStringLiteral("song%1.mid").arg(n)).toStdString());

    const std::shared_ptr<THelpManager> helpSystem = THelpManager::Create();
    auto mainWindow = std::make_unique<TForm1>(folder.path(), *helpSystem);
    TForm1& form = *mainWindow;
    form.show();
    form.soundfontChoice->LoadSoundFont(font);
    Serve(200);
    const Usage atStart = ReadUsage();

    const QString formats[] = {QStringLiteral("Wav"), QStringLiteral("Mp3"), QStringLiteral("Ogg"),
                               QStringLiteral("Wma")};
    const int previewEvery = previews > 0 ? std::max(1, conversions / previews) : 0;
    int previewed = 0;
    int failures = 0;
    Usage at100;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 1; i <= conversions; ++i) {
        const QString song = folder.filePath(QStringLiteral("song%1.mid").arg(i % kSongs));
        form.batch.TargetFormat = formats[i % 4];
        const QString out =
            folder.filePath(QStringLiteral("out%1.").arg(i % kSongs) + form.batch.TargetFormat.toLower());
        QString failure;
        bool finished = false;
        try {
            form.ConvertFile(out, song, form.batch.TargetFormat, [&](const QString& reason) {
                failure = reason;
                finished = true;
            });
            while (!finished) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        if (!failure.isEmpty() && ++failures <= 3)
            std::fprintf(stderr, "conversion %d failed: %s\n", i, qPrintable(failure));
        if (previewEvery && i % previewEvery == 0 && previewed < previews) {
            form.ListView1->clear();
            auto* row = new QTreeWidgetItem(form.ListView1, {QFileInfo(song).fileName(), QString(), song});
            form.ListView1->setCurrentItem(row);
            form.BitBtn10->click();
            Serve(20);
            form.BitBtn11->click();
            ++previewed;
        }
        if (i == 100) {
            Serve(100);
            at100 = ReadUsage();
        }
    }
    Serve(100);
    const Usage atEnd = ReadUsage();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("%d conversions (Wav, Mp3, Ogg, Wma in turn, %d failed) and %d previews in %.1f s\n", conversions,
                failures, previewed, seconds);
    Print("after start-up", atStart);
    Print("after 100 conversions", at100);
    Print("at the end", atEnd);
    const double grown = atEnd.residentMb - at100.residentMb;
    // Fewer is no leak: a read-ahead of instruments may be at work at 100.
    const bool met = grown <= 20.0 && atEnd.descriptors <= at100.descriptors && atEnd.threads <= at100.threads;
    std::printf("from 100 to the end: %+.1f MB, %+d descriptors, %+d threads: goal %s\n", grown,
                atEnd.descriptors - at100.descriptors, atEnd.threads - at100.threads, met ? "met" : "missed");
    form.close();
    mainWindow.reset();
    return failures == 0 ? 0 : 1;
}
