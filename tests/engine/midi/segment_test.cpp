// Rendering a decoding stream in segments on several threads sounds as
// rendering it in order does: the same length to the frame, the same level
// and envelope, the notes at the same time, no click where segments meet;
// and anything that changes the stream on the way leaves the segments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "core/engine_state.h"
#include "midi/midi_stream.h"
#include "tests/engine/pump_fixture.h"
#include "tests/support/audio_analysis.h"

using namespace enginetest;
using testsupport::MidiFile;

namespace {

constexpr uint32_t kDivision = 480;
constexpr uint32_t kBlockFrames = kBlockBytes / 4;
// 20 ms at 44100 Hz.
constexpr size_t kEnvelopeWindow = 882;

// Many tempo changes, a sustain pedal held over several seconds with notes
// released under it, pad notes several seconds long, drums, reverb and
// chorus: what a boundary must carry over. About `bars` × 1.6 s.
MidiFile BusySong(uint32_t bars) {
    MidiFile song(1, kDivision);
    auto& tempos = song.AddTrack();
    for (uint32_t beat = 0; beat < bars * 4; ++beat) tempos.At(beat * kDivision).Tempo(60000000 / (120 + 37 * (beat % 5)));
    tempos.At(bars * 4 * kDivision).EndOfTrack();

    auto& pad = song.AddTrack();
    pad.Control(0, 91, 100).Control(0, 93, 0).Control(0, 7, 90);
    for (uint32_t bar = 0; bar < bars; bar += 3)
        pad.At(bar * 4 * kDivision).Note(0, 57, 70, 3 * 4 * kDivision - 30).Note(0, 64, 60, 3 * 4 * kDivision - 30);

    auto& piano = song.AddTrack();
    piano.Control(1, 91, 80).Control(1, 10, 30);
    for (uint32_t bar = 0; bar < bars; ++bar) {
        const uint32_t start = bar * 4 * kDivision;
        // The pedal goes down each other bar and stays down for two bars.
        if (bar % 2 == 0) piano.At(start).Control(1, 64, 127);
        for (uint32_t eighth = 0; eighth < 8; ++eighth) {
            piano.At(start + eighth * kDivision / 2)
                .Note(1, uint8_t(60 + (bar * 3 + eighth * 5) % 19), uint8_t(60 + eighth * 7), kDivision / 3);
            if (eighth == 2) piano.PitchBend(1, uint16_t(8192 + 600 * (bar % 3)));
        }
        if (bar % 2 == 1) piano.At(start + 4 * kDivision - 10).Control(1, 64, 0);
    }

    auto& drums = song.AddTrack();
    drums.Control(9, 91, 40);
    for (uint32_t beat = 0; beat < bars * 4; ++beat) {
        const uint32_t tick = beat * kDivision;
        drums.At(tick).Note(9, beat % 2 ? 38 : 36, 110, kDivision / 4);
        drums.At(tick + kDivision / 2).Note(9, 42, 80, kDivision / 8);
    }
    return song;
}

// One note held for `seconds`, longer than the longest pre-roll, so it is
// struck again where later segments start; short notes over it.
MidiFile DroneSong(uint32_t seconds) {
    MidiFile song(1, kDivision);
    auto& drone = song.AddTrack();
    drone.Control(0, 91, 90).Note(0, 57, 90, seconds * 2 * kDivision);
    auto& tune = song.AddTrack();
    for (uint32_t beat = 0; beat < seconds * 2; ++beat)
        tune.At(beat * kDivision).Note(1, uint8_t(64 + beat % 7), 100, kDivision / 4);
    return song;
}

// A tempo sync of the caller's that scales each tempo of the song once more.
void ScaleTempo(uint32_t, uint32_t channel, uint32_t, void* user) {
    const float factor = *static_cast<const float*>(user);
    const uint32_t tempo = BASS_MIDI_StreamGetEvent(channel, 0, MIDI_EVENT_TEMPO);
    BASS_MIDI_StreamEvent(channel, 0, MIDI_EVENT_TEMPO, uint32_t(std::nearbyint(double(tempo) * factor)));
}

struct SongCase {
    const char* name;
    std::function<MidiFile()> song;
    int tempoPercent;
    int semitones;
    double segmentSeconds;
    double releaseSeconds = 0.6;
};

std::ostream& operator<<(std::ostream& os, const SongCase& c) {
    return os << c.name << " at " << c.tempoPercent << "% " << c.semitones << " semitones";
}

class SegmentTest : public PumpTest {
protected:
    void SetUp() override {
        // Notes ring on after their release, as with real instruments.
        fontSpec_.SetReleaseSeconds(0.6);
        PumpTest::SetUp();
    }
    void TearDown() override {
        for (const char* name : {"TONVALE_RENDER_WORKERS", "TONVALE_SEGMENT_SECONDS", "TONVALE_PREROLL_SECONDS"})
            unsetenv(name);
        PumpTest::TearDown();
    }

