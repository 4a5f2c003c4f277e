// The tempo, key and volume controls beside the player.
#include "app/main_window.h"
#include "app/shared_state.h"
#include "engine/audio_engine.h"

void TForm1::ThinTrackBar4Change(QObject* /*Sender*/) {
    // The bar's minimum is at the top: up is louder, 2.0 at the top, 1.0 in the middle.
    BASS_MIDI_FontSetVolume(CurrentFont, float(200 - ThinTrackBar4->value()) / 100.0f);
}

uint32_t TForm1::TransposeParameter() const {
    // The list runs from "-12 (Octave down)" at index 0 to "+12 (Octave up)".
    constexpr int kParameterOfFirstItem = 88;
    return uint32_t(ComboBox4->currentIndex() + kParameterOfFirstItem);
}
