// Choosing the soundfont: the built-in gm.snd or the user's file, the
// fallbacks, rejected files, switching while a stream plays, and the
// "extract" run that makes gm.snd from gm.dat.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include "tests/app/file_dialog_answer.h"
#include "tests/app/main_window_fixture.h"
#include "tests/support/audio_analysis.h"
#include "tests/support/midi_builder.h"
#include "tests/support/sf2_builder.h"

namespace {

// The tab index of the soundfont choice. Its radio buttons act only while this tab is current.
constexpr int FormatSettingsPage = 1;

using apptest::FileDialogAnswer;

// Each test has its own program folder with two fonts that differ only in pitch: gm.snd sounds at
// 440 Hz and user.sf2 at 880 Hz. The pitch of a rendered note therefore shows which font is heard.
class SoundFontChoice : public apptest::MainWindowFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        CreateForm();
        // The program folder of these tests: gm.snd and the user's fonts.
        form->paths.AppDir = folder.path() + QLatin1Char('/');
        builtIn = WriteFont("gm.snd", 440);
        user = WriteFont("user.sf2", 880);
    }

    // Writes a standard font whose sample is a sine wave at `frequency`, and returns its path.
    QString WriteFont(const QString& name, double frequency) {
        testsupport::SineSample sine;
        sine.frequency = frequency;
        const QString path = form->paths.AppDir + name;
        EXPECT_TRUE(testsupport::Sf2Builder::Standard(sine).WriteSf2(path.toStdString()));
        return path;
    }

    void OnFormatPage() { form->PageControl1->setCurrentIndex(FormatSettingsPage); }

    // The pitch that `font` gives key 69, rendered through a new stream.
    static double PitchOfDefaultFont() {
        testsupport::MidiFile song(1, 480);
        song.AddTrack().Note(0, 69, 100, 900).At(960).EndOfTrack();
        const auto bytes = song.Build();
        // The stream is created without fonts of its own, so it plays through the default font set
        // that loading a font changes.
        const uint32_t stream = BASS_MIDI_StreamCreateFile(true, bytes.data(), 0, bytes.size(), BASS_STREAM_DECODE, 0);
        // 44100 int16 values, passed as a byte count of twice that. LeftChannel keeps every other
        // value, and the frequency is measured at 44100 Hz.
        std::vector<int16_t> audio(44100);
        BASS_ChannelGetData(stream, audio.data(), uint32_t(audio.size() * 2));
        BASS_StreamFree(stream);
        return testsupport::DominantFrequency(testsupport::LeftChannel(std::vector<float>(audio.begin(), audio.end())),
                                              44100);
    }

    // RadioButton8 being on means the user's file is the chosen font.
    bool UsingFile() const { return form->RadioButton8->isChecked(); }
    // Both the path box and the browse button are tested. A mixed state fails both PathBoxEnabled
    // and PathBoxDisabled.
    bool PathBoxEnabled() const { return form->Edit2->isEnabled() && form->BitBtn8->isEnabled(); }
    bool PathBoxDisabled() const { return !form->Edit2->isEnabled() && !form->BitBtn8->isEnabled(); }

    QTemporaryDir folder;
    QString builtIn, user;
};

// The file option may be on with a path that no longer exists. Choosing then falls back to gm.snd,
// turns the option off, and empties and greys the path.
TEST_F(SoundFontChoice, StartsWithTheBuiltInSoundWhenTheUsersFileIsGone) {
    form->RadioButton8->setChecked(true);  // as the settings file may leave it
    form->Edit2->setText(form->paths.AppDir + QStringLiteral("deleted.sf2"));
    const QString path = form->soundfontChoice->ChosenFontPath();
    EXPECT_EQ(path, builtIn);
    EXPECT_FALSE(UsingFile());
    EXPECT_EQ(form->Edit2->text(), QString());
    EXPECT_TRUE(PathBoxDisabled());

    form->soundfontChoice->LoadSoundFont(path);
    EXPECT_NE(form->soundfont.CurrentFont, 0u);
    BASS_MIDI_FONT fontSet{};
    // Handle 0 asks for the default font set, which must now hold the loaded font.
    ASSERT_EQ(BASS_MIDI_StreamGetFonts(0, &fontSet, 1), 1u);
    EXPECT_EQ(fontSet.font, form->soundfont.CurrentFont);
    // The built-in font sounds: key 69 plays at 440 Hz, within 5 Hz.
    EXPECT_NEAR(PitchOfDefaultFont(), 440, 5);
}

