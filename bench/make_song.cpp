// Writes a General MIDI song for benchmarks: a few minutes of drums, bass,
// chords, pads and a melody on 11 instruments, with controller sweeps, pitch
// bends and frequent tempo changes. The same arguments give the same file.
//
//   make_song OUT.mid [--minutes M] [--tempo-changes N]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "tests/support/midi_builder.h"

namespace {

// With 480 ticks per quarter note, a 4/4 bar is 1920 ticks, and every part places its notes by bar
// * kBar plus an offset.
constexpr uint16_t kPpq = 480;
constexpr uint32_t kBar = kPpq * 4;

struct Part {
    uint8_t channel;
    uint8_t program;
    uint8_t pan;
};

// Sixteen sixteenth steps of 120 ticks per bar on channel 9, the General MIDI drum channel: a
// hi-hat on each step, a kick on steps 0 and 8, a snare on 4 and 12, and a crash on step 14 of
// every fourth bar.
void Drums(testsupport::MidiTrack& t, uint32_t bars, std::mt19937& rng) {
    for (uint32_t bar = 0; bar < bars; ++bar) {
        for (uint32_t step = 0; step < 16; ++step) {
            const uint32_t tick = bar * kBar + step * kPpq / 4;
            t.At(tick).Note(9, 42, uint8_t(70 + rng() % 30), kPpq / 8);      // closed hi-hat
            if (step % 8 == 0) t.Note(9, 36, 110, kPpq / 4);                // kick
            if (step % 8 == 4) t.Note(9, 38, 105, kPpq / 4);                // snare
            if (step == 14 && bar % 4 == 3) t.Note(9, 49, 100, kPpq);       // crash
        }
    }
}

// Eight eighth notes per bar on the bar's root, two octaves under middle C; beats 3 and 7 go a
// fifth higher (+7). Each note lasts 220 ticks, leaving a short gap.
void Bass(testsupport::MidiTrack& t, uint8_t ch, uint32_t bars, const int* roots) {
    for (uint32_t bar = 0; bar < bars; ++bar)
        for (uint32_t beat = 0; beat < 8; ++beat)
            t.At(bar * kBar + beat * kPpq / 2).Note(ch, uint8_t(36 + roots[bar % 4] + (beat % 4 == 3 ? 7 : 0)), 100,
                                                    kPpq / 2 - 20);
}

// Repeats a major-seventh chord (0, 4, 7, 11) every `length` ticks, each note 10 ticks shorter.
// For example, octave 4 and root 9 give notes 57, 61, 64 and 68.
void Chords(testsupport::MidiTrack& t, uint8_t ch, uint32_t bars, const int* roots, uint32_t length, int octave) {
    for (uint32_t bar = 0; bar < bars; ++bar)
        for (uint32_t tick = 0; tick < kBar; tick += length) {
            const int root = 12 * octave + roots[bar % 4];
            t.At(bar * kBar + tick);
            for (int interval : {0, 4, 7, 11}) t.Note(ch, uint8_t(root + interval), 80, length - 10);
        }
}

// Note lengths are one to three eighths (240, 480 or 720 ticks), and the last note is cut at the
// bar line: from tick 1680, a 720-tick note becomes 240 - 10 = 230. About one note in four bends
// within ±1000 of centre.
void Melody(testsupport::MidiTrack& t, uint8_t ch, uint32_t bars, const int* roots, std::mt19937& rng) {
    static const int scale[] = {0, 2, 4, 7, 9, 12, 14, 16};
    for (uint32_t bar = 0; bar < bars; ++bar) {
        uint32_t tick = 0;
        while (tick < kBar) {
            const uint32_t length = kPpq / 2 * (1 + rng() % 3);
            t.At(bar * kBar + tick).Note(ch, uint8_t(60 + roots[bar % 4] + scale[rng() % 8]), uint8_t(80 + rng() % 40),
                                         std::min(length, kBar - tick) - 10);
            if (rng() % 4 == 0) t.PitchBend(ch, uint16_t(8192 + int(rng() % 2000) - 1000));
            tick += length;
        }
        // Returns the bend to centre on the bar's last tick, so that each bar starts unbent.
        t.At(bar * kBar + kBar - 1).PitchBend(ch, 8192);
    }
}

}  // namespace

