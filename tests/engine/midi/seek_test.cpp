// Positioning a stream: the state in force at the target (program,
// controllers, pitch bend, tempo) is restored, old notes fade out quickly,
// and no notes from before the target are replayed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tests/engine/engine_fixture.h"
#include "tests/support/audio_analysis.h"

using namespace enginetest;
using testsupport::MidiFile;

namespace {

class SeekTest : public EngineTest {
protected:
    SeekTest() {
        testsupport::SineSample high;
        high.name = "High";
        high.frequency = 660;
        highSample_ = fontSpec_.AddSample(high);
        fontSpec_.AddPreset("High", 0, 1, {{highSample_, 0, 127}});
    }
    double Low() const { return fontSpec_.Sample(0).frequency; }
    double High() const { return fontSpec_.Sample(highSample_).frequency; }

    static double Pitch(const std::vector<int16_t>& audio, double from, double to) {
        return testsupport::DominantFrequency(Left(audio, size_t(from * kRate), size_t((to - from) * kRate)), kRate);
    }
    static double Level(const std::vector<int16_t>& audio, double from, double to) {
        return testsupport::Rms(Left(audio, size_t(from * kRate), size_t((to - from) * kRate)));
    }
    uint64_t At(uint32_t stream, double seconds) { return BASS_ChannelSeconds2Bytes(stream, float(seconds)); }

    int highSample_ = 0;
};

// Program 1 and a pitch bend from 1 s on; one note at 2 s; tempo doubles at 1 s.
MidiFile StateChangesThenANote() {
    MidiFile f(1, 480);
    auto& t = f.AddTrack();
    t.Program(0, 0).Note(0, 69, 100, 200);
    t.At(960).Program(0, 1).Tempo(250000);
    t.At(2880).Note(0, 69, 100, 960).At(4800).EndOfTrack();  // 2 s .. 2.5 s, ends at 3 s
    return f;
}

TEST_F(SeekTest, RestoresProgramAndTempoInForceAtTheTarget) {
    MidiFile song = StateChangesThenANote();
    const uint32_t stream = OpenDecoding(WriteSong(song));
    ASSERT_TRUE(BASS_ChannelSetPosition(stream, At(stream, 1.5)));
    EXPECT_NEAR(double(BASS_ChannelGetPosition(stream)), 1.5 * kBytesPerSecond, 4.0);
    EXPECT_EQ(BASS_MIDI_StreamGetEvent(stream, 0, MIDI_EVENT_TEMPO), 250000u);
    const auto audio = RenderAll(stream);
    EXPECT_NEAR(Seconds(audio), 1.5, 2.0 / kRate);
    EXPECT_NEAR(Pitch(audio, 0.55, 0.95), High(), High() * 0.01);
}

TEST_F(SeekTest, RestoresPitchBendAndControllers) {
    MidiFile song(1, 480);
    auto& t = song.AddTrack();
    t.Control(0, 7, 30).PitchBend(0, 16383);  // quiet, bent up two semitones
    t.At(960).Note(0, 69, 100, 480).At(1920).EndOfTrack();
    const uint32_t plain = OpenDecoding(WriteSong(song));
    const auto reference = RenderAll(plain);

    const uint32_t stream = OpenDecoding(Path("song.mid"));
    ASSERT_TRUE(BASS_ChannelSetPosition(stream, At(stream, 0.5)));
    const auto audio = RenderAll(stream);
    const double bent = Low() * std::pow(2.0, 2 / 12.0);
    EXPECT_NEAR(Pitch(audio, 0.6, 0.95), bent, bent * 0.01);
    EXPECT_NEAR(Level(audio, 0.6, 0.95), Level(reference, 1.1, 1.45), Level(reference, 1.1, 1.45) * 0.05);
}

TEST_F(SeekTest, NotesBeforeTheTargetAreNotReplayed) {
    MidiFile song(1, 480);
    auto& t = song.AddTrack();
    for (uint32_t i = 0; i < 16; ++i) t.At(i * 60).Note(0, uint8_t(60 + i), 100, 50);
    t.At(1920).Note(0, 69, 100, 240).At(2400).EndOfTrack();
    const uint32_t stream = OpenDecoding(WriteSong(song));
    ASSERT_TRUE(BASS_ChannelSetPosition(stream, At(stream, 1.5)));
    const auto audio = RenderAll(stream);
    EXPECT_LT(Level(audio, 0.0, 0.5), 1e-4);  // silence up to the note at 2 s
    EXPECT_GT(Level(audio, 0.55, 0.7), 0.005);
}

TEST_F(SeekTest, SoundingNotesFadeOutWithoutAClick) {
    MidiFile song(1, 480);
    song.AddTrack().Note(0, 69, 127, 1900).At(3840).EndOfTrack();  // 2 s note, then 2 s silence
    const uint32_t stream = OpenDecoding(WriteSong(song));
    auto audio = RenderSeconds(stream, 1.0);
    const size_t seekFrame = audio.size() / 2;
    ASSERT_TRUE(BASS_ChannelSetPosition(stream, At(stream, 3.0)));
    const auto after = RenderAll(stream);
    audio.insert(audio.end(), after.begin(), after.end());

    // The largest step between neighbouring samples across the seek is no
    // larger than the sine's own steepest step: no jump to silence.
    int steadyStep = 0, seekStep = 0;
    for (size_t i = 1; i < seekFrame; ++i) steadyStep = std::max(steadyStep, std::abs(audio[2 * i] - audio[2 * i - 2]));
    for (size_t i = seekFrame; i < seekFrame + 400; ++i)
        seekStep = std::max(seekStep, std::abs(audio[2 * i] - audio[2 * i - 2]));
    EXPECT_GT(steadyStep, 100);
    EXPECT_LE(seekStep, steadyStep + steadyStep / 10);
    // And then silence: the note is not carried over.
    EXPECT_LT(Level(after, 0.02, 1.0), 1e-4);
    EXPECT_NEAR(double(BASS_ChannelGetPosition(stream)), double(BASS_ChannelGetLength(stream)), 4.0);
}

TEST_F(SeekTest, SeekingBackRestartsTheSongFromThere) {
    MidiFile song = StateChangesThenANote();
    const uint32_t stream = OpenDecoding(WriteSong(song));
    const auto first = RenderAll(stream);
    ASSERT_TRUE(BASS_ChannelSetPosition(stream, 0));
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_PLAYING);
    const auto second = RenderAll(stream);
    EXPECT_NEAR(Seconds(second), Seconds(first), 2.0 / kRate);
    EXPECT_NEAR(Pitch(second, 0.05, 0.2), Low(), Low() * 0.01);
}

}  // namespace