TEST_F(SoundFontChoice, UsersFileThatExistsIsTheOneLoadedAtStart) {
    form->RadioButton8->setChecked(true);
    form->Edit2->setText(user);
    const QString path = form->soundfontChoice->ChosenFontPath();
    EXPECT_EQ(path, user);
    EXPECT_TRUE(PathBoxEnabled());
    form->soundfontChoice->LoadSoundFont(path);
    EXPECT_EQ(form->soundfont.FontFile, user);
    // The user's font sounds at 880 Hz. The tolerance is wider because the pitch is higher.
    EXPECT_NEAR(PitchOfDefaultFont(), 880, 9);
}

TEST_F(SoundFontChoice, AUsersFileRejectedAtStartLeavesTheBuiltInSoundLoaded) {
    const QString broken = form->paths.AppDir + QStringLiteral("broken.sf2");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("RIFF this is not a soundfont at all");
    file.close();
    // A different font is loaded first, so the fallback has to switch fonts rather than keep what
    // was there.
    form->soundfontChoice->LoadSoundFont(user);  // what an earlier choice left loaded
    form->RadioButton8->setChecked(true);  // as the settings file leaves it, on page 0
    form->Edit2->setText(broken);

    const QString path = form->soundfontChoice->ChosenFontPath();
    form->soundfontChoice->LoadSoundFont(path);
    // Exactly one message box appears. Afterwards the option is off, and gm.snd is both the
    // recorded file and the sound heard.
    EXPECT_EQ(catcher.boxes.size(), 1u);
    EXPECT_FALSE(UsingFile());
    EXPECT_EQ(form->soundfont.FontFile, builtIn);
    EXPECT_NEAR(PitchOfDefaultFont(), 440, 5) << "the sound matches the choice shown";
}

TEST_F(SoundFontChoice, MissingBuiltInSoundLoadsNothingAndSaysNothing) {
    // With gm.snd gone, loading it keeps the current font handle. The path is still emptied and
    // the file option is still off, with no message box.
    QFile::remove(builtIn);
    const uint32_t before = form->soundfont.CurrentFont;
    form->Edit2->setText(user);
    form->soundfontChoice->LoadSoundFont(builtIn);
    EXPECT_EQ(form->soundfont.CurrentFont, before);
    EXPECT_FALSE(UsingFile());
    EXPECT_EQ(form->Edit2->text(), QString());
    EXPECT_TRUE(catcher.boxes.empty());
}

TEST_F(SoundFontChoice, RadioButtonsActOnlyOnTheFormatPage) {
    // On a page other than the format page, checking the file option shows no dialog and is not
    // undone.
    form->PageControl1->setCurrentIndex(0);
    FileDialogAnswer cancel{QString()};
    form->RadioButton8->setChecked(true);
    // Events are served, so anything queued by the check has run before dialogs are counted.
    QApplication::processEvents();
    EXPECT_EQ(cancel.shown, 0);
    EXPECT_TRUE(UsingFile()) << "nothing ran to undo the choice";
}

TEST_F(SoundFontChoice, ChoosingTheFileOptionWithoutAFileOpensTheDialogAndCancellingFallsBack) {
    // On the format page, the file option with an empty path opens the dialog. Cancelling turns
    // the option off again and keeps gm.snd.
    OnFormatPage();
    FileDialogAnswer cancel{QString()};
    form->RadioButton8->setChecked(true);
    cancel.Await();
    EXPECT_EQ(cancel.shown, 1);
    EXPECT_FALSE(UsingFile());
    EXPECT_EQ(form->Edit2->text(), QString());
    EXPECT_TRUE(PathBoxDisabled());
    EXPECT_EQ(form->soundfont.FontFile, builtIn);
}

