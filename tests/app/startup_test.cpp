/*
 * Drives the main window through start and close with the fixture's CreateForm. It checks that the
 * audio engine is started and then freed when the window closes, and that a per-run working folder
 * outside the program folder holds the temporary MIDI copy and goes away with the window. It also
 * checks that a failed engine start shows one box and lets startup finish. Each test runs in its
 * own empty current folder, where the tab marker is looked for, while settings come only from the
 * fixture's program folder.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "engine/audio_engine.h"
#include "tests/app/main_window_fixture.h"
#include "tests/settings/settings_text.h"

namespace {

// Probes the engine by starting it on device 0. Success means nothing was running, so the probe
// frees it again and reports false. Only the already-started error counts as running; any other
// failure reads as not running.
bool EngineRunning() {
    // A started engine refuses a second start.
    if (BASS_Init(0, 44100, 0, nullptr, nullptr)) {
        BASS_Free();
        return false;
    }
    return BASS_ErrorGetCode() == BASS_ERROR_ALREADY;
}

bool Touch(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

class StartupTest : public apptest::MainWindowFixture {
protected:
    void SetUp() override {
        // Saved because one test points SDL_AUDIODRIVER at a driver that does not exist; TearDown
        // puts it back.
        savedDriver = qgetenv("SDL_AUDIODRIVER");
        savedFolder = QDir::currentPath();
        // A fresh empty current folder per test, so a marker touched by one test never reaches
        // another, and the settings.dat check sees only what this window wrote.
        ASSERT_TRUE(workFolder.isValid());
        ASSERT_TRUE(QDir::setCurrent(workFolder.path()));
    }
    void TearDown() override {
        apptest::MainWindowFixture::TearDown();
        qputenv("SDL_AUDIODRIVER", savedDriver);
        QDir::setCurrent(savedFolder);
    }

    QByteArray savedDriver;
    QString savedFolder;
    QTemporaryDir workFolder;
};

TEST_F(StartupTest, StartsTheEngineAndBuildsTheSharedStateOnAFreshFolder) {
    // Precondition: no engine is left over from an earlier test, or the check after CreateForm
    // would prove nothing.
    ASSERT_FALSE(EngineRunning());

    CreateForm();

    EXPECT_TRUE(catcher.boxes.empty());
    EXPECT_TRUE(EngineRunning());
    // startAppDir is the fixture's program folder with a trailing slash.
    EXPECT_EQ(startAppDir, programFolder.path() + QLatin1Char('/'));
    // The working copy lives in a folder of this run's own, not beside the program.
    EXPECT_TRUE(form->paths.TempMidiFile.endsWith(QStringLiteral("/temp.mid")));
    EXPECT_FALSE(form->paths.TempMidiFile.startsWith(startAppDir));
    const QFileInfo runFolder(QFileInfo(form->paths.TempMidiFile).path());
    EXPECT_TRUE(runFolder.isDir() && runFolder.isWritable());
    EXPECT_TRUE(form->sourceList.KnownFiles.IsEmpty());
    EXPECT_TRUE(form->settings.SettingsLines.IsEmpty());
    EXPECT_TRUE(form->batch.ConvertQueue.IsEmpty());
    EXPECT_EQ(form->tbrReverb->value(), 10);
    EXPECT_TRUE(form->acceptDrops());
    EXPECT_EQ(form->PageControl1->currentIndex(), 0);
    EXPECT_FALSE(QFile::exists(workFolder.filePath(QStringLiteral("settings.dat"))));
}

TEST_F(StartupTest, TheWorkingFolderIsRemovedWithTheWindow) {
    CreateForm();
    const QString runFolder = QFileInfo(form->paths.TempMidiFile).path();
    // A file inside makes the folder non-empty, so its removal must take the contents too.
    QFile copy(form->paths.TempMidiFile);
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.close();
    form->close();
    form.reset();
    EXPECT_FALSE(QFileInfo::exists(runFolder));
}

TEST_F(StartupTest, ClosingTheWindowFreesTheEngine) {
    CreateForm();
    ASSERT_TRUE(EngineRunning());
    form->close();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(EngineRunning());
}

TEST_F(StartupTest, WithoutAnOutputDeviceABoxShowsTheEngineCodeAndStartUpGoesOn) {
    qputenv("SDL_AUDIODRIVER", "no-such-driver");
    struct {
        int reverb = -1;
        bool quickTabShown = true;
    } atBox;
    // Runs while the box is still open and records the window's state at that moment. The starting
    // values are the opposite of those expected, so a callback that never ran fails the checks.
    catcher.whileOpen = [&](QMessageBox* box) {
        auto* window = qobject_cast<TForm1*>(box->parentWidget());
        ASSERT_NE(window, nullptr);
        atBox.reverb = window->tbrReverb->value();
        atBox.quickTabShown = window->PageControl1->isTabVisible(4);
    };

    CreateForm();

    ASSERT_EQ(catcher.boxes.size(), 1u);
    const apptest::SeenBox& box = catcher.boxes.front();
    EXPECT_EQ(box.text, QStringLiteral("Error initializing audio!\r\n(Error code: 3)"));
    EXPECT_TRUE(box.title.isEmpty());
    EXPECT_EQ(box.icon, QMessageBox::NoIcon);
    EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(box.owner, form.get());

    // The box comes after the pages are settled and the tempo reset, before
    // the reverb slider is set; after OK the start goes on.
    EXPECT_FALSE(atBox.quickTabShown);
    EXPECT_EQ(atBox.reverb, 0);
    EXPECT_EQ(form->tbrReverb->value(), 10);
    EXPECT_FALSE(EngineRunning());
}

TEST_F(StartupTest, TheErrorBoxReadsTheEnginesCodeWhenItIsShown) {
    CreateForm();
    BASS_StreamFree(0x7FFFFFFF);  // not a stream: the engine's last error becomes "bad handle"
    form->ShowError(QStringLiteral("Can\"t play the file"));
    ASSERT_EQ(catcher.boxes.size(), 1u);
    EXPECT_EQ(catcher.boxes.front().text,
              QStringLiteral("Can\"t play the file\r\n(Error code: %1)").arg(BASS_ERROR_HANDLE));
}

TEST_F(StartupTest, TheDeveloperPagesTabShowsOnlyWithTheMarkerInTheWorkingFolder) {
    CreateForm();
    EXPECT_FALSE(form->PageControl1->isTabVisible(3));
    form->close();
    form.reset();
    // The first window's close set the fixture's closed flag; clearing it lets the second window
    // start from false.
    closed = false;

    ASSERT_TRUE(Touch(workFolder.filePath(QStringLiteral("showalltabs.txt"))));
    CreateForm();
    EXPECT_TRUE(form->PageControl1->isTabVisible(3));
    // The marker reveals only tab 3: tab 4 stays hidden and the first page stays current.
    EXPECT_FALSE(form->PageControl1->isTabVisible(4));
    EXPECT_EQ(form->PageControl1->currentIndex(), 0);
}

// Only the current folder counts: the same file beside the program is ignored.
TEST_F(StartupTest, TheMarkerBesideTheProgramButNotInTheWorkingFolderShowsNothing) {
    ASSERT_TRUE(Touch(programFolder.filePath(QStringLiteral("showalltabs.txt"))));
    CreateForm();
    EXPECT_FALSE(form->PageControl1->isTabVisible(3));
}

// The window reads its settings from the program folder it is given, never
// from beside the executable: a test's window starts from what the test made.
TEST_F(StartupTest, TheWindowStartsFromTheSettingsOfItsOwnProgramFolder) {
    // Default settings with ComboBox1 set to 2 are written before the window exists, so the window
    // must read them as it starts.
    ASSERT_TRUE(apptest::WriteSettingsFile(programFolder.filePath(QStringLiteral("settings.dat")),
                                           apptest::DefaultSettingsWith({{"ComboBox1", "2"}})));
    CreateForm();
    EXPECT_EQ(form->ComboBox1->currentIndex(), 2);
}

}  // namespace
