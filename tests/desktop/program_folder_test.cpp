// The real program in a program folder of its own, under a private X server:
// installed into a prefix and started through its launcher, its first start
// unpacking the built-in sound, its settings kept between starts (in the
// user's folder when the program folder is read-only), and a start from a
// damaged settings file.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <utility>

#include "engine/audio_engine.h"
#include "tests/settings/settings_text.h"
#include "tests/support/sf2_builder.h"
#include "tests/support/x11/x_display.h"

namespace {

const QString Title = QStringLiteral("Tonvale Midi to Audio Converter");
constexpr int Patience = 60000;  // ms; only a guard against hanging

QString InFolder(const QTemporaryDir& folder, const QString& name) { return QDir(folder.path()).filePath(name); }

bool LoadsAsSoundfont(const QString& path) {
    const QByteArray name = path.toLocal8Bit();
    const uint32_t font = BASS_MIDI_FontInit(name.constData(), 0);
    BASS_MIDI_FontFree(font);
    return font != 0;
}

class ProgramRuns : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Running()) << "Xvfb did not start";
        ASSERT_TRUE(workFolder.isValid() && userFolder.isValid());
        QFile::setPermissions(userFolder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(server.Display()));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), userFolder.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), UserPath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), UserPath(QStringLiteral("data")));
    }

    QString UserPath(const QString& name) const { return InFolder(userFolder, name); }

    // Starts `program` with `arguments`, waits for its window, closes it the
    // way a window manager does and waits for the program to end.
    void RunOnce(const QString& program, const QStringList& arguments = {}) {
        QProcess run;
        run.setProcessEnvironment(environment);
        run.setWorkingDirectory(workFolder.path());
        run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        run.start(program, arguments);
        ASSERT_TRUE(run.waitForStarted());
        xtest::XConnection x(server.Display());
        ASSERT_TRUE(x.Open());
        const unsigned long window = x.WaitForWindow(Title, Patience);
        if (window == 0) {
            run.kill();
            run.waitForFinished();
            FAIL() << "the main window did not appear";
        }
        x.RequestClose(window);
        ASSERT_TRUE(run.waitForFinished(Patience)) << "the program kept running after its window closed";
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), 0);
    }

    xtest::XvfbServer server;
    QTemporaryDir workFolder, userFolder;
    QProcessEnvironment environment;
};

class InstalledProgram : public ProgramRuns {
protected:
    void SetUp() override {
        ProgramRuns::SetUp();
        ASSERT_TRUE(prefix.isValid());
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(TONVALE_CMAKE),
                      {QStringLiteral("--install"), QStringLiteral(TONVALE_BUILD_DIR), QStringLiteral("--prefix"),
                       prefix.path()});
        ASSERT_TRUE(install.waitForFinished(Patience));
        ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();
        programFolder = InFolder(prefix, QStringLiteral("lib/tonvale"));
        launcher = InFolder(prefix, QStringLiteral("bin/tonvale"));
    }

    QString InProgramFolder(const QString& name) const { return QDir(programFolder).filePath(name); }

    // A small packed soundfont in place of the real one: the first start
    // unpacks it, and the test need not wait for a full General MIDI set.
    void ShipSmallBuiltInSound() const {
        ASSERT_TRUE(QFile::remove(InProgramFolder(QStringLiteral("gm.dat"))));
        ASSERT_TRUE(testsupport::Sf2Builder::Standard().WriteSf3(InProgramFolder(QStringLiteral("gm.dat")).toStdString()));
    }

    QTemporaryDir prefix;
    QString programFolder, launcher;
};

