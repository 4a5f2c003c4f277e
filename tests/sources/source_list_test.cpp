// The source list on the files page: adding files (each path once, exactly),
// their lengths, removing and checking rows, the Convert button, sorting,
// and the length texts.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLocale>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include "sources/midi_length.h"
#include "tests/app/main_window_fixture.h"
#include "tests/support/midi_builder.h"

namespace {

constexpr int kLengthColumn = 1;
constexpr int kPathColumn = 2;
// 120 bpm is two quarters a second, and 2 × 480 = 960 ticks a second.
constexpr uint32_t kTicksPerSecond = 960;  // 480 per quarter at 120 bpm

// One note, then silence up to the end of the track at `ticks`.
testsupport::MidiFile SongOfTicks(uint32_t ticks) {
    // The song ends exactly at `ticks`, so its length is ticks / 960 seconds; SongOfTicks(2880),
    // for example, lasts 3 s.
    testsupport::MidiFile song(1, 480);
    auto& track = song.AddTrack();
    track.Note(0, 60, 100, 240);
    track.At(ticks).EndOfTrack();
    return song;
}

class SourceList : public apptest::MainWindowFixture {
protected:
    void SetUp() override {
        // Every helper writes into this folder, so the test stops here if it could not be created.
        ASSERT_TRUE(folder.isValid());
        CreateForm();
    }