TEST_F(SoundFontChoice, PickingAFileLoadsItAndSwitchingBackKeepsItsPathGreyed) {
    OnFormatPage();
    // Loads gm.snd first, so its handle can be compared with the one after the pick.
    form->soundfontChoice->builtInSoundChosen();  // the built-in sound in use
    const uint32_t builtInFont = form->soundfont.CurrentFont;
    {
        FileDialogAnswer pick{user};
        form->RadioButton8->setChecked(true);
        pick.Await();
        EXPECT_EQ(pick.shown, 1);
    }
    // The picked path is shown and can be edited, and a new handle replaced the built-in font's
    // handle.
    EXPECT_EQ(form->Edit2->text(), user);
    EXPECT_TRUE(PathBoxEnabled());
    EXPECT_NE(form->soundfont.CurrentFont, builtInFont);
    EXPECT_LT(BASS_MIDI_FontGetVolume(builtInFont), 0.0f) << "the old font was freed";
    EXPECT_NEAR(PitchOfDefaultFont(), 880, 9);

    // Switching back to the built-in sound keeps the path for later but greys it, and 440 Hz is
    // heard again.
    form->RadioButton7->setChecked(true);
    EXPECT_EQ(form->Edit2->text(), user) << "the path stays, greyed";
    EXPECT_TRUE(PathBoxDisabled());
    EXPECT_NEAR(PitchOfDefaultFont(), 440, 5);

    // Checking the file option again with an existing path reloads that file without asking.
    FileDialogAnswer none{QString()};
    form->RadioButton8->setChecked(true);
    EXPECT_EQ(none.shown, 0) << "an existing file is reloaded without a dialog";
    EXPECT_NEAR(PitchOfDefaultFont(), 880, 9);
}

TEST_F(SoundFontChoice, TheBrowseDialogListsSf2AndSf3Files) {
    // Browsing must offer a single filter that covers both .sf2 and .sf3 files.
    FileDialogAnswer cancel{QString()};
    form->soundfontChoice->browseClicked();
    cancel.Await();
    ASSERT_EQ(cancel.shown, 1);
    ASSERT_EQ(cancel.filters.size(), 1);
    EXPECT_TRUE(cancel.filters[0].contains(QStringLiteral("*.sf2")));
    EXPECT_TRUE(cancel.filters[0].contains(QStringLiteral("*.sf3")));
}

TEST_F(SoundFontChoice, PickingTheFontInUseChangesNothing) {
    // Picking the file that is already loaded keeps the same handle and does not free it.
    OnFormatPage();
    form->Edit2->setText(user);
    form->RadioButton8->setChecked(true);
    const uint32_t inUse = form->soundfont.CurrentFont;
    FileDialogAnswer pick{user};
    form->soundfontChoice->browseClicked();
    ASSERT_TRUE(pick.Await());
    EXPECT_EQ(form->soundfont.CurrentFont, inUse);
    EXPECT_GE(BASS_MIDI_FontGetVolume(inUse), 0.0f) << "not freed";
}

TEST_F(SoundFontChoice, ARejectedFileIsReportedAndTheBuiltInSoundTakesOver) {
    // Loads gm.snd first, then picks a file that starts like a RIFF file but is no soundfont.
    OnFormatPage();
    form->soundfontChoice->builtInSoundChosen();
    const QString broken = form->paths.AppDir + QStringLiteral("broken.sf2");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("RIFF this is not a soundfont at all");
    file.close();

    FileDialogAnswer pick{broken};
    form->RadioButton8->setChecked(true);
    ASSERT_TRUE(pick.Await());
    ASSERT_EQ(catcher.boxes.size(), 1u);
    // The message box must mention the rejected path and the word "soundfont".
    EXPECT_TRUE(catcher.boxes[0].text.contains(broken));
    EXPECT_TRUE(catcher.boxes[0].text.contains(QStringLiteral("soundfont")));
    EXPECT_FALSE(UsingFile());
    EXPECT_EQ(form->Edit2->text(), QString());
    EXPECT_TRUE(PathBoxDisabled());
    EXPECT_NEAR(PitchOfDefaultFont(), 440, 5);
}

