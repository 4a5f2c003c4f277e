// Small songs for the sine test font, shared by the engine's and the
// program's conversion tests. Reverb and chorus are off, so the audio ends
// where the song does.
#pragma once

#include <cstdint>

#include "tests/support/midi_builder.h"

namespace testsupport {

// 3 s of the test font's sine on channel 0, with three tempos: 1 s at
// 120 bpm, 0.8 s at 150 bpm, 1.2 s at 100 bpm.
MidiFile ThreeTempoSong();
constexpr double kThreeTempoSongSeconds = 3.0;

// A note every half second for `seconds` (whole half seconds) at 120 bpm,
// with no tempo event at all.
MidiFile SteadySong(uint32_t seconds);

// A quarter note of key 69 per beat, with a new tempo on every beat, cycling
// through 90..180 bpm: kManyTempoSongSeconds at the song's own tempo.
MidiFile ManyTempoSong();
extern const double kManyTempoSongSeconds;

}  // namespace testsupport
