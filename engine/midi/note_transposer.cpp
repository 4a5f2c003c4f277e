/*
 * Remembers, for each channel and struck key, the key actually played, so each note-off ends what
 * its note-on started; Reset also clears the shifts.
 */
#include "midi/note_transposer.h"

namespace engine {

NoteTransposer::NoteOnResult NoteTransposer::NoteOn(int channel, int key) {
    channel &= 15;
    key &= 127;
    NoteOnResult r;
    const int shifted = channel == kPercussionChannel ? key : key + semitones_[channel];
    const int previous = sounding_[channel][key];
    // The same struck key still sounding under an older shift is ended first; an unchanged key is
    // not released.
    if (previous >= 0 && previous != shifted) r.release = previous;
    if (shifted >= 0 && shifted <= 127) r.play = shifted;
    // Key 120 shifted by +12 gives 132, off the keyboard: -1 is stored and nothing plays.
    sounding_[channel][key] = int8_t(r.play);
    return r;
}

int NoteTransposer::NoteOff(int channel, int key) {
    channel &= 15;
    key &= 127;
    const int played = sounding_[channel][key];
    sounding_[channel][key] = -1;
    return played;
}

void NoteTransposer::ForgetNotes() {
    for (auto& keys : sounding_) keys.fill(-1);
}

void NoteTransposer::Reset() {
    semitones_.fill(0);
    ForgetNotes();
}

}  // namespace engine