    QString Song(const QString& name, uint32_t seconds = 1) {
        const QString path = folder.filePath(name);
        // Names may hold subfolders such as "x/b.mid" (as in the sorting test), so the parent
        // folder is created first.
        QDir().mkpath(QFileInfo(path).path());
        SongOfTicks(seconds * kTicksPerSecond).Write(path.toStdString());
        return path;
    }
    QString TextFile(const QString& name, const QByteArray& content) {
        const QString path = folder.filePath(name);
        QFile file(path);
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
    // As a drop on the files page hands names over.
    void Add(const QStringList& paths) {
        // Setting the dialog's file list and calling AddChosenFiles takes the same path the dialog
        // does, without opening it.
        form->OpenDialog1.Files = paths;
        form->sourceListPage->AddChosenFiles();
    }
    int Rows() const { return form->ListView1->topLevelItemCount(); }
    QTreeWidgetItem* Row(int i) const { return form->ListView1->topLevelItem(i); }
    QStringList Column(int column) const {
        QStringList texts;
        for (int i = 0; i < Rows(); ++i) texts << Row(i)->text(column);
        return texts;
    }
    QString Checks() const {
        QString marks;
        // One mark per row, 'x' checked and '-' not, so three rows with the middle one checked
        // read "-x-".
        for (int i = 0; i < Rows(); ++i) marks += Row(i)->checkState(0) == Qt::Checked ? 'x' : '-';
        return marks;
    }
    void SetChecks(const QString& marks) {
        // Only the first marks.size() rows are set; any later rows keep their state.
        for (int i = 0; i < marks.size(); ++i) Row(i)->setCheckState(0, marks[i] == 'x' ? Qt::Checked : Qt::Unchecked);
    }

    QTemporaryDir folder;
};

// ---------------------------------------------------------------------------
// Adding.

TEST_F(SourceList, AddsEachPathOnceComparingPathsExactly) {
    const QString upper = Song(QStringLiteral("A.mid"), 2);
    const QString lower = Song(QStringLiteral("a.mid"), 3);
    // Paths are compared exactly, so A.mid and a.mid are two rows. The repeated upper is skipped,
    // and the second Add of lower adds nothing, which leaves two known files.
    Add({upper, lower, upper});
    Add({lower});

    EXPECT_EQ(Column(0), QStringList({"A.mid", "a.mid"}));
    EXPECT_EQ(Column(kLengthColumn), QStringList({"00:02", "00:03"}));
    EXPECT_EQ(Column(kPathColumn), QStringList({upper, lower}));
    EXPECT_EQ(form->sourceList.KnownFiles.Count(), 2);
    EXPECT_EQ(Checks(), "--") << "new rows are unchecked";
    EXPECT_FALSE(form->BitBtn9->isEnabled());
}

TEST_F(SourceList, AFileTheEngineCannotOpenGetsARowWithoutALength) {
    // A file the length reader cannot open still gets a row, with "--:--" as its length, while a
    // 61 s song shows "01:01".
    const QString broken = TextFile(QStringLiteral("broken.mid"), "not a MIDI file at all");
    const QString good = Song(QStringLiteral("good.mid"), 61);
    Add({broken, good});

    EXPECT_EQ(Column(0), QStringList({"broken.mid", "good.mid"}));
    EXPECT_EQ(Column(kLengthColumn), QStringList({"--:--", "01:01"}));
    EXPECT_EQ(Column(kPathColumn), QStringList({broken, good}));
}

TEST_F(SourceList, SelectsTheFirstRowOnlyWhenNoneIsSelected) {
    Add({Song(QStringLiteral("1.mid")), Song(QStringLiteral("2.mid"))});
    EXPECT_EQ(form->ListView1->currentItem(), Row(0));
    form->ListView1->setCurrentItem(Row(1));
    Add({Song(QStringLiteral("3.mid"))});
    // Because row 1 was already selected, adding a file leaves the selection where it was.
    EXPECT_EQ(form->ListView1->selectedItems(), QList<QTreeWidgetItem*>({Row(1)}));
}

TEST_F(SourceList, HandedOverNamesKeepOnlyExistingMidiFiles) {
    QDir().mkpath(folder.filePath(QStringLiteral("folder.mid")));
    const QString upperExtension = Song(QStringLiteral("song.MID"));
    const QString rmi = Song(QStringLiteral("x.rmi"));
    // Rejected: the folder, notes.txt, the missing file, song.mid.txt (its last extension is .txt)
    // and "no dot", which is a real song without an extension. Kept: song.MID and x.rmi.
    form->sourceListPage->AddHandedOverFiles({folder.filePath(QStringLiteral("folder.mid")), TextFile(QStringLiteral("notes.txt"), "x"),
                              folder.filePath(QStringLiteral("missing.mid")), upperExtension,
                              TextFile(QStringLiteral("song.mid.txt"), "x"), rmi, Song(QStringLiteral("no dot"))});
    EXPECT_EQ(Column(kPathColumn), QStringList({upperExtension, rmi}));
}

TEST_F(SourceList, TheOpenDialogAddsTheChosenFilesAndItsCancelAddsNothing) {
    const QString first = Song(QStringLiteral("first.mid"));
    const QString second = Song(QStringLiteral("second.kar"));
    // Cancel runs first, so an empty list shows that cancelling added nothing; accepting then adds
    // both files in selection order.
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept);
        QTimer answer;
        QString filter;
        bool answered = false;
        // The timer checks every 5 ms for the modal file dialog. `answered` makes sure it is
        // answered only once, and its name filters are saved before it closes.
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || answered) return;
            answered = true;
            filter = dialog->nameFilters().join(QLatin1Char('|'));
            dialog->setDirectory(folder.path());
            // Quoted names separated by a space select both files at once.
            dialog->selectFile(QStringLiteral("\"first.mid\" \"second.kar\""));
            if (accept)
                static_cast<QDialog*>(dialog)->accept();  // as its Open button does
            else
                dialog->reject();
        });
        answer.start(5);
        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
        // The dialog returns at once; its answer comes through the event loop.
        QElapsedTimer clock;
        clock.start();
        while (!answered && clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ASSERT_TRUE(answered);
        // Lets the dialog's result reach the list before it is checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(filter, QStringLiteral("MIDI files (mid/midi/rmi/kar) (*.mid *.midi *.rmi *.kar)"));
        EXPECT_EQ(Column(kPathColumn), accept ? QStringList({first, second}) : QStringList());
    }
}

// ---------------------------------------------------------------------------
// Removing, checking, and the Convert button.

struct RemoveCase {
    const char* checks;
    QStringList remaining;
};

TEST_F(SourceList, RemoveTakesExactlyTheCheckedRowsAndForgetsTheirPaths) {
    for (const RemoveCase& c : {RemoveCase{"---", {"a.mid", "b.mid", "c.mid"}}, RemoveCase{"x-x", {"b.mid"}},
                                RemoveCase{"xxx", {}}, RemoveCase{"-x-", {"a.mid", "c.mid"}}}) {
        SCOPED_TRACE(c.checks);
        // Each case starts from an empty list with three unchecked rows.
        form->sourceListPage->removeAllClicked();
        Add({Song(QStringLiteral("a.mid")), Song(QStringLiteral("b.mid")), Song(QStringLiteral("c.mid"))});
        form->ListView1->setCurrentItem(Row(1));  // the selection plays no part
        SetChecks(QString::fromLatin1(c.checks));

        QTest::mouseClick(form->BitBtn3, Qt::LeftButton);

        EXPECT_EQ(Column(0), c.remaining);
        EXPECT_EQ(form->sourceList.KnownFiles.Count(), c.remaining.size());
        EXPECT_FALSE(form->BitBtn9->isEnabled());
        // In the "-x-" case b.mid was removed, and re-adding it must work; in the other cases it
        // either stayed listed or comes back the same way.
        Add({folder.filePath(QStringLiteral("b.mid"))});
        EXPECT_TRUE(Column(0).contains(QStringLiteral("b.mid"))) << "a removed path can be added again";
    }
}

