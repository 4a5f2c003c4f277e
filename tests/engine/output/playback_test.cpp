// Playing through the output device (SDL's dummy driver, which consumes audio
// in real time): play, pause, stop, the end sync on the output thread, and
// the user-interface thread working on a stream while it plays.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "tests/engine/engine_fixture.h"

using namespace enginetest;
using namespace std::chrono_literals;
using testsupport::MidiFile;

namespace {

class PlaybackTest : public EngineTest {
protected:
    int Device() const override { return -1; }

    uint32_t OpenPlayed(double seconds) {
        MidiFile song(1, 480);
        auto& t = song.AddTrack();
        // With 480 ticks per quarter note at 500000 µs per quarter, one second is 960 ticks. Every
        // 240 ticks, a quarter second, the loop sets the tempo and starts a 200-tick note. For 0.6
        // s that gives notes at ticks 0, 240 and 480, and the end at tick 576.
        for (uint32_t tick = 0; tick < seconds * 960; tick += 240) t.At(tick).Tempo(500000).Note(0, 69, 100, 200);
        t.At(uint32_t(seconds * 960)).EndOfTrack();
        // Flags 0 give a stream that plays through the device instead of a decoding one.
        const uint32_t stream = BASS_MIDI_StreamCreateFile(false, WriteSong(song).c_str(), 0, 0, 0, 0);
        EXPECT_NE(stream, 0u) << BASS_ErrorGetCode();
        return stream;
    }

    // Waits until `done` holds or the deadline passes.
    template <typename F>
    static bool WaitFor(F done, std::chrono::milliseconds limit = 5000ms) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }
};

struct EndLog {
    std::atomic<int> calls{0};
    std::atomic<bool> onOtherThread{false};
    std::thread::id testThread = std::this_thread::get_id();
};

// Compares the calling thread with the one that built the EndLog, which is the test thread.
void RecordEnd(uint32_t, uint32_t, uint32_t, void* user) {
    auto* log = static_cast<EndLog*>(user);
    log->onOtherThread = std::this_thread::get_id() != log->testThread;
    ++log->calls;
}

TEST_F(PlaybackTest, PlaysPausesResumesAndEndsWithASyncOnTheOutputThread) {
    const uint32_t stream = OpenPlayed(0.6);
    EndLog log;
    ASSERT_NE(BASS_ChannelSetSync(stream, BASS_SYNC_END, 0, RecordEnd, &log), 0u);
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_STOPPED);
    ASSERT_TRUE(BASS_ChannelPlay(stream, false));
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_PLAYING);
    ASSERT_TRUE(WaitFor([&] { return BASS_ChannelGetPosition(stream) > 0; }));

    ASSERT_TRUE(BASS_ChannelPause(stream));
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_PAUSED);
    std::this_thread::sleep_for(30ms);  // let a callback that was running finish
    const uint64_t paused = BASS_ChannelGetPosition(stream);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(BASS_ChannelGetPosition(stream), paused);
    // Pausing a stream that is already paused fails.
    EXPECT_FALSE(BASS_ChannelPause(stream));

    ASSERT_TRUE(BASS_ChannelPlay(stream, false));
    ASSERT_TRUE(WaitFor([&] { return log.calls > 0; }));
    EXPECT_EQ(log.calls, 1);
    EXPECT_TRUE(log.onOtherThread);
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_STOPPED);
    EXPECT_EQ(BASS_ChannelGetPosition(stream), BASS_ChannelGetLength(stream));
}

TEST_F(PlaybackTest, StopKeepsThePositionAndRestartBeginsAgain) {
    const uint32_t stream = OpenPlayed(5.0);
    ASSERT_TRUE(BASS_ChannelPlay(stream, false));
    ASSERT_TRUE(WaitFor([&] { return BASS_ChannelGetPosition(stream) > kBytesPerSecond / 10; }));
    ASSERT_TRUE(BASS_ChannelStop(stream));
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_STOPPED);
    std::this_thread::sleep_for(30ms);
    const uint64_t stopped = BASS_ChannelGetPosition(stream);
    EXPECT_GT(stopped, 0u);

    // The seek is made while the stream is stopped. play(false) then continues from 2 s, while
    // play(true) starts again from the beginning, below 2 s.
    ASSERT_TRUE(BASS_ChannelSetPosition(stream, 2 * kBytesPerSecond));
    ASSERT_TRUE(BASS_ChannelPlay(stream, false));
    EXPECT_GE(BASS_ChannelGetPosition(stream), 2u * kBytesPerSecond);
    ASSERT_TRUE(BASS_ChannelPlay(stream, true));
    EXPECT_LT(BASS_ChannelGetPosition(stream), 2u * kBytesPerSecond);
}

