// The batch as the user runs it: rows checked, Convert pressed, the
// overwrite prompt answered, Cancel pressed, and what is left on disk and
// said at the end.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "convert/batch/conversion_batch.h"
#include "convert/overwrite_prompt.h"
#include "convert/progress_window.h"
#include "tests/convert/batch_files.h"
#include "tests/convert/conversion_fixture.h"
#include "tests/support/test_songs.h"
#include "tests/support/wav_reader.h"

namespace {

using namespace batchfiles;

// The bytes written into destinations that exist before a batch; a test compares against them
// afterwards to prove that a file was not touched.
const QByteArray kOld = "the user's own file";

// Answers the overwrite prompt whenever it is up: each entry of `actions` is
// one step ("Overwrite", "Overwrite all", "Skip", "Skip all" press that
// button; "frame" and "Escape" try to close it without one; "close main"
// closes the main window). Records the file name each showing asks about.
class PromptAnswerer {
public:
    // Consumed in order, one step per tick that finds the prompt visible; once they run out, every
    // further showing gets BitBtn4 pressed, and its file name still lands in asked.
    std::vector<QString> actions;
    QStringList asked;
    // Starts true and turns false for good as soon as the prompt is hidden right after a "frame"
    // or "Escape" step.
    bool stayedOpen = true;  // every "frame" and "Escape" left the prompt up

    // The 5 ms timer runs on the test's own event loop, so answers come while ConvertAndWait
    // serves events; the answerer must outlive the batch, because the timer's lambda captures
    // this.
    explicit PromptAnswerer(TForm1* main) : main_(main) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Step(); });
        timer_.start();
    }

private:
    // A hidden prompt resets shown_, so the next visible tick counts as a new showing and records
    // Label2's text; only one action is used per tick, so "frame", "Escape" and a button for the
    // same showing happen on successive ticks.
    void Step() {
        if (!main_->Form2->isVisible()) {
            shown_ = false;
            return;
        }
        if (!shown_) asked << main_->Form2->Label2->text();
        shown_ = true;
        if (next_ >= actions.size()) {
            // A prompt the test did not expect: "asked" shows it; the batch goes on.
            Press(main_->Form2->BitBtn4);
            return;
        }
        const QString action = actions[next_++];
        // The prompt's visibility right after the close attempt decides stayedOpen; a prompt that
        // hides here also resets shown_ on the next tick, so a later showing is recorded again.
        if (action == "frame") {
            main_->Form2->close();
            stayedOpen = stayedOpen && main_->Form2->isVisible();
        } else if (action == "Escape") {
            QTest::keyClick(main_->Form2.get(), Qt::Key_Escape);
            stayedOpen = stayedOpen && main_->Form2->isVisible();
        } else if (action == "close main") {
            // Closes the main window itself in place of an answer, leaving the prompt for the
            // program to deal with.
            main_->close();
        } else {
            // Every one of the four buttons whose caption equals the action is pressed; an action
            // that matches no caption uses up its step and presses nothing.
            const TForm2& prompt = *main_->Form2;
            for (QPushButton* b : {prompt.BitBtn1, prompt.BitBtn2, prompt.BitBtn3, prompt.BitBtn4})
                if (b->text() == action) Press(b);
        }
    }
    // The prompt may show again before the next tick: the next one seen is a new showing.
    void Press(QPushButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        shown_ = false;
    }

    TForm1* main_;
    QTimer timer_;
    size_t next_ = 0;
    bool shown_ = false;
};

// Every test starts from an empty convert queue with WAV set to 44100 Hz stereo, and converted
// collects what the progress window showed.
class Batch : public apptest::ConversionFixture {
protected:
    void SetUp() override {
        ConversionFixture::SetUp();
        // The queue is emptied so the batch holds only the rows a test adds.
        form->batch.ConvertQueue.Clear();
        SetWav(QStringLiteral("44100 Hz"), true);
        // What the progress window shows while each file converts.
        QObject::connect(form->Form3->ProgressBar1, &QProgressBar::valueChanged, [this] {
            // Label1 loses its leading "Converting " and the file name of Label2 is added; for
            // example, Label1 "Converting 1/2" and Label2 ".../a/y.mid" give "1/2 y.mid", and two
            // empty labels give " ".
            const QString shown = form->Form3->Label1->text().mid(int(qstrlen("Converting "))) + ' ' +
                                  QFileInfo(form->Form3->Label2->text()).fileName();
            // The bar changes many times for each file, so an entry is added only when the shown
            // text differs from the last one.
            if (converted.isEmpty() || converted.last() != shown) converted << shown;
            // Runs inside the bar's valueChanged signal, so a test can press Cancel or close a
            // window in the middle of a file.
            if (whileConverting) whileConverting(shown);
        });
    }

