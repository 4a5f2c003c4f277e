// SIGTERM and SIGINT end the program as closing its window does, and stop a
// conversion of the benchmark converter; neither leaves a file behind. A run
// killed outright leaves its working folder, which the next start removes.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "tests/support/midi_builder.h"
#include "tests/support/sf2_builder.h"

namespace {

constexpr int Patience = 20000;  // ms; only a guard against hanging

// Runs a built program as a child process with its own program, runtime and temporary folders, so
// whatever it leaves behind can be listed.
class ProgramRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(programFolder.isValid() && runtimeFolder.isValid() && temporaryFolder.isValid());
        environment = QProcessEnvironment::systemEnvironment();
        // The offscreen platform and the dummy SDL audio driver let the window and engine start
        // with no display or sound device.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder.path());
        // The run's working folder appears here, so the test can see it come and go.
        environment.insert(QStringLiteral("TMPDIR"), temporaryFolder.path());
    }
    // A run still going after a failed assertion is killed so it cannot outlive the test.
    void TearDown() override {
        if (run.state() != QProcess::NotRunning) {
            run.kill();
            run.waitForFinished();
        }
    }

    void Start(const QString& program, const QStringList& arguments) {
        run.setProcessEnvironment(environment);
        // Relative paths given to the program, such as out.wav below, resolve inside
        // programFolder.
        run.setWorkingDirectory(programFolder.path());
        run.start(program, arguments);
        ASSERT_TRUE(run.waitForStarted());
    }
    // The run has made its working folder; a folder in `others` is not the run's.
    bool WaitForWorkingFolder(const QStringList& others = {}) {
        // Polls every 20 ms until the temporary folder holds a directory not in others. It returns
        // false if the run exits first or Patience runs out.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < Patience && run.state() == QProcess::Running) {
            for (const QString& folder : QDir(temporaryFolder.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                if (!others.contains(folder)) return true;
            QThread::msleep(20);
        }
        return false;
    }
    QStringList LeftInTemporaryFolder() const {
        // Hidden entries are listed too, so a leftover dot-file also fails an emptiness check.
        return QDir(temporaryFolder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    QTemporaryDir programFolder, runtimeFolder, temporaryFolder;
    QProcessEnvironment environment;
    QProcess run;
};

class TerminationSignal : public ProgramRun, public ::testing::WithParamInterface<int> {
protected:
    // Sends the parameter signal to the child with kill(2) and fails the test if delivery fails.
    void Signal() { ASSERT_EQ(::kill(pid_t(run.processId()), GetParam()), 0); }
};

TEST_P(TerminationSignal, EndsTheProgramAsClosingItsWindowWould) {
    Start(QStringLiteral(TONVALE_EXECUTABLE), {});
    // Waiting for the folder makes the signal arrive after startup, when there is something to
    // clean up.
    ASSERT_TRUE(WaitForWorkingFolder()) << run.readAllStandardError().toStdString();
    Signal();
    ASSERT_TRUE(run.waitForFinished(Patience)) << "the signal was ignored";
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0);
    EXPECT_EQ(LeftInTemporaryFolder(), QStringList());
}

TEST_P(TerminationSignal, StopsAConversionAndLeavesNoNewOutput) {
    const QString font = QDir(programFolder.path()).filePath(QStringLiteral("sine.sf2"));
    const QString song = QDir(programFolder.path()).filePath(QStringLiteral("long.mid"));
    ASSERT_TRUE(testsupport::Sf2Builder::Standard().WriteSf2(font.toStdString()));
    // Two hours of notes: far longer than the test waits.
    testsupport::MidiFile midi(1, 480);
    auto& track = midi.AddTrack();
    // 14400 beats of 480 ticks, one note per beat cycling through keys 60 to 71. At the MIDI
    // default of 120 beats a minute that is 7200 seconds.
    for (uint32_t beat = 0; beat < 14400; ++beat) track.At(beat * 480).Note(0, uint8_t(60 + beat % 12), 100, 400);
    midi.Write(song.toStdString());
    // An earlier output stays as it was.
    const QString earlier = QDir(programFolder.path()).filePath(QStringLiteral("out.wav"));
    {
        QFile file(earlier);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the earlier output");
    }

    Start(QStringLiteral(TONVALE_RENDER_MIDI),
          {QStringLiteral("--font"), font, QStringLiteral("--out"), QStringLiteral("out.wav"), song});
    // It says so when the conversion starts.
    ASSERT_TRUE(run.waitForReadyRead(Patience)) << run.readAllStandardError().toStdString();
    // Signalling only after this line makes sure the conversion is under way, not still loading.
    ASSERT_TRUE(run.readLine().startsWith("converting ")) << run.readAllStandardError().toStdString();
    Signal();
    ASSERT_TRUE(run.waitForFinished(Patience)) << "the signal was ignored";
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    // An interrupted conversion still ends normally, but with exit code 1 and a message on
    // standard error.
    EXPECT_EQ(run.exitCode(), 1);
    EXPECT_TRUE(run.readAllStandardError().contains("interrupted"));
    const QStringList left = QDir(programFolder.path()).entryList(QDir::Files | QDir::Hidden);
    // entryList sorts by name. Only the three inputs remain, so no partial or hidden output was
    // left beside them.
    EXPECT_EQ(left, QStringList({QStringLiteral("long.mid"), QStringLiteral("out.wav"), QStringLiteral("sine.sf2")}));
    QFile file(earlier);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("the earlier output"));
    EXPECT_EQ(LeftInTemporaryFolder(), QStringList());
}

TEST_F(ProgramRun, NextStartRemovesTheWorkingFolderOfAKilledRun) {
    Start(QStringLiteral(TONVALE_EXECUTABLE), {});
    ASSERT_TRUE(WaitForWorkingFolder()) << run.readAllStandardError().toStdString();
    const QStringList killedRuns = LeftInTemporaryFolder();
    ASSERT_EQ(killedRuns.size(), 1);
    // QProcess::kill sends SIGKILL, so the run gets no chance to remove its folder.
    run.kill();
    ASSERT_TRUE(run.waitForFinished(Patience));
    EXPECT_EQ(LeftInTemporaryFolder(), killedRuns) << "a killed run cannot clear up";

    // The next start clears up before it makes its own folder.
    Start(QStringLiteral(TONVALE_EXECUTABLE), {});
    // The killed run's folder is passed as not this run's, so the wait ends only when the new run
    // makes its own.
    ASSERT_TRUE(WaitForWorkingFolder(killedRuns)) << run.readAllStandardError().toStdString();
    const QStringList left = LeftInTemporaryFolder();
    EXPECT_EQ(left.size(), 1);
    // The single folder left is the new run's, so the old one was removed.
    EXPECT_FALSE(left.contains(killedRuns.first()));
    ASSERT_EQ(::kill(pid_t(run.processId()), SIGTERM), 0);
    ASSERT_TRUE(run.waitForFinished(Patience));
    EXPECT_EQ(LeftInTemporaryFolder(), QStringList());
}

// Named by signal, so each instance's results read SIGTERM or SIGINT.
INSTANTIATE_TEST_SUITE_P(TermAndInt, TerminationSignal, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

}  // namespace
