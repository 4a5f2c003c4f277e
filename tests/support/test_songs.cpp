/*
 * Builds the songs shared by the conversion tests with the MIDI builder at 480 ticks a beat, each
 * turning controllers 91 and 93 (reverb and chorus send) to 0 on channel 0 before its notes.
 * ManyTempoSong and ManyTempoSeconds both take their tempos from ManyTempoOfBeat, so
 * kManyTempoSongSeconds is the sum of exactly the tempos the song writes.
 */
#include "tests/support/test_songs.h"

namespace testsupport {

namespace {
constexpr uint32_t kDivision = 480;
constexpr uint32_t kManyTempoBeats = 24;
// Microseconds per beat for the beat's tempo: beat % 7 steps the rate through 90, 105, … 180 bpm;
// beat 2 gives 60000000 / 120 = 500000, and 105 bpm truncates to 571428.
constexpr uint32_t ManyTempoOfBeat(uint32_t beat) { return 60000000 / (90 + 15 * (beat % 7)); }

double ManyTempoSeconds() {
    double seconds = 0;
    // One beat at T microseconds lasts T / 1e6 seconds.
    for (uint32_t beat = 0; beat < kManyTempoBeats; ++beat) seconds += ManyTempoOfBeat(beat) / 1e6;
    return seconds;
}
}  // namespace

MidiFile ThreeTempoSong() {
    MidiFile song(1, kDivision);
    // 960 ticks is two beats: 2 × 0.5 s + 2 × 0.4 s + 2 × 0.6 s = 3 s, the value of
    // kThreeTempoSongSeconds.
    song.AddTrack().Tempo(500000).At(960).Tempo(400000).At(1920).Tempo(600000).At(2880).EndOfTrack();
    auto& notes = song.AddTrack();
    notes.Control(0, 91, 0).Control(0, 93, 0);
    // Each note lasts 470 ticks, so it ends 10 ticks before the next one starts.
    for (uint32_t tick = 0; tick < 2880; tick += 480) notes.At(tick).Note(0, 69, 100, 470);
    return song;
}

MidiFile SteadySong(uint32_t seconds) {
    MidiFile song(1, kDivision);
    auto& notes = song.AddTrack();
    notes.Control(0, 91, 0).Control(0, 93, 0);
    // With no tempo event the MIDI default of 120 bpm holds, so 960 ticks is one second; seconds =
    // 2 gives notes at 0, 480, 960 and 1440.
    for (uint32_t tick = 0; tick < seconds * 960; tick += 480) notes.At(tick).Note(0, 69, 100, 470);
    // The end of track sits at exactly `seconds`, past the last note's end, so the song lasts the
    // whole time.
    notes.At(seconds * 960).EndOfTrack();
    return song;
}

MidiFile ManyTempoSong() {
    MidiFile song(1, kDivision);
    auto& tempos = song.AddTrack();
    for (uint32_t beat = 0; beat < kManyTempoBeats; ++beat) tempos.At(beat * kDivision).Tempo(ManyTempoOfBeat(beat));
    tempos.At(kManyTempoBeats * kDivision).EndOfTrack();
    auto& notes = song.AddTrack();
    notes.Control(0, 91, 0).Control(0, 93, 0);
    for (uint32_t beat = 0; beat < kManyTempoBeats; ++beat) notes.At(beat * kDivision).Note(0, 69, 100, kDivision - 10);
    return song;
}

// Computed once at startup from the same per-beat tempos the song uses.
const double kManyTempoSongSeconds = ManyTempoSeconds();

}  // namespace testsupport
