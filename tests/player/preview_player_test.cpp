// The preview player driven as a user drives it: Play, Pause, Stop, the
// position bar, the one-second tick, a double-click on a row, and the end
// of a song reported from the output thread. Audio really plays (SDL's
// dummy driver).
#include <gtest/gtest.h>

#include <QFile>
#include <chrono>
#include <thread>

#include "engine/audio_engine.h"
#include "player/preview_end_sync.h"
#include "tests/player/player_fixture.h"
#include "tests/support/test_songs.h"

using apptest::PlayerFixture;
using testsupport::MidiFile;
using testsupport::SteadySong;

namespace {

// Adds two helpers to the fixture: songs of a chosen length written into the program folder, and
// an end report sent from another thread, the way the output thread sends it.
class PreviewPlayerTest : public PlayerFixture {
protected:
    // The default name means two calls without a name write the same file, so tests that need two
    // different rows pass distinct names.
    QString Song(uint32_t seconds, const QString& name = QStringLiteral("song.mid")) {
        return WriteSong(SteadySong(seconds), name);
    }
    // Plays the selected row and waits for the first tick, which comes at once.
    void PlayToFirstTick() {
        ClickPlay();
        ASSERT_EQ(PlayCaption(), QStringLiteral("Pause"));
        // An interval of 1000 ms marks that the first tick has run; until then the timer is set to
        // fire sooner, which is why waiting on the interval works.
        ASSERT_TRUE(WaitUntil([&] { return form->Timer1->interval() == 1000; }));
    }
    // The end of `stream` as the output thread reports it.
    void ReportEndFromOutputThread(uint32_t stream) {
        // Joining before ServePosted makes sure the notification the call posts is already queued
        // when window events are served. The player goes in as the user data, and the stream
        // handle goes in as the one that ended.
        std::thread([this, stream] { PreviewEndSync(0, stream, 0, form->player.get()); }).join();
        ServePosted();
    }
};

TEST_F(PreviewPlayerTest, PlayDoesNothingWithoutASelectedRow) {
    struct Case {
        const char* what;
        int rows;
    };
    // Both cases run on one window in this order: the empty list must come first, because the rows
    // added by the second case stay.
    for (const Case& c : {Case{"empty list", 0}, Case{"rows, none selected", 2}}) {
        SCOPED_TRACE(c.what);
        // The names s0.mid and s1.mid keep the two rows on different files.
        for (int i = 0; i < c.rows; ++i) AddRow(Song(2, QStringLiteral("s%1.mid").arg(i)));
        form->ListView1->clearSelection();
        ClickPlay();
        EXPECT_EQ(PlayCaption(), QStringLiteral("Play"));
        EXPECT_FALSE(form->Timer1->isActive());
        EXPECT_TRUE(form->preview.PreviewFile.isEmpty());
        EXPECT_EQ(form->preview.MainStream, 0u);
    }
}

TEST_F(PreviewPlayerTest, PlayStartsTheSongAndTheFirstTickComesAtOnce) {
    const QString path = Song(3, QStringLiteral("three.mid"));
    AddSelectedRow(path);
    ClickPlay();
    EXPECT_EQ(PlayCaption(), QStringLiteral("Pause"));
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_EQ(form->preview.PreviewFile, path);
    EXPECT_EQ(BASS_ChannelIsActive(form->preview.MainStream), BASS_ACTIVE_PLAYING);
    // At 100 % the bar has one step per whole second of the song, so a 3-second song gives a
    // maximum of 3.
    EXPECT_EQ(form->ThinTrackBar1->maximum(), 3);
    EXPECT_EQ(form->btnOpen->text(), path);

    ASSERT_TRUE(WaitUntil([&] { return form->Timer1->interval() == 1000; }));
    // Panel 0 shows the second that starts now; the bar is one ahead.
    EXPECT_EQ(Panel(0), QStringLiteral("00:00 / 00:03"));
    EXPECT_EQ(Panel(1), QStringLiteral("120 bpm"));
    EXPECT_EQ(Panel(2), QStringLiteral("three.mid"));
    EXPECT_EQ(Bar(), 1);
}

// A pause keeps the loaded stream. On resume, the stream is positioned at the bar's second rather
// than at the point where it paused.
TEST_F(PreviewPlayerTest, PauseAndResumeKeepTheStreamAndResumeAtTheBar) {
    AddSelectedRow(Song(10));
    PlayToFirstTick();
    const uint32_t stream = form->preview.MainStream;

    ClickPlay();
    EXPECT_EQ(PlayCaption(), QStringLiteral("Play"));
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_PAUSED);
    const QString pausedPanel = Panel(0);

