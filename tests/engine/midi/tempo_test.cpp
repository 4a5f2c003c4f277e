// Tempo: the override event, the mix-time sync at the song's tempo events,
// and the stream's tempo factor, which scales every tempo of the song.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tests/engine/engine_fixture.h"

using namespace enginetest;
using testsupport::MidiFile;

namespace {

class TempoTest : public EngineTest {};

// 0.5 s at 120 bpm, a tempo event at tick 480 (same tempo), 0.5 s more.
MidiFile SongWithOneTempoEvent(uint32_t secondTempo = 500000) {
    MidiFile f(1, 480);
    f.AddTrack().Tempo(500000).At(480).Tempo(secondTempo).At(960).EndOfTrack();
    f.AddTrack().Note(0, 69, 100, 900);
    return f;
}

struct SyncLog {
    int calls = 0;
    uint64_t positionAtCall = 0;
    uint32_t tempoAtCall = 0;
    uint32_t send = 0;  // tempo to send from the callback, 0 for none
};

void RecordTempoSync(uint32_t, uint32_t channel, uint32_t, void* user) {
    auto* log = static_cast<SyncLog*>(user);
    ++log->calls;
    log->positionAtCall = BASS_ChannelGetPosition(channel);
    log->tempoAtCall = BASS_MIDI_StreamGetEvent(channel, 0, MIDI_EVENT_TEMPO);
    if (log->send) BASS_MIDI_StreamEvent(channel, 0, MIDI_EVENT_TEMPO, log->send);
}

TEST_F(TempoTest, OverrideLastsUntilTheSongsNextTempoEvent) {
    // No tempo event at the start; one at tick 480.
    MidiFile song(1, 480);
    song.AddTrack().Note(0, 69, 100, 400).At(480).Tempo(500000).At(960).EndOfTrack();
    const uint32_t stream = OpenDecoding(WriteSong(song));
    ASSERT_TRUE(BASS_MIDI_StreamEvent(stream, 0, MIDI_EVENT_TEMPO, 1000000));
    EXPECT_EQ(BASS_MIDI_StreamGetEvent(stream, 0, MIDI_EVENT_TEMPO), 1000000u);
    // First half at half speed (1 s), second half at the song's tempo (0.5 s).
    EXPECT_NEAR(Seconds(RenderAll(stream)), 1.5, 2.0 / kRate);
    EXPECT_EQ(BASS_MIDI_StreamGetEvent(stream, 0, MIDI_EVENT_TEMPO), 500000u);
}

TEST_F(TempoTest, SyncFiresAtTheExactSampleAfterTheTempoTookEffect) {
    MidiFile song = SongWithOneTempoEvent(400000);
    const uint32_t stream = OpenDecoding(WriteSong(song));
    SyncLog log;
    log.send = 1000000;  // the second half then takes 1 s instead of 0.4 s
    ASSERT_NE(BASS_ChannelSetSync(stream, BASS_SYNC_MIXTIME | BASS_SYNC_MIDI_EVENT, MIDI_EVENT_TEMPO,
                                  RecordTempoSync, &log),
              0u);
    const auto audio = RenderAll(stream);
    // Two tempo events: tick 0 and tick 480.
    EXPECT_EQ(log.calls, 2);
    EXPECT_EQ(log.tempoAtCall, 400000u);
    EXPECT_NEAR(double(log.positionAtCall), 0.5 * kBytesPerSecond, 4.0);
    // Tick 0's sync set 1000000 too: 480 ticks at 1 s per quarter, then 480 more.
    EXPECT_NEAR(Seconds(audio), 2.0, 2.0 / kRate);
}

TEST_F(TempoTest, TempoSentByTheProgramTriggersNoSync) {
    MidiFile song = SongWithOneTempoEvent();
    const uint32_t stream = OpenDecoding(WriteSong(song));
    SyncLog log;
    BASS_ChannelSetSync(stream, BASS_SYNC_MIXTIME | BASS_SYNC_MIDI_EVENT, MIDI_EVENT_TEMPO, RecordTempoSync, &log);
    BASS_MIDI_StreamEvent(stream, 0, MIDI_EVENT_TEMPO, 600000);
    BASS_MIDI_StreamEvent(stream, 0, MIDI_EVENT_TEMPO, 500000);
    EXPECT_EQ(log.calls, 0);
    RenderAll(stream);
    EXPECT_EQ(log.calls, 2);
}

TEST_F(TempoTest, BadTempoValuesAreRefused) {
    MidiFile song = SongWithOneTempoEvent();
    const uint32_t stream = OpenDecoding(WriteSong(song));
    EXPECT_FALSE(BASS_MIDI_StreamEvent(stream, 0, MIDI_EVENT_TEMPO, 0));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
    EXPECT_FALSE(BASS_MIDI_StreamEvent(stream, 0, 12345, 1));
    EXPECT_EQ(BASS_MIDI_StreamGetEvent(stream, 0, MIDI_EVENT_TEMPO), 500000u);
}

TEST_F(TempoTest, TemposUpToFourTimesTheSlowestOfAFileAreTaken) {
    MidiFile song = SongWithOneTempoEvent();
    const uint32_t stream = OpenDecoding(WriteSong(song));
    const struct {
        uint32_t tempo;
        bool taken;
    } cases[] = {{1, true}, {0xFFFFFF, true}, {0xFFFFFF + 1, true}, {4 * 0xFFFFFF, true}, {4 * 0xFFFFFF + 1, false},
                 {0xFFFFFFFF, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tempo);
        BASS_MIDI_StreamEvent(stream, 0, MIDI_EVENT_TEMPO, 500000);
        EXPECT_EQ(BASS_MIDI_StreamEvent(stream, 0, MIDI_EVENT_TEMPO, c.tempo), c.taken);
        EXPECT_EQ(BASS_ErrorGetCode(), c.taken ? BASS_OK : BASS_ERROR_ILLPARAM);
        EXPECT_EQ(BASS_MIDI_StreamGetEvent(stream, 0, MIDI_EVENT_TEMPO), c.taken ? c.tempo : 500000u);
    }
}

class ScaledTempo : public EngineTest, public ::testing::WithParamInterface<float> {};

TEST_P(ScaledTempo, EveryTempoChangeIsKeptAndScaled) {
    // 400 tempo changes, one every 48 ticks, alternating fast and slow.
    MidiFile song(1, 480);
    auto& conductor = song.AddTrack();
    for (uint32_t i = 0; i < 400; ++i) conductor.At(i * 48).Tempo(i % 2 ? 300000 : 700000);
    conductor.At(400 * 48).EndOfTrack();
    auto& notes = song.AddTrack();
    for (uint32_t i = 0; i < 80; ++i) notes.At(i * 240).Note(0, 69, 100, 200);
    const uint32_t stream = OpenDecoding(WriteSong(song));
    const double songSeconds = BASS_ChannelBytes2Seconds(stream, BASS_ChannelGetLength(stream));
    // 200 * 48 ticks at 0.7 s and 200 * 48 at 0.3 s per quarter.
    EXPECT_NEAR(songSeconds, 200 * 0.1 * 0.7 + 200 * 0.1 * 0.3, 1e-3);

    const float factor = GetParam();
    ASSERT_TRUE(BASS_MIDI_StreamSetTempoFactor(stream, factor));
    EXPECT_EQ(BASS_MIDI_StreamGetEvent(stream, 0, MIDI_EVENT_TEMPO), uint32_t(std::nearbyint(500000 * factor)));
    const auto audio = RenderAll(stream);
    EXPECT_NEAR(Seconds(audio), songSeconds * factor, 4.0 / kRate);
    EXPECT_EQ(BASS_ChannelGetPosition(stream), BASS_ChannelGetLength(stream));
}

// A fermata written at 4.5 s per quarter, played at 25 %: its scaled tempo
// lies beyond what a file can hold and must still apply.
TEST_F(TempoTest, AVerySlowPassageAtAQuarterOfItsSpeedIsScaled) {
    MidiFile song(1, 480);
    song.AddTrack().Tempo(500000).At(480).Tempo(4500000).At(960).Tempo(500000).At(1440).EndOfTrack();
    song.AddTrack().Note(0, 69, 100, 1400);
    const uint32_t stream = OpenDecoding(WriteSong(song));
    EXPECT_NEAR(BASS_ChannelBytes2Seconds(stream, BASS_ChannelGetLength(stream)), 0.5 + 4.5 + 0.5, 1e-4);
    ASSERT_TRUE(BASS_MIDI_StreamSetTempoFactor(stream, 4.0f));
    EXPECT_NEAR(Seconds(RenderAll(stream)), 4 * (0.5 + 4.5 + 0.5), 4.0 / kRate);
    EXPECT_EQ(BASS_ChannelGetPosition(stream), BASS_ChannelGetLength(stream));
}

// The factor changes what is still to play, not what has played, and the
// song time of the position carries on where it was.
TEST_F(TempoTest, AFactorSetHalfwayPlaysTheRestAtTheNewTempo) {
    MidiFile song(1, 480);
    song.AddTrack().Tempo(500000).At(8 * 480).EndOfTrack();  // 4 s
    song.AddTrack().Note(0, 69, 100, 8 * 480);
    const uint32_t stream = OpenDecoding(WriteSong(song));
    std::vector<int16_t> first(size_t(kRate) * 2 * 2);  // 2 s
    ASSERT_EQ(BASS_ChannelGetData(stream, first.data(), uint32_t(first.size() * 2)), first.size() * 2);
    ASSERT_TRUE(BASS_MIDI_StreamSetTempoFactor(stream, 2.0f));
    EXPECT_EQ(BASS_MIDI_StreamGetEvent(stream, 0, MIDI_EVENT_TEMPO), 1000000u);
    EXPECT_NEAR(BASS_ChannelBytes2Seconds(stream, BASS_ChannelGetPosition(stream)), 2.0, 1e-3);
    EXPECT_NEAR(Seconds(RenderAll(stream)), 2 * 2.0, 4.0 / kRate);
}

// After a jump the tempo in force there plays, scaled; an event sent
// overrides it only until the song's next tempo event.
TEST_F(TempoTest, ASeekAndAnOverrideKeepTheFactor) {
    MidiFile song(1, 480);
    song.AddTrack().Tempo(500000).At(4 * 480).Tempo(1000000).At(8 * 480).Tempo(250000).At(12 * 480).EndOfTrack();
    song.AddTrack().Note(0, 69, 100, 12 * 480);
    const uint32_t stream = OpenDecoding(WriteSong(song));
    ASSERT_TRUE(BASS_MIDI_StreamSetTempoFactor(stream, 0.5f));
    ASSERT_TRUE(BASS_ChannelSetPosition(stream, BASS_ChannelSeconds2Bytes(stream, 3.0f)));  // in the slow part
    EXPECT_EQ(BASS_MIDI_StreamGetEvent(stream, 0, MIDI_EVENT_TEMPO), 500000u);
    ASSERT_TRUE(BASS_MIDI_StreamEvent(stream, 0, MIDI_EVENT_TEMPO, 2000000));
    EXPECT_EQ(BASS_MIDI_StreamGetEvent(stream, 0, MIDI_EVENT_TEMPO), 2000000u);
    // Song seconds 3 to 6 hold three slow beats, at 2 s (overridden), then
    // four fast beats at 0.125 s (the song's own, scaled).
    EXPECT_NEAR(Seconds(RenderAll(stream)), 3 * 2.0 + 4 * 0.125, 4.0 / kRate);
    EXPECT_EQ(BASS_MIDI_StreamGetEvent(stream, 0, MIDI_EVENT_TEMPO), 125000u);
}

TEST_F(TempoTest, AFactorOutOfRangeIsRefused) {
    MidiFile song = SongWithOneTempoEvent();
    const uint32_t stream = OpenDecoding(WriteSong(song));
    for (float factor : {0.0f, -1.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_FALSE(BASS_MIDI_StreamSetTempoFactor(stream, factor)) << factor;
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
    }
    EXPECT_EQ(BASS_MIDI_StreamGetEvent(stream, 0, MIDI_EVENT_TEMPO), 500000u);
}

INSTANTIATE_TEST_SUITE_P(Factors, ScaledTempo, ::testing::Values(1.0f, 2.0f, 0.5f, 4.0f),
                         [](const auto& info) { return "factor" + std::to_string(int(info.param * 100)); });

}  // namespace
