// The mixer: resampling to every output rate, mono downmix and stereo
// pass-through, ending, the source's position, and refused arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <tuple>

#include "output/channel_layout.h"
#include "tests/engine/pump_fixture.h"
#include "tests/support/audio_analysis.h"

using namespace enginetest;
using testsupport::MidiFile;

namespace {

class MixerTest : public PumpTest {};

// Channel `c` of interleaved audio as floats.
std::vector<float> ChannelOf(const std::vector<int16_t>& audio, uint32_t channels, uint32_t c) {
    // Picks the samples at c, c + channels, c + 2 * channels and so on; with 2 channels and c = 1
    // that is 1, 3, 5. Dividing by 32768 puts -32768 at exactly -1.0.
    std::vector<float> out;
    for (size_t i = c; i < audio.size(); i += channels) out.push_back(audio[i] / 32768.0f);
    return out;
}

// A 440 Hz sine panned hard left, reverb and chorus off.
MidiFile LeftOnlySong(uint32_t quarterNotes = 4) {
    MidiFile song(1, 480);
    // Controller 10 (pan) at 0 is hard left, and controllers 91 and 93 turn reverb and chorus off.
    // The note lasts 480 ticks per quarter note, so the default 4 gives 1920 ticks.
    song.AddTrack().Control(0, 10, 0).Control(0, 91, 0).Control(0, 93, 0).Note(0, 69, 100, 480 * quarterNotes);
    return song;
}

// The middle of a note: past its attack, before its release.
std::span<const float> Steady(const std::vector<float>& audio, uint32_t rate) {
    // From a quarter second up to 1.5 s, or to the end if the audio is shorter. At 22050 Hz that
    // is samples 5512 to 33075, and audio shorter than 5512 samples gives an empty span.
    const size_t from = rate / 4, to = std::min(audio.size(), size_t(rate) * 3 / 2);
    return std::span<const float>(audio).subspan(from, to > from ? to - from : 0);
}

class MixerRateTest : public MixerTest, public ::testing::WithParamInterface<std::tuple<uint32_t, uint32_t>> {};

TEST_P(MixerRateTest, OutputLastsAsLongAsTheSource) {
    const auto [rate, channels] = GetParam();
    MidiFile song = ThreeTempoSong();
    const Conversion c = OpenThroughMixer(WriteSong(song), rate, channels);
    // The source puts out 16-bit stereo, 4 bytes per frame, so its byte length over 4 is its frame
    // count.
    const uint64_t sourceFrames = BASS_ChannelGetLength(c.source) / 4;
    ASSERT_EQ(sourceFrames, uint64_t(kThreeTempoSongSeconds * kRate));

    std::vector<int16_t> audio;
    const uint64_t bytes = Pump(c.main, UINT64_MAX, &audio);
    EXPECT_EQ(BASS_ChannelIsActive(c.main), BASS_ACTIVE_STOPPED);
    // Output comes in whole frames: 2 bytes per sample times the number of channels.
    EXPECT_EQ(bytes % (2 * channels), 0u);
    const double frames = double(bytes / (2 * channels));
    // The source's frame count scaled by rate / kRate; at 22050 Hz that is sourceFrames * 22050 /
    // kRate.
    const double expected = double(sourceFrames) * rate / kRate;
    // soxr puts out the input's length at the new rate, to the frame.
    EXPECT_NEAR(frames, expected, 1.0) << rate << " Hz, " << channels << " channels";
    // The position counts what was put out; the source is at its end.
    EXPECT_EQ(BASS_ChannelGetPosition(c.main), bytes);
    EXPECT_EQ(BASS_Mixer_ChannelGetPosition(c.source), sourceFrames * 4);

    // The tone keeps its pitch (440 Hz lies below every Nyquist frequency here).
    const auto left = ChannelOf(audio, channels, 0);
    EXPECT_NEAR(testsupport::DominantFrequency(Steady(left, rate), rate), 440.0, 2.0);
    // Read on after the end: nothing more.
    int16_t block[64];
    // Once the mixer has stopped, a read returns 0 bytes rather than the 0xFFFFFFFF error value.
    EXPECT_EQ(BASS_ChannelGetData(c.main, block, sizeof block), 0u);
    Free(c);
}

// Seven rates times mono and stereo gives 14 cases, named for example "22050Mono".
INSTANTIATE_TEST_SUITE_P(MixerEveryRate, MixerRateTest,
                         ::testing::Combine(::testing::Values(48000u, 44100u, 32000u, 22050u, 16000u, 11025u, 8000u),
                                            ::testing::Values(1u, 2u)),
                         [](const auto& info) {
                             return std::to_string(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) == 1 ? "Mono" : "Stereo");
                         });

