// The tempo, key and volume controls beside the player.
#include "app/main_window.h"
#include "app/shared_state.h"
#include "engine/audio_engine.h"

void TForm1::ThinTrackBar4Change(QObject* /*Sender*/) {
    // The bar's minimum is at the top: up is louder, 2.0 at the top, 1.0 in the middle.
    BASS_MIDI_FontSetVolume(CurrentFont, float(200 - ThinTrackBar4->value()) / 100.0f);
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