    static void UseWorkers(int workers, double segmentSeconds) {
        setenv("TONVALE_RENDER_WORKERS", std::to_string(workers).c_str(), 1);
        setenv("TONVALE_SEGMENT_SECONDS", std::to_string(segmentSeconds).c_str(), 1);
        setenv("TONVALE_PREROLL_SECONDS", "1.5", 1);
    }

    static bool InSegments(uint32_t stream) {
        auto s = engine::FindChannel<engine::MidiStream>(stream);
        return s && s->InSegments();
    }
    static bool HasOwnSynth(uint32_t stream) {
        auto s = engine::FindChannel<engine::MidiStream>(stream);
        return s && s->HasSynth();
    }

    // Opens the song as a conversion does: the tempo factor set, every channel transposed.
    uint32_t OpenConversion(const std::string& path, float tempoFactor, int semitones) {
        const uint32_t stream = OpenDecoding(path);
        EXPECT_TRUE(BASS_MIDI_StreamSetTempoFactor(stream, tempoFactor));
        for (uint32_t channel = 0; channel < 16; ++channel)
            BASS_MIDI_StreamEvent(stream, channel, MIDI_EVENT_TRANSPOSE, uint32_t(100 + semitones));
        return stream;
    }

    // The whole conversion's audio; `usedSegments` tells whether the first
    // block was rendered in segments.
    std::vector<int16_t> Convert(const std::string& path, int tempoPercent, int semitones, bool* usedSegments = nullptr) {
        const uint32_t stream = OpenConversion(path, 100.0f / float(tempoPercent), semitones);
        std::vector<int16_t> audio;
        Pump(stream, kBlockBytes, &audio);
        if (usedSegments) *usedSegments = InSegments(stream);
        Pump(stream, UINT64_MAX, &audio);
        BASS_StreamFree(stream);
        return audio;
    }

