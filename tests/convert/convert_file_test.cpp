// Converting one file: every format through the direct and the mixer path,
// the tempo and key of the player's controls, and failures that must
// leave no file behind and say why.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <span>
#include <vector>

#include "app/text/whole_number.h"
#include "convert/conversion_failure.h"
#include "convert/temp_midi.h"
#include "tests/convert/conversion_fixture.h"
#include "tests/support/audio_analysis.h"
#include "tests/support/ffprobe.h"
#include "tests/support/test_songs.h"
#include "tests/support/wav_reader.h"

using apptest::ConversionFixture;
using testsupport::kManyTempoSongSeconds;
using testsupport::kThreeTempoSongSeconds;

namespace {

// Length checks allow one block of this many bytes of 16-bit audio.
constexpr double kBlockBytes = 10000;

// For example, 44100 Hz stereo gives 10000 / (2 × 44100 × 2) ≈ 0.057 s, and 22050 Hz mono gives
// 10000 / 44100 ≈ 0.227 s.
double BlockSeconds(int rate, int channels) { return kBlockBytes / (2.0 * rate * channels); }

// A file that cannot be opened reads as an empty array.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Every value the progress bar takes during a conversion.
class ProgressRecorder {
public:
    explicit ProgressRecorder(QProgressBar* bar) {
        connection_ = QObject::connect(bar, &QProgressBar::valueChanged, [this](int v) { values.push_back(v); });
    }
    // Disconnecting keeps the lambda, which captures this, from running after the recorder is
    // gone.
    ~ProgressRecorder() { QObject::disconnect(connection_); }
    std::vector<int> values;

private:
    QMetaObject::Connection connection_;
};

// PATH for the encoders the conversion starts, restored afterwards.
class SearchPath {
public:
    // The old PATH is kept so that the destructor restores it at the end of the test's scope.
    explicit SearchPath(const QString& path) : saved_(qgetenv("PATH")) { qputenv("PATH", path.toLocal8Bit()); }
    ~SearchPath() { qputenv("PATH", saved_); }

private:
    QByteArray saved_;
};

// ---------------------------------------------------------------------------
// Every format, on the direct path (44100 Hz stereo) and through the mixer.

struct FormatCase {
    const char* format;
    const char* rate;
    bool stereo;
    const char* codec;  // as ffprobe names it
    int bitrateKbps;    // MP3: the bitrate chosen; 0 for the others
};

// Makes gtest name a case readably, for example "Mp3 22050 Hz mono".
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.format << " " << c.rate << (c.stereo ? " stereo" : " mono");
}

class ConvertEachFormat : public ConversionFixture, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(ConvertEachFormat, WritesTheWholeSongInTheChosenFormat) {
    const FormatCase& c = GetParam();
    const QString format = QString::fromLatin1(c.format);
    const QString rate = QString::fromLatin1(c.rate);
    // Only the tested format's page is set; Ogg always uses quality 3, and Opus always uses 96
    // Kbps with no rate of its own to pick.
    if (format == "Wav") SetWav(rate, c.stereo);
    if (format == "Mp3") SetMp3(rate, QStringLiteral("%1 Kbps").arg(c.bitrateKbps), c.stereo);
    if (format == "Wma") SetWma(rate, c.stereo);
    if (format == "Ogg") SetOgg(rate, c.stereo, 3);
    if (format == "Flac") SetFlac(rate, c.stereo);
    if (format == "Opus") SetOpus(QStringLiteral("96 Kbps"), c.stereo);
    const QString source = WriteSong(testsupport::ThreeTempoSong());
    // The output name holds a space, for example "song out.mp3".
    const QString output = Path(QStringLiteral("song out.") + format.toLower());
    ProgressRecorder progressBar(form->Form3->ProgressBar1);

    ASSERT_NO_THROW(Convert(format, output, source));

