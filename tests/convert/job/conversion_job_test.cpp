// The conversion job on its own: no window, run on a thread of the test's,
// with the job's own font, reporting and cancelled through its observer.
#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <algorithm>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <memory>

#include "convert/conversion_runner.h"
#include "convert/job/conversion_job.h"
#include "engine/audio_engine.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/sf2_builder.h"
#include "tests/support/test_songs.h"
#include "tests/support/wav_reader.h"

namespace {

// What the job told its observer, and a Cancel after a number of blocks.
class RecordingObserver : public ConversionObserver {
public:
    explicit RecordingObserver(int cancelAfterBlocks = -1) : cancelAfter_(cancelAfterBlocks) {}
    void Progress(int percent) override {
        percents.push_back(percent);
        threads.push_back(std::this_thread::get_id());
    }
    bool CancelRequested() override { return cancelAfter_ >= 0 && ++blocks_ > cancelAfter_; }

    std::vector<int> percents;
    std::vector<std::thread::id> threads;

private:
    int cancelAfter_;
    int blocks_ = 0;
};

class ConversionJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));  // no output device: decoding only
        ASSERT_TRUE(testsupport::Sf2Builder::Standard().WriteSf2(folder.Path("sine.sf2")));
        font = BASS_MIDI_FontInit(folder.Path("sine.sf2").c_str(), 0);
        ASSERT_NE(font, 0u);
        testsupport::ThreeTempoSong().Write(folder.Path("song.mid"));
    }
    void TearDown() override { BASS_Free(); }

    ConversionJob Job(const std::string& destination) const {
        ConversionJob job;
        job.source = Path("song.mid");
        job.destination = Path(destination);
        job.soundfont = font;
        return job;
    }
    QString Path(const std::string& name) const { return QString::fromStdString(folder.Path(name)); }

    testsupport::ScratchFolder folder;
    uint32_t font = 0;
};

TEST_F(ConversionJobTest, ConvertsOnTheCallersThreadAtTheJobsTempoRateAndChannels) {
    ConversionJob job = Job("slow.wav");
    job.format = {AudioFormat::Wav, 22050, 1, 0, 3};  // through the mixer
    job.tempoFactor = 2.0f;
    RecordingObserver observer;
    ConversionOutcome outcome;
    std::thread worker([&] { outcome = RunConversion(job, observer); });
    const std::thread::id workerId = worker.get_id();
    worker.join();

    ASSERT_EQ(outcome.status, ConversionOutcome::Converted) << outcome.reason.toStdString();
    const auto wav = testsupport::ReadWav(folder.Path("slow.wav"));
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->rate, 22050);
    EXPECT_EQ(wav->channels, 1);
    EXPECT_NEAR(wav->Seconds(), 2 * testsupport::kThreeTempoSongSeconds, 0.06);
    ASSERT_FALSE(observer.percents.empty());
    EXPECT_TRUE(std::is_sorted(observer.percents.begin(), observer.percents.end()));
    EXPECT_EQ(observer.percents.back(), 100);
    for (const std::thread::id id : observer.threads) EXPECT_EQ(id, workerId);
}

TEST_F(ConversionJobTest, ACancelKeepsTheShorterFile) {
    RecordingObserver observer(3);
    const ConversionOutcome outcome = RunConversion(Job("short.wav"), observer);
    EXPECT_EQ(outcome.status, ConversionOutcome::Cancelled);
    const auto wav = testsupport::ReadWav(folder.Path("short.wav"));
    ASSERT_TRUE(wav);
    EXPECT_GT(wav->Seconds(), 0.0);
    EXPECT_LT(wav->Seconds(), 1.0);
}