TEST_F(InstalledProgram, PutsTheProgramFolderTheLauncherTheDesktopEntryAndTheIconInPlace) {
    const QFileInfo program(InProgramFolder(QStringLiteral("tonvale")));
    EXPECT_TRUE(program.isFile() && program.isExecutable());
    const QString builtGmDat = QFileInfo(QStringLiteral(TONVALE_EXECUTABLE)).dir().filePath(QStringLiteral("gm.dat"));
    EXPECT_EQ(QFileInfo(InProgramFolder(QStringLiteral("gm.dat"))).size(), QFileInfo(builtGmDat).size());
    const QString builtHelp = QFileInfo(QStringLiteral(TONVALE_EXECUTABLE)).dir().filePath(QStringLiteral("zidorazudozid.chm"));
    EXPECT_EQ(QFile::exists(InProgramFolder(QStringLiteral("zidorazudozid.chm"))), QFile::exists(builtHelp));

    // The engine and the WMA writer, which the program loads from its own
    // folder through its run path.
    for (const auto& [file, entry] : {std::pair{"libtonvale_engine.so", "TonvaleEngineFunctions"},
                                      std::pair{"libtonvale_wma.so", "TonvaleOpenWmaWriter"}}) {
        SCOPED_TRACE(file);
        void* module = dlopen(InProgramFolder(QLatin1String(file)).toLocal8Bit().constData(), RTLD_LAZY | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        EXPECT_NE(dlsym(module, entry), nullptr);
    }
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), program.filePath()});
    ASSERT_TRUE(readelf.waitForFinished(Patience));
    EXPECT_TRUE(readelf.readAllStandardOutput().contains("[$ORIGIN]"));

    // A relative link: the prefix can be moved, and the program finds its
    // folder through its own path.
    char target[256] = {};
    ASSERT_GT(readlink(launcher.toLocal8Bit().constData(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "../lib/tonvale/tonvale");
    EXPECT_EQ(QFileInfo(launcher).canonicalFilePath(), program.canonicalFilePath());

    const QString entryPath = InFolder(prefix, QStringLiteral("share/applications/tonvale.desktop"));
    QFile entry(entryPath);
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n'));
    for (const char* line : {"[Desktop Entry]", "Type=Application", "Name=Tonvale Midi to Audio Converter",
                             "Exec=tonvale %F", "Icon=tonvale", "MimeType=audio/midi;audio/x-midi;"})
        EXPECT_TRUE(lines.contains(QLatin1String(line))) << line;
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    ASSERT_FALSE(validator.isEmpty()) << "scripts/setup installs desktop-file-utils";
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(validator, {entryPath});
    ASSERT_TRUE(validate.waitForFinished(Patience));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().toStdString();

    QFile icon(InFolder(prefix, QStringLiteral("share/icons/hicolor/scalable/apps/tonvale.svg")));
    ASSERT_TRUE(icon.open(QIODevice::ReadOnly));
    EXPECT_TRUE(icon.readAll().contains("<svg"));
}

TEST_F(InstalledProgram, TheLauncherStartsTheProgramWhichUnpacksItsSoundAndKeepsItsSettings) {
    ShipSmallBuiltInSound();
    RunOnce(launcher);
    const QString gmSnd = InProgramFolder(QStringLiteral("gm.snd"));
    ASSERT_TRUE(QFile::exists(gmSnd)) << "the first start unpacks the built-in sound beside gm.dat";
    EXPECT_TRUE(LoadsAsSoundfont(gmSnd));
    const QString settings = InProgramFolder(QStringLiteral("settings.dat"));
    EXPECT_EQ(apptest::ReadSettingsFile(settings), apptest::DefaultSettingsLines());

    const QStringList changed = apptest::DefaultSettingsWith(
        {{"CheckBox1", "0"}, {"RadioButton1", "0"}, {"RadioButton2", "-1"}, {"Edit1", "/tmp/Müsik"}, {"ComboBox1", "2"}});
    ASSERT_TRUE(apptest::WriteSettingsFile(settings, changed));
    const QDateTime unpackedAt = QFileInfo(gmSnd).lastModified();
    RunOnce(launcher);
    EXPECT_EQ(apptest::ReadSettingsFile(settings), changed);
    EXPECT_EQ(QFileInfo(gmSnd).lastModified(), unpackedAt) << "unpacked once only";
    EXPECT_FALSE(QFile::exists(UserPath(QStringLiteral("config/tonvale/settings.dat"))));
}

// The command line as installed: the launcher converts with the built-in
// sound (unpacked first), leaves the window's settings alone, and the manual
// page and the completion are where man and bash look for them.
TEST_F(InstalledProgram, TheCommandLineConvertsWithTheBuiltInSoundAndHasItsManualAndCompletion) {
    ShipSmallBuiltInSound();
    const QString settings = InProgramFolder(QStringLiteral("settings.dat"));
    // The window's format choice (ComboBox1: Wma) does not reach the command line.
    const QStringList windowSettings = apptest::DefaultSettingsWith({{"ComboBox1", "2"}});
    ASSERT_TRUE(apptest::WriteSettingsFile(settings, windowSettings));
    const QDateTime settingsWritten = QFileInfo(settings).lastModified();
    const QString song = QDir(workFolder.path()).filePath(QStringLiteral("song.mid"));
    {
        QFile file(song);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One note and its end: format 0, 96 ticks per quarter.
        file.write(QByteArray::fromHex("4d546864000000060000000100604d54726b0000000c00903c4060803c0000ff2f00"));
    }
    QProcess convert;
    QProcessEnvironment noDisplay = environment;
    noDisplay.remove(QStringLiteral("DISPLAY"));
    noDisplay.remove(QStringLiteral("QT_QPA_PLATFORM"));
    convert.setProcessEnvironment(noDisplay);
    convert.start(launcher, {QStringLiteral("convert"), song});
    ASSERT_TRUE(convert.waitForFinished(Patience));
    EXPECT_EQ(convert.exitCode(), 0) << convert.readAllStandardError().toStdString();
    EXPECT_TRUE(QFile::exists(QDir(workFolder.path()).filePath(QStringLiteral("song.wav"))));
    EXPECT_TRUE(LoadsAsSoundfont(InProgramFolder(QStringLiteral("gm.snd"))));
    EXPECT_EQ(apptest::ReadSettingsFile(settings), windowSettings);
    EXPECT_EQ(QFileInfo(settings).lastModified(), settingsWritten);

    QFile manual(InFolder(prefix, QStringLiteral("share/man/man1/tonvale.1")));
    ASSERT_TRUE(manual.open(QIODevice::ReadOnly));
    const QByteArray page = manual.readAll();
    EXPECT_TRUE(page.startsWith(".TH TONVALE 1"));
    for (const char* option : {"convert", "\\-\\-skip-existing", "\\-\\-jobs", "EXIT STATUS"})
        EXPECT_TRUE(page.contains(option)) << option;
    const QString completion = InFolder(prefix, QStringLiteral("share/bash-completion/completions/tonvale"));
    QProcess bash;
    bash.start(QStringLiteral("bash"), {QStringLiteral("-n"), completion});
    ASSERT_TRUE(bash.waitForFinished(Patience));
    EXPECT_EQ(bash.exitCode(), 0) << bash.readAllStandardError().toStdString();
    QFile completionFile(completion);
    ASSERT_TRUE(completionFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(completionFile.readAll().contains("complete -F _tonvale tonvale"));
}

// A broken installation without the engine module: the program says why on
// standard error and fails; it does not crash or wait.
TEST_F(InstalledProgram, WithoutItsEngineModuleTheProgramSaysSoAndFails) {
    ASSERT_TRUE(QFile::remove(InProgramFolder(QStringLiteral("libtonvale_engine.so"))));
    QProcess run;
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A search path from outside (the sanitizer run sets one) could find
    // the build's own engine instead.
    environment.remove(QStringLiteral("LD_LIBRARY_PATH"));
    run.setProcessEnvironment(environment);
    run.setWorkingDirectory(workFolder.path());
    run.start(launcher, {QStringLiteral("extract")});
    ASSERT_TRUE(run.waitForFinished(Patience));
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(run.exitCode(), 0);
    const QString errors = QString::fromLocal8Bit(run.readAllStandardError());
    EXPECT_TRUE(errors.contains(QStringLiteral("tonvale: cannot load the audio engine: ")) &&
                errors.contains(QStringLiteral("libtonvale_engine.so")))
        << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("Error initializing audio!"))) << errors.toStdString();
}

