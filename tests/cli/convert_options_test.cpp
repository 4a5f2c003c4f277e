// The convert command's options as a value: defaults, accepted settings,
// and refusals that name what is allowed.
#include <gtest/gtest.h>

#include "cli/convert_options.h"

namespace {

// A fixed core count makes the default for --jobs the same on every machine: 4.
constexpr int kCores = 4;

// The parser receives the whole argument list as the program got it, program name and command
// first.
QStringList Command(const QStringList& options) { return QStringList{QStringLiteral("tonvale"), QStringLiteral("convert")} + options; }

// `text` receives the help, the version, or the message explaining a refusal.
ParseOutcome Parse(const QStringList& options, ConvertOptions& parsed, QString& text) {
    return ParseConvertOptions(Command(options), kCores, parsed, text);
}

}  // namespace

TEST(ConvertOptionsTest, WithoutOptionsTheFormatPagesDefaults) {
    ConvertOptions o;
    QString text;
    // The message is shown only if the outcome is not Run.
    ASSERT_EQ(Parse({"song.mid"}, o, text), ParseOutcome::Run) << text.toStdString();
    EXPECT_EQ(o.format.kind, AudioFormat::Wav);
    EXPECT_EQ(o.format.sampleRate, 44100);
    EXPECT_EQ(o.format.channels, 2);
    EXPECT_EQ(o.tempoPercent, 100);
    EXPECT_EQ(o.semitones, 0);
    EXPECT_DOUBLE_EQ(o.volume, 1.0);
    // The job count defaults to the core count handed to the parser.
    EXPECT_EQ(o.jobs, kCores);
    EXPECT_EQ(o.existing, ExistingOutput::Report);
    EXPECT_FALSE(o.recursive);
    EXPECT_FALSE(o.quiet);
    // An empty soundfont and out folder mean none was given.
    EXPECT_TRUE(o.soundfont.isEmpty());
    EXPECT_TRUE(o.outFolder.isEmpty());
    EXPECT_EQ(o.inputs, QStringList{"song.mid"});
}

