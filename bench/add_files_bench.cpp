// Adding many files to the source list at once, as a drop or "Add files..."
// of a whole folder does: each file measured by the engine, one row each.
// Writes COUNT generated songs of tens of KB (different lengths, so the
// lengths are not all one text) into a temporary folder, then times the add
// offscreen, up to the list painted with its rows. Prints the time in all
// and per file.
//   add_files_bench [COUNT]
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "app/main_window.h"
#include "tests/support/midi_builder.h"
#include "ui/help/help_manager.h"

namespace {

// About 32 KB: four notes per beat on four channels, for `beats` beats.
testsupport::MidiFile Song(uint32_t beats) {
    testsupport::MidiFile song(1, 480);
    auto& tempo = song.AddTrack();
    tempo.Tempo(500000).At(beats * 480).EndOfTrack();
    for (uint8_t channel = 0; channel < 4; ++channel) {
        auto& track = song.AddTrack();
        track.Program(channel, channel * 8);
        for (uint32_t beat = 0; beat < beats; ++beat)
            for (uint32_t step = 0; step < 4; ++step)
                track.At(beat * 480 + step * 120).Note(channel, uint8_t(48 + (beat + step) % 24), 90, 100);
    }
    return song;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER")) qputenv("SDL_AUDIODRIVER", "dummy");
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    QApplication app(argc, argv);

    QTemporaryDir folder;
    QStringList files;
    qint64 bytes = 0;
    for (int i = 0; i < count; ++i) {
        const QString path = folder.filePath(QStringLiteral("song %1.mid").arg(i, 4, 10, QLatin1Char('0')));
        testsupport::MidiFile song = Song(240 + uint32_t(i % 60));
        bytes += qint64(song.Build().size());
        song.Write(path.toStdString());
        files << path;
    }

    const std::shared_ptr<THelpManager> helpSystem = THelpManager::Create();
    TForm1 form(QCoreApplication::applicationDirPath(), *helpSystem);
    form.OpenDialog1.Files = files;
    form.show();
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    form.sourceListPage->AddChosenFiles();
    QCoreApplication::processEvents();  // the list painted with its new rows
    const double seconds = double(clock.nsecsElapsed()) / 1e9;

    std::printf("added %d files (%.1f KB each on average) in %.3f s, %.2f ms per file; %d rows\n", count,
                double(bytes) / count / 1024.0, seconds, seconds * 1000.0 / count, form.ListView1->topLevelItemCount());
    return 0;
}