    // The conversion rendered in order, the reference; what follows renders
    // with `workers` threads in segments of `segmentSeconds`.
    std::vector<int16_t> ReferenceInOrder(const std::string& path, int tempoPercent, int semitones,
                                          double segmentSeconds, int workers) {
        UseWorkers(1, segmentSeconds);
        std::vector<int16_t> inOrder = Convert(path, tempoPercent, semitones);
        UseWorkers(workers, segmentSeconds);
        return inOrder;
    }
};

// Frames where the level rises by `factor` within 5 ms: a note starts.
std::vector<size_t> Onsets(const std::vector<float>& mono, double factor) {
    constexpr size_t kWindow = 220;
    const auto envelope = testsupport::RmsEnvelope(mono, kWindow);
    std::vector<size_t> onsets;
    for (size_t i = 1; i < envelope.size(); ++i)
        if (envelope[i] > 0.004 && envelope[i] > factor * envelope[i - 1]) onsets.push_back(i * kWindow);
    return onsets;
}

// Every clear onset of `a` has at least a weak one in `b` within a block.
void ExpectOnsetsFound(const std::vector<float>& a, const std::vector<float>& b, const char* what) {
    const auto clear = Onsets(a, 2.0);
    const auto weak = Onsets(b, 1.3);
    for (size_t onset : clear) {
        const bool found = std::any_of(weak.begin(), weak.end(), [&](size_t o) {
            return std::abs(double(o) - double(onset)) <= kBlockFrames;
        });
        EXPECT_TRUE(found) << what << " onset at frame " << onset;
    }
}

// Two renderings of one song (of one length) sound the same: the same
// 20 ms envelope and level, every note starting within a block of its time.
void ExpectSameSound(const std::vector<int16_t>& inOrder, const std::vector<int16_t>& segmented) {
    const auto a = testsupport::MonoOfStereo(inOrder);
    const auto b = testsupport::MonoOfStereo(segmented);
    EXPECT_GE(testsupport::Correlation(testsupport::RmsEnvelope(a, kEnvelopeWindow),
                                       testsupport::RmsEnvelope(b, kEnvelopeWindow)),
              0.99);
    EXPECT_NEAR(20 * std::log10(testsupport::Rms(b) / testsupport::Rms(a)), 0.0, 0.5);
    EXPECT_FALSE(Onsets(a, 2.0).empty());
    ExpectOnsetsFound(a, b, "in order");
    ExpectOnsetsFound(b, a, "segmented");
}

class SoundEquality : public SegmentTest, public ::testing::WithParamInterface<SongCase> {
protected:
    void SetUp() override {
        fontSpec_.SetReleaseSeconds(GetParam().releaseSeconds);
        PumpTest::SetUp();
    }
};

TEST_P(SoundEquality, SegmentsSoundAsRenderingInOrder) {
    const SongCase& c = GetParam();
    MidiFile song = c.song();
    const std::string path = WriteSong(song);
    const std::vector<int16_t> inOrder = ReferenceInOrder(path, c.tempoPercent, c.semitones, c.segmentSeconds, 3);
    bool usedSegments = false;
    const std::vector<int16_t> segmented = Convert(path, c.tempoPercent, c.semitones, &usedSegments);
    ASSERT_TRUE(usedSegments);

    ASSERT_EQ(segmented.size(), inOrder.size());
    ExpectSameSound(inOrder, segmented);

    // Where segments meet, no step beyond what the music itself makes
    // around that point (half a second either side).
    const size_t segmentFrames = size_t(std::lround(c.segmentSeconds * kRate));
    for (size_t boundary = segmentFrames; boundary < segmented.size() / 2; boundary += segmentFrames) {
        const int own = testsupport::LargestStep(inOrder, boundary - kRate / 2, boundary + kRate / 2);
        EXPECT_LE(testsupport::LargestStep(segmented, boundary - 64, boundary + 512), own) << "at frame " << boundary;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Songs, SoundEquality,
    ::testing::Values(SongCase{"busy song", [] { return BusySong(9); }, 100, 0, 2.0},
                      SongCase{"busy song", [] { return BusySong(9); }, 50, 5, 3.0},
                      SongCase{"drone", [] { return DroneSong(16); }, 100, 0, 2.5},
                      SongCase{"drone", [] { return DroneSong(16); }, 50, 5, 5.0},
                      SongCase{"many tempos", testsupport::ManyTempoSong, 100, 0, 1.5, 0.02},
                      SongCase{"many tempos", testsupport::ManyTempoSong, 50, 5, 2.5, 0.02},
                      SongCase{"three tempos", testsupport::ThreeTempoSong, 100, 0, 0.7, 0.02},
                      SongCase{"three tempos", testsupport::ThreeTempoSong, 50, 5, 1.1, 0.02},
                      SongCase{"steady", [] { return testsupport::SteadySong(9); }, 100, 0, 2.0, 0.02},
                      SongCase{"steady", [] { return testsupport::SteadySong(9); }, 50, 5, 2.0, 0.02}));

TEST_F(SegmentTest, AMixerOverASegmentedStreamGetsTheSameSong) {
    MidiFile song = BusySong(6);
    const std::string path = WriteSong(song);
    std::vector<int16_t> audio[2];
    for (int workers : {1, 3}) {
        UseWorkers(workers, 1.0);
        const Conversion c = OpenThroughMixer(path, 48000, 1);
        Pump(c.main, kBlockBytes, &audio[workers > 1]);
        EXPECT_EQ(InSegments(c.source), workers > 1);
        Pump(c.main, UINT64_MAX, &audio[workers > 1]);
        Free(c);
    }
    ASSERT_EQ(audio[1].size(), audio[0].size());
    std::vector<float> mono[2];
    for (int i : {0, 1})
        for (int16_t sample : audio[i]) mono[i].push_back(sample / 32768.0f);
    EXPECT_GE(testsupport::Correlation(testsupport::RmsEnvelope(mono[0], 960), testsupport::RmsEnvelope(mono[1], 960)),
              0.99);
}

TEST_F(SegmentTest, OneWorkerRendersInOrder) {
    MidiFile song = BusySong(4);
    const std::string path = WriteSong(song);
    UseWorkers(1, 1.0);
    bool usedSegments = true;
    Convert(path, 100, 0, &usedSegments);
    EXPECT_FALSE(usedSegments);
}

// A stream's own limit on its threads: 1 renders in order whatever the
// engine would choose, more lets it split.
TEST_F(SegmentTest, AStreamsThreadLimitDecidesBetweenSegmentsAndOrder) {
    MidiFile song = BusySong(4);
    const std::string path = WriteSong(song);
    UseWorkers(4, 1.0);
    struct Case {
        uint32_t threads;
        bool segments;
    };
    for (const Case c : {Case{1, false}, Case{2, true}, Case{0, true}}) {
        const uint32_t stream = OpenConversion(path, 1.0f, 0);
        ASSERT_TRUE(BASS_MIDI_StreamSetThreads(stream, c.threads));
        Pump(stream, kBlockBytes, nullptr);
        EXPECT_EQ(InSegments(stream), c.segments) << c.threads << " threads";
        BASS_StreamFree(stream);
    }
    EXPECT_FALSE(BASS_MIDI_StreamSetThreads(0x7FFFFFFF, 1));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
}

// What leaves the segments, done 2 s into the song; the rest of the song is
// then rendered in order and still has the song's length.
struct Interruption {
    const char* name;
    std::function<void(uint32_t stream)> act;
};

std::ostream& operator<<(std::ostream& os, const Interruption& i) { return os << i.name; }

class LeavingSegments : public SegmentTest, public ::testing::WithParamInterface<Interruption> {};

TEST_P(LeavingSegments, RendersTheRestInOrder) {
    MidiFile song = BusySong(6);
    const std::string path = WriteSong(song);
    const std::vector<int16_t> inOrder = ReferenceInOrder(path, 100, 0, 1.0, 3);
    const uint32_t stream = OpenConversion(path, 1.0f, 0);
    std::vector<int16_t> audio;
    Pump(stream, 2 * kBytesPerSecond, &audio);
    ASSERT_TRUE(InSegments(stream));
    // The segments bring the sound: the stream makes its synthesizer only to go on without them.
    EXPECT_FALSE(HasOwnSynth(stream));
    const size_t left = audio.size() / 2;
    GetParam().act(stream);
    Pump(stream, kBlockBytes, &audio);
    EXPECT_FALSE(InSegments(stream));
    EXPECT_TRUE(HasOwnSynth(stream));
    Pump(stream, UINT64_MAX, &audio);
    ASSERT_EQ(audio.size(), inOrder.size());
    // The pad and the notes the pedal holds there go on sounding.
    const auto after = [&](const std::vector<int16_t>& a) { return testsupport::Rms(Left(a, left, kRate / 2)); };
    EXPECT_NEAR(20 * std::log10(after(audio) / after(inOrder)), 0.0, 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, LeavingSegments,
    ::testing::Values(
        Interruption{"an event sent", [](uint32_t s) { BASS_MIDI_StreamEvent(s, 0, MIDI_EVENT_TRANSPOSE, 100); }},
        Interruption{"a tempo factor changed and changed back",
                     [](uint32_t s) {
                         BASS_MIDI_StreamSetTempoFactor(s, 2.0f);
                         BASS_MIDI_StreamSetTempoFactor(s, 1.0f);
                     }},
        Interruption{"a font set again", [](uint32_t s) {
                         BASS_MIDI_FONT font{};
                         BASS_MIDI_StreamGetFonts(s, &font, 1);
                         const BASS_MIDI_FONT none{};
                         BASS_MIDI_StreamSetFonts(s, &none, 0);
                         BASS_MIDI_StreamSetFonts(s, &font, 1);
                     }},
        Interruption{"a font volume change", [](uint32_t s) {
                         BASS_MIDI_FONT font{};
                         BASS_MIDI_StreamGetFonts(s, &font, 1);
                         BASS_MIDI_FontSetVolume(font.font, 0.999f);
                     }}));

// With more workers than segments, the idle one takes over the second part
// of a segment being rendered: still the same sound, and no step anywhere
// beyond what the music itself makes around it (where the split falls is
// not known; away from it, the two renderings differ by a few steps).
TEST_F(SegmentTest, AWorkerTakingOverPartOfAnothersSegmentSoundsTheSame) {
    MidiFile song = BusySong(14);
    const std::string path = WriteSong(song);
    const std::vector<int16_t> inOrder = ReferenceInOrder(path, 100, 0, 10.0, 4);
    const uint32_t stream = OpenConversion(path, 1.0f, 0);
    std::vector<int16_t> segmented;
    Pump(stream, UINT64_MAX, &segmented);
    auto s = engine::FindChannel<engine::MidiStream>(stream);
    ASSERT_TRUE(s && s->InSegments());
    EXPECT_GE(s->SegmentSplits(), 1u);
    BASS_StreamFree(stream);

    ASSERT_EQ(segmented.size(), inOrder.size());
    ExpectSameSound(inOrder, segmented);
    const size_t frames = segmented.size() / 2;
    for (size_t at = kRate / 2; at + kRate < frames; at += kRate / 4) {
        const int own = testsupport::LargestStep(inOrder, at - kRate / 2, at + kRate);
        EXPECT_LE(testsupport::LargestStep(segmented, at, at + kRate / 4), own * 21 / 20) << "at frame " << at;
    }
}

// Short notes through full reverb and chorus, none held across a boundary:
// what the effects' own modulation makes of them is all a segment could
// change. Their modulation must run in step with rendering in order, so the
// segments give the same sound, not only the same envelope.
TEST_F(SegmentTest, TheReverbAndChorusModulateInStepWithRenderingInOrder) {
    MidiFile song(1, kDivision);
    auto& notes = song.AddTrack();
    notes.Control(0, 91, 127).Control(0, 93, 127);
    for (uint32_t beat = 0; beat < 48; ++beat)
        notes.At(beat * kDivision / 2).Note(0, uint8_t(60 + beat % 5), 110, kDivision / 8);
    const std::string path = WriteSong(song);
    const std::vector<int16_t> inOrder = ReferenceInOrder(path, 100, 0, 2.0, 3);
    bool usedSegments = false;
    const std::vector<int16_t> segmented = Convert(path, 100, 0, &usedSegments);
    ASSERT_TRUE(usedSegments);
    ASSERT_EQ(segmented.size(), inOrder.size());
    // The difference stays 40 dB below the music.
    double music = 0, difference = 0;
    for (size_t i = 0; i < inOrder.size(); ++i) {
        music += double(inOrder[i]) * inOrder[i];
        difference += double(segmented[i] - inOrder[i]) * (segmented[i] - inOrder[i]);
    }
    ASSERT_GT(music, 0);
    EXPECT_LT(10 * std::log10(difference / music), -40.0);
}

// The segments are fitted to the song's length as the conversion renders it:
// with every tempo event scaled, and the start tempo the conversion sets.
TEST_F(SegmentTest, TheSongsLengthIsForeseenToTheFrame) {
    MidiFile song = BusySong(4);
    const std::string path = WriteSong(song);
    const std::vector<uint8_t> bytes = song.Build();
    auto parsed = std::make_shared<engine::MidiSong>();
    ASSERT_EQ(engine::ReadMidi(bytes.data(), bytes.size(), *parsed), engine::MidiReadResult::Ok);
    UseWorkers(1, 1.0);
    for (int percent : {100, 50, 37, 200}) {
        const float factor = 100.0f / float(percent);
        engine::MidiSequencer start(parsed, kRate);
        start.AttachEvents(parsed);
        start.SetTempoFactor(factor);
        EXPECT_EQ(engine::ScaledSongFrames(start), Convert(path, percent, 0).size() / 2) << percent << "%";
    }
}

TEST_F(SegmentTest, SeekLeavesTheSegments) {
    MidiFile song = BusySong(6);
    UseWorkers(3, 1.0);
    const uint32_t stream = OpenConversion(WriteSong(song), 1.0f, 0);
    std::vector<int16_t> audio;
    Pump(stream, kBlockBytes, &audio);
    ASSERT_TRUE(InSegments(stream));
    ASSERT_TRUE(BASS_ChannelSetPosition(stream, 2 * kBytesPerSecond));
    EXPECT_FALSE(InSegments(stream));
    EXPECT_GT(Pump(stream), 0u);
}

TEST_F(SegmentTest, UnforeseenTempoFromTheSyncLeavesTheSegmentsWithTheSameTiming) {
    MidiFile song = BusySong(6);
    const std::string path = WriteSong(song);
    const std::vector<int16_t> inOrder = ReferenceInOrder(path, 80, 0, 1.0, 3);
    // The segments expect the song's own tempos; the sync sets others.
    float syncFactor = 100.0f / 80.0f;
    const uint32_t stream = OpenConversion(path, 1.0f, 0);
    BASS_ChannelSetSync(stream, BASS_SYNC_MIXTIME | BASS_SYNC_MIDI_EVENT, MIDI_EVENT_TEMPO, ScaleTempo, &syncFactor);
    std::vector<int16_t> audio;
    Pump(stream, UINT64_MAX, &audio);
    EXPECT_FALSE(InSegments(stream));
    EXPECT_EQ(audio.size(), inOrder.size());
}

TEST_F(SegmentTest, TempoSyncsFireInSongOrderAtTheirPositions) {
    struct Log {
        std::vector<uint64_t> positions;
    };
    auto record = [](uint32_t, uint32_t channel, uint32_t, void* user) {
        static_cast<Log*>(user)->positions.push_back(BASS_ChannelGetPosition(channel));
    };
    MidiFile song = BusySong(5);
    const std::string path = WriteSong(song);
    std::vector<uint64_t> seen[2];
    for (int workers : {1, 3}) {
        UseWorkers(workers, 1.0);
        Log log;
        const uint32_t stream = OpenDecoding(path);
        BASS_MIDI_StreamSetTempoFactor(stream, 2.0f);
        BASS_ChannelSetSync(stream, BASS_SYNC_MIXTIME | BASS_SYNC_MIDI_EVENT, MIDI_EVENT_TEMPO, record, &log);
        Pump(stream, kBlockBytes);
        EXPECT_EQ(InSegments(stream), workers > 1);
        Pump(stream);
        seen[workers > 1] = log.positions;
        BASS_StreamFree(stream);
    }
    EXPECT_EQ(seen[1], seen[0]);
    EXPECT_EQ(seen[1].size(), 5u * 4u);
    EXPECT_TRUE(std::is_sorted(seen[1].begin(), seen[1].end()));
}

}  // namespace