// Runs the launcher with the program folder mounted read-only, in a mount
// namespace of its own that ends with the program.
class ReadOnlyInstall : public InstalledProgram {
protected:
    void SetUp() override {
        InstalledProgram::SetUp();
        if (HasFatalFailure()) return;
        QProcess probe;
        probe.start(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                                                ReadOnlyMount() + QStringLiteral(" && ! touch \"$1/probe\" 2>/dev/null"),
                                                QStringLiteral("sh"), programFolder});
        if (!probe.waitForFinished(Patience) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
            GTEST_SKIP() << "no read-only mount can be made here (needs unshare and mount rights)";
    }
    static QString ReadOnlyMount() {
        return QStringLiteral("mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" \"$1\"");
    }
    void RunReadOnly() {
        RunOnce(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                                            ReadOnlyMount() + QStringLiteral(" && exec \"$2\""), QStringLiteral("sh"),
                                            programFolder, launcher});
    }
};

TEST_F(ReadOnlyInstall, KeepsTheSoundAndTheSettingsInTheUsersFolders) {
    ShipSmallBuiltInSound();
    // The administrator's settings in the program folder serve the first start.
    const QStringList shipped = apptest::DefaultSettingsWith({{"CheckBox1", "0"}, {"Edit3", "shipped"}});
    ASSERT_TRUE(apptest::WriteSettingsFile(InProgramFolder(QStringLiteral("settings.dat")), shipped));

    RunReadOnly();
    const QString userSound = UserPath(QStringLiteral("data/tonvale/gm.snd"));
    ASSERT_TRUE(QFile::exists(userSound)) << "unpacked into the user's data folder";
    EXPECT_TRUE(LoadsAsSoundfont(userSound));
    EXPECT_FALSE(QFile::exists(InProgramFolder(QStringLiteral("gm.snd"))));
    const QString userSettings = UserPath(QStringLiteral("config/tonvale/settings.dat"));
    EXPECT_EQ(apptest::ReadSettingsFile(userSettings), shipped);

    // From now on the user's own file counts.
    const QStringList changed = apptest::DefaultSettingsWith({{"Edit3", "the user's"}, {"CheckBox4", "-1"}});
    ASSERT_TRUE(apptest::WriteSettingsFile(userSettings, changed));
    RunReadOnly();
    EXPECT_EQ(apptest::ReadSettingsFile(userSettings), changed);
    EXPECT_EQ(apptest::ReadSettingsFile(InProgramFolder(QStringLiteral("settings.dat"))), shipped);
}