    // Unlike setValue, SetBarQuietly does not seek, so only the resume itself can carry the stream
    // to second 4.
    SetBarQuietly(4);  // as four more ticks would have left it
    ClickPlay();
    EXPECT_EQ(form->preview.MainStream, stream) << "resuming must not reload";
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_PLAYING);
    EXPECT_GE(StreamSeconds(), 4.0);
    // Half a second of margin covers the audio that plays between the resume and the check.
    EXPECT_LT(StreamSeconds(), 4.5);
    EXPECT_EQ(pausedPanel, QStringLiteral("00:00 / 00:10"));
}

// A row other than the paused file counts as a new song: it is loaded into a new stream, starts at
// 0, and the bar takes its length.
TEST_F(PreviewPlayerTest, AnotherRowAfterAPauseLoadsAndStartsFromTheBeginning) {
    AddSelectedRow(Song(10, QStringLiteral("first.mid")));
    QTreeWidgetItem* second = AddRow(Song(6, QStringLiteral("second.mid")));
    PlayToFirstTick();
    const uint32_t first = form->preview.MainStream;
    ClickPlay();
    SetBarQuietly(5);

    Select(second);
    ClickPlay();
    EXPECT_NE(form->preview.MainStream, first);
    EXPECT_EQ(form->preview.PreviewFile, second->text(2));
    EXPECT_LT(StreamSeconds(), 0.5);
    EXPECT_EQ(form->ThinTrackBar1->maximum(), 6);
}

// At 50 % the tempo factor is 2. A 30-second song therefore spans 60 bar seconds, bar 20 maps to
// stream second 10, and 500000 × 2 gives the 1000000 µs per quarter note shown as 60 bpm.
TEST_F(PreviewPlayerTest, AtHalfTempoResumingPositionsTheStreamAtHalfTheBar) {
    form->ThinTrackBar2->setValue(50);
    AddSelectedRow(Song(30));
    PlayToFirstTick();
    EXPECT_EQ(form->ThinTrackBar1->maximum(), 60);
    EXPECT_EQ(Panel(1), QStringLiteral("60 bpm"));
    ClickPlay();

    SetBarQuietly(20);
    ClickPlay();
    EXPECT_GE(StreamSeconds(), 10.0);
    EXPECT_LT(StreamSeconds(), 10.5);
    EXPECT_EQ(StreamTempo(), 1000000u);
}

// Stop rewinds the stream to 0 and stops it, but keeps both the handle and the file, so the next
// Play reuses them.
TEST_F(PreviewPlayerTest, StopReturnsToTheStartAndKeepsTheFile) {
    const QString path = Song(10);
    AddSelectedRow(path);
    PlayToFirstTick();
    SetBarQuietly(6);

    ClickStop();
    EXPECT_EQ(PlayCaption(), QStringLiteral("Play"));
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_EQ(Bar(), 0);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Panel(i).isEmpty()) << i;
    EXPECT_EQ(BASS_ChannelIsActive(form->preview.MainStream), BASS_ACTIVE_STOPPED);
    EXPECT_EQ(BASS_ChannelGetPosition(form->preview.MainStream), 0u);
    EXPECT_EQ(form->preview.PreviewFile, path);
}

TEST_F(PreviewPlayerTest, TheBarMovedWhileStoppedIsWherePlayStartsWithoutReloading) {
    AddSelectedRow(Song(10));
    PlayToFirstTick();
    ClickStop();
    const uint32_t stream = form->preview.MainStream;

    // Unlike SetBarQuietly, a real value change seeks the stream at once and refreshes panels 0
    // and 1 even while stopped.
    form->ThinTrackBar1->setValue(5);  // the user's move positions the stream at once
    EXPECT_GE(StreamSeconds(), 5.0);
    EXPECT_EQ(Panel(0), QStringLiteral("00:05 / 00:10"));
    EXPECT_EQ(Panel(1), QStringLiteral("120 bpm"));
    ClickPlay();
    EXPECT_EQ(form->preview.MainStream, stream);
    EXPECT_GE(StreamSeconds(), 5.0);
    EXPECT_LT(StreamSeconds(), 5.5);
}

// A 1-second song ends by itself; the end clears the bar and the panels. The next Play builds a
// new stream instead of reusing the handle that ended.
TEST_F(PreviewPlayerTest, TheEndOfTheSongStopsThePlayerAndTheNextPlayReloads) {
    AddSelectedRow(Song(1));
    ClickPlay();
    const uint32_t ended = form->preview.MainStream;
    ASSERT_TRUE(WaitUntil([&] { return PlayCaption() == QStringLiteral("Play"); }));
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_EQ(Bar(), 0);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Panel(i).isEmpty()) << i;

    ClickPlay();
    EXPECT_NE(form->preview.MainStream, ended);
    EXPECT_LT(StreamSeconds(), 0.5);
}

