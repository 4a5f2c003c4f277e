/*
 * Runs `tonvale convert`: it parses the options, starts the audio engine with no device, loads one
 * soundfont for the whole batch, plans the batch, and builds a ConversionJob for each planned
 * conversion together with its song length. A BatchScheduler then runs the jobs inside the core
 * application's event loop, which quits when the scheduler reports finished. The progress report
 * collects missing inputs, refusals, skips and outcomes, and its count of unconverted files
 * decides the exit status unless a termination signal cancelled the run. It also answers a lone
 * --help or --version before any window run.
 */
#include "cli/convert_command.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <cstdio>
#include <cstring>

#include "app/termination_signals.h"
#include "cli/batch_plan.h"
#include "cli/convert_options.h"
#include "cli/progress_report.h"
#include "cli/source_files.h"
#include "convert/job/batch_scheduler.h"
#include "convert/job/tempo_factor.h"
#include "engine/audio_engine.h"
#include "soundfont/builtin_font.h"

namespace {

constexpr int kExitConverted = 0;
constexpr int kExitNotAllConverted = 1;
constexpr int kExitBadUsage = 2;
// A signal's status is this plus its number, so SIGINT (2) gives 130 and SIGTERM (15) gives 143,
// matching the usage text.
constexpr int kExitSignalBase = 128;

const char kProgramName[] = "tonvale";

// Writes in the local 8-bit encoding, with one newline added to the text.
void PrintLine(std::FILE* stream, const QString& text) {
    std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stream);
}

// Prints the reason and a pointer to the help on standard error, and returns the status for bad
// usage.
int BadUsage(const QString& text) {
    PrintLine(stderr, QStringLiteral("%1 convert: %2\nTry '%1 convert --help' for more information.")
                          .arg(QLatin1String(kProgramName), text));
    return kExitBadUsage;
}

void SetIdentity() {
    QCoreApplication::setApplicationName(QLatin1String(kProgramName));
    QCoreApplication::setApplicationVersion(QStringLiteral(TONVALE_VERSION));
}

// The song's length at its own tempo; 0 when it cannot be read (the job then says why).
double SongSeconds(const QString& path) {
    const QByteArray file = QFile::encodeName(path);
    const uint32_t stream = BASS_MIDI_StreamCreateFile(false, file.constData(), 0, 0, BASS_STREAM_DECODE, 0);
    // An unreadable file yields no stream, and the length is left for the job to report.
    if (!stream) return 0;
    const double seconds = BASS_ChannelBytes2Seconds(stream, BASS_ChannelGetLength(stream));
    BASS_StreamFree(stream);
    // A negative length, which marks an error, becomes 0 as well.
    return seconds > 0 ? seconds : 0;
}

// The font the batch renders with, loaded once for every job; 0 with the
// reason on standard error.
uint32_t LoadFont(const ConvertOptions& options, bool& badUsage) {
    // `badUsage` separates the caller's fault from the program's. A missing or unusable file named
    // with --soundfont is bad usage (status 2). A built-in font that cannot be unpacked or loaded
    // is not (status 1).
    badUsage = false;
    QString path = options.soundfont;
    // With no --soundfont, the built-in font is unpacked beside the program the first time it is
    // missing.
    if (path.isEmpty()) {
        const QString programFolder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
        path = BuiltInFontFile(programFolder);
        if (!QFileInfo::exists(path) && !UnpackBuiltInFont(programFolder)) return 0;
        path = BuiltInFontFile(programFolder);
    } else if (!QFileInfo(path).isFile()) {
        PrintLine(stderr, QStringLiteral("%1: no such soundfont file").arg(path));
        badUsage = true;
        return 0;
    }
    const uint32_t font = BASS_MIDI_FontInit(QFile::encodeName(QFileInfo(path).absoluteFilePath()).constData(), 0);
    if (!font) {
        PrintLine(stderr, QStringLiteral("%1: not a soundfont that can be used (error code %2)")
                              .arg(path)
                              .arg(BASS_ErrorGetCode()));
        // An unusable font counts as bad usage only when the user named it.
        badUsage = !options.soundfont.isEmpty();
    }
    return font;
}

// The output folder, made when missing; false with the reason on standard error.
bool PrepareOutFolder(const QString& folder) {
    // An empty folder means each output goes beside its source, so there is nothing to make.
    if (folder.isEmpty()) return true;
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir()) {
        PrintLine(stderr, QStringLiteral("%1: not a folder").arg(folder));
        return false;
    }
    // mkpath also makes any missing parent folders.
    if (!info.exists() && !QDir().mkpath(folder)) {
        PrintLine(stderr, QStringLiteral("%1: the folder cannot be made").arg(folder));
        return false;
    }
    return true;
}