class CopiedProgram : public ProgramRuns {
protected:
    void SetUp() override {
        ProgramRuns::SetUp();
        ASSERT_TRUE(programFolder.isValid());
        program = InFolder(programFolder, QStringLiteral("tonvale"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TONVALE_EXECUTABLE), program));
        ASSERT_TRUE(testsupport::Sf2Builder::Standard().WriteSf3(InFolder(programFolder, QStringLiteral("gm.dat")).toStdString()));
    }
    QTemporaryDir programFolder;
    QString program;
};

TEST_F(CopiedProgram, ADamagedSettingsFileStillStartsTheEngineAndTheSoundfont) {
    // The Ogg sample rate's line is missing: the loading ends there.
    const QString settings = InFolder(programFolder, QStringLiteral("settings.dat"));
    ASSERT_TRUE(apptest::WriteSettingsFile(settings, apptest::DefaultSettingsWith({{"ComboBox2", "3"},
                                                                                   {"RadioButton7", "0"},
                                                                                   {"RadioButton8", "-1"},
                                                                                   {"Edit2", "/no/such/font.sf2"},
                                                                                   {"ComboBox10", QString()},
                                                                                   {"CheckBox4", "-1"}})));
    RunOnce(program);
    // The soundfont step ran: it unpacked the built-in sound and, the saved
    // file being gone, fell back to it.
    EXPECT_TRUE(QFile::exists(InFolder(programFolder, QStringLiteral("gm.snd"))));
    EXPECT_EQ(apptest::ReadSettingsFile(settings), apptest::DefaultSettingsWith({{"ComboBox2", "3"}}));
}

TEST_F(CopiedProgram, TheFirstStartShowsItsWindowBeforeUnpackingTheSoundAndSaysSoMeanwhile) {
    xtest::XConnection x(server.Display());
    ASSERT_TRUE(x.Open());
    x.WatchMaps();
    QProcess run;
    run.setProcessEnvironment(environment);
    run.setWorkingDirectory(workFolder.path());
    run.start(program, {});
    ASSERT_TRUE(run.waitForStarted());
    const unsigned long mainWindow = x.NextMappedWindow(Title, Patience);
    ASSERT_NE(mainWindow, 0u);
    // The word about the unpacking is a small window of its own, after the main one.
    const unsigned long word = x.NextMappedWindow(Title, Patience);
    EXPECT_NE(word, 0u) << "nothing told the user about the unpacking";
    const QString gmSnd = InFolder(programFolder, QStringLiteral("gm.snd"));
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(gmSnd) && waited.elapsed() < Patience) QThread::msleep(20);
    EXPECT_TRUE(LoadsAsSoundfont(gmSnd));
    x.RequestClose(mainWindow);
    ASSERT_TRUE(run.waitForFinished(Patience));
    EXPECT_EQ(run.exitCode(), 0);
}

// A box of the start-up (here: no audio device) waits before the window
// shows; a signal then still ends the program.
TEST_F(ProgramRuns, ASignalWhileAStartUpBoxWaitsEndsTheProgram) {
    environment.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("no-such-driver"));
    QProcess run;
    run.setProcessEnvironment(environment);
    run.setWorkingDirectory(workFolder.path());
    run.start(QStringLiteral(TONVALE_EXECUTABLE), {});
    ASSERT_TRUE(run.waitForStarted());
    xtest::XConnection x(server.Display());
    ASSERT_TRUE(x.Open());
    ASSERT_NE(x.WaitForWindow(Title, Patience), 0u) << "no box about the audio device";
    ASSERT_EQ(::kill(pid_t(run.processId()), SIGTERM), 0);
    ASSERT_TRUE(run.waitForFinished(Patience)) << "the signal was ignored";
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0);
}

}  // namespace