// A script's run stopped midway: in every format, the file that was at the
// destination stays as it was and nothing new appears beside it.
TEST_F(ConversionJobTest, ACancelThatLeavesNothingKeepsTheOldFile) {
    const std::pair<AudioFormat, const char*> formats[] = {
        {AudioFormat::Wav, "old.wav"}, {AudioFormat::Mp3, "old.mp3"}, {AudioFormat::Ogg, "old.ogg"},
        {AudioFormat::Wma, "old.wma"}};
    for (const auto& [kind, name] : formats) {
        SCOPED_TRACE(name);
        const QByteArray old = "the old file";
        {
            QFile file(Path(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(old);
        }
        ConversionJob job = Job(name);
        job.format.kind = kind;
        job.onCancel = CancelledOutput::Nothing;
        RecordingObserver observer(3);
        EXPECT_EQ(RunConversion(job, observer).status, ConversionOutcome::Cancelled);
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), old);
    }
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"old.mp3", "old.ogg", "old.wav", "old.wma", "sine.sf2",
                                                          "song.mid"}));
}

TEST_F(ConversionJobTest, AFailureSaysWhyAndWritesNothing) {
    struct Case {
        const char* source;
        const char* destination;
        bool withFont;
        const char* reasonStart;
    };
    const Case cases[] = {
        {"missing.mid", "a.wav", true, "The file cannot be read: "},
        {"sine.sf2", "b.wav", true, "The file is not a MIDI file that can be played"},
        {"song.mid", "no folder/c.wav", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + std::string(" -> ") + c.destination);
        ConversionJob job = Job(c.destination);
        job.source = Path(c.source);
        if (QString::fromLatin1(c.destination).contains(QLatin1String(".mp3"))) job.format.kind = AudioFormat::Mp3;
        RecordingObserver observer;
        const ConversionOutcome outcome = RunConversion(job, observer);
        EXPECT_EQ(outcome.status, ConversionOutcome::Failed);
        EXPECT_FALSE(outcome.reason.isEmpty());
        EXPECT_TRUE(outcome.reason.startsWith(QLatin1String(c.reasonStart))) << outcome.reason.toStdString();
    }
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"sine.sf2", "song.mid"}));
}

// The window's runner: Start returns at once, the job works on a thread of
// its own, and its reports arrive on the thread that started it.
TEST_F(ConversionJobTest, TheRunnerConvertsBesideTheCallerAndReportsOnItsThread) {
    ConversionRunner runner;
    std::vector<int> percents;
    std::vector<std::thread::id> reportThreads;
    bool finished = false;
    ConversionOutcome outcome;
    QObject::connect(&runner, &ConversionRunner::Progress, [&](int percent) {
        percents.push_back(percent);
        reportThreads.push_back(std::this_thread::get_id());
    });
    QObject::connect(&runner, &ConversionRunner::Finished, [&](const ConversionOutcome& o) {
        outcome = o;
        finished = true;
        reportThreads.push_back(std::this_thread::get_id());
    });
    std::atomic<bool> release{false};
    // The job cannot get past its first block until the caller has seen Start return.
    ASSERT_TRUE(runner.Start(Job("beside.wav"), [&] {
        while (!release) std::this_thread::yield();
        return false;
    }));
    EXPECT_TRUE(runner.Running());
    EXPECT_FALSE(runner.Start(Job("second.wav"), {})) << "one job at a time";
    release = true;
    QElapsedTimer clock;
    clock.start();
    while (!finished && clock.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(finished);
    EXPECT_EQ(outcome.status, ConversionOutcome::Converted) << outcome.reason.toStdString();
    EXPECT_FALSE(runner.Running());
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.back(), 100);
    for (const std::thread::id id : reportThreads) EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_FALSE(QFile::exists(Path("second.wav")));
}

// A runner that goes while its job runs stops the job first: no thread is
// left writing after the engine or the window has gone.
TEST_F(ConversionJobTest, ARunnerGoneWhileItsJobRunsStopsTheJobFirst) {
    testsupport::SteadySong(600).Write(folder.Path("long.mid"));
    ConversionJob job = Job("long.wav");
    job.source = Path("long.mid");
    std::atomic<int> blocks{0};
    auto runner = std::make_unique<ConversionRunner>();
    ASSERT_TRUE(runner->Start(job, [&] { return ++blocks < 0; }));
    while (blocks < 3) std::this_thread::yield();
    runner.reset();
    // Complete as a cancelled file is: the job had ended when the runner went.
    const auto wav = testsupport::ReadWav(folder.Path("long.wav"));
    ASSERT_TRUE(wav);
    EXPECT_LT(wav->Seconds(), 600.0);
}

}  // namespace
