// The batch on its own: no window, real conversions of short songs with the
// sine test font, the overwrite question answered by the test at once or
// later from the event loop.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <deque>
#include <functional>
#include <vector>

#include "convert/batch/conversion_batch.h"
#include "convert/conversion_failure.h"
#include "engine/audio_engine.h"
#include "tests/convert/batch_files.h"
#include "tests/support/ffprobe.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/sf2_builder.h"
#include "tests/support/test_songs.h"
#include "tests/support/wav_reader.h"

namespace {

using namespace batchfiles;

// The content put at destinations that exist beforehand. Content compared with it afterwards shows
// whether a file was left untouched.
const QByteArray kOld = "the user's own file";

using A = OverwriteAnswer;

// Runs one ConversionBatch with a real BASS decoder and the sine font. It records every signal the
// batch sends, and answers its overwrite questions from a queue the test fills.
class ConversionBatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));  // decoding only
        ASSERT_TRUE(testsupport::Sf2Builder::Standard().WriteSf2(folder.Path("sine.sf2")));
        // BASS returns 0 when the font cannot be loaded.
        font = BASS_MIDI_FontInit(folder.Path("sine.sf2").c_str(), 0);
        ASSERT_NE(font, 0u);
        // The batch gets two callbacks: a job maker called for each source, and the overwrite
        // question with an answer function.
        batch = std::make_unique<ConversionBatch>(
            [this](const QString& source, const QString& destination, const QString& formatName) {
                return MakeJob(source, destination, formatName);
            },
            [this](const QString& destination, ConversionBatch::Answer answer) { Ask(destination, std::move(answer)); });
        QObject::connect(batch.get(), &ConversionBatch::fileStarted,
                         [this](int number, int count, const QString& source, const QString& destination) {
                             started << QStringLiteral("%1/%2 %3").arg(number).arg(count).arg(QFileInfo(source).fileName());
                             destinations << destination;
                             // The hook lets a test act, for example cancel, when a given file
                             // starts.
                             if (whenStarted) whenStarted(number);
                         });
        QObject::connect(batch.get(), &ConversionBatch::progress, [this](int percent) { lastPercent = percent; });
        // Each test expects exactly one finished signal, with true for a batch that ran to its end
        // and false for a cancelled one.
        QObject::connect(batch.get(), &ConversionBatch::finished, [this](bool completed) { endings.push_back(completed); });
    }
    void TearDown() override {
        // The batch goes before BASS is freed, so none of its jobs outlives the library.
        batch.reset();
        BASS_Free();
    }

    ConversionJob MakeJob(const QString& source, const QString& destination, const QString& formatName) {
        // A source whose name contains "refused" throws. Its message then appears in Failures
        // after the path and ": ".
        if (source.contains(QLatin1String("refused"))) throw ConversionFailure(QStringLiteral("refused by the window"));
        ConversionJob job;
        job.source = source;
        job.destination = destination;
        // An unknown format name becomes AudioFormat::None.
        job.format.kind = FormatFromName(formatName).value_or(AudioFormat::None);
        job.soundfont = font;
        return job;
    }

    // The next of `answers`, given inside the question or from the event
    // loop; none left: the answer waits in `pending`.
    void Ask(const QString& destination, ConversionBatch::Answer answer) {
        asked << QFileInfo(destination).fileName();
        if (whenAsked) whenAsked();
        if (answers.empty()) {
            pending = std::move(answer);
            return;
        }
        const OverwriteAnswer given = answers.front();
        answers.pop_front();
        // When answering later, the answer is posted to the event loop with a zero timer. The
        // batch must then wait for it instead of getting it inside the call.
        if (answerLater)
            QTimer::singleShot(0, [answer = std::move(answer), given] { answer(given); });
        else
            answer(given);
    }

    QString Path(const QString& name) const { return QString::fromStdString(folder.Path(name.toStdString())); }
    // A one-second song, or for a name with "broken" in it a file that is no MIDI file.
    QString Source(const QString& name, uint32_t seconds = 1) { return WriteSource(Path(name), seconds); }

    ConversionBatch::Plan Plan(const QStringList& sources, bool overwriteAll = false) const {
        // The fields are sources, out folder, format name and whether to overwrite all. An empty
        // folder puts each output beside its source.
        return {sources, QString(), QStringLiteral("Wav"), overwriteAll};
    }
    // Serves events until the batch has ended; one that never ends fails the test.
    void WaitForTheEnd() {
        QElapsedTimer clock;
        clock.start();
        while (batch->Running() && clock.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_FALSE(batch->Running()) << "the batch did not end";
    }
    void Run(ConversionBatch::Plan plan) {
        // Start is refused while a batch is running.
        ASSERT_TRUE(batch->Start(std::move(plan)));
        WaitForTheEnd();
    }

    testsupport::ScratchFolder folder;
    uint32_t font = 0;
    std::unique_ptr<ConversionBatch> batch;

    // Answers not yet given, used front first.
    std::deque<OverwriteAnswer> answers;
    bool answerLater = false;
    // The answer kept when the queue was empty, for the test to call itself.
    ConversionBatch::Answer pending;
    std::function<void()> whenAsked;
    std::function<void(int number)> whenStarted;

    QStringList asked;
    QStringList started;  // "k/n source file name"
    QStringList destinations;
    std::vector<bool> endings;
    int lastPercent = -1;
};