// These are globals because the sync is set with a null user pointer. A factor of 2 turns 500000
// into 1000000 µs per quarter note.
float gFactor = 2.0f;
std::atomic<int> gTempoSyncs{0};
void ScaleTempo(uint32_t, uint32_t channel, uint32_t, void*) {
    const uint32_t t = BASS_MIDI_StreamGetEvent(channel, 0, MIDI_EVENT_TEMPO);
    // nearbyint rounds the scaled tempo to a whole number of microseconds.
    BASS_MIDI_StreamEvent(channel, 0, MIDI_EVENT_TEMPO, uint32_t(std::nearbyint(t * gFactor)));
    ++gTempoSyncs;
}

TEST_F(PlaybackTest, WorkOnAPlayingStreamFromAnotherThreadIsSafe) {
    const uint32_t stream = OpenPlayed(3.0);
    ASSERT_NE(BASS_ChannelSetSync(stream, BASS_SYNC_MIXTIME | BASS_SYNC_MIDI_EVENT, MIDI_EVENT_TEMPO, ScaleTempo,
                                  nullptr),
              0u);
    ASSERT_TRUE(BASS_ChannelPlay(stream, false));
    testsupport::SineSample s;
    s.frequency = 880;
    const std::string other = WriteFont(testsupport::Sf2Builder::Standard(s), "other.sf2");
    const uint32_t otherFont = BASS_MIDI_FontInit(other.c_str(), 0);
    ASSERT_NE(otherFont, 0u);

    const auto end = std::chrono::steady_clock::now() + 400ms;
    for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
        // Cycles through all 16 channels, with transpose values 88 to 112, which covers the whole
        // range accepted.
        BASS_MIDI_StreamEvent(stream, uint32_t(i % 16), MIDI_EVENT_TRANSPOSE, uint32_t(88 + i % 25));
        // Tempos from 400000 to 700000 in steps of 50000.
        BASS_MIDI_StreamEvent(stream, 0, MIDI_EVENT_TEMPO, uint32_t(400000 + i % 7 * 50000));
        // Alternates between the two fonts, with preset -1 and bank 0.
        const BASS_MIDI_FONT fontSet{i % 2 ? otherFont : font_, -1, 0};
        BASS_MIDI_StreamSetFonts(stream, &fontSet, 1);
        BASS_MIDI_FontSetVolume(font_, float(i % 3) / 2);
        // Every fifth pass seeks to (i % 40) / 20 s, somewhere from 0 to 1.95 s.
        if (i % 5 == 0) BASS_ChannelSetPosition(stream, uint64_t(i % 40) * kBytesPerSecond / 20);
        // The comma operator runs the pause and then the play as one statement under the if.
        if (i % 11 == 0) BASS_ChannelPause(stream), BASS_ChannelPlay(stream, false);
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_GT(gTempoSyncs.load(), 0);  // the song's tempo events reached the sync on the output thread
    // Freeing while the output thread may be rendering it.
    EXPECT_TRUE(BASS_StreamFree(stream));
    // A freed handle reports as stopped.
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_STOPPED);
    std::this_thread::sleep_for(50ms);
}

TEST_F(PlaybackTest, TwoStreamsPlayAtOnce) {
    const uint32_t a = OpenPlayed(0.5);
    const uint32_t b = OpenPlayed(0.5);
    ASSERT_TRUE(BASS_ChannelPlay(a, false));
    ASSERT_TRUE(BASS_ChannelPlay(b, false));
    ASSERT_TRUE(WaitFor([&] {
        return BASS_ChannelIsActive(a) == BASS_ACTIVE_STOPPED && BASS_ChannelIsActive(b) == BASS_ACTIVE_STOPPED;
    }));
    EXPECT_EQ(BASS_ChannelGetPosition(a), BASS_ChannelGetLength(a));
    EXPECT_EQ(BASS_ChannelGetPosition(b), BASS_ChannelGetLength(b));
}

}  // namespace