TEST_F(SoundFontChoice, ANewFontPlaysAtTheVolumeTheSliderShows) {
    form->soundfontChoice->LoadSoundFont(builtIn);
    // The slider's value sets the font volume: at 60 the font reads 1.4. A font loaded afterwards
    // must get the same value, not a default.
    form->ThinTrackBar4->setValue(60);
    EXPECT_FLOAT_EQ(BASS_MIDI_FontGetVolume(form->soundfont.CurrentFont), 1.4f);
    form->soundfontChoice->LoadSoundFont(user);
    EXPECT_FLOAT_EQ(BASS_MIDI_FontGetVolume(form->soundfont.CurrentFont), 1.4f);
}

TEST_F(SoundFontChoice, TheLoadedStreamSwitchesSoundWithoutRestarting) {
    form->soundfontChoice->LoadSoundFont(builtIn);
    testsupport::MidiFile song(1, 480);
    auto& track = song.AddTrack();
    // Notes of key 69 every 240 ticks up to tick 1920, so notes keep sounding after the switch.
    for (uint32_t tick = 0; tick < 1920; tick += 240) track.At(tick).Note(0, 69, 100, 220);
    track.At(1920).EndOfTrack();
    const auto bytes = song.Build();
    // Assigned to the preview stream, whose fonts LoadSoundFont changes in place.
    form->preview.MainStream = BASS_MIDI_StreamCreateFile(true, bytes.data(), 0, bytes.size(), BASS_STREAM_DECODE, 0);
    // The stream is read for 2*22050 values before the switch, so its position has moved past the
    // start.
    std::vector<int16_t> audio(2 * 22050);
    BASS_ChannelGetData(form->preview.MainStream, audio.data(), uint32_t(audio.size() * 2));
    const uint64_t position = BASS_ChannelGetPosition(form->preview.MainStream);

    form->soundfontChoice->LoadSoundFont(user);
    // The position is unchanged, so the stream was neither recreated nor rewound.
    EXPECT_EQ(BASS_ChannelGetPosition(form->preview.MainStream), position);
    BASS_MIDI_FONT fontSet{};
    ASSERT_EQ(BASS_MIDI_StreamGetFonts(form->preview.MainStream, &fontSet, 1), 1u);
    EXPECT_EQ(fontSet.font, form->soundfont.CurrentFont);
    BASS_ChannelGetData(form->preview.MainStream, audio.data(), uint32_t(audio.size() * 2));
    // Only the first 2*8000 values read after the switch are analysed, and they must already sound
    // at 880 Hz.
    const auto left = testsupport::LeftChannel(std::vector<float>(audio.begin(), audio.begin() + 2 * 8000));
    EXPECT_NEAR(testsupport::DominantFrequency(left, 44100), 880, 9);
    // The stream is freed and the handle cleared, so no later code uses the freed handle.
    BASS_StreamFree(form->preview.MainStream);
    form->preview.MainStream = 0;
}

// The "extract" run, as the real program in a program folder of its own.
class ExtractRun : public ::testing::Test {
protected:
    // Runs a copy of the program in a folder of its own, so that gm.dat and gm.snd are looked for
    // there. The offscreen platform and the dummy SDL audio driver let it run without a display or
    // a sound device.
    void SetUp() override {
        ASSERT_TRUE(programFolder.isValid() && runtimeFolder.isValid() && temporaryFolder.isValid());
        program = QDir(programFolder.path()).filePath(QStringLiteral("tonvale"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TONVALE_EXECUTABLE), program));
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder.path());
        // The runs' working folders appear here, so that the tests see them go.
        environment.insert(QStringLiteral("TMPDIR"), temporaryFolder.path());
    }
    // Lists every entry in the runs' temporary folder, hidden entries included.
    QStringList LeftInTemporaryFolder() const {
        return QDir(temporaryFolder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    QString InFolder(const char* name) const { return QDir(programFolder.path()).filePath(QLatin1String(name)); }
    void Start(QProcess& run, const QStringList& arguments) {
        run.setProcessEnvironment(environment);
        run.start(program, arguments);
    }
    void WritePackedFont() {
        ASSERT_TRUE(testsupport::Sf2Builder::Standard().WriteSf3(InFolder("gm.dat").toStdString()));
    }

    QTemporaryDir programFolder, runtimeFolder, temporaryFolder;
    QString program;
    QProcessEnvironment environment;
};

// An "extract" run must unpack gm.dat into a gm.snd that BASS can load, then exit normally with
// code 0.
TEST_F(ExtractRun, UnpacksGmDatIntoGmSndAndEnds) {
    WritePackedFont();
    QProcess run;
    Start(run, {QStringLiteral("extract")});
    ASSERT_TRUE(run.waitForFinished(20000));
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0);
    const QByteArray unpacked = InFolder("gm.snd").toLocal8Bit();
    ASSERT_TRUE(QFile::exists(InFolder("gm.snd")));
    const uint32_t font = BASS_MIDI_FontInit(unpacked.constData(), 0);
    EXPECT_NE(font, 0u) << "the unpacked font loads";
    BASS_MIDI_FontFree(font);
    // Three files remain: the program, gm.dat and gm.snd.
    EXPECT_EQ(QDir(programFolder.path()).entryList(QDir::Files).size(), 3) << "no temporary file left";
    EXPECT_EQ(LeftInTemporaryFolder(), QStringList()) << "its working folder went with it";
}

