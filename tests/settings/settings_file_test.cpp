// The settings file: what a close writes, byte for byte; what a start reads
// back, with the side effects the restored controls have; damaged files; and
// where the file lives when the program's folder cannot be written.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include "app/text/whole_number.h"
#include "app/writable_folder.h"
#include "engine/audio_engine.h"
#include "settings/replace_file.h"
#include "settings/saved_controls.h"
#include "settings/scramble.h"
#include "settings/settings_location.h"
#include "tests/app/main_window_fixture.h"
#include "tests/settings/settings_text.h"

namespace {

using apptest::DefaultSettingsLines;
using apptest::DefaultSettingsWith;

// Each test starts with a fresh window and no file in the user's config folder. Otherwise a file
// left by another test could be read through the fallback location.
class SettingsFile : public apptest::MainWindowFixture {
protected:
    void SetUp() override {
        CreateForm();
        QFile::remove(UserSettingsFile());
    }
    void TearDown() override {
        // The user's file is removed again after the base teardown, so the next test starts
        // without it.
        apptest::MainWindowFixture::TearDown();
        QFile::remove(UserSettingsFile());
    }

    // This is the file used while the program folder can be written. The name is appended
    // directly, so AppDir must end with a separator.
    QString FilePath() const { return form->paths.AppDir + QStringLiteral("settings.dat"); }
    // An ASSERT inside a void helper returns only from the helper. The calling test goes on after
    // a failed write.
    void Write(const QStringList& lines) const { ASSERT_TRUE(apptest::WriteSettingsFile(FilePath(), lines)); }

    // Closes the window (which saves) and opens a new one on the same
    // program folder, restoring it from the file.
    void Restart() {
        // close() saves the settings. reset() destroys the window, so that CreateForm builds new
        // controls that still hold their start values.
        form->close();
        form.reset();
        closed = false;
        CreateForm();
        // The new window has to be restored explicitly from the file that the close wrote.
        form->LoadSettings();
    }

    // Maps each saved control's name to its ValueText. QMap keeps the keys sorted, so two states
    // compare regardless of control order.
    QMap<QString, QString> SavedValues() const {
        QMap<QString, QString> values;
        for (const SavedControl& saved : SavedControls(*form->PageControl1))
            values[saved.control->objectName()] = ValueText(saved);
        return values;
    }

