#include "player/tempo_key_volume.h"

#include "app/handled.h"
#include "convert/job/tempo_factor.h"
#include "engine/audio_engine.h"
#include "player/preview_state.h"
#include "soundfont/soundfont_state.h"
#include "ui_main_window.h"

namespace {
constexpr int kOriginalKeyIndex = 12;
constexpr int kNormalTempo = 100;
constexpr int kNormalVolumePosition = 100;
}  // namespace

TempoKeyVolume::TempoKeyVolume(Ui::TForm1& ui, const PreviewState& preview, const SoundfontState& soundfont)
    : ui_(ui), preview_(preview), soundfont_(soundfont) {
    connect(ui.ThinTrackBar2, &TThinTrackBar::valueChanged, this, Handled([this] { tempoBarMoved(); }));
    connect(ui.ComboBox4, &TComboBox::activated, this, Handled([this] { keyChosen(); }));
    connect(ui.ComboBox4, &TComboBox::CloseUp, this, Handled([this] { keyListClosed(); }));
    connect(ui.Label1, &TLinkLabel::Click, this, Handled([this] { tempoLinkClicked(); }));
    connect(ui.Label9, &TLinkLabel::Click, this, Handled([this] { keyLinkClicked(); }));
    connect(ui.Label27, &TLinkLabel::Click, this, Handled([this] { volumeLinkClicked(); }));
    connect(ui.ThinTrackBar4, &TThinTrackBar::valueChanged, this, Handled([this] { volumeBarMoved(); }));
}

float TempoKeyVolume::TempoFactor() const { return TempoFactorOf(ui_.ThinTrackBar2->value()); }

void TempoKeyVolume::tempoBarMoved() {
    ui_.Label1->setText(QStringLiteral("Tempo %1%").arg(ui_.ThinTrackBar2->value()));
    if (tempoChanged_) tempoChanged_(TempoFactor());
}

void TempoKeyVolume::SendKey(uint32_t stream) const {
    // The list runs from "-12 (Octave down)" at index 0 to "+12 (Octave up)";
    // the engine takes 100 + semitones.
    constexpr int kParameterOfFirstItem = 88;
    constexpr uint32_t kMidiChannels = 16;
    for (uint32_t channel = 0; channel < kMidiChannels; ++channel)
        BASS_MIDI_StreamEvent(stream, channel, MIDI_EVENT_TRANSPOSE,
                              uint32_t(ui_.ComboBox4->currentIndex() + kParameterOfFirstItem));
}

void TempoKeyVolume::keyChosen() { SendKey(preview_.MainStream); }

// Closing the list sends the key again, chosen anew or not.
void TempoKeyVolume::keyListClosed() { SendKey(preview_.MainStream); }

void TempoKeyVolume::tempoLinkClicked() { ui_.ThinTrackBar2->setValue(kNormalTempo); }

void TempoKeyVolume::keyLinkClicked() {
    // Choosing from code raises no change event, so the key is sent here.
    ui_.ComboBox4->setCurrentIndex(kOriginalKeyIndex);
    keyListClosed();
}

void TempoKeyVolume::volumeLinkClicked() { ui_.ThinTrackBar4->setValue(kNormalVolumePosition); }

void TempoKeyVolume::volumeBarMoved() {
    // The bar's minimum is at the top: up is louder, 2.0 at the top, 1.0 in the middle.
    BASS_MIDI_FontSetVolume(soundfont_.CurrentFont, float(200 - ui_.ThinTrackBar4->value()) / 100.0f);
}