TEST_F(ExtractRun, ReplacesADamagedGmSndWithoutWaitingOnABox) {
    WritePackedFont();
    // Both an empty gm.snd and a damaged one must be replaced. The run must end on its own and
    // name gm.snd on stderr.
    for (const QByteArray& damaged : {QByteArray(), QByteArray("RIFF....sfbk not really")}) {
        QFile snd(InFolder("gm.snd"));
        ASSERT_TRUE(snd.open(QIODevice::WriteOnly));
        snd.write(damaged);
        snd.close();
        QProcess run;
        Start(run, {QStringLiteral("extract")});
        ASSERT_TRUE(run.waitForFinished(20000)) << "waits for an answer nobody can give";
        EXPECT_EQ(run.exitCode(), 0);
        EXPECT_TRUE(run.readAllStandardError().contains("gm.snd")) << "the damaged file is named";
        const QByteArray unpacked = InFolder("gm.snd").toLocal8Bit();
        const uint32_t font = BASS_MIDI_FontInit(unpacked.constData(), 0);
        EXPECT_NE(font, 0u) << "replaced by a good one";
        BASS_MIDI_FontFree(font);
    }
}

TEST_F(ExtractRun, WithoutGmDatEndsWithAFailureAndNoFile) {
    // Without gm.dat the run exits with a nonzero code, names gm.dat on stderr, and leaves only
    // the program.
    QProcess run;
    Start(run, {QStringLiteral("extract")});
    ASSERT_TRUE(run.waitForFinished(20000));
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(run.exitCode(), 0);
    EXPECT_TRUE(run.readAllStandardError().contains("gm.dat")) << "says why";
    EXPECT_FALSE(QFile::exists(InFolder("gm.snd")));
    EXPECT_EQ(QDir(programFolder.path()).entryList(QDir::Files), QStringList{QStringLiteral("tonvale")});
}

TEST_F(ExtractRun, OnlyTheExactFirstArgumentExtracts) {
    WritePackedFont();
    // Only a first argument of exactly "extract" unpacks. A leading dash, a different letter case
    // or a later position start the normal window.
    const QList<QStringList> others = {{QStringLiteral("-extract")},
                                       {QStringLiteral("EXTRACT")},
                                       {QStringLiteral("song.mid"), QStringLiteral("extract")}};
    for (const QStringList& arguments : others) {
        QProcess run;
        Start(run, arguments);
        // A normal start: the program opens its window and keeps running.
        EXPECT_FALSE(run.waitForFinished(1500)) << arguments.join(' ').toStdString();
        // Ended as closing its window ends it, it leaves no working folder behind.
        run.terminate();
        EXPECT_TRUE(run.waitForFinished(20000));
        // The run's working folder under TMPDIR must be gone once the program has ended.
        EXPECT_EQ(LeftInTemporaryFolder(), QStringList()) << arguments.join(' ').toStdString();
    }
}

}  // namespace