TEST_F(PreviewPlayerTest, AnEndThatArrivesLateConcernsOnlyTheStreamThatEnded) {
    QTreeWidgetItem* first = AddSelectedRow(Song(4, QStringLiteral("first.mid")));
    QTreeWidgetItem* second = AddRow(Song(4, QStringLiteral("second.mid")));

    // The user double-clicks another row before the end of the first is handled.
    ClickPlay();
    const uint32_t firstStream = form->preview.MainStream;
    // The double-click loads the second file into a new MainStream while the end of the first is
    // still pending.
    DoubleClick(second);
    ASSERT_EQ(form->preview.PreviewFile, second->text(2));
    // The stale end names firstStream, which is no longer the player's stream, so the player keeps
    // playing.
    ReportEndFromOutputThread(firstStream);
    EXPECT_EQ(PlayCaption(), QStringLiteral("Pause"));
    EXPECT_EQ(BASS_ChannelIsActive(form->preview.MainStream), BASS_ACTIVE_PLAYING);

    // A conversion took MainStream: the player's stream is gone, and the end
    // of the freed handle must not reach the engine or the player.
    const uint32_t secondStream = form->preview.MainStream;
    Convert(QStringLiteral("Wav"), Path(QStringLiteral("out.wav")), first->text(2));
    // After the conversion, secondStream is a freed handle; reporting its end must leave the
    // caption at Pause.
    ReportEndFromOutputThread(secondStream);
    EXPECT_EQ(PlayCaption(), QStringLiteral("Pause"));
}

// A Play after Stop reloads the file. The end of the stream from before the Stop therefore names a
// handle the player no longer holds.
TEST_F(PreviewPlayerTest, AnEndAfterThePlayerWasStoppedChangesNothing) {
    AddSelectedRow(Song(4));
    PlayToFirstTick();
    const uint32_t stream = form->preview.MainStream;
    ClickStop();
    // The user plays again from the start: this is a new load.
    ClickPlay();
    const uint32_t replayed = form->preview.MainStream;
    ReportEndFromOutputThread(stream);
    EXPECT_EQ(PlayCaption(), QStringLiteral("Pause"));
    EXPECT_EQ(BASS_ChannelIsActive(replayed), BASS_ACTIVE_PLAYING);
}

TEST_F(PreviewPlayerTest, PausingAtTheEndStillStopsThePlayer) {
    AddSelectedRow(Song(1));
    PlayToFirstTick();
    const uint32_t stream = form->preview.MainStream;
    // Without serving window events, so that the end stays posted.
    for (int i = 0; i < 1000 && BASS_ChannelIsActive(stream) != BASS_ACTIVE_STOPPED; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_STOPPED);
    // The user presses Pause before the window has handled the end.
    form->player->playClicked();
    ASSERT_EQ(PlayCaption(), QStringLiteral("Play"));
    // Once the queued end is handled, the player is reset even though the user had already
    // switched it to Play.
    ServePosted();
    EXPECT_EQ(Bar(), 0);
    EXPECT_TRUE(Panel(0).isEmpty());
}

// A double-click loads and starts the clicked row at once, whatever is playing and wherever the
// bar stands.
TEST_F(PreviewPlayerTest, DoubleClickPlaysThatRowFromItsStartWhileAnotherPlays) {
    AddSelectedRow(Song(10, QStringLiteral("first.mid")));
    QTreeWidgetItem* second = AddRow(Song(8, QStringLiteral("second.mid")));
    PlayToFirstTick();
    SetBarQuietly(5);

    DoubleClick(second);
    EXPECT_EQ(form->preview.PreviewFile, second->text(2));
    EXPECT_EQ(PlayCaption(), QStringLiteral("Pause"));
    EXPECT_LT(StreamSeconds(), 0.5);
    EXPECT_EQ(form->ThinTrackBar1->maximum(), 8);
    EXPECT_EQ(BASS_ChannelIsActive(form->preview.MainStream), BASS_ACTIVE_PLAYING);
}

TEST_F(PreviewPlayerTest, ASongShorterThanASecondKeepsTheBarAtZero) {
    MidiFile song(1, 480);
    // At 480 ticks per quarter note and the default 120 bpm, ending at tick 480 makes the song
    // half a second long. The bar counts whole seconds, so its maximum is 0.
    song.AddTrack().Note(0, 69, 100, 400).At(480).EndOfTrack();  // half a second
    AddSelectedRow(WriteSong(song));
    PlayToFirstTick();
    EXPECT_EQ(form->ThinTrackBar1->maximum(), 0);
    EXPECT_EQ(Bar(), 0);
    EXPECT_EQ(Panel(0), QStringLiteral("00:00 / 00:00"));
    // The song must still end by itself and hand the caption back to Play.
    ASSERT_TRUE(WaitUntil([&] { return PlayCaption() == QStringLiteral("Play"); }));
}