    // Builds the bitrate items that BASS offers for a rate and channel count, formatted as the
    // list shows them; for example, 128000 becomes "128 Kbps". The loop stops on a null list or at
    // the first entry of 1000 or less.
    static QStringList WmaBitrates(uint32_t sampleRate, uint32_t channels) {
        QStringList items;
        for (const uint32_t* rate = BASS_WMA_EncodeGetRates(sampleRate, channels, 0); rate && *rate > 1000; ++rate)
            items << QString::number(*rate / 1000) + QStringLiteral(" Kbps");
        return items;
    }
    static QStringList Items(const QComboBox* list) {
        QStringList items;
        for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
        return items;
    }
};

// The offset is added modulo 256: 'A'+1 is 'B', 'Z'+1 is '[', 0xFF wraps to 0x00, and 0x00 becomes
// 0x01. An empty input stays empty.
TEST(ScrambleText, AddsTheOffsetToEveryByteAndSubtractingItRestoresTheText) {
    EXPECT_EQ(ScrambleText(QByteArray("AZ\xff\x00", 4), 1), QByteArray("B[\x00\x01", 4));
    EXPECT_EQ(ScrambleText(QByteArray(), 77), QByteArray());
    QByteArray everyByte(256, Qt::Uninitialized);
    for (int b = 0; b < 256; ++b) everyByte[b] = char(b);
    // All 256 byte values are scrambled, then shifted by 256 minus the offset. They must come back
    // unchanged, so no byte value collides with another.
    const QByteArray scrambled = ScrambleText(everyByte, SettingsScrambleOffset);
    EXPECT_NE(scrambled, everyByte) << "the offset is not zero";
    EXPECT_EQ(ScrambleText(scrambled, uint8_t(256 - SettingsScrambleOffset)), everyByte);
}

// A close with nothing changed must write exactly the bytes that the helper encodes from the
// default lines.
TEST_F(SettingsFile, AFirstRunClosedWithoutChangesWritesThe35DefaultLinesSortedScrambledAndAPlainLineEnd) {
    form->close();
    QFile file(FilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes, apptest::SettingsFileBytes(DefaultSettingsLines()));
    // Every list line holds "ComboBox" in its name, so its absence shows the bytes were shifted.
    EXPECT_FALSE(bytes.contains("ComboBox")) << "the text is scrambled";
    EXPECT_EQ(form->settings.SettingsLines.Strings(), DefaultSettingsLines());
    // Only settings.dat may remain in the program folder after writing.
    EXPECT_EQ(QDir(form->paths.AppDir).entryList(QDir::Files), QStringList{QStringLiteral("settings.dat")})
        << "no temporary file is left";
}

// Moves every saved control away from its default, then checks that each one comes back after a
// close and a fresh window.
TEST_F(SettingsFile, EverySavedControlSurvivesARestartIncludingPathsOutsideAscii) {
    const QString folder = QStringLiteral("/tmp/Müsik/日本語 ünd Ähre");
    const QString font = QStringLiteral("/home/ÿvonne/Klänge/piano é.sf2");
    form->CheckBox3->setChecked(true);
    form->ComboBox1->setCurrentIndex(2);
    form->ComboBox2->setCurrentIndex(3);
    form->RadioButton10->setChecked(true);
    form->RadioButton4->setChecked(true);
    form->ComboBox9->setCurrentIndex(5);
    form->ComboBox8->setCurrentIndex(0);
    form->ComboBox5->setCurrentIndex(3);
    form->formatPage->mp3RateChosen();
    form->ComboBox7->setCurrentIndex(2);
    form->RadioButton6->setChecked(true);
    form->Edit2->setText(font);
    form->RadioButton8->setChecked(true);
    form->ComboBox10->setCurrentIndex(5);
    form->RadioButton12->setChecked(true);
    form->RadioButton2->setChecked(true);
    form->Edit1->setText(folder);
    form->CheckBox1->setChecked(false);
    form->Edit4->setText(QStringLiteral("7"));
    form->Edit3->setText(QStringLiteral("lame --preset ünïcode"));
    form->CheckBox4->setChecked(true);
    form->ComboBox11->setCurrentIndex(3);
    form->RadioButton14->setChecked(true);
    form->RadioButton16->setChecked(true);
    form->ComboBox12->setCurrentIndex(6);
    form->CheckBox5->setChecked(true);
    const QMap<QString, QString> before = SavedValues();
    // There are 35 entries, one per saved control, the same count as the default lines.
    ASSERT_EQ(before.size(), 35);

    Restart();

    // The whole maps are compared, so any control restored to a different value fails here.
    EXPECT_EQ(SavedValues(), before);
    EXPECT_EQ(form->Edit1->text(), folder);
    EXPECT_EQ(form->Edit2->text(), font);
    // Side effects of the restored controls: the path column, the Ogg slider.
    EXPECT_EQ(form->ListView1->columnWidth(2), 300);
    // Edit4's restored 7 is carried over to the slider and its label. A load that set only the
    // text would leave them at the default 3.
    EXPECT_EQ(form->ThinTrackBar3->value(), 7);
    EXPECT_EQ(form->Label23->text(), QStringLiteral("7"));
}

// The test covers numbers, zero included, and true/false written in any letter case.
TEST_F(SettingsFile, CheckBoxValuesReadAsNumbersOrTrueAndFalseInAnyLetterCase) {
    const std::pair<const char*, bool> cases[] = {{"1", true},    {"2", true},     {"-1", true},   {"true", true},
                                                  {"TRUE", true}, {"0", false},    {"False", false}, {"fALSE", false}};
    for (const auto& [value, checked] : cases) {
        // The box starts in the state opposite to the expected one, so a load that changed nothing
        // fails.
        form->CheckBox4->setChecked(!checked);
        Write(DefaultSettingsWith({{"CheckBox4", value}}));
        form->LoadSettings();
        EXPECT_EQ(form->CheckBox4->isChecked(), checked) << value;
    }
}

TEST_F(SettingsFile, AnUnreadableValueEndsTheLoadingAtItsControl) {
    // CheckBox1 stands on the destination page: the lists before it are
    // restored, the developer page's controls after it are not.
    for (const char* value : {"", "yes"}) {
        form->ComboBox2->setCurrentIndex(1);
        form->CheckBox1->setChecked(true);
        // ComboBox2 and ComboBox8 change on either side of CheckBox1 in control order, and Edit3
        // on the far side. Which changes land therefore shows where loading stopped.
        Write(DefaultSettingsWith({{"ComboBox2", "5"}, {"CheckBox1", value}, {"Edit3", "changed"}, {"ComboBox8", "0"}}));
        EXPECT_THROW(form->LoadSettings(), SettingsValueError) << value;
        // ComboBox2 kept 5: controls before the bad value are set, and nothing is rolled back
        // after the throw.
        EXPECT_EQ(form->ComboBox2->currentIndex(), 5) << value;
        // CheckBox1 keeps the checked state set above, because its unreadable value changes
        // nothing.
        EXPECT_TRUE(form->CheckBox1->isChecked()) << value;
        EXPECT_EQ(form->Edit3->text(), QStringLiteral("Edit3")) << value;
        // The default lines give ComboBox8 4, and the file's 0 never arrives.
        EXPECT_EQ(form->ComboBox8->currentIndex(), 4) << value;
    }
}

// An old file lacks the lines of the newer controls, but it must load without throwing. Compare
// the missing ComboBox10 line below, which stops the load.
TEST_F(SettingsFile, AFileFromBeforeFlacOpusAndLoudnessLoadsTheirDefaultsAndEverythingElse) {
    QStringList old = apptest::SettingsLinesBeforeFlacAndOpus();
    ASSERT_EQ(old.size(), 28);
    // Changes on both sides of where the new controls stand in the order.
    for (QString& line : old) {
        if (line == QLatin1String("ComboBox10=1")) line = QStringLiteral("ComboBox10=4");
        if (line == QLatin1String("RadioButton1=-1")) line = QStringLiteral("RadioButton1=0");
        if (line == QLatin1String("RadioButton2=0")) line = QStringLiteral("RadioButton2=-1");
        if (line == QLatin1String("Edit4=3")) line = QStringLiteral("Edit4=8");
        if (line == QLatin1String("CheckBox4=0")) line = QStringLiteral("CheckBox4=-1");
    }
    Write(old);
    // Away from their defaults, so that a load that skipped them shows.
    form->ComboBox11->setCurrentIndex(5);
    form->RadioButton14->setChecked(true);
    form->CheckBox5->setChecked(true);
    form->ComboBox11->setCurrentIndex(1);
    form->RadioButton13->setChecked(true);
    form->CheckBox5->setChecked(false);

    ASSERT_NO_THROW(form->LoadSettings());

    // ComboBox10, RadioButton2, Edit4 (through the slider) and CheckBox4 stand on both sides of
    // the missing lines. Their values show that everything present was read.
    EXPECT_EQ(form->ComboBox10->currentIndex(), 4);
    EXPECT_TRUE(form->RadioButton2->isChecked());
    EXPECT_EQ(form->ThinTrackBar3->value(), 8);
    EXPECT_TRUE(form->CheckBox4->isChecked());
    // The newer controls hold the defaults from the default lines: 44100 Hz, RadioButton13 and 15,
    // 128 Kbps, and CheckBox5 off.
    EXPECT_EQ(form->ComboBox11->currentText(), QStringLiteral("44100 Hz"));
    EXPECT_TRUE(form->RadioButton13->isChecked());
    EXPECT_TRUE(form->RadioButton15->isChecked());
    EXPECT_EQ(form->ComboBox12->currentText(), QStringLiteral("128 Kbps"));
    EXPECT_FALSE(form->CheckBox5->isChecked());
}

// An index beyond a list's items is accepted on load and leaves the list without a selection,
// which the next close then saves as -1.
TEST_F(SettingsFile, AListIndexPastTheItemsLeavesNoSelectionAndAConversionNeedingItFails) {
    Write(DefaultSettingsWith({{"ComboBox2", "7"}, {"ComboBox1", "99"}}));
    EXPECT_NO_THROW(form->LoadSettings());
    EXPECT_EQ(form->ComboBox2->currentIndex(), -1);
    EXPECT_EQ(form->ComboBox1->currentIndex(), -1);
    // Reading the WAV settings with these lists unselected throws NotANumberError.
    EXPECT_THROW(form->formatPage->ReadFormatSettings(AudioFormat::Wav), NotANumberError);
    form->close();
    const QStringList written = apptest::ReadSettingsFile(FilePath());
    EXPECT_TRUE(written.contains(QStringLiteral("ComboBox2=-1")));
    EXPECT_TRUE(written.contains(QStringLiteral("ComboBox1=-1")));
}

TEST_F(SettingsFile, AFileWithoutTheOggSampleRateLineRestoresOnlyWhatComesBeforeIt) {
    // A null value removes ComboBox10's line. Every other change lies at or after ComboBox10 in
    // control order, except ComboBox2.
    Write(DefaultSettingsWith({{"ComboBox2", "3"},
                               {"ComboBox10", QString()},
                               {"RadioButton11", "0"},
                               {"RadioButton12", "-1"},
                               {"RadioButton1", "0"},
                               {"RadioButton2", "-1"},
                               {"Edit1", "/music"},
                               {"CheckBox1", "0"},
                               {"ComboBox8", "0"},
                               {"Edit4", "9"},
                               {"CheckBox4", "-1"}}));
    EXPECT_THROW(form->LoadSettings(), SettingsValueError);
    // Only ComboBox2, which comes before the missing line, takes the file's value. ComboBox10 and
    // every control after it keep their start values.
    EXPECT_EQ(form->ComboBox2->currentIndex(), 3);
    EXPECT_EQ(form->ComboBox10->currentIndex(), 1);
    EXPECT_TRUE(form->RadioButton11->isChecked());
    EXPECT_FALSE(form->RadioButton12->isChecked());
    EXPECT_TRUE(form->RadioButton1->isChecked());
    EXPECT_FALSE(form->RadioButton2->isChecked());
    EXPECT_EQ(form->Edit1->text(), QString());
    EXPECT_TRUE(form->CheckBox1->isChecked());
    EXPECT_EQ(form->ComboBox8->currentIndex(), 4);
    EXPECT_EQ(form->Edit4->text(), QStringLiteral("3"));
    EXPECT_FALSE(form->CheckBox4->isChecked());

    form->close();
    const QStringList written = apptest::ReadSettingsFile(FilePath());
    // The close rewrites all 35 lines from the controls, so a file with a missing line is replaced
    // by a complete one.
    EXPECT_EQ(written.size(), 35) << "the next close writes a complete file";
    EXPECT_TRUE(written.contains(QStringLiteral("ComboBox10=1")));
    EXPECT_TRUE(written.contains(QStringLiteral("ComboBox2=3")));
}

TEST_F(SettingsFile, OtherFolderComesBackWithItsFolder) {
    // Both radio buttons of the pair are written. The result shows that applying the second does
    // not undo the first, and that Edit1 keeps its text after them.
    Write(DefaultSettingsWith({{"RadioButton1", "0"}, {"RadioButton2", "-1"}, {"Edit1", "/srv/Aufnahmen/Übung"}}));
    form->LoadSettings();
    EXPECT_TRUE(form->RadioButton2->isChecked());
    EXPECT_FALSE(form->RadioButton1->isChecked());
    EXPECT_EQ(form->Edit1->text(), QStringLiteral("/srv/Aufnahmen/Übung"));
}

TEST_F(SettingsFile, WmaMonoRefillsTheBitratesForTheRestoredSampleRate) {
    // Mono at 22050 Hz must offer a different bitrate list from the stereo 44100 Hz list shown at
    // start; otherwise a refill could not be seen.
    const QStringList mono = WmaBitrates(22050, 1);
    ASSERT_FALSE(mono.isEmpty());
    ASSERT_NE(mono, Items(form->ComboBox3)) << "the start shows the stereo 44100 Hz bitrates";
    // The check below confirms that ComboBox7's index 3 is 22050 Hz, and RadioButton6 chooses
    // mono. The bitrate list ComboBox3 must then be refilled for them, with its first item
    // selected.
    Write(DefaultSettingsWith({{"ComboBox7", "3"}, {"RadioButton5", "0"}, {"RadioButton6", "-1"}}));
    form->LoadSettings();
    EXPECT_TRUE(form->RadioButton6->isChecked());
    EXPECT_EQ(form->ComboBox7->currentText(), QStringLiteral("22050 Hz"));
    EXPECT_EQ(Items(form->ComboBox3), mono);
    EXPECT_EQ(form->ComboBox3->currentIndex(), 0);
}

TEST_F(SettingsFile, ARadioButtonSavedOffTurnsNoSiblingOn) {
    // Both buttons of a pair are saved off. Restoring one as off must not check its sibling, so
    // the pair ends with neither checked.
    Write(DefaultSettingsWith({{"RadioButton9", "0"}, {"RadioButton10", "0"}}));
    form->LoadSettings();
    EXPECT_FALSE(form->RadioButton9->isChecked());
    EXPECT_FALSE(form->RadioButton10->isChecked());
}

TEST_F(SettingsFile, NamesMatchWithoutLetterCaseAndAnEditBoxWithoutALineIsEmptied) {
    form->Edit1->setText(QStringLiteral("/before"));
    // Both edit lines are dropped. Edit3 is added back with an odd letter case and a value holding
    // '=', and a line with an unknown name is added.
    QStringList lines = DefaultSettingsWith({{"Edit1", QString()}, {"Edit3", QString()}});
    lines << QStringLiteral("eDIT3=lower=case") << QStringLiteral("Unknown=1");
    Write(lines);
    form->LoadSettings();
    // Edit1 has no line, so it is emptied rather than left at "/before".
    EXPECT_EQ(form->Edit1->text(), QString());
    // Only the first '=' separates the name from the value.
    EXPECT_EQ(form->Edit3->text(), QStringLiteral("lower=case"));
}

TEST_F(SettingsFile, AFileThatCannotBeOpenedSetsNoControl) {
    // A folder named settings.dat exists where the file should be, so it cannot be opened as a
    // file.
    ASSERT_TRUE(QDir(form->paths.AppDir).mkdir(QStringLiteral("settings.dat")));
    form->Edit3->setText(QStringLiteral("kept"));
    EXPECT_ANY_THROW(form->LoadSettings());
    // Loading throws before any control is set.
    EXPECT_EQ(form->Edit3->text(), QStringLiteral("kept"));
}

TEST_F(SettingsFile, WithoutAFileNothingChanges) {
    form->Edit3->setText(QStringLiteral("kept"));
    form->CheckBox4->setChecked(true);
    // A missing file is not an error, and every control keeps its state.
    EXPECT_NO_THROW(form->LoadSettings());
    EXPECT_EQ(form->Edit3->text(), QStringLiteral("kept"));
    EXPECT_TRUE(form->CheckBox4->isChecked());
}

// /proc/self refuses new files even to root, as a read-only mount does.
const QString UnwritableFolder = QStringLiteral("/proc/self/");

TEST(WritableFolder, IsDecidedByTheSystemsAccessCheck) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A fresh temporary folder can be written. /proc/self cannot, and neither can a path that does
    // not exist.
    EXPECT_TRUE(FolderWritable(folder.path()));
    EXPECT_FALSE(FolderWritable(UnwritableFolder));
    EXPECT_FALSE(FolderWritable(folder.filePath(QStringLiteral("missing"))));
}