TEST_F(SourceList, RemoveAllEmptiesTheListAndDisablesConvert) {
    Add({Song(QStringLiteral("a.mid")), Song(QStringLiteral("b.mid"))});
    SetChecks(QStringLiteral("x-"));
    ASSERT_TRUE(form->BitBtn9->isEnabled());
    bool stopPressed = false;
    // A click on the stop button (BitBtn11) is the sign that Remove All stopped a preview.
    QObject::connect(form->BitBtn11, &QPushButton::clicked, [&] { stopPressed = true; });

    QTest::mouseClick(form->BitBtn4, Qt::LeftButton);

    EXPECT_EQ(Rows(), 0);
    EXPECT_TRUE(form->sourceList.KnownFiles.IsEmpty());
    EXPECT_FALSE(form->BitBtn9->isEnabled());
    EXPECT_TRUE(stopPressed) << "a playing preview is stopped";
}

struct CheckCase {
    const char* button;
    const char* before;
    const char* after;
};

TEST_F(SourceList, CheckAllUncheckAllAndInvertDriveTheConvertButton) {
    Add({Song(QStringLiteral("a.mid")), Song(QStringLiteral("b.mid")), Song(QStringLiteral("c.mid"))});
    // BitBtn5 checks every row, BitBtn6 unchecks every row and BitBtn7 inverts each row, whatever
    // the starting marks.
    for (const CheckCase& c : {CheckCase{"BitBtn5", "---", "xxx"}, CheckCase{"BitBtn5", "-x-", "xxx"},
                               CheckCase{"BitBtn6", "xxx", "---"}, CheckCase{"BitBtn6", "--x", "---"},
                               CheckCase{"BitBtn7", "x-x", "-x-"}, CheckCase{"BitBtn7", "xxx", "---"},
                               CheckCase{"BitBtn7", "---", "xxx"}}) {
        SCOPED_TRACE(std::string(c.button) + " " + c.before);
        SetChecks(QString::fromLatin1(c.before));
        // Before each click, Convert (BitBtn9) is enabled exactly when at least one row is
        // checked.
        ASSERT_EQ(form->BitBtn9->isEnabled(), QString::fromLatin1(c.before).contains('x'));
        QTest::mouseClick(Control<QPushButton>(c.button), Qt::LeftButton);
        EXPECT_EQ(Checks(), QString::fromLatin1(c.after));
        EXPECT_EQ(form->BitBtn9->isEnabled(), QString::fromLatin1(c.after).contains('x'));
    }
}

TEST_F(SourceList, ACheckBoxTickedByTheUserEnablesConvert) {
    Add({Song(QStringLiteral("a.mid")), Song(QStringLiteral("b.mid"))});
    // Setting the check state directly, as a user's tick does, must update the Convert button at
    // once.
    Row(1)->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(form->BitBtn9->isEnabled());
    Row(1)->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(form->BitBtn9->isEnabled());
}

// ---------------------------------------------------------------------------
// Sorting.

TEST_F(SourceList, ClickedHeadersSortAscendingByTheirTextsAsciiCaseAside) {
    const QString b = Song(QStringLiteral("x/b.mid"), 59);
    const QString a = Song(QStringLiteral("y/A.mid"), 3600);
    const QString c = Song(QStringLiteral("w/c.mid"), 90);
    const QString underscore = Song(QStringLiteral("z/_.mid"), 60);
    Add({b, a, c, underscore});
    // The path column is hidden until CheckBox3 is checked, and clicking its header needs it
    // shown.
    form->CheckBox3->setChecked(true);  // the Path header is there to click
    struct SortCase {
        int column;
        QStringList order;  // by file name
    };
    // '_' (0x5F) sorts after the upper-case letters it is compared with.
    for (const SortCase& s : {SortCase{0, {"A.mid", "b.mid", "c.mid", "_.mid"}},
                              SortCase{kLengthColumn, {"b.mid", "_.mid", "A.mid", "c.mid"}},
                              SortCase{kPathColumn, {"c.mid", "b.mid", "A.mid", "_.mid"}},
                              SortCase{kPathColumn, {"c.mid", "b.mid", "A.mid", "_.mid"}}}) {
        SCOPED_TRACE(s.column);
        QTest::mouseClick(form->ListView1->header()->viewport(), Qt::LeftButton, {},
                          QPoint(form->ListView1->header()->sectionViewportPosition(s.column) + 5, 5));
        EXPECT_EQ(form->sourceList.SortColumn, s.column);
        EXPECT_EQ(Column(0), s.order);
    }
    // After the last sort (by path) the rows are c, b, A, _, with these lengths.
    EXPECT_EQ(Column(kLengthColumn), QStringList({"01:30", "00:59", "01:00:00", "01:00"}));
    Add({Song(QStringLiteral("0.mid"))});
    EXPECT_EQ(Column(0).last(), QStringLiteral("0.mid")) << "rows added after a sort go to the end";
}

