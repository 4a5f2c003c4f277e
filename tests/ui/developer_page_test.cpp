// The developer page's bench: open and play, the file browser's play and
// stop, the transpose bar that sends the key list's value, "get tempo",
// the second tempo control, and the export into the program's folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QTimer>

#include "engine/audio_engine.h"
#include "tests/app/file_dialog_answer.h"
#include "tests/player/player_fixture.h"
#include "tests/support/ffprobe.h"
#include "tests/support/test_songs.h"
#include "tests/support/wav_reader.h"

using apptest::FileDialogAnswer;
using apptest::PlayerFixture;
using testsupport::MidiFile;
using testsupport::SteadySong;

namespace {

// Makes tab 3, the developer page, visible and current before each test, since the tests click its
// controls.
class DeveloperPageTest : public PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        form->PageControl1->setTabVisible(3, true);
        form->PageControl1->setCurrentIndex(3);
    }
    // The MIDI_EVENT_TRANSPOSE value the preview stream holds for each of the 16 channels, so a
    // test can compare all of them at once.
    std::vector<uint32_t> KeysSent() const {
        std::vector<uint32_t> keys;
        for (uint32_t channel = 0; channel < 16; ++channel)
            keys.push_back(BASS_MIDI_StreamGetEvent(form->preview.MainStream, channel, MIDI_EVENT_TRANSPOSE));
        return keys;
    }
    // The dialog's file mode and filters as the user saw them.
    std::pair<QFileDialog::FileMode, QStringList> Open(const QString& path) {
        FileDialogAnswer answer(path);
        QTest::mouseClick(form->btnOpen, Qt::LeftButton);
        EXPECT_TRUE(answer.Await());
        return {answer.fileMode, answer.filters};
    }
    // Puts the source into OpenDialog1.FileName instead of going through a dialog, picks the
    // format by its shown text and clicks Button1 without waiting.
    void StartExport(const QString& source, const QString& format) {
        form->OpenDialog1.FileName = source;
        form->ComboBox1->setCurrentIndex(form->ComboBox1->findText(format));
        QTest::mouseClick(form->Button1, Qt::LeftButton);
    }
    // Exports and waits for the end.
    void Export(const QString& source, const QString& format) {
        StartExport(source, format);
        // A fatal assertion in a helper returns only from the helper; the calling test goes on.
        ASSERT_TRUE(WaitUntil([&] { return !form->Converting(); }));
    }
};

TEST_F(DeveloperPageTest, OpenPlaysTheFileAtItsOwnTempoAndShowsItsTitle) {
    MidiFile song(1, 480);
    // 600000 µs a beat is 100 bpm; the end of track at 4000 ticks is 8.33 beats × 0.6 s = 5 s.
    song.AddTrack().TrackName("Little tune").Tempo(600000).Note(0, 69, 100, 400).At(5 * 800).EndOfTrack();
    const QString path = WriteSong(song);
    // Set before opening to show that opening ignores the tempo bar: the length stays 5 s.
    form->ThinTrackBar2->setValue(50);  // not applied here
    // Several files may be chosen from the first use on, "Add files..." used or not.
    const auto [mode, filters] = Open(path);
    // ExistingFiles lets several files be picked at once.
    EXPECT_EQ(mode, QFileDialog::ExistingFiles);
    EXPECT_EQ(filters, QStringList({"MIDI files (mid/midi/rmi/kar) (*.mid *.midi *.rmi *.kar)"}));
    EXPECT_EQ(form->developer.DevOpenFile, path);
    EXPECT_EQ(form->btnOpen->text(), path);
    EXPECT_EQ(form->lbTitle->text(), QStringLiteral("Little tune"));
    EXPECT_EQ(form->ThinTrackBar1->maximum(), 5);  // 4000 ticks at 0.6 s a beat, whatever the tempo bar says
    EXPECT_EQ(BASS_ChannelIsActive(form->preview.MainStream), BASS_ACTIVE_PLAYING);
    EXPECT_EQ(PlayCaption(), QStringLiteral("Play"));
    // Opening here plays the file but leaves the player's Play caption and Timer1 alone.
    EXPECT_FALSE(form->Timer1->isActive());
    // Polled until the stream's tempo equals the file's 600000, failing if it never does.
    ASSERT_TRUE(WaitUntil([&] { return StreamTempo() == 600000u; }));
}