// OutputFormat is listed as kind, sample rate, channels, bitrate in bit/s, and ogg quality.
// --bitrate takes kbit/s, so 96 becomes 96000. Format names ignore case (MP3). The defaults 128000
// and 3 stay even where a format does not use them.
TEST(ConvertOptionsTest, TakesEverySettingThePageOffers) {
    struct Case {
        QStringList options;
        OutputFormat format;
    };
    // Opus gets 48000 Hz without any --rate.
    const Case cases[] = {
        {{"--format", "mp3"}, {AudioFormat::Mp3, 44100, 2, 128000, 3}},
        {{"--format", "MP3", "--rate", "22050", "--bitrate", "8"}, {AudioFormat::Mp3, 22050, 2, 8000, 3}},
        {{"--format", "mp3", "--rate", "48000", "--channels", "1", "--bitrate", "320"}, {AudioFormat::Mp3, 48000, 1, 320000, 3}},
        {{"--format", "ogg", "--quality", "-1", "--channels", "1"}, {AudioFormat::Ogg, 44100, 1, 128000, -1}},
        {{"--format", "ogg", "--quality", "10", "--rate", "8000"}, {AudioFormat::Ogg, 8000, 2, 128000, 10}},
        {{"--format", "wma", "--rate", "11025", "--channels", "1"}, {AudioFormat::Wma, 11025, 1, 128000, 3}},
        {{"--format", "wma", "--bitrate", "80"}, {AudioFormat::Wma, 44100, 2, 80000, 3}},
        {{"--format", "wav", "--rate", "16000", "--channels", "1"}, {AudioFormat::Wav, 16000, 1, 128000, 3}},
        {{"--format", "flac", "--rate", "22050"}, {AudioFormat::Flac, 22050, 2, 128000, 3}},
        {{"--format", "opus", "--bitrate", "64", "--channels", "1"}, {AudioFormat::Opus, 48000, 1, 64000, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        ConvertOptions o;
        QString text;
        // "a.mid" is appended to every case so an input is always given and only the options
        // decide the outcome.
        ASSERT_EQ(Parse(c.options + QStringList{"a.mid"}, o, text), ParseOutcome::Run) << text.toStdString();
        EXPECT_EQ(o.format.kind, c.format.kind);
        EXPECT_EQ(o.format.sampleRate, c.format.sampleRate);
        EXPECT_EQ(o.format.channels, c.format.channels);
        EXPECT_EQ(o.format.bitrate, c.format.bitrate);
        EXPECT_EQ(o.format.oggQuality, c.format.oggQuality);
    }
}

TEST(ConvertOptionsTest, TakesTheRunsOtherSettings) {
    ConvertOptions o;
    QString text;
    ASSERT_EQ(Parse({"a.mid"}, o, text), ParseOutcome::Run);
    // loudnessTarget is empty unless --loudness is given.
    EXPECT_FALSE(o.loudnessTarget) << "even loudness is off unless asked for";
    // One parse sets every option that is not a format setting. Two inputs, a file and a folder,
    // are kept in the order given.
    ASSERT_EQ(Parse({"--tempo", "25", "--key", "-12", "--volume", "0.5", "--loudness", "-23.5", "--jobs", "3", "--overwrite", "--recursive",
                     "--out", "outputs", "--soundfont", "font.sf2", "--quiet", "a.mid", "folder"},
                    o, text),
              ParseOutcome::Run)
        << text.toStdString();
    EXPECT_EQ(o.tempoPercent, 25);
    EXPECT_EQ(o.semitones, -12);
    EXPECT_DOUBLE_EQ(o.volume, 0.5);
    EXPECT_EQ(o.loudnessTarget, -23.5);
    EXPECT_EQ(o.jobs, 3);
    EXPECT_EQ(o.existing, ExistingOutput::Overwrite);
    EXPECT_TRUE(o.recursive);
    EXPECT_EQ(o.outFolder, "outputs");
    EXPECT_EQ(o.soundfont, "font.sf2");
    EXPECT_TRUE(o.quiet);
    EXPECT_EQ(o.inputs, (QStringList{"a.mid", "folder"}));
    // `o` is reused. 200, 12 and 2 are the upper limits for tempo, key and volume, and are
    // accepted because the ranges include their ends.
    ASSERT_EQ(Parse({"--skip-existing", "--tempo", "200", "--key", "12", "--volume", "2", "a.mid"}, o, text),
              ParseOutcome::Run);
    EXPECT_EQ(o.existing, ExistingOutput::Skip);
}

// Each refusal names what is allowed. Range ends are tested just outside: tempo 24 and 201, key
// 13, loudness -31 and -7.5. The MP3 bitrates allowed depend on the rate: at 22050 Hz the list
// tops out at 160 and goes down to 8.
TEST(ConvertOptionsTest, RefusesWhatThePageDoesNotOfferNamingWhatItDoes) {
    struct Case {
        QStringList options;
        const char* says;
    };
    const Case cases[] = {
        {{"--format", "aiff"}, "allowed: wav, mp3, ogg, wma, flac, opus"},
        {{"--format", "opus", "--rate", "44100"}, "Opus is written at 48000 Hz only"},
        {{"--format", "opus", "--bitrate", "100"}, "allowed: 256, 192, 160, 128, 96, 64, 48, 32"},
        {{"--loudness", "-31"}, "from -30 to -8"},
        {{"--loudness", "-7.5"}, "from -30 to -8"},
        {{"--loudness", "loud"}, "from -30 to -8"},
        {{"--rate", "44000"}, "allowed: 48000, 44100, 32000, 22050, 16000, 11025, 8000"},
        {{"--rate", "fast"}, "a whole number is expected"},
        {{"--channels", "3"}, "allowed: 1, 2"},
        {{"--format", "mp3", "--bitrate", "24"}, "allowed: 320, 256, 192, 160, 128, 112, 96, 80, 64, 48, 32"},
        {{"--format", "mp3", "--rate", "22050", "--bitrate", "320"}, "allowed: 160, 128, 112, 96, 80, 64, 48, 32, 24, 16, 8"},
        {{"--format", "wma", "--bitrate", "32"}, "allowed: 320, 256, 192, 160, 128, 96, 80"},
        {{"--format", "wma", "--rate", "48000", "--channels", "1"}, "WMA is not offered at 48000 Hz with 1 channel"},
        {{"--format", "ogg", "--quality", "11"}, "allowed: -1 to 10"},
        {{"--quality", "5"}, "--quality applies to ogg only"},
        {{"--format", "ogg", "--bitrate", "128"}, "--bitrate applies to mp3, wma and opus only"},
        {{"--tempo", "201"}, "from 25 to 200"},
        {{"--tempo", "24"}, "from 25 to 200"},
        {{"--key", "13"}, "from -12 to 12"},
        {{"--volume", "2.5"}, "from 0 to 2"},
        {{"--volume", "-0.1"}, "from 0 to 2"},
        {{"--jobs", "0"}, "from 1 to 256"},
        {{"--overwrite", "--skip-existing"}, "exclude each other"},
        {{"--bogus"}, "bogus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        ConvertOptions o;
        QString text;
        EXPECT_EQ(Parse(c.options + QStringList{"a.mid"}, o, text), ParseOutcome::BadUsage);
        EXPECT_TRUE(text.contains(QLatin1String(c.says))) << text.toStdString();
    }
    ConvertOptions o;
    QString text;
    // Options alone are refused, because no input is given.
    EXPECT_EQ(Parse({"--format", "mp3"}, o, text), ParseOutcome::BadUsage);
    EXPECT_TRUE(text.contains("no MIDI file or folder given")) << text.toStdString();
}

TEST(ConvertOptionsTest, HelpAndVersionAreAnswers) {
    ConvertOptions o;
    QString text;
    EXPECT_EQ(Parse({"--help"}, o, text), ParseOutcome::Help);
    // The help mentions every option.
    for (const char* option : {"--format", "--rate", "--channels", "--bitrate", "--quality", "--tempo", "--key",
                               "--volume", "--soundfont", "--out", "--recursive", "--overwrite", "--skip-existing",
                               "--jobs", "--quiet", "--version"})
        EXPECT_TRUE(text.contains(QLatin1String(option))) << option;
    EXPECT_TRUE(text.contains("tonvale convert [options]")) << text.toStdString();
    EXPECT_EQ(Parse({"--version"}, o, text), ParseOutcome::Version);
}