TEST_F(SettingsFile, AProgramFolderThatCannotBeWrittenKeepsTheSettingsInTheUsersConfigFolder) {
    // The user's file lives under XDG_CONFIG_HOME, so the test environment must set it.
    ASSERT_TRUE(qEnvironmentVariable("XDG_CONFIG_HOME").size() > 0);
    EXPECT_EQ(UserSettingsFile(), qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/tonvale/settings.dat"));
    // Without the user's file, the program folder's one is read.
    EXPECT_EQ(SettingsFileToRead(UnwritableFolder), UnwritableFolder + QStringLiteral("settings.dat"));

    // With AppDir pointing to a folder that cannot be written, the save goes to the user's file.
    // From then on, reading prefers that file.
    form->paths.AppDir = UnwritableFolder;
    form->Edit3->setText(QStringLiteral("saved by the user"));
    form->CheckBox4->setChecked(true);
    form->SaveSettings();
    ASSERT_TRUE(QFile::exists(UserSettingsFile()));
    EXPECT_EQ(SettingsFileToRead(UnwritableFolder), UserSettingsFile());

    // The controls are changed after the save, so the load must bring the saved values back from
    // the user's file.
    form->Edit3->setText(QStringLiteral("changed"));
    form->CheckBox4->setChecked(false);
    form->LoadSettings();
    EXPECT_EQ(form->Edit3->text(), QStringLiteral("saved by the user"));
    EXPECT_TRUE(form->CheckBox4->isChecked());

    // A writable program folder keeps its own file, whatever the user has.
    const QString programFolder = this->programFolder.path() + QLatin1Char('/');
    // A writable program folder uses its own file for both reading and writing, even while the
    // user's file exists.
    EXPECT_EQ(SettingsFileToRead(programFolder), programFolder + QStringLiteral("settings.dat"));
    EXPECT_EQ(SettingsFileToWrite(programFolder), programFolder + QStringLiteral("settings.dat"));
}

TEST(ReplaceFile, WritesTheWholeFileOrLeavesTheOldOne) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("new/sub/settings.dat"));
    // The missing folders new/sub are created. The shorter second contents replace the first ones
    // entirely, leaving nothing of the longer text.
    ReplaceFile(path, "first, longer contents");
    ReplaceFile(path, "second");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("second"));

    // A folder in the file's place: nothing can replace it, not even as root.
    const QString blocked = folder.filePath(QStringLiteral("blocked"));
    ASSERT_TRUE(QDir().mkdir(blocked));
    // Writing where a folder stands throws FileWriteError and leaves the folder in place.
    EXPECT_THROW(ReplaceFile(blocked, "x"), FileWriteError);
    EXPECT_TRUE(QFileInfo(blocked).isDir());
    // Hidden entries are listed too, so that no leftover file of any kind escapes the check.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({"blocked", "new"}))
        << "no temporary file is left";
}

}  // namespace
