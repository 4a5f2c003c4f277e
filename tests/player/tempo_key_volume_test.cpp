// The tempo bar, the key list and the volume bar beside the player, and
// their reset labels: what each shows and what reaches the stream and the
// soundfont.
#include <gtest/gtest.h>

#include "app/widgets/link_label.h"
#include "engine/audio_engine.h"
#include "tests/player/player_fixture.h"
#include "tests/support/test_songs.h"

using apptest::PlayerFixture;
using testsupport::SteadySong;

namespace {

// Reads what the stream and the soundfont actually hold, not what the widgets display.
class TempoKeyVolumeTest : public PlayerFixture {
protected:
    // Queries the transpose value on each of the 16 MIDI channels of the preview stream, in
    // channel order 0 to 15.
    std::vector<uint32_t> KeysSent() const {
        std::vector<uint32_t> keys;
        for (uint32_t channel = 0; channel < 16; ++channel)
            keys.push_back(BASS_MIDI_StreamGetEvent(form->preview.MainStream, channel, MIDI_EVENT_TRANSPOSE));
        return keys;
    }
    static std::vector<uint32_t> All(uint32_t key) { return std::vector<uint32_t>(16, key); }
    float Volume() const { return BASS_MIDI_FontGetVolume(form->soundfont.CurrentFont); }
};

// The factor is 100 divided by the percent. The bar maximum and the total are 100 s times the
// factor, and the bpm is 120 divided by the factor; for example, 25 % gives a factor of 4, 400 bar
// steps, 06:40 and 30 bpm.
TEST_F(TempoKeyVolumeTest, TheTempoBarScalesLabelFactorBarAndTotal) {
    struct Case {
        int percent;
        const char* label;
        float factor;
        int barMaximum;    // of a 100-second song
        const char* total;
        const char* bpm;  // of a song at 500000 µs per quarter note
    };
    const Case cases[] = {
        {25, "Tempo 25%", 4.0f, 400, "06:40", "30 bpm"},
        {50, "Tempo 50%", 2.0f, 200, "03:20", "60 bpm"},
        {100, "Tempo 100%", 1.0f, 100, "01:40", "120 bpm"},
        {200, "Tempo 200%", 0.5f, 50, "00:50", "240 bpm"},
    };
    AddSelectedRow(WriteSong(SteadySong(100)));
    ClickPlay();
    // After the first tick, Panel(0) holds a " / total" part that each case can check.
    ASSERT_TRUE(WaitUntil([&] { return form->Timer1->interval() == 1000; }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        form->ThinTrackBar2->setValue(c.percent);
        EXPECT_EQ(form->Label1->text(), QString::fromLatin1(c.label));
        EXPECT_EQ(form->player->TempoFactor(), c.factor);
        EXPECT_EQ(form->ThinTrackBar1->maximum(), c.barMaximum);
        EXPECT_EQ(form->preview.PreviewLengthText, QString::fromLatin1(c.total));
        EXPECT_TRUE(Panel(0).endsWith(QStringLiteral(" / ") + QString::fromLatin1(c.total))) << Panel(0).toStdString();
        EXPECT_EQ(Panel(1), QString::fromLatin1(c.bpm));
    }
}

TEST_F(TempoKeyVolumeTest, ATempoChangeWhilePlayingKeepsTheBarAtTheSamePlaceOfTheSong) {
    AddSelectedRow(WriteSong(SteadySong(100)));
    ClickPlay();
    ASSERT_TRUE(WaitUntil([&] { return form->Timer1->interval() == 1000; }));
    // With the timer stopped, no tick moves the bar between the user's move and the checks.
    form->Timer1->stop();
    form->ThinTrackBar1->setValue(40);  // the user moves to second 40
    const uint32_t stream = form->preview.MainStream;

    form->ThinTrackBar2->setValue(200);
    EXPECT_EQ(form->preview.MainStream, stream);
    // The bar keeps the same point of the song: bar 40 at a factor of 1 becomes bar 20 at a factor
    // of 0.5, out of 50.
    EXPECT_EQ(Bar(), 20);
    EXPECT_EQ(form->ThinTrackBar1->maximum(), 50);
    EXPECT_EQ(Panel(0), QStringLiteral("00:20 / 00:50"));
    EXPECT_EQ(StreamTempo(), 250000u);
    // The song goes on from where it was: the bar's move did not position it.
    EXPECT_GE(StreamSeconds(), 40.0);
    EXPECT_LT(StreamSeconds(), 40.5);
}

// While stopped, a tempo change still rescales the bar's maximum (100 s × 2 = 200), but it leaves
// the bar at 0 and writes no panel.
TEST_F(TempoKeyVolumeTest, ATempoChangeWhileStoppedRecomputesTheBarAndLeavesThePanelsEmpty) {
    AddSelectedRow(WriteSong(SteadySong(100)));
    ClickPlay();
    ClickStop();
    form->ThinTrackBar2->setValue(50);
    EXPECT_EQ(form->ThinTrackBar1->maximum(), 200);
    EXPECT_EQ(Bar(), 0);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Panel(i).isEmpty()) << i;
}

TEST_F(TempoKeyVolumeTest, ATempoChangeBeforeAnyFileChangesOnlyLabelFactorAndTotal) {
    const int maximum = form->ThinTrackBar1->maximum();
    form->ThinTrackBar2->setValue(25);
    EXPECT_EQ(form->Label1->text(), QStringLiteral("Tempo 25%"));
    EXPECT_EQ(form->player->TempoFactor(), 4.0f);
    EXPECT_EQ(form->ThinTrackBar1->maximum(), maximum);
    EXPECT_EQ(form->ThinTrackBar1->Tag, 0) << "the guard must come down again";
    // With no file loaded the total stays 00:00, while a bar move still writes the elapsed part.
    form->ThinTrackBar1->setValue(7);
    EXPECT_EQ(Panel(0), QStringLiteral("00:07 / 00:00"));
}

TEST_F(TempoKeyVolumeTest, TheTempoLabelResetsTheBarOnlyWhenItIsNotAtHundred) {
    AddSelectedRow(WriteSong(SteadySong(10)));
    ClickPlay();
    form->ThinTrackBar2->setValue(150);
    // 500000 / 1.5 is 333333.3; the stream holds the integer part.
    ASSERT_EQ(StreamTempo(), 333333u);

    QTest::mouseClick(form->Label1, Qt::LeftButton);
    EXPECT_EQ(form->ThinTrackBar2->value(), 100);
    EXPECT_EQ(form->Label1->text(), QStringLiteral("Tempo 100%"));
    EXPECT_EQ(form->player->TempoFactor(), 1.0f);
    EXPECT_EQ(StreamTempo(), 500000u);

    // At 100 % a click changes nothing, not even a tempo sent meanwhile.
    BASS_MIDI_StreamEvent(form->preview.MainStream, 0, MIDI_EVENT_TEMPO, 400000);
    QTest::mouseClick(form->Label1, Qt::LeftButton);
    EXPECT_EQ(StreamTempo(), 400000u);
}

TEST_F(TempoKeyVolumeTest, TheKeyListSendsItsValueOnAllSixteenChannels) {
    struct Case {
        const char* item;
        uint32_t sent;
    };
    // Each case expects 100 plus the item's semitones: +12 sends 112, -1 sends 99, -12 sends 88,
    // and the original key sends 100.
    const Case cases[] = {
        {"+12 (Octave up)", 112}, {"-1 semitone", 99}, {"-12 (Octave down)", 88}, {"Original Key", 100}};
    AddSelectedRow(WriteSong(SteadySong(10)));
    ClickPlay();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const int index = form->ComboBox4->findText(QString::fromLatin1(c.item));
        ASSERT_GE(index, 0);
        // As the user picks it: the list chooses, then reports the pick.
        form->ComboBox4->setCurrentIndex(index);
        // setCurrentIndex alone does not emit activated, so the signal is emitted here the way a
        // pick by the user would emit it.
        emit form->ComboBox4->activated(index);
        EXPECT_EQ(KeysSent(), All(c.sent));
    }
}