    // The first word of the rate item is the rate in hertz: "22050 Hz" gives 22050.
    const int rateHz = WholeNumber(rate.section(QLatin1Char(' '), 0, 0));
    const int channels = c.stereo ? 2 : 1;
    const auto probed = testsupport::ProbeAudioFile(output.toStdString());
    ASSERT_TRUE(probed);
    EXPECT_EQ(probed->codecName, c.codec);
    EXPECT_EQ(probed->sampleRate, rateHz);
    EXPECT_EQ(probed->channels, channels);
    EXPECT_NEAR(probed->durationSeconds, kThreeTempoSongSeconds, BlockSeconds(rateHz, channels));
    EXPECT_EQ(probed->errors, "");
    // The bitrate is compared exactly only in the MP3 cases, where bitrateKbps is not 0.
    if (c.bitrateKbps) {
        EXPECT_EQ(probed->bitRate, c.bitrateKbps * 1000);
    }

    // A song without a name of its own is titled after the file the user
    // chose, not after the working copy the job read.
    EXPECT_EQ(testsupport::ProbeTags(output.toStdString())["title"], "song");

    ASSERT_FALSE(progressBar.values.empty());
    EXPECT_EQ(progressBar.values.back(), 100);
    // Only the song, the font, the working copy and the output: no temporary file left.
    EXPECT_EQ(FolderEntries(), QStringList({"sine.sf2", "song out." + format.toLower(), "song.mid", "temp.mid"}));
    // The working copy must equal the chosen source byte for byte.
    EXPECT_EQ(ReadAll(form->paths.TempMidiFile), ReadAll(source));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ConvertEachFormat,
    ::testing::Values(FormatCase{"Wav", "44100 Hz", true, "pcm_s16le", 0},
                      FormatCase{"Wav", "44100 Hz", false, "pcm_s16le", 0},
                      FormatCase{"Wav", "22050 Hz", false, "pcm_s16le", 0},
                      FormatCase{"Wav", "48000 Hz", true, "pcm_s16le", 0},
                      FormatCase{"Mp3", "44100 Hz", true, "mp3", 128}, FormatCase{"Mp3", "22050 Hz", false, "mp3", 64},
                      FormatCase{"Mp3", "32000 Hz", true, "mp3", 320},
                      FormatCase{"Wma", "44100 Hz", true, "wmav2", 0}, FormatCase{"Wma", "11025 Hz", false, "wmav2", 0},
                      FormatCase{"Wma", "48000 Hz", true, "wmav2", 0}, FormatCase{"Ogg", "44100 Hz", true, "vorbis", 0},
                      FormatCase{"Flac", "44100 Hz", true, "flac", 0}, FormatCase{"Flac", "22050 Hz", false, "flac", 0},
                      FormatCase{"Opus", "48000 Hz", true, "opus", 0}, FormatCase{"Opus", "48000 Hz", false, "opus", 0},
                      FormatCase{"Ogg", "16000 Hz", false, "vorbis", 0}));

// The encoder's command line is the one the settings page describes, shown
// on the developer page, and the bitrate chosen reaches the WMA file.
TEST_F(ConversionFixture, EncodersGetTheSettingsOfThePage) {
    const QString source = WriteSong(testsupport::ThreeTempoSong());
    SetOgg(QStringLiteral("44100 Hz"), true, 7);
    Convert(QStringLiteral("Ogg"), Path(QStringLiteral("q7.ogg")), source);
    // Quality 7 appears as "-q 7", and the output path is passed in double quotes.
    EXPECT_EQ(form->Edit3->text(), QStringLiteral("oggenc -q 7 - -o \"%1\"").arg(Path(QStringLiteral("q7.ogg"))));

    SetWma(QStringLiteral("44100 Hz"), true);
    form->ComboBox3->setCurrentIndex(form->ComboBox3->findText(QStringLiteral("96 Kbps")));
    Convert(QStringLiteral("Wma"), Path(QStringLiteral("96k.wma")), source);
    // "96 Kbps" is read back from the page as 96000, and the probed WMA file must lie within 4000
    // b/s of it.
    EXPECT_EQ(form->formatPage->ReadFormatSettings(AudioFormat::Wma).bitrate, 96000);
    const auto wma = testsupport::ProbeAudioFile(Path(QStringLiteral("96k.wma")).toStdString());
    ASSERT_TRUE(wma);
    EXPECT_NEAR(double(wma->bitRate), 96000, 4000);
}

// ---------------------------------------------------------------------------
// Tempo and key.

struct TempoCase {
    int percent;
    bool throughMixer;
};

