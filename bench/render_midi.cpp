// Converts one MIDI file the way the program does: the main window and the
// progress window are created (offscreen unless a display platform is
// chosen), the format settings page, the tempo bar and the key list are set
// from the options, and the program's own ConvertFile writes the file. Then
// reports the speed, and what the message pass after every block costs.
//
//   render_midi --font FONT.sf2 --out OUT [--tempo PERCENT] [--key SEMITONES]
//               [--format wav|mp3|ogg|wma] [--rate HZ] [--channels 1|2]
//               [--bitrate KBPS] [--quality -1..10] [--workers N] FILE.mid
//
// --workers sets how many threads render the song in segments (1: in order
// on the converting thread; without it, the engine's own choice). Besides
// the wall time it reports the CPU time of the converting thread and of the
// other threads (the workers), and from them the wall time the conversion
// would take with 4 and 8 workers on as many cores.
// The rate must be one the settings page offers, and so must the MP3 and WMA
// bitrate for that rate. MP3 and Ogg go through `lame` and `oggenc`, which
// must be in PATH. SIGTERM or SIGINT stops the conversion and leaves no
// output; the exit status is then 1.
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <exception>

#include "app/application.h"
#include "app/forms.h"
#include "app/main_window.h"
#include "app/shared_state.h"
#include "app/termination_signals.h"
#include "convert/progress_window.h"

namespace {

struct Options {
    QString font, out, midi;
    int tempoPercent = 100;
    int key = 0;
    QString format = QStringLiteral("wav");
    int rate = 44100;
    int channels = 2;
    int bitrateKbps = 128;
    int quality = 3;
    int workers = 0;  // the engine's choice
};

bool Parse(const QStringList& args, Options& o) {
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        auto value = [&]() -> const QString* { return i + 1 < args.size() ? &args[++i] : nullptr; };
        const QString* v = nullptr;
        if (a == "--font" && (v = value())) o.font = *v;
        else if (a == "--out" && (v = value())) o.out = *v;
        else if (a == "--tempo" && (v = value())) o.tempoPercent = v->toInt();
        else if (a == "--key" && (v = value())) o.key = v->toInt();
        else if (a == "--format" && (v = value())) o.format = *v;
        else if (a == "--rate" && (v = value())) o.rate = v->toInt();
        else if (a == "--channels" && (v = value())) o.channels = v->toInt();
        else if (a == "--bitrate" && (v = value())) o.bitrateKbps = v->toInt();
        else if (a == "--quality" && (v = value())) o.quality = v->toInt();
        else if (a == "--workers" && (v = value())) o.workers = v->toInt();
        else if (!a.startsWith('-') && o.midi.isEmpty()) o.midi = a;
        else return false;
    }
    return !o.font.isEmpty() && !o.out.isEmpty() && !o.midi.isEmpty() && o.tempoPercent >= 25 &&
           o.tempoPercent <= 200 && o.key >= -12 && o.key <= 12 &&
           QStringList({"wav", "mp3", "ogg", "wma"}).contains(o.format) && (o.channels == 1 || o.channels == 2) &&
           o.quality >= -1 && o.quality <= 10 && o.workers >= 0;
}

bool Pick(QComboBox* list, const QString& item) {
    const int index = list->findText(item);
    if (index < 0) {
        std::fprintf(stderr, "render_midi: the settings page offers no \"%s\" here\n", qPrintable(item));
        return false;
    }
    list->setCurrentIndex(index);
    return true;
}

// Sets the page as a user would, with the handlers the user's picks run.
bool SetUpPage(TForm1& form, const Options& o) {
    const QString rate = QStringLiteral("%1 Hz").arg(o.rate);
    const QString bitrate = QStringLiteral("%1 Kbps").arg(o.bitrateKbps);
    const bool stereo = o.channels == 2;
    form.ThinTrackBar2->setValue(o.tempoPercent);
    form.ComboBox4->setCurrentIndex(12 + o.key);
    if (o.format == "wav") {
        if (!Pick(form.ComboBox2, rate)) return false;
        (stereo ? form.RadioButton9 : form.RadioButton10)->setChecked(true);
    } else if (o.format == "mp3") {
        if (!Pick(form.ComboBox5, rate)) return false;
        form.ComboBox5Change(form.ComboBox5);
        if (!Pick(form.ComboBox6, bitrate)) return false;
        form.ComboBox6Change(form.ComboBox6);
        (stereo ? form.RadioButton3 : form.RadioButton4)->setChecked(true);
    } else if (o.format == "wma") {
        if (!Pick(form.ComboBox7, rate)) return false;
        form.ComboBox7Change(form.ComboBox7);
        (stereo ? form.RadioButton5 : form.RadioButton6)->setChecked(true);
        if (!Pick(form.ComboBox3, bitrate)) return false;
    } else {
        if (!Pick(form.ComboBox10, rate)) return false;
        (stereo ? form.RadioButton11 : form.RadioButton12)->setChecked(true);
        form.ThinTrackBar3->setValue(o.quality);
    }
    return true;
}

