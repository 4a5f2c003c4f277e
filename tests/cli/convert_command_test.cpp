// `tonvale convert` as scripts run it: the built program in a process of
// its own, with no display, on small songs and the sine test font.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

#include "tests/support/audio_analysis.h"
#include "tests/support/ffprobe.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/sf2_builder.h"
#include "tests/support/test_songs.h"
#include "tests/support/wav_reader.h"

namespace {

// The longest Finish waits for one run, in milliseconds: 120000 ms is two minutes. A run still
// going then is recorded as a failed expectation, but its output is read and returned all the
// same.
constexpr int kRunMs = 120000;

// What one finished run left behind: its exit status and both output streams, each decoded from
// the local 8-bit encoding.
struct ProgramRun {
    // Stays -1 when the process did not exit normally. A crash or a death by signal can therefore
    // never match an expected status of 0, 1, 2 or 130.
    int exitCode = -1;
    QString out;
    QString err;
};

class ConvertCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty Dir means the scratch folder could not be made, and every path below would then
        // be wrong.
        ASSERT_FALSE(scratch.Dir().empty());
        // The sine font lies at the scratch root, and every Convert names it with --soundfont.
        // This is why each listing of the root includes sine.sf2.
        ASSERT_TRUE(testsupport::Sf2Builder::Standard().WriteSf2(scratch.Path("sine.sf2")));
    }

    // Maps a name relative to the scratch folder to a full path. Inputs and outputs are given to
    // the program as full paths, so its working directory does not affect them.
    QString Path(const QString& name) const { return QString::fromStdString(scratch.Path(name.toStdString())); }

    void WriteSong(const QString& name, testsupport::MidiFile song) {
        // Names such as "songs/sub/deeper/c.kar" lie in folders that do not exist yet, so the
        // parents are made first.
        QDir().mkpath(QFileInfo(Path(name)).path());
        song.Write(Path(name).toStdString());
    }

    // The program with no display at all, as a script on a server runs it.
    void StartProgram(QProcess& process, const QStringList& arguments) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
        process.setProcessEnvironment(environment);
        // Relative paths the program receives, such as "missing.sf2" in the bad-usage cases,
        // resolve inside the scratch folder. Anything written to the working directory then shows
        // up in Entries.
        process.setWorkingDirectory(QString::fromStdString(scratch.Dir()));
        // TONVALE_EXECUTABLE gives the path of the program under test.
        process.start(QStringLiteral(TONVALE_EXECUTABLE), arguments);
    }

    ProgramRun Finish(QProcess& process) const {
        // EXPECT rather than ASSERT: after a timeout the test goes on, so the checks that follow
        // can print whatever the program wrote.
        EXPECT_TRUE(process.waitForFinished(kRunMs));
        ProgramRun run;
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        // Both streams are read only after the process has ended. QProcess buffers all output
        // until then, so nothing is lost.
        run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
        run.err = QString::fromLocal8Bit(process.readAllStandardError());
        return run;
    }

    // The argument order is always "convert", then the sine font, then the case's options and
    // inputs. Tests that must leave out or replace --soundfont call StartProgram themselves.
    ProgramRun Convert(const QStringList& options) const {
        QProcess process;
        StartProgram(process, QStringList{"convert", "--soundfont", Path("sine.sf2")} + options);
        return Finish(process);
    }

    // The scratch folder's entries, hidden ones included (partial files are hidden).
    QStringList Entries(const QString& folder = {}) const {
        // With no folder given, the scratch root is listed. Names are sorted, so expected lists
        // are written in sorted order, and any extra file or folder fails the comparison.
        return QDir(folder.isEmpty() ? QString::fromStdString(scratch.Dir()) : folder)
            .entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    testsupport::ScratchFolder scratch{"tonvale-cli-test"};
};