TEST_F(MixerTest, SameFormatPassesTheSourceThroughUnchanged) {
    MidiFile song = ThreeTempoSong();
    const std::string path = WriteSong(song);
    const auto direct = RenderAll(OpenDecoding(path));
    const uint32_t mixer = BASS_Mixer_StreamCreate(kRate, 2, BASS_STREAM_DECODE);
    // A second handle on the same file, because the first one was read to its end for `direct`.
    ASSERT_TRUE(BASS_Mixer_StreamAddChannel(mixer, OpenDecoding(path), BASS_MIXER_DOWNMIX));
    std::vector<int16_t> mixed;
    Pump(mixer, UINT64_MAX, &mixed);
    // At the source's own rate and channel count the mixer must hand the audio on sample for
    // sample.
    EXPECT_EQ(mixed, direct);
}

TEST_F(MixerTest, MonoIsTheAverageOfBothSidesSoALeftOnlySoundHalvesItsLevel) {
    MidiFile song = LeftOnlySong();
    const std::string path = WriteSong(song);
    const auto stereo = RenderAll(OpenDecoding(path));
    const auto left = ChannelOf(stereo, 2, 0), right = ChannelOf(stereo, 2, 1);
    const double leftLevel = testsupport::Rms(Steady(left, kRate));
    // These two checks test the font and song rather than the mixer: the left side must be loud
    // and the right side nearly silent.
    ASSERT_GT(leftLevel, 0.01);
    ASSERT_LT(testsupport::Rms(Steady(right, kRate)), leftLevel * 0.001) << "the font's pan is not hard left";

    // Same rate: exactly (L + R) / 2, sample by sample.
    const Conversion sameRate = Open(path, kRate, 1);
    std::vector<int16_t> mono;
    Pump(sameRate.main, UINT64_MAX, &mono);
    ASSERT_EQ(mono.size(), stereo.size() / 2);
    for (size_t i = 0; i < mono.size(); ++i)
        ASSERT_EQ(mono[i], (stereo[2 * i] + stereo[2 * i + 1]) / 2) << "frame " << i;

    // Resampled: half the level, and never clipped.
    for (uint32_t rate : {22050u, 48000u}) {
        const Conversion resampled = Open(path, rate, 1);
        std::vector<int16_t> audio;
        Pump(resampled.main, UINT64_MAX, &audio);
        const auto samples = ChannelOf(audio, 1, 0);
        // With the right side silent, the average of both sides has half the left side's RMS,
        // within 1 %.
        EXPECT_NEAR(testsupport::Rms(Steady(samples, rate)) / leftLevel, 0.5, 0.01) << rate << " Hz";
    }
}

TEST_F(MixerTest, FullScaleStereoDoesNotClipWhenMixedToMono) {
    // Both sides at full scale in opposite polarity and in phase.
    const int16_t stereo[] = {32767, 32767, -32768, -32768, 32767, -32768, -32768, 32767};
    int16_t mono[4];
    // The last argument counts frames: 4 stereo frames in here, and 3 mono frames in the next
    // test.
    engine::ConvertChannels(stereo, 2, mono, 1, 4);
    EXPECT_EQ(mono[0], 32767);
    EXPECT_EQ(mono[1], -32768);
    // 32767 + -32768 = -1, and -1 / 2 truncates to 0 in the integer result.
    EXPECT_EQ(mono[2], 0);
    EXPECT_EQ(mono[3], 0);
    float monoFloat[4];
    engine::ConvertChannels(stereo, 2, monoFloat, 1, 4);
    EXPECT_FLOAT_EQ(monoFloat[1], -1.0f);
    // The float path keeps the half: -1 / 2 / 32768.
    EXPECT_FLOAT_EQ(monoFloat[2], -0.5f / 32768.0f);
}

