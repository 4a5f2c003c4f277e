// Per-channel transposition of notes. A note always ends on the key it
// started on, even if the transposition changed while it sounded. The
// percussion channel (MIDI channel 10) is never transposed: its keys select
// drum instruments, not pitches.
#pragma once

#include <array>
#include <cstdint>

namespace engine {

constexpr int kPercussionChannel = 9;

class NoteTransposer {
public:
    NoteTransposer() { Reset(); }

    void SetSemitones(int channel, int semitones) { semitones_[channel & 15] = int8_t(semitones); }
    int Semitones(int channel) const { return semitones_[channel & 15]; }

    struct NoteOnResult {
        int play = -1;     // key to start, -1 when it falls off the keyboard
        int release = -1;  // key of the same note still sounding elsewhere, to end first
    };
    NoteOnResult NoteOn(int channel, int key);
    // Key to release for a note-off of `key`; -1 when that note is not sounding.
    int NoteOff(int channel, int key);
    // Key a key-pressure message for `key` applies to; -1 when not sounding.
    int Sounding(int channel, int key) const { return sounding_[channel & 15][key & 127]; }

    // Forgets all sounding notes (after the synthesizer was silenced).
    void ForgetNotes();
    void Reset();

private:
    std::array<int8_t, 16> semitones_{};
    std::array<std::array<int8_t, 128>, 16> sounding_{};
};

}  // namespace engine