class ConvertAtTempo : public ConversionFixture, public ::testing::WithParamInterface<TempoCase> {};

TEST_P(ConvertAtTempo, ScalesTheLengthOfASongWithManyTempoChanges) {
    const TempoCase& c = GetParam();
    // The mixer path is chosen with 22050 Hz mono, and the direct path with 44100 Hz stereo.
    SetWav(c.throughMixer ? QStringLiteral("22050 Hz") : QStringLiteral("44100 Hz"), !c.throughMixer);
    SetTempoPercent(c.percent);
    const QString source = WriteSong(testsupport::ManyTempoSong());
    const QString output = Path(QStringLiteral("tempo.wav"));
    ProgressRecorder progressBar(form->Form3->ProgressBar1);

    Convert(QStringLiteral("Wav"), output, source);

    const auto wav = testsupport::ReadWav(output.toStdString());
    ASSERT_TRUE(wav);
    // The length scales as 100 / percent; at 50 % the song lasts kManyTempoSongSeconds × 2, and at
    // 200 % it lasts half as long.
    EXPECT_NEAR(wav->Seconds(), kManyTempoSongSeconds * 100.0 / c.percent, BlockSeconds(wav->rate, wav->channels));

    // The bar climbs steadily from the start to 100 whatever the tempo.
    ASSERT_FALSE(progressBar.values.empty());
    // The bar must never go back, must start at or below 10, must end at 100, and must take at
    // least 20 values.
    EXPECT_TRUE(std::is_sorted(progressBar.values.begin(), progressBar.values.end()));
    EXPECT_LE(progressBar.values.front(), 10);
    EXPECT_EQ(progressBar.values.back(), 100);
    EXPECT_GE(progressBar.values.size(), 20u);
}

INSTANTIATE_TEST_SUITE_P(Tempos, ConvertAtTempo,
                         ::testing::Values(TempoCase{50, false}, TempoCase{200, false}, TempoCase{100, false},
                                           TempoCase{50, true}, TempoCase{200, true}, TempoCase{25, true}));

// A song without a single tempo event plays at 120 bpm; the tempo the user
// set applies to it too.
TEST_F(ConversionFixture, SongWithoutTempoEventsIsConvertedAtTheTempoSet) {
    const QString source = WriteSong(testsupport::SteadySong(2));
    // The 2 s song must last 4 s at 50 % and 1 s at 200 %; 32000 Hz is used for the mixer pass.
    for (const auto& [percent, throughMixer] : {std::pair{50, false}, std::pair{50, true}, std::pair{200, false}}) {
        SCOPED_TRACE(percent);
        SCOPED_TRACE(throughMixer);
        SetWav(throughMixer ? QStringLiteral("32000 Hz") : QStringLiteral("44100 Hz"), true);
        SetTempoPercent(percent);
        const QString output = Path(QStringLiteral("steady.wav"));
        Convert(QStringLiteral("Wav"), output, source);
        const auto wav = testsupport::ReadWav(output.toStdString());
        ASSERT_TRUE(wav);
        EXPECT_NEAR(wav->Seconds(), 2.0 * 100 / percent, BlockSeconds(wav->rate, wav->channels));
    }
}

// A fermata written at 4.5 s per quarter becomes 18 s per quarter at 25 %,
// beyond the slowest tempo a file can hold: it is scaled all the same.
TEST_F(ConversionFixture, AVerySlowPassageIsScaledAtTheSlowestTempo) {
    // Each quarter is 480 ticks: 0.5 s, then 4.5 s from tick 480, then 0.5 s from 960 to the
    // track's end at 1440; the note of 1400 ticks ends within that.
    testsupport::MidiFile song(1, 480);
    song.AddTrack().Tempo(500000).At(480).Tempo(4500000).At(960).Tempo(500000).At(1440).EndOfTrack();
    song.AddTrack().Note(0, 69, 100, 1400);
    const QString source = WriteSong(song);
    SetTempoPercent(25);
    for (const bool throughMixer : {false, true}) {
        SCOPED_TRACE(throughMixer);
        SetWav(throughMixer ? QStringLiteral("22050 Hz") : QStringLiteral("44100 Hz"), true);
        const QString output = Path(QStringLiteral("fermata.wav"));
        Convert(QStringLiteral("Wav"), output, source);
        const auto wav = testsupport::ReadWav(output.toStdString());
        ASSERT_TRUE(wav);
        // At 25 % every quarter takes four times as long: 4 × (0.5 + 4.5 + 0.5) = 22 s.
        EXPECT_NEAR(wav->Seconds(), 4 * (0.5 + 4.5 + 0.5), BlockSeconds(wav->rate, wav->channels));
    }
}