TEST_F(DeveloperPageTest, OpenCancelledChangesNothingAndAnUnplayableFileIsReported) {
    // An empty answer is the cancelled dialog: no file is recorded and no box shown.
    Open(QString());
    EXPECT_TRUE(form->developer.DevOpenFile.isEmpty());
    EXPECT_TRUE(catcher.boxes.empty());

    const QString path = Path(QStringLiteral("text.mid"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Text that is no MIDI file; opening it must clear the stream, reset the caption and title,
    // and show one box.
    file.write("plain text");
    file.close();
    Open(path);
    EXPECT_EQ(form->preview.MainStream, 0u);
    EXPECT_EQ(form->btnOpen->text(), QStringLiteral("click here to open a file..."));
    EXPECT_TRUE(form->lbTitle->text().isEmpty());
    ASSERT_EQ(catcher.boxes.size(), 1u);
    // Only the start of the message is compared, since the error code after it comes from the
    // audio library.
    EXPECT_TRUE(catcher.boxes[0].text.startsWith(QStringLiteral("Can\"t play the file\r\n(Error code: ")))
        << catcher.boxes[0].text.toStdString();
}

TEST_F(DeveloperPageTest, TheTransposeBarSendsTheKeyListsValueNotItsOwn) {
    struct Case {
        int keyIndex;
        int barPosition;
        uint32_t sent;
    };
    AddSelectedRow(WriteSong(SteadySong(4)));
    ClickPlay();
    // The sent value is 88 plus the key list's index (12 → 100, 14 → 102, 0 → 88), whatever the
    // bar's position; Label2 still shows the bar's own position.
    for (const Case& c : {Case{12, 5, 100}, Case{14, -7, 102}, Case{0, 12, 88}}) {
        SCOPED_TRACE(c.barPosition);
        form->ComboBox4->setCurrentIndex(c.keyIndex);
        form->ScrollBar1->setValue(c.barPosition);
        EXPECT_EQ(form->Label2->text(), QString::number(c.barPosition));
        // All 16 channels get the same value.
        EXPECT_EQ(KeysSent(), std::vector<uint32_t>(16, c.sent));
    }
}

TEST_F(DeveloperPageTest, GetTempoShowsTheStreamsTempoInBeatsPerMinute) {
    // With no stream the click changes nothing.
    QTest::mouseClick(form->Button6, Qt::LeftButton);  // no stream: the caption stays
    EXPECT_EQ(form->Button6->text(), QStringLiteral("get tempo"));

    AddSelectedRow(WriteSong(SteadySong(4)));
    // Loads the preview without playing it, so there is a stream to read the tempo from.
    form->player->LoadPreview(Path(QStringLiteral("song.mid")));
    QTest::mouseClick(form->Button6, Qt::LeftButton);
    // SteadySong has no tempo event, so the default 500000 µs gives 60000000 / 500000 = 120.
    EXPECT_EQ(form->Button6->text(), QStringLiteral("120"));
    // 60000000 / 700000 = 85.7, shown as 86, so the value is rounded, not cut off.
    BASS_MIDI_StreamEvent(form->preview.MainStream, 0, MIDI_EVENT_TEMPO, 700000);
    QTest::mouseClick(form->Button6, Qt::LeftButton);
    EXPECT_EQ(form->Button6->text(), QStringLiteral("86"));
}

TEST_F(DeveloperPageTest, TheSecondTempoControlSlowsThePreviewButLeavesTheTempoBar) {
    AddSelectedRow(WriteSong(SteadySong(10)));
    ClickPlay();
    const int maximum = form->ThinTrackBar1->maximum();
    // Position 50 means a factor of 2.0: the stream's 500000 µs doubles to 1000000, and the 10 s
    // song previews in 20 s.
    form->ScrollBar2->setValue(50);
    EXPECT_EQ(form->player->TempoFactor(), 2.0f);
    EXPECT_EQ(StreamTempo(), 1000000u);
    EXPECT_EQ(form->preview.PreviewLengthText, QStringLiteral("00:20"));
    // The tempo bar, its label and the track bar's maximum keep the song's own tempo; only the
    // preview length and the status panel show the stretched time.
    EXPECT_EQ(form->ThinTrackBar2->value(), 100);
    EXPECT_EQ(form->Label1->text(), QStringLiteral("Tempo 100%"));
    EXPECT_EQ(form->ThinTrackBar1->maximum(), maximum);
    // Calls the timer's handler directly so the status panel is refreshed without waiting for
    // Timer1.
    form->player->playerTicked();
    EXPECT_TRUE(Panel(0).endsWith(QStringLiteral(" / 00:20"))) << Panel(0).toStdString();
}

TEST_F(DeveloperPageTest, TheFileBrowserListsMountedFileSystemsAndTheFolderssMidiFiles) {
    const QStringList roots = [&] {
        QStringList items;
        for (int i = 0; i < form->DriveComboBox1->count(); ++i) items << form->DriveComboBox1->itemText(i);
        return items;
    }();
    EXPECT_TRUE(roots.contains(QStringLiteral("/")));
    // Each entry must be a mount point: QStorageInfo's root path for it is the entry itself.
    for (const QString& root : roots) EXPECT_EQ(QStorageInfo(root).rootPath(), root);

    QDir(form->paths.AppDir).mkdir(QStringLiteral("songs"));
    const QString songs = form->paths.AppDir + QStringLiteral("songs");
    // Only a.mid, b.kar and d.MID may be listed: the extension match ignores case, and .txt and
    // .midi are left out.
    for (const char* name : {"a.mid", "b.kar", "c.txt", "d.MID", "e.midi"}) {
        QFile file(songs + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Setting the folder fills the file list.
    form->DirectoryListBox1->SetDirectory(songs);
    QStringList shown;
    for (int i = 0; i < form->FileListBox1->count(); ++i) shown << form->FileListBox1->item(i)->text();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("a.mid"), QStringLiteral("b.kar"), QStringLiteral("d.MID")}));
}

TEST_F(DeveloperPageTest, PlayAndStopWorkOnTheFileBrowsersChoice) {
    QDir(form->paths.AppDir).mkdir(QStringLiteral("songs"));
    WriteSong(SteadySong(6), QStringLiteral("songs/six.mid"));
    form->DirectoryListBox1->SetDirectory(form->paths.AppDir + QStringLiteral("songs"));

    // No row is selected, so Button4 has nothing to play.
    QTest::mouseClick(form->Button4, Qt::LeftButton);  // nothing chosen: nothing plays
    EXPECT_EQ(form->preview.MainStream, 0u);

    form->FileListBox1->setCurrentRow(0);
    QTest::mouseClick(form->Button4, Qt::LeftButton);
    EXPECT_EQ(form->preview.PreviewFile, form->paths.AppDir + QStringLiteral("songs/six.mid"));
    EXPECT_EQ(BASS_ChannelIsActive(form->preview.MainStream), BASS_ACTIVE_PLAYING);
    // Playback starts at the beginning of the song.
    EXPECT_LT(StreamSeconds(), 0.5);
    EXPECT_EQ(PlayCaption(), QStringLiteral("Play"));

    QTest::mouseClick(form->Button5, Qt::LeftButton);
    // Stopping keeps the stream handle; only its state changes.
    EXPECT_EQ(BASS_ChannelIsActive(form->preview.MainStream), BASS_ACTIVE_STOPPED);
}

TEST_F(DeveloperPageTest, Button8ShowsTheQuickConvertPage) {
    QTest::mouseClick(form->Button8, Qt::LeftButton);
    // Index 4 is the quick convert page.
    EXPECT_EQ(form->PageControl1->currentIndex(), 4);
}

TEST_F(DeveloperPageTest, ExportWritesIntoTheProgramFolderUnderTheSourcesName) {
    struct Case {
        const char* source;  // in a folder of its own
        const char* format;
        const char* written;  // in the program folder
        const char* codec;
    };
    // The output takes the source's name with its last extension replaced, "my.tune.kar" →
    // "my.tune.ogg", or one appended when there is none.
    const Case cases[] = {
        {"song.mid", "Wav", "song.wav", "pcm_s16le"},
        {"my.tune.kar", "Ogg", "my.tune.ogg", "vorbis"},
        {"noextension", "Wav", "noextension.wav", "pcm_s16le"},
    };
    QDir(form->paths.AppDir).mkdir(QStringLiteral("sources"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        // The sources sit in a subfolder, so finding the output in the program folder shows it is
        // not written beside the source.
        const QString source = WriteSong(SteadySong(2), QStringLiteral("sources/") + QLatin1String(c.source));
        Export(source, QLatin1String(c.format));
        const auto probe = testsupport::ProbeAudioFile(Path(QLatin1String(c.written)).toStdString());
        ASSERT_TRUE(probe.has_value());
        EXPECT_EQ(probe->codecName, c.codec);
        // SteadySong(2) lasts 2 s; 0.1 s of slack for the encoder.
        EXPECT_NEAR(probe->durationSeconds, 2.0, 0.1);
    }
}

// The export runs beside the window, which stays usable; a second click
// while it runs starts nothing and does not cut the first short.
TEST_F(DeveloperPageTest, ASecondExportClickWhileOneRunsStartsNothing) {
    // A 20 s song, long enough that the export still runs when the second click comes.
    const QString source = WriteSong(SteadySong(20));
    const QString other = WriteSong(SteadySong(1), QStringLiteral("other.mid"));
    StartExport(source, QStringLiteral("Wav"));
    ASSERT_TRUE(form->Converting());
    // The window and its buttons stay enabled while the export runs.
    EXPECT_TRUE(form->isEnabled() && form->Button1->isEnabled() && form->BitBtn10->isEnabled());
    StartExport(other, QStringLiteral("Wav"));
    ASSERT_TRUE(WaitUntil([&] { return !form->Converting(); }));
    // The second click wrote nothing, and the first file's full 20 s shows it was not cut short.
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("other.wav"))));
    const auto wav = testsupport::ReadWav(Path(QStringLiteral("song.wav")).toStdString());
    ASSERT_TRUE(wav.has_value());
    EXPECT_NEAR(wav->Seconds(), 20.0, 0.1) << "the export was cut short";
}

// An export of a file that cannot be read ends its handler without a box,
// as the program's handlers' errors do, but leaves its reason in the log.
TEST_F(DeveloperPageTest, AnExportThatCannotStartShowsNoBoxButIsLogged) {
    ::testing::internal::CaptureStderr();
    // missing.mid is never written; the failure comes before any conversion starts, so no waiting
    // is needed.
    StartExport(Path(QStringLiteral("missing.mid")), QStringLiteral("Wav"));
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(form->Converting());
    EXPECT_TRUE(catcher.boxes.empty());
    // The reason goes to standard error with a "tonvale: " prefix.
    EXPECT_NE(log.find("tonvale: The file cannot be read: "), std::string::npos) << log;
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("missing.wav"))));
}

TEST_F(DeveloperPageTest, ExportStopsAPlayingPreviewFirst) {
    // The same song is previewed and then exported.
    const QString song = WriteSong(SteadySong(4));
    AddSelectedRow(song);
    ClickPlay();
    Export(song, QStringLiteral("Wav"));
    // After the export the player looks as after a stop: Play caption, timer off, bar at 0.
    EXPECT_EQ(PlayCaption(), QStringLiteral("Play"));
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_EQ(Bar(), 0);
}

}  // namespace