    // A one-second song, or for a name with "broken" in it a file that is no MIDI file.
    QString Source(const QString& name, uint32_t seconds = 1) { return WriteSource(Path(name), seconds); }

    // Puts paths into the dialog's file list as if the user had chosen them, adds them as rows,
    // and then checks every row so that all of them join the batch.
    void AddChecked(const QStringList& paths) {
        form->OpenDialog1.Files = paths;
        form->sourceListPage->AddChosenFiles();
        form->sourceListPage->checkAllClicked();
    }

    // Presses Convert and waits until the batch has ended.
    void ConvertAndWait() {
        // BitBtn9 is the Convert button the user presses.
        QTest::mouseClick(form->BitBtn9, Qt::LeftButton);
        WaitForTheBatchToEnd();
    }

    QStringList converted;  // "k/n source file name", in the order shown
    std::function<void(const QString&)> whileConverting;
};

// ---------------------------------------------------------------------------
// Whole batches, from Convert to the closing boxes.

struct BatchCase {
    const char* name;
    std::vector<QString> sources;   // added in this order; "broken" in a name: not a MIDI file
    std::vector<QString> existing;  // destinations there before, holding the user's own file
    bool overwrite;                 // "Overwrite existing files"
    std::vector<QString> answers;   // buttons pressed at the prompts, in turn
    QStringList asked;              // file names the prompts asked about
    QStringList converted;          // "k/n source" as the progress window showed them
    std::vector<QString> written;   // destinations holding a new WAV afterwards
    QStringList failed;             // sources the failure message names
};

class WholeBatch : public Batch, public ::testing::WithParamInterface<BatchCase> {};

// Sources are written and existing destinations seeded with kOld before the rows are added, and
// the answerer is attached before Convert, so that it is ready for the first prompt.
TEST_P(WholeBatch, ConvertsAsAnsweredAndSaysSo) {
    const BatchCase& c = GetParam();
    form->CheckBox1->setChecked(c.overwrite);
    QStringList sources;
    for (const QString& s : c.sources) sources << Source(s);
    for (const QString& e : c.existing) WriteFile(Path(e), kOld);
    AddChecked(sources);
    PromptAnswerer answerer(form.get());
    answerer.actions = c.answers;

    ConvertAndWait();

    EXPECT_EQ(answerer.asked, c.asked);
    EXPECT_EQ(converted, c.converted);
    EXPECT_EQ(form->Form3->windowTitle(), QStringLiteral("Converting to Wav format"));
    // Every new WAV must be about one second long, the length that Source writes, within 0.1 s.
    for (const QString& w : c.written) EXPECT_NEAR(WavSeconds(Path(w)), 1.0, 0.1) << w.toStdString();
    for (const QString& e : c.existing) {
        // An existing destination that is not listed in written must still hold kOld byte for
        // byte.
        if (std::find(c.written.begin(), c.written.end(), e) == c.written.end()) {
            EXPECT_EQ(Content(Path(e)), kOld) << e.toStdString() << " was not to be touched";
        }
    }
    EXPECT_TRUE(form->isEnabled());
    // The completion box always comes first; a second box appears only when a source failed, and
    // it names the full path of each failed source and of no other source.
    ASSERT_GE(catcher.boxes.size(), 1u);
    EXPECT_EQ(catcher.boxes[0].text, QStringLiteral("Completed Running Midi File Convert"));
    EXPECT_EQ(catcher.boxes[0].title, QStringLiteral("Information"));
    EXPECT_EQ(catcher.boxes[0].icon, QMessageBox::Information);
    EXPECT_EQ(catcher.boxes[0].owner, form.get());
    if (c.failed.isEmpty()) {
        EXPECT_EQ(catcher.boxes.size(), 1u);
    } else {
        ASSERT_EQ(catcher.boxes.size(), 2u);
        for (const QString& f : c.failed) EXPECT_TRUE(catcher.boxes[1].text.contains(Path(f))) << f.toStdString();
        for (const QString& s : c.sources) {
            if (!c.failed.contains(s)) {
                EXPECT_FALSE(catcher.boxes[1].text.contains(Path(s))) << s.toStdString();
            }
        }
    }
}