struct KeyCase {
    int semitones;
    bool throughMixer;
};

class ConvertInKey : public ConversionFixture, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ConvertInKey, MovesThePitchBySemitones) {
    const KeyCase& c = GetParam();
    // Here the mixer path is 44100 Hz mono, so both paths give samples at 44100 Hz.
    SetWav(QStringLiteral("44100 Hz"), !c.throughMixer);
    SetKey(c.semitones);
    const QString output = Path(QStringLiteral("key.wav"));
    Convert(QStringLiteral("Wav"), output, WriteSong(testsupport::SteadySong(1)));

    const auto wav = testsupport::ReadWav(output.toStdString());
    ASSERT_TRUE(wav);
    std::vector<float> samples(wav->samples.begin(), wav->samples.end());
    // A stereo file is measured on its left channel only.
    if (wav->channels == 2) samples = testsupport::LeftChannel(samples);
    // The first note, well inside its length.
    const std::span<const float> note(samples.data() + 2205, 8820);
    // The window starts 2205 samples in (50 ms) and spans 8820 samples (200 ms); for example, +7
    // semitones expects 440 × 2^(7/12) ≈ 659.3 Hz, within 0.5 %.
    const double expected = 440.0 * std::pow(2.0, c.semitones / 12.0);
    EXPECT_NEAR(testsupport::ZeroCrossingFrequency(note, 44100), expected, expected * 0.005);
}

INSTANTIATE_TEST_SUITE_P(Keys, ConvertInKey,
                         ::testing::Values(KeyCase{12, false}, KeyCase{12, true}, KeyCase{0, false},
                                           KeyCase{-12, false}, KeyCase{-12, true}, KeyCase{7, true}));

// ---------------------------------------------------------------------------
// Failures: the conversion stops, says why, and leaves no output; a file that
// was at the destination before is kept as it was.

// NoFont: the song, with no soundfont loaded.
enum class Source { Song, NotMidi, Missing, NoFont };

