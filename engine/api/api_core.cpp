// Engine start, stop and error reporting.
#include "engine/audio_engine.h"
#include "core/engine_state.h"
#include "core/last_error.h"

using namespace engine;

bool BASS_Init(int device, uint32_t freq, uint32_t /*flags*/, void* /*win*/, const void* /*clsid*/) {
    EngineState& s = State();
    {
        std::lock_guard lock(s.mutex);
        if (s.initialized || s.starting) return Fail(BASS_ERROR_ALREADY, false);
        if (freq < 8000 || freq > 192000) return Fail(BASS_ERROR_FORMAT, false);
        s.starting = true;
    }
    // Opened without the lock: SDL holds its own device lock while its
    // callback runs, and the callback's syncs take ours.
    std::unique_ptr<OutputDevice> output;
    const int error = device == 0 ? BASS_OK : OutputDevice::Open(device, freq, output);
    std::lock_guard lock(s.mutex);
    s.starting = false;
    if (error) return Fail(error, false);
    s.device = std::move(output);
    s.rate = freq;
    s.initialized = true;
    return Succeed(true);
}

bool BASS_Free() {
    EngineState& s = State();
    std::shared_ptr<OutputDevice> device;
    std::unordered_map<uint32_t, std::shared_ptr<Channel>> channels;
    {
        std::lock_guard lock(s.mutex);
        if (!s.initialized) return Fail(BASS_ERROR_INIT, false);
        s.initialized = false;
        device = std::move(s.device);
        channels.swap(s.channels);
    }
    // Closing the device waits for its callback; only then are the channels
    // released, outside the lock. Fonts outlive the engine's start and stop.
    device.reset();
    channels.clear();
    return Succeed(true);
}

int BASS_ErrorGetCode() { return LastError(); }