TEST_F(PreviewPlayerTest, AnHourLongSongShowsItsTotalWithHoursFromTheStart) {
    MidiFile song(1, 480);
    // 120 bpm: 960 ticks a second; one hour and five seconds.
    song.AddTrack().Note(0, 69, 100, 400).At(3605 * 960).EndOfTrack();
    AddSelectedRow(WriteSong(song));
    PlayToFirstTick();
    // With the timer stopped, only the two ticks called by hand move the bar and the panel.
    form->Timer1->stop();
    EXPECT_EQ(Panel(0), QStringLiteral("00:00 / 01:00:05"));

    // A tick shows the bar's second and then advances the bar. Bar 3599 therefore shows 59:59, and
    // the next tick shows 3600 as 01:00:00, the first elapsed time with hours.
    SetBarQuietly(3599);
    form->player->playerTicked();
    EXPECT_EQ(Panel(0), QStringLiteral("59:59 / 01:00:05"));
    form->player->playerTicked();
    EXPECT_EQ(Panel(0), QStringLiteral("01:00:00 / 01:00:05"));
}

// A file the engine cannot open leaves MainStream at 0 and shows no message box. The player still
// goes into the playing state, with ticks, until Stop.
TEST_F(PreviewPlayerTest, AFileTheEngineCannotOpenPlaysSilentlyWithNoTempoUntilStop) {
    const QString path = Path(QStringLiteral("notes.mid"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a MIDI file at all");
    }
    AddSelectedRow(path);
    PlayToFirstTick();
    EXPECT_EQ(form->preview.MainStream, 0u);
    EXPECT_EQ(Panel(1), QStringLiteral("0 bpm"));
    EXPECT_TRUE(catcher.boxes.empty());

    ClickStop();
    EXPECT_EQ(PlayCaption(), QStringLiteral("Play"));
    EXPECT_TRUE(Panel(1).isEmpty());
}

// A path that cannot be read leaves the player stopped and shows no box, even though PreviewFile
// already names it. Because the failed load is not kept as loaded, a later Play opens the file
// again.
TEST_F(PreviewPlayerTest, ASourceThatCannotBeReadLeavesThePlayerStoppedAndIsTriedAgain) {
    const QString missing = Path(QStringLiteral("gone.mid"));
    AddSelectedRow(missing);
    ClickPlay();
    EXPECT_EQ(PlayCaption(), QStringLiteral("Play"));
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_EQ(form->preview.PreviewFile, missing);
    EXPECT_TRUE(catcher.boxes.empty());

    // Once it is there, the next Play loads it.
    WriteSong(SteadySong(2), QStringLiteral("gone.mid"));
    ClickPlay();
    EXPECT_EQ(PlayCaption(), QStringLiteral("Pause"));
    EXPECT_EQ(BASS_ChannelIsActive(form->preview.MainStream), BASS_ACTIVE_PLAYING);
}

TEST_F(PreviewPlayerTest, AMoveOfTheBarWhilePlayingJumpsThereAtTheTempoInForceThere) {
    // 4 s at 120 bpm, then 4 s at 60 bpm.
    MidiFile song(1, 480);
    // Tempo 500000 lasts 8 beats, which is 4 s at 120 bpm; tempo 1000000 then lasts 4 beats,
    // another 4 s. Notes fall on every beat so the song sounds throughout.
    song.AddTrack().Tempo(500000).At(8 * 480).Tempo(1000000).At(12 * 480).EndOfTrack();
    auto& notes = song.AddTrack();
    for (uint32_t beat = 0; beat < 12; ++beat) notes.At(beat * 480).Note(0, 69, 100, 400);
    // At 200 % the stream plays at half the song's µs per quarter note: 500000 becomes 250000.
    form->ThinTrackBar2->setValue(200);
    AddSelectedRow(WriteSong(song));
    PlayToFirstTick();
    EXPECT_EQ(StreamTempo(), 250000u);

    // Bar time at 200 %: second 3 of the bar is second 6 of the song, in its slow part.
    form->ThinTrackBar1->setValue(3);
    EXPECT_GE(StreamSeconds(), 6.0);
    EXPECT_LT(StreamSeconds(), 6.5);
    // The slow part's 1000000 µs per quarter note, halved by the 200 % tempo, gives 500000, which
    // is 120 bpm.
    EXPECT_EQ(StreamTempo(), 500000u);
    EXPECT_EQ(Panel(1), QStringLiteral("120 bpm"));

    // And back into the fast part.
    form->ThinTrackBar1->setValue(1);
    // Bar second 1 is song second 2, back in the 500000 µs part, so the stream gets 250000, which
    // is 240 bpm.
    EXPECT_EQ(StreamTempo(), 250000u);
    EXPECT_EQ(Panel(1), QStringLiteral("240 bpm"));
}

}  // namespace