// ---------------------------------------------------------------------------
// Whole batches: the answers, the counter, what is written and what failed.

struct BatchCase {
    // Shown as the case's name when a case fails.
    const char* name;
    QStringList sources;  // in the order given; "broken": no MIDI file; "refused": the job cannot be made
    QStringList existing;  // destinations there before, holding the user's own file
    bool overwriteAll;
    std::vector<OverwriteAnswer> answers;
    // File names of the destinations asked about, in order.
    QStringList asked;
    // Entries read "k/n name", where n is the number of sources. k counts started files, so
    // skipped sources leave no gap: with a.mid skipped, b.mid is 1/3.
    QStringList started;
    QStringList written;  // destinations holding a new one-second WAV afterwards: CreatedFiles
    QStringList failed;   // sources in the failures report, in order
};

void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }

class ConversionBatchAnswers : public ConversionBatchTest, public ::testing::WithParamInterface<std::tuple<BatchCase, bool>> {};

TEST_P(ConversionBatchAnswers, ConvertsAsAnsweredAndReportsTheFailures) {
    // Each case runs twice: answered inside the question, and answered from the event loop.
    const auto& [c, later] = GetParam();
    QStringList sources;
    for (const QString& s : c.sources) sources << Source(s);
    for (const QString& e : c.existing) WriteFile(Path(e), kOld);
    answers.assign(c.answers.begin(), c.answers.end());
    answerLater = later;

    Run(Plan(sources, c.overwriteAll));

    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(started, c.started);
    // Exactly one finished(true), even when nothing was started.
    EXPECT_EQ(endings, std::vector<bool>{true});
    for (const QString& w : c.written) EXPECT_NEAR(WavSeconds(Path(w)), 1.0, 0.1) << w.toStdString();
    for (const QString& e : c.existing) {
        if (!c.written.contains(e)) {
            // This also covers the existing file of a failed source.
            EXPECT_EQ(Content(Path(e)), kOld) << e.toStdString() << " was not to be touched";
        }
    }
    QStringList created;
    for (const QString& w : c.written) created << Path(w);
    // `written` lists files by name, and CreatedFiles must match that order even when the sources
    // came in another order (b.mid before a.mid).
    EXPECT_EQ(batch->CreatedFiles(), created);
    ASSERT_EQ(batch->Failures().size(), c.failed.size());
    for (qsizetype i = 0; i < c.failed.size(); ++i)
        EXPECT_TRUE(batch->Failures()[i].startsWith(Path(c.failed[i]) + QStringLiteral(": "))) << batch->Failures()[i].toStdString();
    // A batch that ran to its end reports no cancel.
    EXPECT_FALSE(batch->CancelRequested());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConversionBatchAnswers,
    ::testing::Combine(
        ::testing::Values(
            BatchCase{"NothingThereNothingAsked", {"b.mid", "a.mid"}, {}, false, {}, {}, {"1/2 b.mid", "2/2 a.mid"},
                      {"a.wav", "b.wav"}, {}},
            BatchCase{"Overwrite", {"a.mid", "b.mid"}, {"a.wav"}, false, {A::Overwrite}, {"a.wav"},
                      {"1/2 a.mid", "2/2 b.mid"}, {"a.wav", "b.wav"}, {}},
            BatchCase{"Skip", {"a.mid", "b.mid", "c.mid"}, {"a.wav"}, false, {A::Skip}, {"a.wav"},
                      {"1/3 b.mid", "2/3 c.mid"}, {"b.wav", "c.wav"}, {}},
            BatchCase{"OverwriteAllOverSeveral", {"a.mid", "b.mid", "c.mid"}, {"a.wav", "b.wav", "c.wav"}, false,
                      {A::OverwriteAll}, {"a.wav"}, {"1/3 a.mid", "2/3 b.mid", "3/3 c.mid"}, {"a.wav", "b.wav", "c.wav"}, {}},
            BatchCase{"SkipAllOverSeveral", {"a.mid", "b.mid", "c.mid", "d.mid"}, {"a.wav", "b.wav", "c.wav"}, false,
                      {A::SkipAll}, {"a.wav"}, {"1/4 d.mid"}, {"d.wav"}, {}},
            BatchCase{"SkipThenOverwriteAll", {"a.mid", "b.mid", "c.mid"}, {"a.wav", "b.wav", "c.wav"}, false,
                      {A::Skip, A::OverwriteAll}, {"a.wav", "b.wav"}, {"1/3 b.mid", "2/3 c.mid"}, {"b.wav", "c.wav"}, {}},
            BatchCase{"EverythingSkipped", {"a.mid", "b.mid"}, {"a.wav", "b.wav"}, false, {A::Skip, A::Skip},
                      {"a.wav", "b.wav"}, {}, {}, {}},
            BatchCase{"ThePlanOverwritesAll", {"a.mid", "b.mid"}, {"a.wav", "b.wav"}, true, {}, {},
                      {"1/2 a.mid", "2/2 b.mid"}, {"a.wav", "b.wav"}, {}},
            // The second source's output is the first's: asked, and counted once.
            BatchCase{"TwoSourcesOneDestination", {"song.kar", "song.mid"}, {}, false, {A::Overwrite}, {"song.wav"},
                      {"1/2 song.kar", "1/2 song.mid"}, {"song.wav"}, {}},
            // A failed file keeps what was at its destination and is not the
            // batch's to delete; the files after it are converted.
            BatchCase{"FailuresThenGoodFiles", {"broken.mid", "refused.mid", "c.mid", "d.mid"}, {"broken.wav"}, true, {},
                      {}, {"1/4 broken.mid", "2/4 refused.mid", "3/4 c.mid", "4/4 d.mid"}, {"c.wav", "d.wav"},
                      {"broken.mid", "refused.mid"}}),
        ::testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_AnsweredLater" : "_AnsweredAtOnce");
    });