// For example, in SkipAll "Skip all" at the a.wav prompt skips a, b and c, so d.mid alone
// converts, shown as "1/4 d.mid"; in BrokenFileInTheMiddle no "2/3" appears, broken.wav keeps
// kOld, and the second box names broken.mid.
INSTANTIATE_TEST_SUITE_P(
    Cases, WholeBatch,
    ::testing::Values(
        BatchCase{"ByPathWhateverTheOrderOfTheRows", {"x/b.mid", "a/y.mid"}, {}, true, {}, {},
                  {"1/2 y.mid", "2/2 b.mid"}, {"a/y.wav", "x/b.wav"}, {}},
        BatchCase{"LetterCaseMakesTwoFiles", {"a.mid", "A.mid"}, {}, true, {}, {},
                  {"1/2 A.mid", "2/2 a.mid"}, {"A.wav", "a.wav"}, {}},
        BatchCase{"OverwriteAll", {"a.mid", "b.mid", "c.mid"}, {"a.wav", "b.wav", "c.wav"}, false,
                  {"Overwrite all"}, {"a.wav"}, {"1/3 a.mid", "2/3 b.mid", "3/3 c.mid"},
                  {"a.wav", "b.wav", "c.wav"}, {}},
        BatchCase{"SkipAll", {"a.mid", "b.mid", "c.mid", "d.mid"}, {"a.wav", "b.wav", "c.wav"}, false,
                  {"Skip all"}, {"a.wav"}, {"1/4 d.mid"}, {"d.wav"}, {}},
        BatchCase{"BrokenFileInTheMiddle", {"a.mid", "broken.mid", "c.mid"}, {"broken.wav"}, true, {}, {},
                  {"1/3 a.mid", "3/3 c.mid"}, {"a.wav", "c.wav"}, {"broken.mid"}},
        BatchCase{"EveryPromptInsistsOnAButton", {"a.mid", "b.mid"}, {"a.wav", "b.wav"}, false,
                  {"Overwrite", "frame", "Escape", "Skip"}, {"a.wav", "b.wav"}, {"1/2 a.mid"}, {"a.wav"}, {}}),
    [](const ::testing::TestParamInfo<BatchCase>& info) { return std::string(info.param.name); });

// Both prompts are tried with "frame" and then "Escape" before a real answer; each must stay up,
// asked names each file once, and "Skip all" leaves b.wav as it was.
TEST_F(Batch, APromptClosedWithoutAnAnswerStaysUp) {
    AddChecked({Source(QStringLiteral("a.mid")), Source(QStringLiteral("b.mid"))});
    WriteFile(Path(QStringLiteral("a.wav")), kOld);
    WriteFile(Path(QStringLiteral("b.wav")), kOld);
    form->CheckBox1->setChecked(false);
    PromptAnswerer answerer(form.get());
    answerer.actions = {"frame", "Escape", "Overwrite", "frame", "Escape", "Skip all"};

    ConvertAndWait();

    EXPECT_TRUE(answerer.stayedOpen);
    EXPECT_EQ(answerer.asked, QStringList({"a.wav", "b.wav"}));
    EXPECT_EQ(Content(Path(QStringLiteral("b.wav"))), kOld);
}

// ---------------------------------------------------------------------------
// Cancel.

struct CancelCase {
    bool deleteOnCancel;
    bool firstDestinationExisted;  // and was overwritten
};

class CancelBatch : public Batch, public ::testing::WithParamInterface<CancelCase> {};