int main(int argc, char** argv) {
    double minutes = 4;
    int tempoChanges = 200;
    // The output name first, then option and value pairs; anything else is a
    // mistake, and no file is written for it.
    bool understood = argc >= 2 && argv[1][0] != '-' && argc % 2 == 0;
    for (int i = 2; understood && i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--minutes") minutes = std::atof(argv[i + 1]);
        else if (a == "--tempo-changes") tempoChanges = std::atoi(argv[i + 1]);
        else understood = false;
    }
    if (!understood || minutes <= 0 || tempoChanges < 0) {
        std::fprintf(stderr, "usage: make_song OUT.mid [--minutes M] [--tempo-changes N]\n");
        return 2;
    }
    // At 30 bars a minute, the default 4 minutes gives 120 bars, and any positive value gives at
    // least one bar.
    const uint32_t bars = uint32_t(std::max(1.0, minutes * 120 / 4));  // about 120 bpm
    const uint32_t end = bars * kBar;
    std::mt19937 rng(20261217);
    static const int roots[] = {0, 9, 5, 7};

    testsupport::MidiFile song(1, kPpq);
    auto& conductor = song.AddTrack();
    conductor.TrackName("Benchmark Song");
    // Tempo changes are spread evenly from tick 0, and one is written even when 0 are asked for.
    // Each lies between 440000 and 560000 µs per quarter (about 107 to 136 bpm), and the tick is
    // computed in 64 bits.
    for (int i = 0; i < std::max(tempoChanges, 1); ++i)
        conductor.At(uint32_t(uint64_t(end) * i / std::max(tempoChanges, 1)))
            .Tempo(uint32_t(500000 + 60000 * std::sin(i * 0.7)));
    conductor.At(end).EndOfTrack();

    // Channel 9 is left out, since the drum track uses it.
    const Part parts[] = {{0, 33, 64},  {1, 0, 40},   {2, 48, 90}, {3, 89, 20}, {4, 73, 100}, {5, 25, 70},
                          {6, 61, 50},  {7, 11, 80},  {8, 52, 30}, {10, 4, 64}};
    for (const Part& p : parts) {
        auto& t = song.AddTrack();
        // Sets pan (10), volume (7) and reverb send (91) for each part before its notes.
        t.Program(p.channel, p.program).Control(p.channel, 10, p.pan).Control(p.channel, 7, 100)
            .Control(p.channel, 91, 40);
        switch (p.channel) {
        case 0: Bass(t, p.channel, bars, roots); break;
        case 1: Chords(t, p.channel, bars, roots, kPpq, 4); break;
        // Whole-bar chords; channel 8 plays an octave higher, at 5.
        case 2: case 3: case 8: Chords(t, p.channel, bars, roots, kBar, p.channel == 8 ? 5 : 3); break;
        case 4: case 6: Melody(t, p.channel, bars, roots, rng); break;
        // Channels 5, 7 and 10 play eighth-note chords in octave 5.
        default: Chords(t, p.channel, bars, roots, kPpq / 2, 5); break;
        }
        t.At(end).EndOfTrack();
    }
    // Expression (controller 11) for each part on every beat, between 60 and 120. Each part's
    // phase is offset by its channel, so the parts do not swell together.
    auto& swells = song.AddTrack();  // expression swells on every part
    for (uint32_t step = 0; step < bars * 4; ++step)
        for (const Part& p : parts)
            swells.At(step * kPpq).Control(p.channel, 11, uint8_t(90 + 30 * std::sin(step * 0.8 + p.channel)));
    swells.At(end).EndOfTrack();
    auto& drums = song.AddTrack();
    // The drums take their random values after both melodies, so changing this order or the parts
    // changes the file for the same seed.
    Drums(drums, bars, rng);
    drums.At(end).EndOfTrack();

    song.Write(argv[1]);
    return 0;
}
