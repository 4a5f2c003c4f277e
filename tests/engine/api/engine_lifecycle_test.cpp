// Starting and stopping the engine, and the per-thread error code.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "engine/audio_engine.h"
#include "tests/support/midi_builder.h"

namespace {

// Checks starting and stopping the engine with BASS_Init and BASS_Free, the error code each
// failure leaves, and that the last error code is kept per thread. Every test runs on SDL's dummy
// audio driver, and TearDown frees the engine so that each test begins with it stopped.
class EngineLifecycle : public ::testing::Test {
protected:
    void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
    void TearDown() override {
        // Stops whatever a test left running; its result is ignored because some tests never start
        // the engine.
        BASS_Free();
        // Restores the driver a test may have changed, as NoUsableOutputFailsWithACode does.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
};

TEST_F(EngineLifecycle, StartsOnTheDefaultDeviceOnceUntilFreed) {
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);
    EXPECT_FALSE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);
    EXPECT_TRUE(BASS_Free());
    // A second stop fails because the engine is no longer running.
    EXPECT_FALSE(BASS_Free());
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));  // and again after a stop
}

TEST_F(EngineLifecycle, NoUsableOutputFailsWithACode) {
    // An unknown SDL driver leaves no output to open.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_FALSE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DRIVER);
    // Nothing works afterwards, quietly.
    EXPECT_EQ(BASS_MIDI_StreamCreateFile(false, "song.mid", 0, 0, 0, 0), 0u);
    // Calls made while the engine is down fail with the not-initialised code.
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
}

TEST_F(EngineLifecycle, BadDeviceOrRateIsRefused) {
    // Device 99 does not exist, and 100 Hz is refused as a format.
    EXPECT_FALSE(BASS_Init(99, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
    EXPECT_FALSE(BASS_Init(-1, 100, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FORMAT);
}

TEST_F(EngineLifecycle, FreeingTheEngineFreesItsStreams) {
    ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
    testsupport::MidiFile song;
    song.AddTrack().Note(0, 60, 100, 480);
    const auto bytes = song.Build();
    // Passing true makes the call read the song from memory, here from bytes.
    const uint32_t stream = BASS_MIDI_StreamCreateFile(true, bytes.data(), 0, bytes.size(), BASS_STREAM_DECODE, 0);
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(BASS_Free());
    ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
    // The stream went with the first engine, so its handle is unknown to the second.
    EXPECT_EQ(BASS_ChannelGetLength(stream), UINT64_MAX);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
}

TEST_F(EngineLifecycle, ErrorCodeBelongsToTheCallingThread) {
    EXPECT_FALSE(BASS_StreamFree(12345));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    int other = -1;
    // A fresh thread has made no call yet, so it sees BASS_OK while this thread keeps its own
    // code.
    std::thread([&] { other = BASS_ErrorGetCode(); }).join();
    EXPECT_EQ(other, BASS_OK);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
}

}  // namespace