// b.mid lasts 60 s so that Cancel is pressed while it is surely still converting, the first time
// the window shows "2/3"; the isVisible check keeps a later signal from pressing it again.
TEST_P(CancelBatch, DuringTheSecondOfThreeFilesEndsTheBatch) {
    const CancelCase& c = GetParam();
    form->Form3->CheckBox1->setChecked(c.deleteOnCancel);
    if (c.firstDestinationExisted) WriteFile(Path(QStringLiteral("a.wav")), kOld);
    AddChecked({Source(QStringLiteral("a.mid")), Source(QStringLiteral("b.mid"), 60), Source(QStringLiteral("c.mid"))});
    whileConverting = [this](const QString& shown) {
        if (shown.startsWith(QLatin1String("2/3")) && form->Form3->isVisible()) form->Form3->BitBtn1->click();
    };

    ConvertAndWait();

    // Nothing after "2/3" shows, so c.mid never starts.
    EXPECT_EQ(converted, QStringList({"1/3 a.mid", "2/3 b.mid"}));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("c.wav")))) << "the third file is not started";
    // With delete on cancel, both outputs of the batch are gone, even an a.wav that existed before
    // and was overwritten; without it, a.wav is complete and b.wav is a partial WAV, longer than 0
    // and shorter than 59 of its 60 s.
    if (c.deleteOnCancel) {
        EXPECT_FALSE(QFile::exists(Path(QStringLiteral("a.wav"))));
        EXPECT_FALSE(QFile::exists(Path(QStringLiteral("b.wav"))));
    } else {
        EXPECT_NEAR(WavSeconds(Path(QStringLiteral("a.wav"))), 1.0, 0.1);
        const double partial = WavSeconds(Path(QStringLiteral("b.wav")));
        EXPECT_GT(partial, 0.0);
        EXPECT_LT(partial, 59.0);
    }
    EXPECT_TRUE(catcher.boxes.empty()) << "a cancelled batch ends without a word";
    EXPECT_TRUE(form->isEnabled());
}

// The cases are delete with a new a.wav, keep with a new a.wav, and delete with an a.wav that
// existed before the batch.
INSTANTIATE_TEST_SUITE_P(Cases, CancelBatch,
                         ::testing::Values(CancelCase{true, false}, CancelCase{false, false}, CancelCase{true, true}));

// Cancel comes before the progress window's timer has ticked once; the timer must stop and the
// form must be enabled at once, and processEvents then lets anything still queued run before the
// disk is checked.
TEST_F(Batch, CancelBeforeTheFirstTickStartsNothing) {
    AddChecked({Source(QStringLiteral("a.mid"))});
    QTest::mouseClick(form->BitBtn9, Qt::LeftButton);
    ASSERT_TRUE(form->Form3->isVisible());
    QTest::mouseClick(form->Form3->BitBtn1, Qt::LeftButton);

    EXPECT_FALSE(form->Form3->Timer1->isActive());
    EXPECT_TRUE(form->isEnabled());
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("a.wav"))));
    EXPECT_TRUE(catcher.boxes.empty());
}

// Convert pressed again while the cancelled conversion still winds down:
// the end of the old batch leaves the new one's window alone.
TEST_F(Batch, ConvertRightAfterCancelRunsTheNewBatch) {
    // b.mid lasts 10 s, so the first batch is still converting it when the new batch starts.
    AddChecked({Source(QStringLiteral("a.mid")), Source(QStringLiteral("b.mid"), 10)});
    bool pressedAgain = false;
    whileConverting = [&](const QString& shown) {
        // pressedAgain makes Cancel and Convert happen exactly once; the new batch's own "2/2"
        // then returns here.
        if (pressedAgain || !shown.startsWith(QLatin1String("2/2"))) return;
        pressedAgain = true;
        form->Form3->BitBtn1->click();
        form->BitBtn9->click();
    };

    ConvertAndWait();

    EXPECT_TRUE(pressedAgain);
    // The window opens again blank (seen when the bar was not at 0 yet), then shows the new batch.
    converted.removeAll(QStringLiteral(" "));
    // The cancelled batch's two entries come before the new batch's two; b.wav must be the full 10
    // s, and a single completion box shows that the cancelled batch said nothing.
    EXPECT_EQ(converted, QStringList({"1/2 a.mid", "2/2 b.mid", "1/2 a.mid", "2/2 b.mid"}));
    EXPECT_NEAR(WavSeconds(Path(QStringLiteral("a.wav"))), 1.0, 0.1);
    EXPECT_NEAR(WavSeconds(Path(QStringLiteral("b.wav"))), 10.0, 0.1);
    ASSERT_EQ(catcher.boxes.size(), 1u);
    EXPECT_EQ(catcher.boxes[0].text, QStringLiteral("Completed Running Midi File Convert"));
    EXPECT_TRUE(form->isEnabled());
}