TEST_F(MixerTest, MonoBecomesTheSameSignalOnBothSides) {
    const int16_t mono[] = {1000, -2000, 32767};
    int16_t stereo[6];
    // Each mono sample is written to both the left and right slots of its frame.
    engine::ConvertChannels(mono, 1, stereo, 2, 3);
    EXPECT_EQ(std::vector<int16_t>(stereo, stereo + 6), (std::vector<int16_t>{1000, 1000, -2000, -2000, 32767, 32767}));
}

// Counts its calls through `calls`, then reads channel 0's tempo from the handle it was given. If
// the read does not return 0xFFFFFFFF, it writes the tempo back doubled, which means twice the
// microseconds per quarter note and so half speed.
void ScaleTempoTwice(uint32_t, uint32_t channel, uint32_t, void* calls) {
    ++*static_cast<int*>(calls);
    const uint32_t tempo = BASS_MIDI_StreamGetEvent(channel, 0, MIDI_EVENT_TEMPO);
    if (tempo != 0xFFFFFFFF) BASS_MIDI_StreamEvent(channel, 0, MIDI_EVENT_TEMPO, tempo * 2);
}

TEST_F(MixerTest, SourceSyncsRunWhileTheMixerReads) {
    // The conversion's tempo sync on the source: at 50 % the song lasts twice as long.
    MidiFile song = ThreeTempoSong();
    const Conversion c = Open(WriteSong(song), 22050, 1);
    int calls = 0;
    // A mixtime sync fires as the source is decoded, which here happens inside the mixer's reads
    // on this thread.
    ASSERT_NE(BASS_ChannelSetSync(c.source, BASS_SYNC_MIXTIME | BASS_SYNC_MIDI_EVENT, MIDI_EVENT_TEMPO,
                                  ScaleTempoTwice, &calls),
              0u);
    const uint64_t bytes = Pump(c.main);
    // The test expects one call for each tempo event, three in all.
    EXPECT_EQ(calls, 3);
    // Mono at 22050 Hz has 2 bytes per frame, so bytes / 2 is frames, about twice the song's
    // normal length in frames.
    EXPECT_NEAR(double(bytes / 2), 2 * kThreeTempoSongSeconds * 22050, 2.0);
    // The source's position is song time: its length, not twice that.
    EXPECT_EQ(BASS_Mixer_ChannelGetPosition(c.source), BASS_ChannelGetLength(c.source));
}

TEST_F(MixerTest, SourcePositionFollowsWhatTheMixerRead) {
    MidiFile song = ThreeTempoSong();
    const Conversion c = Open(WriteSong(song), 16000, 2);
    EXPECT_EQ(BASS_Mixer_ChannelGetPosition(c.source), 0u);
    uint64_t last = 0;
    for (int block = 0; block < 10; ++block) {
        Pump(c.main, kBlockBytes);
        const uint64_t position = BASS_Mixer_ChannelGetPosition(c.source);
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);
        EXPECT_EQ(position, BASS_ChannelGetPosition(c.source));
        // The position must grow with every block, never stall.
        EXPECT_GT(position, last);
        last = position;
    }
    // Ten blocks of 16000 Hz output came from about 10 * 2500 * 44100 / 16000 source frames,
    // plus what the resampler holds.
    const double sourceFrames = double(last) / 4;
    // 10 * 2500 * 44100 / 16000 is about 68906 source frames. The upper bound adds 8192 frames for
    // what the resampler reads ahead.
    EXPECT_GE(sourceFrames, 10 * 2500 * 44100.0 / 16000);
    EXPECT_LE(sourceFrames, 10 * 2500 * 44100.0 / 16000 + 2 * 4096);
}

