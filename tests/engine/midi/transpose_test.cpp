// Transposition: per channel, heard as pitch; a note ends on the key it
// started on; the percussion channel keeps its instruments.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/engine_fixture.h"
#include "tests/support/audio_analysis.h"

using namespace enginetest;
using testsupport::MidiFile;

namespace {

class TransposeTest : public EngineTest {
protected:
    // Frequency of the font's first sample, which is the pitch key 69 sounds at when it is not
    // transposed; expected pitches are multiples of it.
    double Sine() const { return fontSpec_.Sample(0).frequency; }

    // Pitch of the left channel between two times of the rendered audio.
    static double PitchBetween(const std::vector<int16_t>& audio, double from, double to) {
        // Takes the left channel from `from` seconds for (to - from) seconds of audio, measured in
        // frames at kRate.
        const auto left = Left(audio, size_t(from * kRate), size_t((to - from) * kRate));
        return testsupport::DominantFrequency(left, kRate);
    }
};

struct KeyCase {
    // For example, 112 is +12 semitones, an octave up, and 88 is an octave down.
    uint32_t value;  // 100 + semitones
    // The expected pitch over Sine(): 2^(semitones / 12), so 102 gives about 1.122.
    double ratio;
};

class TransposeKeys : public TransposeTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(TransposeKeys, ShiftsThePitchBySemitones) {
    MidiFile song(1, 480);
    song.AddTrack().Note(0, 69, 100, 900).At(960).EndOfTrack();
    const uint32_t stream = OpenDecoding(WriteSong(song));
    // Every channel is set, and the value is read back on channel 3, which plays nothing, to show
    // that each channel stores its own value.
    for (uint32_t channel = 0; channel < 16; ++channel)
        ASSERT_TRUE(BASS_MIDI_StreamEvent(stream, channel, MIDI_EVENT_TRANSPOSE, GetParam().value));
    EXPECT_EQ(BASS_MIDI_StreamGetEvent(stream, 3, MIDI_EVENT_TRANSPOSE), GetParam().value);
    const auto audio = RenderAll(stream);
    // A 1 % tolerance: one semitone is about 5.9 %, so a shift that is off by a semitone fails.
    EXPECT_NEAR(PitchBetween(audio, 0.1, 0.8), Sine() * GetParam().ratio, Sine() * GetParam().ratio * 0.01);
}

INSTANTIATE_TEST_SUITE_P(Values, TransposeKeys,
                         ::testing::Values(KeyCase{100, 1.0}, KeyCase{112, 2.0}, KeyCase{88, 0.5},
                                           KeyCase{102, std::pow(2.0, 2 / 12.0)},
                                           KeyCase{99, std::pow(2.0, -1 / 12.0)}),
                         [](const auto& info) { return "value" + std::to_string(info.param.value); });

TEST_F(TransposeTest, AppliesOnlyToItsChannel) {
    MidiFile song(1, 480);
    // The note plays on channel 1, but only channel 0 is moved up an octave, so the pitch must
    // stay at Sine().
    song.AddTrack().Note(1, 69, 100, 900).At(960).EndOfTrack();
    const uint32_t stream = OpenDecoding(WriteSong(song));
    BASS_MIDI_StreamEvent(stream, 0, MIDI_EVENT_TRANSPOSE, 112);
    EXPECT_NEAR(PitchBetween(RenderAll(stream), 0.1, 0.8), Sine(), Sine() * 0.01);
}

TEST_F(TransposeTest, ValuesBeyondAnOctaveAreRefused) {
    MidiFile song(1, 480);
    song.AddTrack().Note(0, 69, 100, 100);
    const uint32_t stream = OpenDecoding(WriteSong(song));
    // 87 and 113 lie one semitone past an octave down and up, and 0 lies far outside the range.
    for (uint32_t bad : {87u, 113u, 0u}) {
        EXPECT_FALSE(BASS_MIDI_StreamEvent(stream, 0, MIDI_EVENT_TRANSPOSE, bad));
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
    }
    // Channel 16 is past the sixteen channels 0 to 15.
    EXPECT_FALSE(BASS_MIDI_StreamEvent(stream, 16, MIDI_EVENT_TRANSPOSE, 100));
}

TEST_F(TransposeTest, ANoteEndsOnTheKeyItStartedOn) {
    // Key 69 held for 0.5 s, then 1.5 s of silence.
    MidiFile song(1, 480);
    song.AddTrack().Note(0, 69, 100, 480).At(1920).EndOfTrack();
    const uint32_t stream = OpenDecoding(WriteSong(song));
    const auto before = RenderSeconds(stream, 0.25);
    // 105 is +5 semitones, set at 0.25 s while the 0.5 s note is still held.
    BASS_MIDI_StreamEvent(stream, 0, MIDI_EVENT_TRANSPOSE, 105);  // while the note sounds
    const auto after = RenderAll(stream);
    EXPECT_NEAR(PitchBetween(before, 0.05, 0.25), Sine(), Sine() * 0.01);
    // Had the note-off gone to the transposed key, the note would sound on.
    const auto tail = Left(after, size_t(0.5 * kRate));
    EXPECT_LT(testsupport::Rms(tail), 1e-3);
}

TEST_F(TransposeTest, NotesAfterTheChangeUseTheNewKey) {
    MidiFile song(1, 480);
    // Two 400-tick notes, at 0 s and at 0.5 s. The transpose at 0.25 s falls during the first
    // note. The window 0.3 to 0.65 s of rest is 0.55 to 0.9 s of song time, inside the second
    // note.
    song.AddTrack().Note(0, 69, 100, 400).At(480).Note(0, 69, 100, 400).At(960).EndOfTrack();
    const uint32_t stream = OpenDecoding(WriteSong(song));
    const auto first = RenderSeconds(stream, 0.25);
    BASS_MIDI_StreamEvent(stream, 0, MIDI_EVENT_TRANSPOSE, 112);
    const auto rest = RenderAll(stream);
    EXPECT_NEAR(PitchBetween(first, 0.05, 0.25), Sine(), Sine() * 0.01);
    EXPECT_NEAR(PitchBetween(rest, 0.3, 0.65), 2 * Sine(), 2 * Sine() * 0.01);
}

TEST_F(TransposeTest, PercussionChannelKeepsItsInstruments) {
    const uint8_t key = testsupport::Sf2Builder::kDrumKeys[2];
    MidiFile song(1, 480);
    // Channel 9 is the General MIDI percussion channel. Its key selects a drum, whose pitch must
    // stay DrumFrequency(key) even though every channel is set an octave up.
    song.AddTrack().Note(9, key, 100, 100).At(960).EndOfTrack();
    const uint32_t stream = OpenDecoding(WriteSong(song));
    for (uint32_t channel = 0; channel < 16; ++channel)
        BASS_MIDI_StreamEvent(stream, channel, MIDI_EVENT_TRANSPOSE, 112);
    const double expected = testsupport::Sf2Builder::DrumFrequency(key);
    // The window is short because the drum note lasts only 100 ticks. The 3 % tolerance still
    // fails on a doubled pitch.
    EXPECT_NEAR(PitchBetween(RenderAll(stream), 0.005, 0.06), expected, expected * 0.03);
}

}  // namespace