// The main window is closed while b.mid, 60 s long, is converting, and the fixture's closed flag
// is read inside the same signal.
TEST_F(Batch, ClosingTheMainWindowCancelsAndClosesOnceTheConversionHasWoundDown) {
    AddChecked({Source(QStringLiteral("a.mid")), Source(QStringLiteral("b.mid"), 60), Source(QStringLiteral("c.mid"))});
    bool closedWhileConverting = false;
    whileConverting = [&](const QString& shown) {
        if (!shown.startsWith(QLatin1String("2/3")) || !form->Form3->isVisible()) return;
        form->close();
        // If closed is already true here, the window went away while the engine was still
        // converting; the test requires that the close waits.
        closedWhileConverting = closed;
    };

    ConvertAndWait();

    EXPECT_FALSE(closedWhileConverting) << "the engine must outlive the running conversion";
    EXPECT_TRUE(closed);
    EXPECT_EQ(converted, QStringList({"1/3 a.mid", "2/3 b.mid"}));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("c.wav"))));
    EXPECT_TRUE(catcher.boxes.empty());
}

// a.wav exists and overwrite is off, so the first prompt asks about it; closing the main window
// there ends the batch with nothing converted, a.wav intact and no b.wav.
TEST_F(Batch, ClosingTheMainWindowAtAPromptEndsTheBatch) {
    WriteFile(Path(QStringLiteral("a.wav")), kOld);
    form->CheckBox1->setChecked(false);
    AddChecked({Source(QStringLiteral("a.mid")), Source(QStringLiteral("b.mid"))});
    PromptAnswerer answerer(form.get());
    answerer.actions = {"close main"};

    ConvertAndWait();

    EXPECT_TRUE(closed);
    EXPECT_TRUE(converted.isEmpty());
    EXPECT_EQ(Content(Path(QStringLiteral("a.wav"))), kOld);
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("b.wav"))));
}

// ---------------------------------------------------------------------------
// The destination.

TEST_F(Batch, OtherFolderThatDoesNotExistStartsNothing) {
    AddChecked({Source(QStringLiteral("a.mid"))});
    form->RadioButton2->setChecked(true);
    // The folder texts are an empty text, a path that does not exist and a path to a file; each
    // must be refused with the warning.
    for (const QString& folderText : {QString(), Path(QStringLiteral("missing")), Path(QStringLiteral("a.mid"))}) {
        SCOPED_TRACE(folderText.toStdString());
        catcher.boxes.clear();
        form->Edit1->setText(folderText);
        // The queue and the target format get marker values before each press, so the test can see
        // that a refused Convert leaves both alone.
        form->batch.ConvertQueue.Clear();
        form->batch.ConvertQueue.Add(QStringLiteral("/queued/before.mid"));
        form->batch.TargetFormat = QStringLiteral("Ogg");

        QTest::mouseClick(form->BitBtn9, Qt::LeftButton);

        ASSERT_EQ(catcher.boxes.size(), 1u);
        EXPECT_EQ(catcher.boxes[0].text, QStringLiteral("Please choose destination folder!"));
        EXPECT_EQ(catcher.boxes[0].title, QStringLiteral("Warning!"));
        EXPECT_EQ(catcher.boxes[0].icon, QMessageBox::NoIcon);
        EXPECT_EQ(catcher.boxes[0].owner, form.get());
        EXPECT_FALSE(form->Form3->isVisible());
        EXPECT_TRUE(form->isEnabled());
        EXPECT_EQ(form->batch.ConvertQueue.Strings(), QStringList({"/queued/before.mid"}));
        EXPECT_EQ(form->batch.TargetFormat, QStringLiteral("Ogg"));
    }
}

// With the folder written either with or without a trailing separator, the output lands in
// out/song.wav, CreatedFiles lists exactly that path, and nothing is written beside the source.
TEST_F(Batch, OtherFolderReceivesTheOutputsAlsoWhenItEndsInASeparator) {
    const QString source = Source(QStringLiteral("in/song.mid"));
    AddChecked({source});
    QDir().mkpath(Path(QStringLiteral("out")));
    form->RadioButton2->setChecked(true);
    for (const QString& folderText : {Path(QStringLiteral("out")), Path(QStringLiteral("out/"))}) {
        SCOPED_TRACE(folderText.toStdString());
        // Removing the last pass's output makes each pass write its own file.
        QFile::remove(Path(QStringLiteral("out/song.wav")));
        form->Edit1->setText(folderText);
        ConvertAndWait();
        EXPECT_NEAR(WavSeconds(Path(QStringLiteral("out/song.wav"))), 1.0, 0.1);
        EXPECT_EQ(form->conversionBatch->CreatedFiles(), QStringList({Path(QStringLiteral("out/song.wav"))}));
        EXPECT_FALSE(QFile::exists(Path(QStringLiteral("in/song.wav"))));
    }
}

}  // namespace