// The refused file's reason is the exact exception message. For the broken file, some text must
// follow the path and ": ". No output is left for it.
TEST_F(ConversionBatchTest, TheFailuresReportSaysWhy) {
    Run(Plan({Source(QStringLiteral("refused.mid")), Source(QStringLiteral("broken.mid"))}));
    ASSERT_EQ(batch->Failures().size(), 2);
    EXPECT_EQ(batch->Failures()[0], Path(QStringLiteral("refused.mid")) + QStringLiteral(": refused by the window"));
    EXPECT_GT(batch->Failures()[1].size(), Path(QStringLiteral("broken.mid")).size() + 2) << "a reason follows";
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("broken.wav"))));
}

// The outputs are named by the naming rule, in the plan's folder and format.
TEST_F(ConversionBatchTest, NamesTheOutputsInThePlansFolderAndFormat) {
    // Dots in folder and file names stay. Only the extension after the last dot is replaced.
    const QString source = Source(QStringLiteral("in/my.dir/Song.Two.KAR"));
    QDir().mkpath(Path(QStringLiteral("out")));
    for (const auto& [folderName, format, output] :
         {std::tuple{"", "Wav", "in/my.dir/Song.Two.wav"}, std::tuple{"out", "Flac", "out/Song.Two.flac"},
          std::tuple{"out/", "Ogg", "out/Song.Two.ogg"}}) {
        SCOPED_TRACE(output);
        destinations.clear();
        // An empty folder name gives an empty QString, so the output goes beside the source.
        const QString folderPath = *folderName ? Path(QString::fromLatin1(folderName)) : QString();
        Run({{source}, folderPath, QString::fromLatin1(format), false});
        EXPECT_EQ(destinations, QStringList({Path(QString::fromLatin1(output))}));
        EXPECT_EQ(testsupport::ProbeAudioFile(Path(QString::fromLatin1(output)).toStdString()).has_value(), true);
    }
}