TEST_F(SourceList, SortingKeepsCheckBoxesAndTheSelectedRow) {
    Add({Song(QStringLiteral("b.mid")), Song(QStringLiteral("a.mid"))});
    SetChecks(QStringLiteral("x-"));
    form->ListView1->setCurrentItem(Row(0));
    // Sorting moves each row's check box and the current item along with it: b.mid, checked and
    // current, ends up in row 1.
    form->sourceListPage->listColumnClicked(0);
    EXPECT_EQ(Column(0), QStringList({"a.mid", "b.mid"}));
    EXPECT_EQ(Checks(), "-x");
    EXPECT_EQ(form->ListView1->currentItem(), Row(1));
}

// ---------------------------------------------------------------------------
// Lengths and their texts.

struct LengthCase {
    double seconds;
    int32_t ms;
    const char* text;
};

TEST_F(SourceList, LengthsRoundToWholeSecondsWithHalvesToEven) {
    // Halves go to the even second: 2.5 s gives 2000 and 3.5 s gives 4000. 3599.6 s rounds up to a
    // full hour, and 14400.5 s rounds down to 14400 s, which is even.
    for (const LengthCase& c : {LengthCase{2.5, 2000, "00:02"}, LengthCase{3.5, 4000, "00:04"},
                                LengthCase{61.4, 61000, "01:01"}, LengthCase{3599.4, 3599000, "59:59"},
                                LengthCase{3599.6, 3600000, "01:00:00"},
                                // over 2^31 bytes of 44.1 kHz 16-bit stereo audio
                                LengthCase{4 * 3600 + 0.5, 14400000, "04:00:00"}}) {
        SCOPED_TRACE(c.seconds);
        const QString path = folder.filePath(QStringLiteral("song %1.mid").arg(c.seconds));
        // The + 0.5 rounds the tick count to the nearest tick; for example, 2.5 s × 960 = 2400
        // ticks.
        SongOfTicks(uint32_t(c.seconds * kTicksPerSecond + 0.5)).Write(path.toStdString());
        EXPECT_EQ(MidiLengthMs(path), c.ms);
        EXPECT_EQ(FormatMs(MidiLengthMs(path)), QString::fromLatin1(c.text));
    }
}

struct FormatCase {
    int32_t ms;
    const char* text;
};

TEST_F(SourceList, FormatsMillisecondsAsATimeOfDayWithTheLocalesSeparator) {
    // The default locale is saved here and restored at the end, so later tests get the locale they
    // started with.
    const QLocale previous;
    for (const char* localeName : {"en_US", "fi_FI"}) {
        SCOPED_TRACE(localeName);
        QLocale::setDefault(QLocale(QString::fromLatin1(localeName)));
        // In fi_FI the expected separator is '.', in en_US it is ':'.
        const QString separator = QString::fromLatin1(localeName) == "fi_FI" ? "." : ":";
        for (const FormatCase& c : {FormatCase{0, "00:00"}, FormatCase{999, "00:00"}, FormatCase{59000, "00:59"},
                                    FormatCase{754000, "12:34"}, FormatCase{3599999, "59:59"},
                                    FormatCase{3600000, "01:00:00"}, FormatCase{5025000, "01:23:45"},
                                    FormatCase{25 * 3600000 + 1000, "01:00:01"}, FormatCase{-1, "--:--"}}) {
            QString expected = QString::fromLatin1(c.text);
            // The "--:--" text for a missing length is the same in every locale, so its colons are
            // not replaced.
            if (c.ms >= 0) expected.replace(QLatin1Char(':'), separator);
            EXPECT_EQ(FormatMs(c.ms), expected) << c.ms;
        }
    }
    QLocale::setDefault(previous);
}

}  // namespace
