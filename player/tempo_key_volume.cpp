// The tempo, key and volume controls beside the player, and their resets.
// Tempo and key act on MainStream at once; a conversion reads the same two
// controls. The volume belongs to the soundfont, so it reaches both too.
#include <QLabel>
#include <cmath>

#include "app/main_window.h"
#include "convert/job/tempo_factor.h"
#include "engine/audio_engine.h"
#include "player/bar_guard.h"
#include "player/preview_stream.h"

namespace {
constexpr int kOriginalKeyIndex = 12;
constexpr int kNormalTempo = 100;
constexpr int kNormalVolumePosition = 100;
}  // namespace

void TForm1::tempoBarMoved(QObject* /*Sender*/) {
    Label1->setText(QStringLiteral("Tempo %1%").arg(ThinTrackBar2->value()));
    previewTempoFactor_ = TempoFactorOf(ThinTrackBar2->value());
    // The bar is moved to the same place in the new time scale, which must
    // not position the stream.
    BarGuard guard(ThinTrackBar1);
    const int32_t maximum = ScaledLengthSeconds();
    if (maximum >= ThinTrackBar1->minimum()) ThinTrackBar1->setMaximum(maximum);
    preview.PreviewLengthText = FormatMs(ScaledPreviewLengthMs(preview.PreviewLengthMs, previewTempoFactor_));
    // No stream was ever opened: nothing to scale or to measure.
    if (preview.MainStream == 0) return;
    BASS_MIDI_StreamSetTempoFactor(preview.MainStream, previewTempoFactor_);
    const float streamSeconds =
        BASS_ChannelBytes2Seconds(preview.MainStream, BASS_ChannelGetPosition(preview.MainStream));
    ThinTrackBar1->setValue(int(std::nearbyint(double(streamSeconds) * double(previewTempoFactor_))));
    if (!StatusPanel(0)->text().isEmpty()) {
        StatusPanel(0)->setText(PositionText());
        StatusPanel(1)->setText(BpmText(preview.MainStream));
    }
}

void TForm1::SendKey(uint32_t stream) const {
    // The list runs from "-12 (Octave down)" at index 0 to "+12 (Octave up)";
    // the engine takes 100 + semitones.
    constexpr int kParameterOfFirstItem = 88;
    constexpr uint32_t kMidiChannels = 16;
    for (uint32_t channel = 0; channel < kMidiChannels; ++channel)
        BASS_MIDI_StreamEvent(stream, channel, MIDI_EVENT_TRANSPOSE,
                              uint32_t(ComboBox4->currentIndex() + kParameterOfFirstItem));
}

void TForm1::keyChosen(QObject* /*Sender*/) { SendKey(preview.MainStream); }

// Closing the list sends the key again, chosen anew or not.
void TForm1::keyListClosed(QObject* /*Sender*/) { SendKey(preview.MainStream); }

void TForm1::tempoLinkClicked(QObject* /*Sender*/) { ThinTrackBar2->setValue(kNormalTempo); }

void TForm1::keyLinkClicked(QObject* /*Sender*/) {
    // Choosing from code raises no change event, so the key is sent here.
    ComboBox4->setCurrentIndex(kOriginalKeyIndex);
    keyListClosed(this);
}

void TForm1::volumeLinkClicked(QObject* /*Sender*/) { ThinTrackBar4->setValue(kNormalVolumePosition); }

void TForm1::volumeBarMoved(QObject* /*Sender*/) {
    // The bar's minimum is at the top: up is louder, 2.0 at the top, 1.0 in the middle.
    BASS_MIDI_FontSetVolume(soundfont.CurrentFont, float(200 - ThinTrackBar4->value()) / 100.0f);
}