TEST_F(ConversionBatchTest, OnlyTheFirstAnswerToAQuestionCounts) {
    WriteFile(Path(QStringLiteral("a.wav")), kOld);
    const QStringList sources = {Source(QStringLiteral("a.mid")), Source(QStringLiteral("b.mid"))};
    // a.wav exists, so the batch stops at the question. The queue is empty, so the answer waits in
    // `pending`.
    ASSERT_TRUE(batch->Start(Plan(sources)));
    ASSERT_TRUE(pending);
    EXPECT_FALSE(batch->Start(Plan(sources))) << "one batch at a time";
    const ConversionBatch::Answer answer = pending;
    answer(A::Skip);
    // Ignored: Skip was given first, so a.mid is not converted and a.wav keeps its content.
    answer(A::Overwrite);
    WaitForTheEnd();
    EXPECT_EQ(Content(Path(QStringLiteral("a.wav"))), kOld);
    EXPECT_EQ(started, QStringList({"1/2 b.mid"}));
}

// ---------------------------------------------------------------------------
// Cancel.

struct CancelCase {
    bool deleteNewFiles;
    // true means a.wav held the user's file and the batch overwrote it.
    bool firstDestinationExisted;  // and was overwritten
};

class ConversionBatchCancelDuringAFile : public ConversionBatchTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(ConversionBatchCancelDuringAFile, EndsTheBatchAndDeletesWhatItWroteWhenAsked) {
    const CancelCase& c = GetParam();
    // 0.wav is written, then gone before the cancel: the others are still deleted.
    if (c.firstDestinationExisted) WriteFile(Path(QStringLiteral("a.wav")), kOld);
    WriteFile(Path(QStringLiteral("s.wav")), kOld);
    const QStringList sources = {Source(QStringLiteral("0.mid")), Source(QStringLiteral("a.mid")),
                                 Source(QStringLiteral("s.mid")), Source(QStringLiteral("b.mid"), 60),
                                 Source(QStringLiteral("c.mid"))};
    answers = {A::Overwrite, A::Skip};
    // Without an existing a.wav, the only question is for s.wav, so the Overwrite answer is
    // dropped.
    if (!c.firstDestinationExisted) answers.pop_front();
    whenStarted = [&](int number) {
        // Number 3 is b.mid: 0.mid is 1, a.mid is 2, and s.mid is skipped.
        if (number != 3) return;
        // The batch must still delete the other files it wrote when one of them is already gone.
        QFile::remove(Path(QStringLiteral("0.wav")));
        batch->Cancel(c.deleteNewFiles);
    };

    Run(Plan(sources));