QByteArray Content(const QString& path) {
    QFile file(path);
    // A file that cannot be opened yields an empty array. That never equals non-empty content such
    // as "the old file".
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteContent(const QString& path, const QByteArray& content) {
    // WriteOnly truncates an existing file, so old content is fully replaced. The file is closed
    // and flushed when `file` goes out of scope.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

}  // namespace

// Every format with its own settings. Each output is read back by ffprobe for codec, sample rate,
// channel count, length and decode errors.
TEST_F(ConvertCommandTest, EachFormatIsAValidFileOfTheSongsLength) {
    WriteSong("song.mid", testsupport::ThreeTempoSong());
    struct Case {
        QStringList options;
        const char* file;
        const char* codec;
        int rate, channels;
    };
    // Opus comes out at 48000 Hz with no --rate given, while the other formats default to 44100.
    // The last case checks that --loudness leaves the format's settings alone.
    const Case cases[] = {
        {{"--format", "wav"}, "song.wav", "pcm_s16le", 44100, 2},
        {{"--format", "wav", "--rate", "22050", "--channels", "1"}, "song.wav", "pcm_s16le", 22050, 1},
        {{"--format", "mp3", "--rate", "32000", "--bitrate", "96"}, "song.mp3", "mp3", 32000, 2},
        {{"--format", "ogg", "--quality", "5", "--channels", "1"}, "song.ogg", "vorbis", 44100, 1},
        {{"--format", "wma", "--rate", "48000"}, "song.wma", "wmav2", 48000, 2},
        {{"--format", "flac", "--rate", "32000", "--channels", "1"}, "song.flac", "flac", 32000, 1},
        {{"--format", "opus", "--bitrate", "96"}, "song.opus", "opus", 48000, 2},
        {{"--format", "flac", "--loudness", "-20"}, "song.flac", "flac", 44100, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        // --overwrite is needed because several cases share an output name: song.wav twice and
        // song.flac twice.
        const ProgramRun run = Convert(c.options + QStringList{"--overwrite", Path("song.mid")});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        const auto probe = testsupport::ProbeAudioFile(Path(c.file).toStdString());
        ASSERT_TRUE(probe);
        EXPECT_EQ(probe->codecName, c.codec);
        EXPECT_EQ(probe->sampleRate, c.rate);
        EXPECT_EQ(probe->channels, c.channels);
        // The song changes tempo. A length within 0.15 s of kThreeTempoSongSeconds shows each
        // tempo change was followed.
        EXPECT_NEAR(probe->durationSeconds, testsupport::kThreeTempoSongSeconds, 0.15);
        EXPECT_TRUE(probe->errors.empty()) << probe->errors;
    }
}

// Tempo is a percentage that scales the length inversely, and --key shifts by semitones. Example:
// the 2-second song at tempo 50 lasts 2 × 100 / 50 = 4 s. At tempo 200 with key +12 it lasts 1 s,
// and the sine rises an octave from 440 to 880 Hz.
TEST_F(ConvertCommandTest, TempoAndKeyAreApplied) {
    WriteSong("song.mid", testsupport::SteadySong(2));
    struct Case {
        QStringList options;
        double seconds;
        double frequency;  // the test font's sine, key 69 at 440 Hz
    };
    const Case cases[] = {
        {{}, 2.0, 440.0},
        {{"--tempo", "50"}, 4.0, 440.0},
        {{"--tempo", "200", "--key", "12"}, 1.0, 880.0},
        {{"--key", "-12"}, 2.0, 220.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        const ProgramRun run = Convert(c.options + QStringList{"--overwrite", Path("song.mid")});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        // With no --format the output is a WAV beside the input, named after it.
        const auto wav = testsupport::ReadWav(Path("song.wav").toStdString());
        ASSERT_TRUE(wav);
        EXPECT_NEAR(wav->Seconds(), c.seconds, 0.05);
        const std::vector<float> mono = testsupport::MonoOfStereo(wav->samples);
        // The tolerance is 2% of the expected pitch, e.g. ±8.8 Hz at 440. One semitone is about
        // 6%, so a key off by one fails.
        EXPECT_NEAR(testsupport::DominantFrequency(mono, wav->rate), c.frequency, c.frequency * 0.02);
    }
}

TEST_F(ConvertCommandTest, ABrokenFileAmongGoodOnesIsNamedAndTheOthersConverted) {
    WriteSong("a.mid", testsupport::SteadySong(1));
    // Starts like a MIDI header but is not a song, so the file must be parsed to be refused.
    WriteContent(Path("broken.mid"), "MThd this is not a song");
    WriteSong("c.mid", testsupport::SteadySong(1));
    // A missing input is given as well. All four are passed in one run, so the run itself must
    // survive the two bad ones.
    const ProgramRun run = Convert({Path("a.mid"), Path("broken.mid"), Path("c.mid"), Path("missing.mid")});
    // Status 1: the batch ran, but at least one input failed.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(Path("broken.mid") + ": The file is not a MIDI file that can be played"))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(Path("missing.mid") + ": no such file or folder")) << run.err.toStdString();
    EXPECT_TRUE(testsupport::ReadWav(Path("a.wav").toStdString()));
    EXPECT_TRUE(testsupport::ReadWav(Path("c.wav").toStdString()));
    // Neither broken.wav nor missing.wav appears, so a failed input leaves nothing behind.
    EXPECT_EQ(Entries(), (QStringList{"a.mid", "a.wav", "broken.mid", "c.mid", "c.wav", "sine.sf2"}));
    // The missing input counts as failed alongside the broken one: 2 converted, 0 skipped, 2
    // failed.
    EXPECT_TRUE(run.out.contains("2 converted, 0 skipped, 2 failed")) << run.out.toStdString();
}

// Each case starts with song.wav already there. Without either flag the run reports it and exits
// 1. --skip-existing exits 0 and counts it as skipped. --overwrite replaces it.
TEST_F(ConvertCommandTest, AnExistingOutputIsReplacedOnlyWhenAsked) {
    WriteSong("song.mid", testsupport::SteadySong(1));
    struct Case {
        QStringList options;
        int exitCode;
        bool replaced;
        const char* says;  // on standard error, or standard output when it reports no error
    };
    const Case cases[] = {
        {{}, 1, false, "song.wav exists; not overwritten"},
        {{"--skip-existing"}, 0, false, "0 converted, 1 skipped, 0 failed"},
        {{"--overwrite"}, 0, true, "1 converted, 0 skipped, 0 failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        // Rewritten before every case, because the --overwrite case replaces it.
        WriteContent(Path("song.wav"), "the old file");
        const ProgramRun run = Convert(c.options + QStringList{Path("song.mid")});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        // Both streams are searched because the refusal goes to standard error, while the
        // summaries go to standard output.
        EXPECT_TRUE((run.err + run.out).contains(c.says)) << (run.err + run.out).toStdString();
        EXPECT_EQ(Content(Path("song.wav")) != "the old file", c.replaced);
        if (c.replaced) {
            EXPECT_TRUE(testsupport::ReadWav(Path("song.wav").toStdString()));
        }
    }
}

// Inputs come from a folder. The first run, without --recursive, takes only the folder's own
// songs. The second run, with --recursive, also finds b.MID in upper case and c.kar two levels
// down. notes.txt is ignored both times, and each output goes beside its source.
TEST_F(ConvertCommandTest, AFolderGivesItsSongsAndWithRecursiveItsSubfoldersToo) {
    WriteSong("songs/a.mid", testsupport::SteadySong(1));
    WriteSong("songs/sub/b.MID", testsupport::SteadySong(1));
    WriteSong("songs/sub/deeper/c.kar", testsupport::SteadySong(1));
    WriteContent(Path("songs/notes.txt"), "not a song");

    ProgramRun run = Convert({Path("songs")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(Entries(Path("songs")), (QStringList{"a.mid", "a.wav", "notes.txt", "sub"}));
    // Without --recursive the subfolder is left untouched.
    EXPECT_EQ(Entries(Path("songs/sub")), (QStringList{"b.MID", "deeper"}));

    // A new format is used, so the second run writes new .ogg files rather than meeting the first
    // run's a.wav.
    run = Convert({"--recursive", "--format", "ogg", Path("songs")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(Entries(Path("songs")), (QStringList{"a.mid", "a.ogg", "a.wav", "notes.txt", "sub"}));
    EXPECT_EQ(Entries(Path("songs/sub")), (QStringList{"b.MID", "b.ogg", "deeper"}));
    EXPECT_EQ(Entries(Path("songs/sub/deeper")), (QStringList{"c.kar", "c.ogg"}));
}

TEST_F(ConvertCommandTest, TheOutFolderIsMadeWhenMissingAndAnUnwritableOneIsReported) {
    WriteSong("a.mid", testsupport::SteadySong(1));
    WriteSong("b.mid", testsupport::SteadySong(1));
    // "made/for/it" does not exist, and all three levels are created.
    ProgramRun run = Convert({"--out", Path("made/for/it"), Path("a.mid"), Path("b.mid")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(Entries(Path("made/for/it")), (QStringList{"a.wav", "b.wav"}));

    // /proc/self takes no new file or folder, not even from root.
    run = Convert({"--out", "/proc/self/new-folder", Path("a.mid")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("/proc/self/new-folder: the folder cannot be made")) << run.err.toStdString();
    // The folder exists this time, but no file can be made in it. Each input therefore fails on
    // its own and is counted, rather than the run stopping at the folder.
    run = Convert({"--out", "/proc/self", Path("a.mid"), Path("b.mid")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(Path("a.mid") + ": ")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(Path("b.mid") + ": ")) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("0 converted, 0 skipped, 2 failed")) << run.out.toStdString();
}

TEST_F(ConvertCommandTest, WithoutATerminalEachConvertedFileIsOnePlainLine) {
    WriteSong("a.mid", testsupport::SteadySong(1));
    WriteSong("b.mid", testsupport::SteadySong(2));
    // Two jobs may finish in either order, so the per-file lines are sorted before comparing. The
    // summary is still expected last.
    const ProgramRun run = Convert({"--jobs", "2", Path("a.mid"), Path("b.mid")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << run.out.toStdString();
    EXPECT_EQ(lines.takeLast(), "2 converted, 0 skipped, 0 failed");
    lines.sort();
    EXPECT_EQ(lines, (QStringList{"converted " + Path("a.mid") + " -> " + Path("a.wav"),
                                  "converted " + Path("b.mid") + " -> " + Path("b.wav")}));
    // With pipes instead of a terminal there must be no carriage returns and no ANSI escape
    // sequences.
    EXPECT_FALSE((run.out + run.err).contains('\r'));
    EXPECT_FALSE((run.out + run.err).contains("\x1b["));
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();

    // --overwrite is needed because a.wav is left from the run above. --quiet silences even the
    // summary.
    const ProgramRun quiet = Convert({"--quiet", "--overwrite", Path("a.mid")});
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_TRUE(quiet.out.isEmpty()) << quiet.out.toStdString();
}

// On a terminal (here a pseudo-terminal that `script` gives both output
// streams), one line redrawn in place: the share done, files done of all
// and the files in work; no line per file, and the summary at the end.
TEST_F(ConvertCommandTest, OnATerminalOneLineIsRedrawnInPlace) {
    // Long songs keep the progress line on screen for a while, so several redraws reach the
    // output.
    WriteSong("a.mid", testsupport::SteadySong(60));
    WriteSong("b.mid", testsupport::SteadySong(30));
    // The whole command is a single string for `script -c`, which runs it through a shell. The
    // single quotes keep each path one word.
    const QString command = QStringLiteral("'%1' convert --jobs 1 --soundfont '%2' '%3' '%4'")
                                .arg(QStringLiteral(TONVALE_EXECUTABLE), Path("sine.sf2"), Path("a.mid"), Path("b.mid"));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
    process.setProcessEnvironment(environment);
    // script's -q drops its own banner, -f flushes as output comes, and -e returns the command's
    // exit status. /dev/null discards the typescript. Both streams share the pseudo-terminal and
    // arrive in run.out.
    process.start(QStringLiteral("script"), {"-qfec", command, "/dev/null"});
    const ProgramRun run = Finish(process);
    // The terminal merges the streams, so the failure message shows run.out.
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString();
    // "\r\x1b[K" returns to the line's start and erases it, which is how the line is redrawn.
    EXPECT_TRUE(run.out.contains("\r\x1b[K")) << run.out.toStdString();
    // Before any file is done, the line shows "0/2" followed by the name of the file in work.
    EXPECT_TRUE(run.out.contains(QRegularExpression(QStringLiteral("\\d+% 0/2[,:].*a\\.mid")))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QRegularExpression(QStringLiteral("\\d+% 1/2")))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("b.mid")) << run.out.toStdString();
    EXPECT_FALSE(run.out.contains("converted " + Path("a.mid"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("2 converted, 0 skipped, 0 failed")) << run.out.toStdString();
}

// Stopped midway, a batch keeps what it finished and leaves nothing of the
// songs in work: no partial file, and the old file an unfinished song would
// have replaced is intact.
TEST_F(ConvertCommandTest, AnInterruptedBatchKeepsFinishedFilesAndLeavesNothingPartial) {
    // One job converts the songs one after another, and each takes 1200 s of music. The signal
    // therefore arrives with songs still waiting and one in work.
    constexpr int kSongs = 6;
    QStringList arguments{"--overwrite", "--jobs", "1"};
    for (int i = 0; i < kSongs; ++i) {
        const QString name = QStringLiteral("song%1").arg(i);
        // Long enough that the batch is still at work when the signal comes.
        WriteSong(name + ".mid", testsupport::SteadySong(1200));
        // Every output exists beforehand, so an unfinished song must leave this content unchanged.
        WriteContent(Path(name + ".wav"), "the old file");
        arguments << Path(name + ".mid");
    }
    QProcess process;
    StartProgram(process, QStringList{"convert", "--soundfont", Path("sine.sf2")} + arguments);
    // The first finished file, then the signal.
    QByteArray out;
    // Reads until the first "converted " line. The loop also stops if the program ends first, and
    // the assertion below then shows its standard error.
    while (!out.contains("converted ") && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(1000);
        out += process.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("converted ")) << process.readAllStandardError().toStdString();
    ::kill(pid_t(process.processId()), SIGINT);
    ProgramRun run = Finish(process);
    // Finish reads only what came after the loop, so the earlier output is put back in front.
    run.out.prepend(QString::fromLocal8Bit(out));
    // 130 is the shell's 128 plus SIGINT's number 2. Finish maps a death by signal to -1, so this
    // status means the program caught the signal and exited by itself.
    EXPECT_EQ(run.exitCode, 130) << run.err.toStdString();

    int converted = 0;
    for (int i = 0; i < kSongs; ++i) {
        const QString name = QStringLiteral("song%1").arg(i);
        SCOPED_TRACE(name.toStdString());
        if (run.out.contains("converted " + Path(name + ".mid"))) {
            ++converted;
            const auto wav = testsupport::ReadWav(Path(name + ".wav").toStdString());
            ASSERT_TRUE(wav);
            // A song reported as converted must be complete, all 1200 s, not cut by the signal.
            EXPECT_NEAR(wav->Seconds(), 1200.0, 0.05);
        } else {
            EXPECT_EQ(Content(Path(name + ".wav")), "the old file");
        }
    }
    EXPECT_GE(converted, 1);
    // At least one finished and at least one did not, so both branches above were checked.
    EXPECT_LT(converted, kSongs);
    QStringList expected{"sine.sf2"};
    for (int i = 0; i < kSongs; ++i) expected << QStringLiteral("song%1.mid").arg(i) << QStringLiteral("song%1.wav").arg(i);
    expected.sort();
    // The listing includes hidden files, so a partial file left beside an output would appear
    // here.
    EXPECT_EQ(Entries(), expected);
}

// Bad usage exits 2 and renders nothing. These runs pass no sine font, except for the case that
// names a missing one.
TEST_F(ConvertCommandTest, BadUsageEndsWithStatusTwoAndNamesWhatIsAllowed) {
    WriteSong("song.mid", testsupport::SteadySong(1));
    struct Case {
        QStringList options;
        const char* says;
    };
    const Case cases[] = {
        {{"--rate", "44000"}, "allowed: 48000, 44100, 32000, 22050, 16000, 11025, 8000"},
        {{"--format", "aiff"}, "allowed: wav, mp3, ogg, wma, flac, opus"},
        {{"--soundfont", "missing.sf2"}, "missing.sf2: no such soundfont file"},
        {{"--nonsense"}, "nonsense"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        QProcess process;
        StartProgram(process, QStringList{"convert"} + c.options + QStringList{Path("song.mid")});
        const ProgramRun run = Finish(process);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains(c.says)) << run.err.toStdString();
        // No output may exist after a refusal.
        EXPECT_FALSE(QFileInfo::exists(Path("song.wav")));
    }
}

// Help and version are printed on standard output with status 0, both for the program and for the
// convert command.
TEST_F(ConvertCommandTest, HelpAndVersionOfBothCommandsEndWithStatusZero) {
    struct Case {
        QStringList arguments;
        const char* says;
    };
    const Case cases[] = {
        {{"--help"}, "convert [options] FILE|FOLDER..."},
        {{"-h"}, "convert [options] FILE|FOLDER..."},
        {{"--version"}, "tonvale "},
        {{"convert", "--help"}, "--skip-existing"},
        {{"convert", "--version"}, "tonvale "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QProcess process;
        StartProgram(process, c.arguments);
        const ProgramRun run = Finish(process);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(c.says)) << run.out.toStdString();
    }
}
