// The engine against FluidSynth's own MIDI player on the same song and font:
// the same length, the same notes at the same times, the same loudness.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include <fluidsynth.h>

#include "synth/fluid_settings.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/audio_analysis.h"

using namespace enginetest;
using testsupport::MidiFile;

namespace {

// Several channels, chords, drums, controllers, a pitch bend and tempo changes.
// The test font's pure sines beat audibly when two notes lie close in
// frequency, and sub-millisecond timing differences then change the level
// heard; so melody, chords and drums keep to separate ranges.
MidiFile BusySong() {
    MidiFile f(1, 384);
    auto& conductor = f.AddTrack();
    for (uint32_t i = 0; i < 12; ++i) conductor.At(i * 384).Tempo(i % 3 == 0 ? 600000 : 420000 + i * 10000);
    conductor.At(16 * 384).EndOfTrack();
    auto& melody = f.AddTrack();
    for (uint32_t i = 0; i < 30; ++i) melody.At(i * 192).Note(0, uint8_t(69 + i % 12), uint8_t(60 + i * 2), 150);
    f.AddTrack().At(2000).PitchBend(0, 12000).At(3000).PitchBend(0, 8192);
    auto& chords = f.AddTrack();
    chords.Control(1, 7, 90);
    for (uint32_t bar = 0; bar < 4; ++bar) {
        chords.At(bar * 1536).Control(1, 11, uint8_t(60 + bar * 20));
        for (uint8_t key : {55, 59, 62}) chords.Note(1, uint8_t(key + bar), 80, 1400);
    }
    auto& drums = f.AddTrack();
    for (uint32_t i = 0; i < 48; ++i) drums.At(i * 128).Note(9, i % 2 ? 35 : 42, 100, 60);  // 150 Hz and 1000 Hz
    return f;
}

// FluidSynth's player, timed by samples as its own file renderer does.
std::vector<int16_t> RenderWithFluidPlayer(const std::string& font, const std::string& song) {
    std::unique_ptr<fluid_synth_t, engine::FluidSynthDeleter> synth(engine::NewSynth(kRate));
    fluid_settings_setstr(fluid_synth_get_settings(synth.get()), "player.timing-source", "sample");
    EXPECT_NE(fluid_synth_sfload(synth.get(), font.c_str(), 1), FLUID_FAILED);
    fluid_player_t* player = new_fluid_player(synth.get());
    fluid_player_add(player, song.c_str());
    fluid_player_play(player);
    std::vector<int16_t> out;
    int16_t block[64 * 2];
    while (fluid_player_get_status(player) == FLUID_PLAYER_PLAYING) {
        engine::RenderInt16(synth.get(), block, 64);
        out.insert(out.end(), block, block + 128);
    }
    delete_fluid_player(player);
    return out;
}

class ReferenceTest : public EngineTest {};

TEST_F(ReferenceTest, MatchesFluidSynthsOwnPlayer) {
    MidiFile song = BusySong();
    const std::string path = WriteSong(song);
    const uint32_t stream = OpenDecoding(path);
    const double length = BASS_ChannelBytes2Seconds(stream, BASS_ChannelGetLength(stream));
    const auto ours = RenderAll(stream);
    const auto theirs = RenderWithFluidPlayer(Path("test.sf2"), path);

    EXPECT_NEAR(Seconds(ours), length, 1.0 / kRate);
    // The player renders two seconds past its last event for release tails.
    EXPECT_NEAR(Seconds(theirs) - 2.0, length, 0.01);

    constexpr size_t kWindow = kRate / 50;  // 20 ms
    const auto a = testsupport::RmsEnvelope(Left(ours), kWindow);
    const auto b = testsupport::RmsEnvelope(Left(theirs), kWindow);
    const size_t n = std::min(a.size(), b.size());
    ASSERT_GT(n, 100u);
    const double peak = *std::max_element(a.begin(), a.begin() + ptrdiff_t(n));
    ASSERT_GT(peak, 0.01);
    // Both place events on FluidSynth's 64-frame blocks, but the player
    // rounds to whole milliseconds and ticks: onsets may differ by about a
    // millisecond, which shows in the windows that hold them.
    double worst = 0, total = 0;
    for (size_t i = 0; i < n; ++i) {
        worst = std::max(worst, std::abs(a[i] - b[i]));
        total += std::abs(a[i] - b[i]);
    }
    EXPECT_LT(worst, 0.2 * peak);
    EXPECT_LT(total / double(n), 0.02 * peak);
    // Same notes: the pitch of a held chord region agrees.
    const auto leftOurs = Left(ours, kRate / 2, kRate / 4);
    const auto leftTheirs = Left(theirs, kRate / 2, kRate / 4);
    EXPECT_NEAR(testsupport::DominantFrequency(leftOurs, kRate), testsupport::DominantFrequency(leftTheirs, kRate), 2.0);
}

}  // namespace