    EXPECT_EQ(started, QStringList({"1/5 0.mid", "2/5 a.mid", "3/5 b.mid"}));
    EXPECT_EQ(endings, std::vector<bool>{false});
    EXPECT_TRUE(batch->CancelRequested());
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("c.wav")))) << "the last file is not started";
    EXPECT_EQ(Content(Path(QStringLiteral("s.wav"))), kOld) << "a skipped destination is not the batch's";
    if (c.deleteNewFiles) {
        // An overwritten file goes too: its former content is gone already.
        EXPECT_FALSE(QFile::exists(Path(QStringLiteral("a.wav"))));
        EXPECT_FALSE(QFile::exists(Path(QStringLiteral("b.wav"))));
    } else {
        EXPECT_NEAR(WavSeconds(Path(QStringLiteral("a.wav"))), 1.0, 0.1);
        // Cancelled during its 60 s, b.wav is kept with only the part converted so far.
        const double partial = WavSeconds(Path(QStringLiteral("b.wav")));
        EXPECT_GT(partial, 0.0);
        EXPECT_LT(partial, 59.0);
    }
    // A cancel is not a failure.
    EXPECT_TRUE(batch->Failures().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ConversionBatchCancelDuringAFile,
                         ::testing::Values(CancelCase{true, false}, CancelCase{false, false}, CancelCase{true, true},
                                           CancelCase{false, true}));

// Between two files, at the question: the answer starts nothing more, and
// nothing is deleted, whatever was asked.
class ConversionBatchCancelAtAQuestion : public ConversionBatchTest, public ::testing::WithParamInterface<std::tuple<bool, bool>> {};

TEST_P(ConversionBatchCancelAtAQuestion, EndsTheBatchWithoutDeleting) {
    const auto [later, deleteNewFiles] = GetParam();
    WriteFile(Path(QStringLiteral("b.wav")), kOld);
    answers = {A::Overwrite};
    answerLater = later;
    // The cancel comes inside the question about b.wav, before any answer.
    whenAsked = [&] { batch->Cancel(deleteNewFiles); };

    Run(Plan({Source(QStringLiteral("a.mid")), Source(QStringLiteral("b.mid")), Source(QStringLiteral("c.mid"))}));

    // Only a.mid started, so the answer, given now or later, starts nothing.
    EXPECT_EQ(started, QStringList({"1/3 a.mid"}));
    EXPECT_EQ(endings, std::vector<bool>{false});
    // a.wav was finished before the cancel, and is kept even when new files were to be deleted.
    EXPECT_NEAR(WavSeconds(Path(QStringLiteral("a.wav"))), 1.0, 0.1);
    EXPECT_EQ(Content(Path(QStringLiteral("b.wav"))), kOld);
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("c.wav"))));
}

INSTANTIATE_TEST_SUITE_P(Cases, ConversionBatchCancelAtAQuestion, ::testing::Combine(::testing::Bool(), ::testing::Bool()));

TEST_F(ConversionBatchTest, ANewBatchIsNotEndedByTheLastOnesCancel) {
    // The cancel comes with no batch running. The flag is set, and Start clears it.
    batch->Cancel(true);
    EXPECT_TRUE(batch->CancelRequested());
    Run(Plan({Source(QStringLiteral("a.mid"))}));
    EXPECT_FALSE(batch->CancelRequested());
    EXPECT_EQ(endings, std::vector<bool>{true});
    EXPECT_NEAR(WavSeconds(Path(QStringLiteral("a.wav"))), 1.0, 0.1);
}

// A cancelled conversion keeps the part written before it stopped, complete
// as a file, in every format.
class ConversionBatchCancelledFormat : public ConversionBatchTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ConversionBatchCancelledFormat, StopsAfterOneBlockAndKeepsAShorterFile) {
    const QString format = QString::fromLatin1(GetParam());
    const QString output = Path(QStringLiteral("song.") + format.toLower());
    // Every file cancels the moment it starts, so at most one block is converted.
    whenStarted = [&](int) { batch->Cancel(false); };

    Run({{Source(QStringLiteral("song.mid"), 60)}, QString(), format, false});

    const auto probed = testsupport::ProbeAudioFile(output.toStdString());
    ASSERT_TRUE(probed) << "the part converted before Cancel is kept";
    EXPECT_EQ(probed->errors, "");
    // Under 0.2 s of a 60 s song.
    EXPECT_LT(probed->durationSeconds, 0.2);
    if (format == "Wav") {
        EXPECT_EQ(testsupport::ReadWav(output.toStdString())->samples.size() * 2, size_t(10000));
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ConversionBatchCancelledFormat, ::testing::Values("Wav", "Mp3", "Wma", "Ogg"));

}  // namespace