// What one message pass costs as a conversion makes it: a move of the
// progress bar, then the pending messages, with both windows on screen.
double MessagePassSeconds() {
    constexpr int kPasses = 20000;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kPasses; ++i) {
        Form3->ProgressBar1->setValue(i % 101);
        QCoreApplication::processEvents();
    }
    return double(timer.nsecsElapsed()) / 1e9 / kPasses;
}

bool UsableFont(const QString& path) {
    const uint32_t font = BASS_MIDI_FontInit(QFile::encodeName(path).constData(), 0);
    BASS_MIDI_FontFree(font);
    return font != 0;
}

double CpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The song's length at its own tempo.
double SongSeconds(const QString& midi) {
    const QByteArray file = QFile::encodeName(midi);
    const uint32_t stream = BASS_MIDI_StreamCreateFile(false, file.constData(), 0, 0, BASS_STREAM_DECODE, 0);
    const double seconds = BASS_ChannelBytes2Seconds(stream, BASS_ChannelGetLength(stream));
    BASS_StreamFree(stream);
    return seconds;
}

// Converts as the program would and prints the figures; returns the exit status.
int Run(const Options& o, const bool& interrupted, std::chrono::steady_clock::time_point start) {
    const QString font = QFileInfo(o.font).absoluteFilePath();
    if (!UsableFont(font)) {
        std::fprintf(stderr, "render_midi: %s is not a soundfont that can be used\n", qPrintable(o.font));
        return 1;
    }
    Form1->LoadSoundFont(font);
    if (!SetUpPage(*Form1, o)) return 1;
    Form1->show();
    Form1->setEnabled(false);
    Form3->show();
    // Shown, the progress window starts the batch; here there is none, and
    // an empty batch would forget the output named below for deletion.
    Form3->Timer1->stop();
    TargetFormat = o.format.left(1).toUpper() + o.format.mid(1);
    // A signal cancels as the progress window's Cancel would, with the
    // partial output deleted.
    const QString out = QFileInfo(o.out).absoluteFilePath();
    CreatedFiles.Clear();
    CreatedFiles.Add(out);
    Form3->CheckBox1->setChecked(true);
    if (o.workers > 0) qputenv("TONVALE_RENDER_WORKERS", QByteArray::number(o.workers));
    const double threadCpuStart = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double processCpuStart = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const auto convertStart = std::chrono::steady_clock::now();
    Form1->ConvertFile(out, o.midi, TargetFormat);
    const auto end = std::chrono::steady_clock::now();
    const double threadCpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadCpuStart;
    const double otherCpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processCpuStart - threadCpu;
    Form3->close();
    if (interrupted) {
        std::fprintf(stderr, "render_midi: interrupted; no output written\n");
        return 1;
    }

    const double wall = std::chrono::duration<double>(end - start).count();
    const double converting = std::chrono::duration<double>(end - convertStart).count();
    const double audio = SongSeconds(o.midi) * 100.0 / o.tempoPercent;
    const double blocks = std::ceil(audio * OutSampleRate * OutChannels * 2 / PumpBlockBytes);
    const double messages = blocks * MessagePassSeconds();
    std::printf("%s %d Hz %d ch%s: audio %.3f s, wall %.3f s, %.1fx real time\n", qPrintable(o.format),
                OutSampleRate, OutChannels, UseMixer ? " (mixer)" : "", audio, wall, audio / wall);
    std::printf("before converting %.3f s, converting %.3f s\n", wall - converting, converting);
    std::printf("message passes: %.0f x %.1f us = %.1f ms, %.2f %% of the conversion\n", blocks,
                messages / blocks * 1e6, messages * 1e3, 100.0 * messages / converting);
    // With the same segments on more cores the workers' share divides; the
    // converting thread's does not.
    std::printf("cpu: converting thread %.3f s, other threads %.3f s\n", threadCpu, otherCpu);
    if (otherCpu > 0.1 * threadCpu) {
        for (int workers : {4, 8})
            std::printf("simulated with %d workers: converting %.3f s\n", workers,
                        std::max(threadCpu, otherCpu / workers));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const auto start = std::chrono::steady_clock::now();
    // No display needed, and no sound: the program only converts here.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER")) qputenv("SDL_AUDIODRIVER", "dummy");
    TApplication app(argc, argv);
    TApplication::SetUnattended(true);
    Options o;
    if (!Parse(QCoreApplication::arguments(), o)) {
        std::fprintf(stderr,
                     "usage: render_midi --font FONT.sf2 --out OUT [--tempo 25..200] [--key -12..12]\n"
                     "                   [--format wav|mp3|ogg|wma] [--rate HZ] [--channels 1|2]\n"
                     "                   [--bitrate KBPS] [--quality -1..10] [--workers N] FILE.mid\n");
        return 2;
    }
    bool interrupted = false;
    OnTerminationSignal(&app, [&interrupted] {
        interrupted = true;
        CancelRequested = 1;
    });

    CreateForms(QCoreApplication::applicationDirPath());
    int result = 1;
    try {
        result = Run(o, interrupted, start);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "render_midi: %s\n", error.what());
    }
    DestroyForms();
    return result;
}