TEST_F(MixerTest, EndsWithItsSourceAndAtOnceWithoutOne) {
    const uint32_t empty = BASS_Mixer_StreamCreate(22050, 2, BASS_STREAM_DECODE);
    ASSERT_NE(empty, 0u);
    EXPECT_EQ(BASS_ChannelIsActive(empty), BASS_ACTIVE_STOPPED);
    int16_t block[100];
    // A mixer with no source is stopped from the start, and its reads return 0 bytes.
    EXPECT_EQ(BASS_ChannelGetData(empty, block, sizeof block), 0u);

    MidiFile song = ThreeTempoSong();
    const Conversion c = Open(WriteSong(song), 22050, 2);
    EXPECT_EQ(BASS_ChannelIsActive(c.main), BASS_ACTIVE_PLAYING);
    Pump(c.main);
    EXPECT_EQ(BASS_ChannelIsActive(c.main), BASS_ACTIVE_STOPPED);
    EXPECT_EQ(BASS_ChannelIsActive(c.source), BASS_ACTIVE_STOPPED);
}

TEST_F(MixerTest, FreeingTheSourceEndsTheMixer) {
    MidiFile song = ThreeTempoSong();
    const Conversion c = Open(WriteSong(song), 22050, 1);
    // Five blocks are read, then the source is freed partway through the song.
    const uint64_t before = Pump(c.main, 5 * kBlockBytes);
    ASSERT_TRUE(BASS_StreamFree(c.source));
    // What the resampler holds still comes out, then nothing.
    const uint64_t after = Pump(c.main);
    // Less than one block can still come out of the resampler.
    EXPECT_LT(after, uint64_t(kBlockBytes));
    EXPECT_EQ(BASS_ChannelIsActive(c.main), BASS_ACTIVE_STOPPED);
    // Mono at 22050 Hz has 2 bytes per frame, so the whole song would be kThreeTempoSongSeconds *
    // 22050 * 2 bytes. Less than that came out.
    EXPECT_LT(before + after, uint64_t(kThreeTempoSongSeconds * 22050 * 2));
    EXPECT_EQ(BASS_Mixer_ChannelGetPosition(c.source), UINT64_MAX);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
}

TEST_F(MixerTest, HasNoLengthAndCannotBePositioned) {
    MidiFile song = ThreeTempoSong();
    const Conversion c = Open(WriteSong(song), 22050, 2);
    EXPECT_EQ(BASS_ChannelGetLength(c.main), UINT64_MAX);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOTAVAIL);
    EXPECT_FALSE(BASS_ChannelSetPosition(c.main, 0));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOTAVAIL);
    // 22050 * 4 bytes is one second of 16-bit stereo at 22050 Hz, so the byte/second conversion
    // still works without a length.
    EXPECT_FLOAT_EQ(BASS_ChannelBytes2Seconds(c.main, 22050 * 4), 1.0f);
}

struct RefusedMixer {
    const char* what;
    uint32_t rate;
    uint32_t channels;
    uint32_t flags;
    int error;
};

TEST_F(MixerTest, RefusesFormatsItCannotMake) {
    // Taken together, the cases show the mixer accepts only 8000 to 192000 Hz, only 1 or 2
    // channels, and only decoding streams.
    const RefusedMixer cases[] = {
        {"rate too low", 7999, 2, BASS_STREAM_DECODE, BASS_ERROR_FORMAT},
        {"rate too high", 192001, 2, BASS_STREAM_DECODE, BASS_ERROR_FORMAT},
        {"no channels", 44100, 0, BASS_STREAM_DECODE, BASS_ERROR_FORMAT},
        {"three channels", 44100, 3, BASS_STREAM_DECODE, BASS_ERROR_FORMAT},
        {"not decoding", 44100, 2, 0, BASS_ERROR_NOTAVAIL},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BASS_Mixer_StreamCreate(c.rate, c.channels, c.flags), 0u) << c.what;
        EXPECT_EQ(BASS_ErrorGetCode(), c.error) << c.what;
    }
}

