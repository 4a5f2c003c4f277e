/*
 * Turns the `tonvale convert` arguments into ConvertOptions with QCommandLineParser. The format is
 * settled first, because it decides whether --bitrate and --quality are allowed and supplies the
 * defaults the numbers start from. After that, numbers, ranges and clashing options are checked in
 * turn, and the first problem stops the parse with its message in `text`. `options` is assigned
 * only when everything passed, so a caller sees either a complete set or its own options
 * unchanged. Help and version return their text without checking anything else.
 */
#include "cli/convert_options.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include "convert/job/conversion_job.h"
#include "convert/job/format_offers.h"

namespace {

// One list serves both the --format help and the error for an unknown format.
const QString kFormatNames = QStringLiteral("wav, mp3, ogg, wma, flac, opus");

// A whole number in [low, high] from `text`, or why not.
bool WholeNumber(const QString& name, const QString& text, int low, int high, int& value, QString& error) {
    bool ok = false;
    const int number = text.toInt(&ok);
    if (ok && number >= low && number <= high) {
        value = number;
        return true;
    }
    error = QStringLiteral("--%1 %2: a whole number from %3 to %4 is expected").arg(name, text).arg(low).arg(high);
    return false;
}

QString Usage(const QCommandLineParser& parser) {
    // The parser names the executable as it was started; the usage names the command.
    QString usage = parser.helpText();
    // Only the first line of the parser's text is replaced; the option list below it stays as
    // generated.
    usage.replace(0, usage.indexOf(QLatin1Char('\n')), QStringLiteral("Usage: tonvale convert [options] FILE|FOLDER..."));
    usage += QStringLiteral(
        "\nFolders give the MIDI files in them (.mid, .midi, .rmi, .kar); with --recursive, those of\n"
        "their subfolders too. Each output is named after its source with the format's extension.\n"
        "Exit status: 0 every file converted (or skipped with --skip-existing); 1 a file failed or its\n"
        "output existed; 2 bad usage; 130 or 143 stopped by SIGINT or SIGTERM.\n");
    return usage;
}

}  // namespace

