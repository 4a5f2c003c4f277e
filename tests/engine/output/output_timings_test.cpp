// The output device counts the periods its callback missed: one whose
// channels took longer to render than the period lasts.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/channel.h"
#include "output/output_device.h"

namespace {

using namespace std::chrono_literals;

constexpr uint32_t kRate = 44100;

// Silence, rendered slowly for as many reads as asked.
class SlowChannel final : public engine::Channel {
public:
    SlowChannel() : Channel(1, kRate, 2, false) {}
    uint32_t Read(int16_t* out, uint32_t frames) override {
        // 4 bytes per frame: 16-bit stereo silence.
        std::memset(out, 0, size_t(frames) * 4);
        ++reads;
        // Each read sleeps while slowReads is positive and counts it down, so setting it to 2
        // makes exactly the next two reads slow.
        if (slowReads > 0) {
            --slowReads;
            std::this_thread::sleep_for(100ms);  // longer than any period the device may ask for
        }
        return frames;
    }
    bool Ended() const override { return false; }
    uint64_t LengthBytes() const override { return UINT64_MAX; }
    uint64_t PositionBytes() const override { return 0; }
    int SetPositionBytes(uint64_t) override { return 0; }

    // Both counters are atomic because the test thread writes and reads them while the device's
    // thread calls Read.
    std::atomic<int> slowReads{0};
    std::atomic<int> reads{0};
};

template <typename F>
bool WaitFor(F done) {
    // Polls every 5 ms and gives up after 5 s.
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

TEST(OutputTimingsTest, ASlowRenderingIsCountedAsAMissedPeriod) {
    // The last argument 0 keeps a driver already chosen in the environment and sets the dummy
    // driver only when none is set.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::unique_ptr<engine::OutputDevice> device;
    ASSERT_EQ(engine::OutputDevice::Open(-1, kRate, device), 0);
    auto channel = std::make_shared<SlowChannel>();
    channel->state = engine::PlayState::Playing;
    device->Start(channel);
    // Waiting for three periods first keeps the startup from counting toward the timings that are
    // reset next.
    ASSERT_TRUE(WaitFor([&] { return device->ReadTimings().periods >= 3; }));

    device->ResetTimings();
    channel->slowReads = 2;
    const int readsBefore = channel->reads;
    // Four more reads: the two slow ones, and at least two after them, so the device has had time
    // to count the misses.
    ASSERT_TRUE(WaitFor([&] { return channel->reads >= readsBefore + 4; }));
    const engine::OutputDevice::Timings timings = device->ReadTimings();
    EXPECT_GE(timings.missed, 2u);
    EXPECT_GE(timings.periods, 3u);
    EXPECT_GE(timings.longestRenderMs, 100.0);
    device->RemoveAll();
}

}  // namespace
