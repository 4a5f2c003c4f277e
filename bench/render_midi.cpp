// Converts one MIDI file through the program's conversion job, with no
// window and no display, and reports the speed.
//
//   render_midi --font FONT.sf2 --out OUT [--tempo PERCENT] [--key SEMITONES]
//               [--format wav|mp3|ogg|wma|flac|opus] [--rate HZ] [--channels 1|2]
//               [--bitrate KBPS] [--quality -1..10] [--workers N]
//               [--loudness LUFS] FILE.mid
//
// --loudness scales the song to that integrated loudness (-30 to -8), as
// the format page's even loudness does; Opus is always written at 48000 Hz.
// --workers sets how many threads render the song in segments (1: in order
// on the converting thread; without it, the engine's own choice). Besides
// the wall time it reports the CPU time of the converting thread and of the
// other threads (the workers), and from them the wall time the conversion
// would take with 4 and 8 workers on as many cores.
// MP3 and Ogg go through `lame` and `oggenc`, which must be in PATH.
// SIGTERM or SIGINT stops the conversion and leaves no output; the exit
// status is then 1.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <optional>

#include "convert/job/conversion_job.h"
#include "convert/job/tempo_factor.h"
#include "engine/audio_engine.h"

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
    std::optional<double> loudness;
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
        else if (a == "--loudness" && (v = value())) o.loudness = v->toDouble();
        else if (!a.startsWith('-') && o.midi.isEmpty()) o.midi = a;
        else return false;
    }
    return !o.font.isEmpty() && !o.out.isEmpty() && !o.midi.isEmpty() && o.tempoPercent >= 25 &&
           o.tempoPercent <= 200 && o.key >= -12 && o.key <= 12 &&
           QStringList({"wav", "mp3", "ogg", "wma", "flac", "opus"}).contains(o.format) && (o.channels == 1 || o.channels == 2) &&
           o.rate >= 8000 && o.rate <= 192000 && o.quality >= -1 && o.quality <= 10 && o.workers >= 0 &&
           (!o.loudness || (*o.loudness >= kLowestLoudnessTarget && *o.loudness <= kHighestLoudnessTarget));
}

volatile std::sig_atomic_t interrupted = 0;

// The first signal stops the conversion; a second one ends the process at once.
void Interrupt(int signal) {
    interrupted = 1;
    std::signal(signal, SIG_DFL);
}

// A signal stops the job after its current block.
class SignalObserver : public ConversionObserver {
public:
    bool CancelRequested() override { return interrupted != 0; }
};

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

// Converts and prints the figures; returns the exit status.
int Run(const Options& o, std::chrono::steady_clock::time_point start) {
    const uint32_t font = BASS_MIDI_FontInit(QFile::encodeName(QFileInfo(o.font).absoluteFilePath()).constData(), 0);
    if (!font) {
        std::fprintf(stderr, "render_midi: %s is not a soundfont that can be used\n", qPrintable(o.font));
        return 1;
    }
    ConversionJob job;
    job.source = o.midi;
    job.destination = QFileInfo(o.out).absoluteFilePath();
    const AudioFormat kind = FormatFromName(o.format.left(1).toUpper() + o.format.mid(1)).value_or(AudioFormat::Wav);
    job.format = {kind, kind == AudioFormat::Opus ? kOpusSampleRate : o.rate, o.channels, o.bitrateKbps * 1000,
                  o.quality};
    job.loudnessTarget = o.loudness;
    job.tempoFactor = TempoFactorOf(o.tempoPercent);
    job.semitones = o.key;
    job.soundfont = font;
    // Interrupted, it leaves no new file and the one that was there.
    job.onCancel = CancelledOutput::Nothing;
    if (o.workers > 0) qputenv("TONVALE_RENDER_WORKERS", QByteArray::number(o.workers));

    const double threadCpuStart = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double processCpuStart = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const auto convertStart = std::chrono::steady_clock::now();
    std::printf("converting %s\n", qPrintable(o.midi));
    std::fflush(stdout);
    SignalObserver observer;
    const ConversionOutcome outcome = RunConversion(job, observer);
    const auto end = std::chrono::steady_clock::now();
    const double threadCpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadCpuStart;
    const double otherCpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processCpuStart - threadCpu;
    BASS_MIDI_FontFree(font);
    if (outcome.status == ConversionOutcome::Cancelled) {
        std::fprintf(stderr, "render_midi: interrupted; no output written\n");
        return 1;
    }
    if (outcome.status == ConversionOutcome::Failed) {
        std::fprintf(stderr, "render_midi: %s\n", qPrintable(outcome.reason));
        return 1;
    }

    const double wall = std::chrono::duration<double>(end - start).count();
    const double converting = std::chrono::duration<double>(end - convertStart).count();
    const double audio = SongSeconds(o.midi) * 100.0 / o.tempoPercent;
    std::printf("%s %d Hz %d ch%s%s: audio %.3f s, wall %.3f s, %.1fx real time\n", qPrintable(o.format), job.format.sampleRate,
                job.format.channels, NeedsMixer(job.format) ? " (mixer)" : "",
                o.loudness ? " (even loudness)" : "", audio, wall, audio / wall);
    std::printf("before converting %.3f s, converting %.3f s\n", wall - converting, converting);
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
    // No sound: the program only converts here.
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER")) qputenv("SDL_AUDIODRIVER", "dummy");
    QCoreApplication app(argc, argv);
    Options o;
    if (!Parse(QCoreApplication::arguments(), o)) {
        std::fprintf(stderr,
                     "usage: render_midi --font FONT.sf2 --out OUT [--tempo 25..200] [--key -12..12]\n"
                     "                   [--format wav|mp3|ogg|wma|flac|opus] [--rate HZ] [--channels 1|2]\n"
                     "                   [--bitrate KBPS] [--quality -1..10] [--workers N]\n"
                     "                   [--loudness -30..-8] FILE.mid\n");
        return 2;
    }
    std::signal(SIGINT, Interrupt);
    std::signal(SIGTERM, Interrupt);
    // Device 0: no output device, only decoding.
    if (!BASS_Init(0, 44100, 0, nullptr, nullptr)) {
        std::fprintf(stderr, "render_midi: the audio engine cannot start (error code %d)\n", BASS_ErrorGetCode());
        return 1;
    }
    const int result = Run(o, start);
    BASS_Free();
    return result;
}