int Convert(const ConvertOptions& options) {
    bool badFont = false;
    const uint32_t font = LoadFont(options, badFont);
    if (!font) return badFont ? kExitBadUsage : kExitNotAllConverted;
    // The volume is set on the shared font once, so it applies to every job in the batch.
    BASS_MIDI_FontSetVolume(font, float(options.volume));
    if (!PrepareOutFolder(options.outFolder)) return kExitNotAllConverted;
    // Made absolute so the planned destinations do not depend on later changes of the working
    // folder.
    const QString outFolder = options.outFolder.isEmpty() ? QString() : QFileInfo(options.outFolder).absoluteFilePath();

    // The report's style follows --quiet and whether standard output and standard error are
    // terminals.
    ProgressReport report(ProgressReport::StyleFor(options.quiet, isatty(STDOUT_FILENO), isatty(STDERR_FILENO)),
                          stdout, stderr);
    const SourceFiles sources = CollectSourceFiles(options.inputs, options.recursive);
    // Missing inputs, refusals and skips are all reported before any conversion starts.
    for (const auto& [input, reason] : sources.missing) report.Refuse(input, reason);
    const BatchPlan plan = PlanBatch(sources.files, outFolder, options.format.kind, options.existing);
    for (const auto& [source, reason] : plan.refused) report.Refuse(source, reason);
    for (const QString& source : plan.skipped) report.Skip(source);

    QList<BatchScheduler::Item> items;
    for (const PlannedConversion& planned : plan.conversions) {
        ConversionJob job;
        job.source = planned.source;
        job.destination = planned.destination;
        job.format = options.format;
        job.tempoFactor = TempoFactorOf(options.tempoPercent);
        job.semitones = options.semitones;
        job.loudnessTarget = options.loudnessTarget;
        // Every job shares this one font handle, which is freed only after the event loop returns
        // and so after the scheduler has finished with every job.
        job.soundfont = font;
        // A script's stopped run must leave nothing a later run would take for finished.
        job.onCancel = CancelledOutput::Nothing;
        items.append({job, SongSeconds(planned.source)});
    }

    BatchScheduler scheduler(items, options.jobs, QThread::idealThreadCount());
    int signalled = 0;
    // Only the first signal's number is kept for the exit status, but every signal cancels the
    // scheduler.
    OnTerminationSignalNumber(&scheduler, [&](int signal) {
        if (signalled == 0) signalled = signal;
        scheduler.Cancel();
    });
    report.Follow(scheduler);
    // A queued call waits for the event loop, so quit still takes effect when finished is emitted
    // during Start(), before exec runs.
    QObject::connect(&scheduler, &BatchScheduler::finished, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    scheduler.Start();
    QCoreApplication::exec();
    report.PrintSummary();
    BASS_MIDI_FontFree(font);

    // A signal's status takes precedence over any failed files.
    if (signalled) return kExitSignalBase + signalled;
    return report.NotConverted() > 0 ? kExitNotAllConverted : kExitConverted;
}

}  // namespace

// Only the first argument is checked, so `tonvale convert` with anything after it counts.
bool IsConvertCommand(int argc, char** argv) { return argc >= 2 && std::strcmp(argv[1], "convert") == 0; }

// Options are parsed before the engine starts, so help, version and bad usage never initialise it.
int RunConvertCommand(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    SetIdentity();
    ConvertOptions options;
    QString text;
    // The core count is the default for --jobs and appears in the help text.
    switch (ParseConvertOptions(QCoreApplication::arguments(), QThread::idealThreadCount(), options, text)) {
        case ParseOutcome::Help:
        case ParseOutcome::Version:
            PrintLine(stdout, text.trimmed());
            return kExitConverted;
        case ParseOutcome::BadUsage:
            return BadUsage(text);
        case ParseOutcome::Run:
            break;
    }
    // Device 0: no sound device; the songs are only decoded.
    if (!BASS_Init(0, kEngineRate, 0, nullptr, nullptr)) {
        PrintLine(stderr, QStringLiteral("%1 convert: the audio engine cannot start (error code %2)")
                              .arg(QLatin1String(kProgramName))
                              .arg(BASS_ErrorGetCode()));
        return kExitNotAllConverted;
    }
    const int status = Convert(options);
    // The engine is freed only after Convert has freed the font.
    BASS_Free();
    return status;
}

bool AnswerUsageQuestion(int argc, char** argv) {
    // Only a lone argument is a usage question; `tonvale --help song.mid` returns false and is
    // treated as a window run.
    if (argc != 2) return false;
    const bool help = std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0;
    const bool version = std::strcmp(argv[1], "--version") == 0;
    if (!help && !version) return false;
    if (version) {
        std::printf("%s %s\n", kProgramName, TONVALE_VERSION);
        return true;
    }
    std::fputs(
        "Usage: tonvale [FILE...]\n"
        "       tonvale convert [options] FILE|FOLDER...\n"
        "       tonvale extract\n"
        "\n"
        "Tonvale Midi to Audio Converter turns MIDI files into WAV, MP3, WMA and Ogg Vorbis files.\n"
        "\n"
        "  tonvale [FILE...]  opens the window with the MIDI files given in its list; when the\n"
        "                     program runs already, the files join that window's list\n"
        "  tonvale convert    converts files and folders with no window ('tonvale convert --help')\n"
        "  tonvale extract    unpacks the built-in soundfont beside the program\n"
        "\n"
        "Options:\n"
        "  -h, --help         show this help and exit\n"
        "  --version          show the version and exit\n",
        stdout);
    return true;
}