struct FailureCase {
    const char* name;
    Source source;
    bool throughMixer;  // 22050 Hz mono instead of 44100 Hz stereo
    const char* format;
    const char* output;          // in the test's folder
    const char* encoderScript;   // "lame" or "oggenc" put first in PATH, or nullptr
    const char* reasonContains;  // part of the failure's reason
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class ConversionFailures : public ConversionFixture, public ::testing::WithParamInterface<FailureCase> {};

// The source is set up by kind, an earlier file is placed at the output, and PATH is narrowed to a
// bin folder; then the conversion must fail with the expected reason and leave the folder as it
// was.
TEST_P(ConversionFailures, LeaveNoFileAndSayWhy) {
    const FailureCase& c = GetParam();
    const QString format = QString::fromLatin1(c.format);
    const QString output = Path(QString::fromUtf8(c.output));
    QString source = Path(QStringLiteral("song.mid"));
    if (c.source == Source::Song || c.source == Source::NoFont)
        WriteSong(testsupport::ThreeTempoSong());
    // Freeing the loaded font leaves the conversion with no soundfont.
    if (c.source == Source::NoFont) BASS_MIDI_FontFree(form->soundfont.CurrentFont);
    // A few bytes of text that are not a MIDI file.
    if (c.source == Source::NotMidi) WriteAll(source, "RIFF....WAVEfmt this is no MIDI file");
    // All three pages are set to 22050 Hz mono, so the mixer path is taken whichever format the
    // case uses.
    if (c.throughMixer) {
        SetWav(QStringLiteral("22050 Hz"), false);
        SetMp3(QStringLiteral("22050 Hz"), QStringLiteral("64 Kbps"), false);
        SetOgg(QStringLiteral("22050 Hz"), false, 3);
    }
    const QByteArray before = "the user's earlier file";
    // The "no such folder" case has no folder to write the earlier file into, so only cases with
    // an existing folder check that it is kept.
    const bool folderExists = QFileInfo(output).dir().exists();
    if (folderExists) WriteAll(output, before);

    QString path = QDir(Path(QStringLiteral("bin"))).absolutePath();
    QDir().mkpath(path);
    if (c.encoderScript) {
        const QString script = path + "/" + QString::fromLatin1(c.encoderScript);
        // The fake lame reads 20000 bytes of input before it fails with exit code 1; the fake
        // oggenc fails at once with exit code 2 and reads nothing.
        const QByteArray body =
            std::string_view(c.encoderScript) == "lame"
                ? "#!/bin/sh\nhead -c 20000 >/dev/null\necho 'Encoding failed: no space for frames' >&2\nexit 1\n"
                : "#!/bin/sh\necho 'oggenc: giving up at once' >&2\nexit 2\n";
        WriteAll(script, body);
        // Without the owner's execute bit the script could not run as an encoder.
        QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
    }
    // The fake encoders need the shell's tools; "missing encoder" gets only the empty bin folder.
    if (c.encoderScript) path += ":/usr/bin:/bin";
    SearchPath searchPath(path);
    const QStringList entriesBefore = FolderEntries();

    try {
        // Convert must throw; reaching the next line means success was reported.
        Convert(format, output, source);
        ADD_FAILURE() << "the conversion reported success";
    } catch (const ConversionFailure& failure) {
        EXPECT_TRUE(failure.Reason().contains(QString::fromUtf8(c.reasonContains)))
            << failure.Reason().toStdString();
    }

    if (folderExists) {
        EXPECT_EQ(ReadAll(output), before);
    }
    QStringList expected = entriesBefore;
    // The folder afterwards must be what it was, plus temp.mid whenever a source existed to be
    // copied.
    if (!expected.contains("temp.mid") && c.source != Source::Missing) expected << "temp.mid";
    expected.sort();
    EXPECT_EQ(FolderEntries(), expected) << "no output and no temporary file left";
    // Nothing stays open.
    EXPECT_EQ(BASS_ChannelGetLength(form->preview.MainStream), ~uint64_t(0));
}

// Each case gives the name, source kind, mixer path, format, output, fake encoder and a part of
// the expected reason.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConversionFailures,
    ::testing::Values(
        FailureCase{"not MIDI", Source::NotMidi, false, "Wav", "out.wav", nullptr, "not a MIDI file"},
        FailureCase{"not MIDI through the mixer", Source::NotMidi, true, "Wav", "out.wav", nullptr, "not a MIDI file"},
        FailureCase{"missing source", Source::Missing, false, "Wav", "out.wav", nullptr, "cannot be read"},
        FailureCase{"missing encoder", Source::Song, false, "Mp3", "out.mp3", nullptr, "run lame"},
        FailureCase{"encoder fails", Source::Song, false, "Mp3", "out.mp3", "lame", "no space for frames"},
        FailureCase{"encoder fails through the mixer", Source::Song, true, "Mp3", "out.mp3", "lame",
                    "no space for frames"},
        FailureCase{"encoder quits at once", Source::Song, false, "Ogg", "out.ogg", "oggenc", "giving up at once"},
        FailureCase{"no such folder", Source::Song, false, "Wav", "missing folder/out.wav", nullptr, "missing folder"},
        FailureCase{"no soundfont", Source::NoFont, false, "Wav", "out.wav", nullptr, "no soundfont"},
        FailureCase{"no soundfont through the mixer", Source::NoFont, true, "Wav", "out.wav", nullptr,
                    "no soundfont"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) {
        std::string name = info.param.name;
        // Every character that is not a letter or digit becomes '_', so "not MIDI" becomes
        // "not_MIDI".
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// A WMA list left without a bitrate stops the conversion before anything is
// opened, as reading the settings page fails.
TEST_F(ConversionFixture, WmaWithoutABitrateStopsBeforeAnythingIsWritten) {
    const QString source = WriteSong(testsupport::ThreeTempoSong());
    // An empty bitrate list makes reading the WMA settings throw NotANumberError out of Convert.
    form->ComboBox3->clear();
    EXPECT_THROW(Convert(QStringLiteral("Wma"), Path(QStringLiteral("out.wma")), source), NotANumberError);
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("out.wma"))));
}