TEST_F(MixerTest, TakesOneDecodingSourceThatNoOtherMixerHas) {
    MidiFile song = ThreeTempoSong();
    const std::string path = WriteSong(song);
    const uint32_t mixer = BASS_Mixer_StreamCreate(22050, 2, BASS_STREAM_DECODE);
    const uint32_t other = BASS_Mixer_StreamCreate(22050, 2, BASS_STREAM_DECODE);
    const uint32_t source = OpenDecoding(path);
    const uint32_t second = OpenDecoding(path);
    // Flags 0 give a stream that plays rather than decodes.
    const uint32_t playable = BASS_MIDI_StreamCreateFile(false, path.c_str(), 0, 0, 0, 0);
    ASSERT_NE(playable, 0u);
    const uint32_t freed = OpenDecoding(path);
    BASS_StreamFree(freed);

    // Before it joins a mixer, asking for the source's mixer position fails with
    // BASS_ERROR_HANDLE.
    EXPECT_EQ(BASS_Mixer_ChannelGetPosition(source), UINT64_MAX) << "not plugged in yet";
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    ASSERT_TRUE(BASS_Mixer_StreamAddChannel(mixer, source, BASS_MIXER_DOWNMIX));

    struct Refused {
        const char* what;
        uint32_t mixer, source;
        int error;
    };
    const Refused cases[] = {
        {"a second source", mixer, second, BASS_ERROR_ALREADY},
        {"a source another mixer has", other, source, BASS_ERROR_ALREADY},
        {"a mixer as source", other, mixer, BASS_ERROR_NOTAVAIL},
        {"a playable stream", other, playable, BASS_ERROR_DECODE},
        {"a freed source", other, freed, BASS_ERROR_HANDLE},
        {"a stream as mixer", source, second, BASS_ERROR_HANDLE},
        {"no mixer", 0, second, BASS_ERROR_HANDLE},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(BASS_Mixer_StreamAddChannel(c.mixer, c.source, BASS_MIXER_DOWNMIX)) << c.what;
        EXPECT_EQ(BASS_ErrorGetCode(), c.error) << c.what;
    }
    // None of the refusals changed anything: `other` is still empty and `second` is still free.
    EXPECT_TRUE(BASS_Mixer_StreamAddChannel(other, second, BASS_MIXER_DOWNMIX));
}

TEST_F(MixerTest, FreedMixerIsGoneAndItsSourceLivesOn) {
    MidiFile song = ThreeTempoSong();
    const Conversion c = Open(WriteSong(song), 8000, 1);
    Pump(c.main, kBlockBytes);
    ASSERT_TRUE(BASS_StreamFree(c.main));
    int16_t block[100];
    // 0xFFFFFFFF is the error return: the handle is gone, and freeing it again fails as well.
    EXPECT_EQ(BASS_ChannelGetData(c.main, block, sizeof block), 0xFFFFFFFFu);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    EXPECT_FALSE(BASS_StreamFree(c.main));
    // The source reads on by itself and can join another mixer.
    EXPECT_GT(BASS_ChannelGetData(c.source, block, sizeof block), 0u);
    const uint32_t mixer = BASS_Mixer_StreamCreate(8000, 1, BASS_STREAM_DECODE);
    EXPECT_TRUE(BASS_Mixer_StreamAddChannel(mixer, c.source, BASS_MIXER_DOWNMIX));
}

TEST_F(MixerTest, NeedsAStartedEngine) {
    // Stops the engine the fixture started, so creating a mixer fails with BASS_ERROR_INIT.
    BASS_Free();
    EXPECT_EQ(BASS_Mixer_StreamCreate(22050, 2, BASS_STREAM_DECODE), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
}

}  // namespace