TEST_F(TempoKeyVolumeTest, ClosingTheKeyListAndTheKeyLabelSendTheKeyAgain) {
    AddSelectedRow(WriteSong(SteadySong(10)));
    ClickPlay();
    form->ComboBox4->setCurrentIndex(15);  // from code: nothing is sent
    EXPECT_EQ(KeysSent(), All(100));

    form->ComboBox4->showPopup();
    form->ComboBox4->hidePopup();  // closed without choosing
    // Closing the popup sends the list's current entry, so index 15, set quietly above, now
    // reaches the stream as 103.
    EXPECT_EQ(KeysSent(), All(103));

    QTest::mouseClick(form->Label9, Qt::LeftButton);
    EXPECT_EQ(form->ComboBox4->currentText(), QStringLiteral("Original Key"));
    EXPECT_EQ(KeysSent(), All(100));

    // Already at "Original Key": sent again all the same.
    for (uint32_t channel = 0; channel < 16; ++channel)
        BASS_MIDI_StreamEvent(form->preview.MainStream, channel, MIDI_EVENT_TRANSPOSE, 90);
    QTest::mouseClick(form->Label9, Qt::LeftButton);
    EXPECT_EQ(KeysSent(), All(100));
}

TEST_F(TempoKeyVolumeTest, ALoadedFileGetsTheKeyOfTheList) {
    // The list is set before any file exists; loading the file applies index 14, which arrives as
    // 102.
    form->ComboBox4->setCurrentIndex(14);
    AddSelectedRow(WriteSong(SteadySong(10)));
    ClickPlay();
    EXPECT_EQ(KeysSent(), All(102));
}