// Names the shell would read as commands are only names: nothing runs.
TEST_F(ConversionFixture, FileNamesWithShellCharactersAreWrittenAsTheyAre) {
    const QString source = WriteSong(testsupport::ThreeTempoSong());
    // The name holds command substitutions, separators, quotes and redirections that a shell would
    // act on.
    const QString name = QStringLiteral("a $(touch pwned) `touch pwned2`; touch pwned3 & 'q' \"dq\" | > *");
    for (const char* format : {"Mp3", "Ogg", "Wav", "Wma"}) {
        SCOPED_TRACE(format);
        const QString output = Path(name + QLatin1Char('.') + QString::fromLatin1(format).toLower());
        Convert(QString::fromLatin1(format), output, source);
        EXPECT_TRUE(testsupport::ProbeAudioFile(output.toStdString()));
    }
    for (const char* leftover : {"pwned", "pwned2", "pwned3"}) {
        EXPECT_FALSE(QFile::exists(Path(QString::fromLatin1(leftover))));
        // The marker files must exist neither in the test's folder nor in the current directory.
        EXPECT_FALSE(QFile::exists(QDir::current().filePath(QString::fromLatin1(leftover))));
    }
}

// ---------------------------------------------------------------------------
// What a conversion does around the streams.

TEST_F(ConversionFixture, FreesThePreviewStreamFirst) {
    const QString source = WriteSong(testsupport::SteadySong(4));
    // A preview stream of the song is created and played before the conversion starts.
    form->preview.MainStream = BASS_MIDI_StreamCreateFile(false, QFile::encodeName(source).constData(), 0, 0, 0, 0);
    ASSERT_NE(form->preview.MainStream.load(), 0u);
    const uint32_t preview = form->preview.MainStream;
    ASSERT_TRUE(BASS_ChannelPlay(preview, false));

    Convert(QStringLiteral("Wav"), Path(QStringLiteral("out.wav")), source);

    // A length of all ones with BASS_ERROR_HANDLE shows that the preview handle has been freed.
    EXPECT_EQ(BASS_ChannelGetLength(preview), ~uint64_t(0));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
}

TEST_F(ConversionFixture, AnUnknownFormatWritesNothing) {
    const QString source = WriteSong(testsupport::ThreeTempoSong());
    ProgressRecorder progressBar(form->Form3->ProgressBar1);
    // An unknown format neither throws nor writes a file.
    EXPECT_NO_THROW(Convert(QStringLiteral("Aiff"), Path(QStringLiteral("out.aiff")), source));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("out.aiff"))));
    ASSERT_FALSE(progressBar.values.empty());
    EXPECT_EQ(progressBar.values.back(), 100) << "the song is still decoded to its end";
}

TEST_F(ConversionFixture, WorkingCopyHoldsExactlyTheLastSource) {
    const QString longer = Path(QStringLiteral("longer.mid"));
    const QString shorter = Path(QStringLiteral("shorter.mid"));
    // The longer copy comes first, so a copy that is not truncated would keep its tail of 'x'
    // bytes.
    WriteAll(longer, QByteArray(5000, 'x'));
    WriteAll(shorter, QByteArray("MThd\0\0\0\6", 8));
    CopyToTempMidi(longer, form->paths.TempMidiFile);
    CopyToTempMidi(shorter, form->paths.TempMidiFile);
    EXPECT_EQ(ReadAll(form->paths.TempMidiFile), ReadAll(shorter));
    // The working copy itself as the source.
    CopyToTempMidi(form->paths.TempMidiFile, form->paths.TempMidiFile);
    EXPECT_EQ(ReadAll(form->paths.TempMidiFile), ReadAll(shorter));

    // A missing source and a working-copy path in a folder that does not exist both throw
    // ConversionFailure.
    EXPECT_THROW(CopyToTempMidi(Path(QStringLiteral("missing.mid")), form->paths.TempMidiFile), ConversionFailure);
    form->paths.TempMidiFile = Path(QStringLiteral("no folder/temp.mid"));
    EXPECT_THROW(CopyToTempMidi(shorter, form->paths.TempMidiFile), ConversionFailure);
}

}  // namespace
