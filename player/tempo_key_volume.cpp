// The tempo, key and volume controls beside the player, and their resets.
// Tempo and key act on MainStream at once; a conversion reads the same two
// controls. The volume belongs to the soundfont, so it reaches both too.
#include <QLabel>
#include <cmath>

#include "convert/job/tempo_factor.h"
#include "engine/audio_engine.h"
#include "player/bar_guard.h"
#include "player/preview_player.h"
#include "player/preview_state.h"
#include "player/preview_stream.h"
#include "soundfont/soundfont_state.h"
#include "sources/midi_length.h"
#include "ui_main_window.h"

namespace {
constexpr int kOriginalKeyIndex = 12;
constexpr int kNormalTempo = 100;
constexpr int kNormalVolumePosition = 100;
}  // namespace

void PreviewPlayer::tempoBarMoved() {
    ui_.Label1->setText(QStringLiteral("Tempo %1%").arg(ui_.ThinTrackBar2->value()));
    tempoFactor_ = TempoFactorOf(ui_.ThinTrackBar2->value());
    // The bar is moved to the same place in the new time scale, which must
    // not position the stream.
    BarGuard guard(ui_.ThinTrackBar1);
    const int32_t maximum = ScaledLengthSeconds();
    if (maximum >= ui_.ThinTrackBar1->minimum()) ui_.ThinTrackBar1->setMaximum(maximum);
    preview_.PreviewLengthText = FormatMs(ScaledPreviewLengthMs(preview_.PreviewLengthMs, tempoFactor_));
    // No stream was ever opened: nothing to scale or to measure.
    if (preview_.MainStream == 0) return;
    BASS_MIDI_StreamSetTempoFactor(preview_.MainStream, tempoFactor_);
    const float streamSeconds =
        BASS_ChannelBytes2Seconds(preview_.MainStream, BASS_ChannelGetPosition(preview_.MainStream));
    ui_.ThinTrackBar1->setValue(int(std::nearbyint(double(streamSeconds) * double(tempoFactor_))));
    if (!panels_[0]->text().isEmpty()) {
        panels_[0]->setText(PositionText());
        panels_[1]->setText(BpmText(preview_.MainStream));
    }
}

void PreviewPlayer::SetStreamTempo(float factor) {
    tempoFactor_ = factor;
    preview_.PreviewLengthText = FormatMs(ScaledPreviewLengthMs(preview_.PreviewLengthMs, tempoFactor_));
    BASS_MIDI_StreamSetTempoFactor(preview_.MainStream, tempoFactor_);
}

void PreviewPlayer::SendKey(uint32_t stream) const {
    // The list runs from "-12 (Octave down)" at index 0 to "+12 (Octave up)";
    // the engine takes 100 + semitones.
    constexpr int kParameterOfFirstItem = 88;
    constexpr uint32_t kMidiChannels = 16;
    for (uint32_t channel = 0; channel < kMidiChannels; ++channel)
        BASS_MIDI_StreamEvent(stream, channel, MIDI_EVENT_TRANSPOSE,
                              uint32_t(ui_.ComboBox4->currentIndex() + kParameterOfFirstItem));
}

void PreviewPlayer::keyChosen() { SendKey(preview_.MainStream); }

// Closing the list sends the key again, chosen anew or not.
void PreviewPlayer::keyListClosed() { SendKey(preview_.MainStream); }

void PreviewPlayer::tempoLinkClicked() { ui_.ThinTrackBar2->setValue(kNormalTempo); }

void PreviewPlayer::keyLinkClicked() {
    // Choosing from code raises no change event, so the key is sent here.
    ui_.ComboBox4->setCurrentIndex(kOriginalKeyIndex);
    keyListClosed();
}

void PreviewPlayer::volumeLinkClicked() { ui_.ThinTrackBar4->setValue(kNormalVolumePosition); }

void PreviewPlayer::volumeBarMoved() {
    // The bar's minimum is at the top: up is louder, 2.0 at the top, 1.0 in the middle.
    BASS_MIDI_FontSetVolume(soundfont_.CurrentFont, float(200 - ui_.ThinTrackBar4->value()) / 100.0f);
}
