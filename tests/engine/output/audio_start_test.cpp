// SDL's audio started ahead of the first device: the device takes that start
// over, so closing it leaves SDL's audio as it was before anything started.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "output/output_device.h"

namespace {

TEST(AudioStart, TheFirstDeviceTakesOverTheStartMadeAheadAndClosingEndsIt) {
    ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "another test left SDL's audio running";
    ASSERT_TRUE(engine::OutputDevice::PrepareAudio());
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    for (int round = 0; round < 2; ++round) {  // the second device starts SDL's audio itself
        SCOPED_TRACE(round);
        std::unique_ptr<engine::OutputDevice> device;
        ASSERT_EQ(engine::OutputDevice::Open(-1, 44100, device), 0);
        device.reset();
        EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    }
}

}  // namespace