TEST_F(TempoKeyVolumeTest, TheVolumeBarSetsTheFontsLevelUpIsLouder) {
    struct Case {
        int position;
        float level;
    };
    // The level is 2 minus position / 100: 0 gives 2.0, 60 gives 1.4, 100 gives 1.0 and 200 gives
    // 0.0. A lower position means a louder level.
    for (const Case& c : {Case{0, 2.0f}, Case{60, 1.4f}, Case{200, 0.0f}, Case{100, 1.0f}}) {
        SCOPED_TRACE(c.position);
        form->ThinTrackBar4->setValue(c.position);
        EXPECT_FLOAT_EQ(Volume(), c.level);
    }
    // Up is louder for the keys and the mouse too, not only for the values.
    form->ThinTrackBar4->setFocus();
    QTest::keyClick(form->ThinTrackBar4, Qt::Key_Up);
    EXPECT_GT(Volume(), 1.0f);
    QTest::keyClick(form->ThinTrackBar4, Qt::Key_Home);
    EXPECT_FLOAT_EQ(Volume(), 2.0f) << "Home is the top";
    // A press near the bottom of the bar pages the handle down: quieter.
    const float before = Volume();
    // Clicking 2 pixels above the bar's bottom edge pages the handle toward the quiet end.
    QTest::mouseClick(form->ThinTrackBar4, Qt::LeftButton, {},
                      QPoint(form->ThinTrackBar4->width() / 2, form->ThinTrackBar4->height() - 2));
    EXPECT_LT(Volume(), before);

    form->ThinTrackBar4->setValue(30);
    // Label27 puts the bar back at 100, the level of 1.0.
    QTest::mouseClick(form->Label27, Qt::LeftButton);
    EXPECT_EQ(form->ThinTrackBar4->value(), 100);
    EXPECT_FLOAT_EQ(Volume(), 1.0f);
}

}  // namespace