// `cores` becomes the default for --jobs and appears in its help line.
ParseOutcome ParseConvertOptions(const QStringList& arguments, int cores, ConvertOptions& options, QString& text) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Converts MIDI files into audio files, with no window."));
    const QCommandLineOption format(QStringLiteral("format"), QStringLiteral("Output format: %1 (default wav).").arg(kFormatNames),
                                    QStringLiteral("format"), QStringLiteral("wav"));
    const QCommandLineOption rate(QStringLiteral("rate"), QStringLiteral("Sample rate in Hz (default 44100)."),
                                  QStringLiteral("hz"));
    const QCommandLineOption channels(QStringLiteral("channels"), QStringLiteral("1 or 2 (default 2)."),
                                      QStringLiteral("n"));
    const QCommandLineOption bitrate(QStringLiteral("bitrate"),
                                     QStringLiteral("MP3 and WMA bitrate in kbit/s (default 128)."),
                                     QStringLiteral("kbps"));
    const QCommandLineOption quality(QStringLiteral("quality"), QStringLiteral("Ogg quality, -1 to 10 (default 3)."),
                                     QStringLiteral("q"));
    const QCommandLineOption tempo(QStringLiteral("tempo"), QStringLiteral("Tempo in percent, 25 to 200 (default 100)."),
                                   QStringLiteral("percent"));
    const QCommandLineOption key(QStringLiteral("key"), QStringLiteral("Key change in semitones, -12 to 12 (default 0)."),
                                 QStringLiteral("semitones"));
    const QCommandLineOption volume(QStringLiteral("volume"), QStringLiteral("Volume, 0 to 2 (default 1)."),
                                    QStringLiteral("level"));
    const QCommandLineOption loudness(QStringLiteral("loudness"),
                                      QStringLiteral("Even loudness: every song scaled to this integrated loudness, "
                                                     "-30 to -8 LUFS (-16 is usual), its true peak at most -1 dBTP."),
                                      QStringLiteral("LUFS"));
    const QCommandLineOption soundfont(QStringLiteral("soundfont"),
                                       QStringLiteral("SF2 or SF3 soundfont (default: the built-in sound)."),
                                       QStringLiteral("file"));
    const QCommandLineOption out(QStringLiteral("out"),
                                 QStringLiteral("Folder for the outputs, made if missing (default: beside each source)."),
                                 QStringLiteral("dir"));
    const QCommandLineOption recursive(QStringLiteral("recursive"), QStringLiteral("Take the subfolders' MIDI files too."));
    const QCommandLineOption overwrite(QStringLiteral("overwrite"), QStringLiteral("Replace existing outputs."));
    const QCommandLineOption skipExisting(QStringLiteral("skip-existing"),
                                          QStringLiteral("Leave existing outputs and their sources quietly."));
    const QCommandLineOption jobs(QStringLiteral("jobs"),
                                  QStringLiteral("Files converted at once (default %1, the number of cores).").arg(cores),
                                  QStringLiteral("n"));
    const QCommandLineOption quiet(QStringLiteral("quiet"), QStringLiteral("Print errors only."));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Show the version and exit."));
    parser.addOptions({format, rate, channels, bitrate, quality, tempo, key, volume, loudness, soundfont, out, recursive,
                       overwrite, skipExisting, jobs, quiet, help, version});
    parser.addPositionalArgument(QStringLiteral("FILE|FOLDER"), QStringLiteral("MIDI files and folders of them."),
                                 QStringLiteral("FILE|FOLDER..."));

    // The program and "convert" are one command to the parser.
    QStringList command = arguments.mid(2);
    // For example, "tonvale convert --format mp3 a.mid" becomes ["tonvale convert", "--format",
    // "mp3", "a.mid"]. The parser takes the first element as the program name, so "convert" is not
    // read as a positional file.
    command.prepend(arguments.value(0) + QStringLiteral(" convert"));
    // Unknown options and options missing their value end here with the parser's own message.
    if (!parser.parse(command)) {
        text = parser.errorText();
        return ParseOutcome::BadUsage;
    }
    // Help and version are checked before any value, so `--help --format xyz` still prints the
    // help.
    if (parser.isSet(help)) {
        text = Usage(parser);
        return ParseOutcome::Help;
    }
    if (parser.isSet(version)) {
        text = QCoreApplication::applicationName() + QLatin1Char(' ') + QCoreApplication::applicationVersion();
        return ParseOutcome::Version;
    }

    ConvertOptions parsed;
    const QString formatText = parser.value(format);
    // The name is recased before lookup, so "MP3", "mp3" and "Mp3" all become "Mp3", and "FLAC"
    // becomes "Flac".
    const std::optional<AudioFormat> kind =
        FormatFromName(formatText.left(1).toUpper() + formatText.mid(1).toLower());
    if (!kind) {
        text = QStringLiteral("--format %1: allowed: %2").arg(formatText, kFormatNames);
        return ParseOutcome::BadUsage;
    }
    // Starting from the format's defaults leaves every unset number at the value that format
    // expects.
    parsed.format = DefaultOutputFormat(*kind);
    // For example, `--format wav --bitrate 192` is refused here before any number is read.
    const bool hasBitrate = *kind == AudioFormat::Mp3 || *kind == AudioFormat::Wma || *kind == AudioFormat::Opus;
    if (parser.isSet(bitrate) && !hasBitrate) {
        text = QStringLiteral("--bitrate applies to mp3, wma and opus only");
        return ParseOutcome::BadUsage;
    }
    if (parser.isSet(quality) && *kind != AudioFormat::Ogg) {
        text = QStringLiteral("--quality applies to ogg only");
        return ParseOutcome::BadUsage;
    }
    // Numbers that are not numbers at all are refused here; numbers outside
    // the offers by FormatRefusal, which names the allowed ones.
    auto number = [&](const QCommandLineOption& option, int32_t& value) {
        if (!parser.isSet(option)) return true;
        bool ok = false;
        value = parser.value(option).toInt(&ok);
        if (!ok) text = QStringLiteral("--%1 %2: a whole number is expected").arg(option.names().constFirst(), parser.value(option));
        return ok;
    };
    // The format holds bit/s and the option takes kbit/s, so a default of 128000 is shown as 128,
    // and `--bitrate 192` is stored as 192000.
    int32_t kbps = parsed.format.bitrate / 1000;
    if (!number(rate, parsed.format.sampleRate) || !number(channels, parsed.format.channels) ||
        !number(bitrate, kbps) || !number(quality, parsed.format.oggQuality))
        return ParseOutcome::BadUsage;
    parsed.format.bitrate = kbps * 1000;
    // Ranges are checked on the whole format at once, after every number is in place, so the
    // refusal can depend on the combination.
    if (const QString refusal = FormatRefusal(parsed.format); !refusal.isEmpty()) {
        text = refusal;
        return ParseOutcome::BadUsage;
    }

    if (parser.isSet(tempo) && !WholeNumber(QStringLiteral("tempo"), parser.value(tempo), 25, 200, parsed.tempoPercent, text))
        return ParseOutcome::BadUsage;
    if (parser.isSet(key) && !WholeNumber(QStringLiteral("key"), parser.value(key), -12, 12, parsed.semitones, text))
        return ParseOutcome::BadUsage;
    if (parser.isSet(volume)) {
        bool ok = false;
        parsed.volume = parser.value(volume).toDouble(&ok);
        // The range is written as a negated test so that a NaN, which fails both comparisons, is
        // refused too.
        if (!ok || !(parsed.volume >= 0.0 && parsed.volume <= 2.0)) {
            text = QStringLiteral("--volume %1: a number from 0 to 2 is expected").arg(parser.value(volume));
            return ParseOutcome::BadUsage;
        }
    }
    if (parser.isSet(loudness)) {
        bool ok = false;
        const double target = parser.value(loudness).toDouble(&ok);
        // As with the volume, the negated test also refuses NaN.
        if (!ok || !(target >= kLowestLoudnessTarget && target <= kHighestLoudnessTarget)) {
            text = QStringLiteral("--loudness %1: a number from %2 to %3 is expected")
                       .arg(parser.value(loudness))
                       .arg(kLowestLoudnessTarget)
                       .arg(kHighestLoudnessTarget);
            return ParseOutcome::BadUsage;
        }
        parsed.loudnessTarget = target;
    }
    parsed.jobs = cores;
    // The explicit --jobs value replaces the core count, and it must be from 1 to 256.
    if (parser.isSet(jobs) && !WholeNumber(QStringLiteral("jobs"), parser.value(jobs), 1, 256, parsed.jobs, text))
        return ParseOutcome::BadUsage;
    if (parser.isSet(overwrite) && parser.isSet(skipExisting)) {
        text = QStringLiteral("--overwrite and --skip-existing exclude each other");
        return ParseOutcome::BadUsage;
    }
    // With neither flag, an existing output is reported and its source not converted.
    parsed.existing = parser.isSet(overwrite)      ? ExistingOutput::Overwrite
                      : parser.isSet(skipExisting) ? ExistingOutput::Skip
                                                   : ExistingOutput::Report;
    // Both values are empty when the option is not given: the built-in font is then used, and each
    // output goes beside its source.
    parsed.soundfont = parser.value(soundfont);
    parsed.outFolder = parser.value(out);
    parsed.recursive = parser.isSet(recursive);
    parsed.quiet = parser.isSet(quiet);
    parsed.inputs = parser.positionalArguments();
    // At least one file or folder is required, even when every other option is valid.
    if (parsed.inputs.isEmpty()) {
        text = QStringLiteral("no MIDI file or folder given");
        return ParseOutcome::BadUsage;
    }
    // Options are assigned only here, so any earlier return leaves the caller's options untouched.
    options = parsed;
    return ParseOutcome::Run;
}
