#include "synth/fluid_settings.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numeric>

namespace engine {

void FluidSynthDeleter::operator()(fluid_synth_t* synth) const {
    if (!synth) return;
    fluid_settings_t* settings = fluid_synth_get_settings(synth);
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
}

fluid_synth_t* NewSynth(double rate) {
    PrepareFluidSynth();
    fluid_settings_t* settings = new_fluid_settings();
    if (!settings) return nullptr;
    fluid_settings_setnum(settings, "synth.sample-rate", rate);
    // Every stream serialises its own calls, so FluidSynth's lock is redundant.
    fluid_settings_setint(settings, "synth.threadsafe-api", 0);
    // Samples are read when a preset is first used: quick start with large fonts.
    fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
    // FluidSynth sets up its shared tables in the first synthesizer made,
    // unguarded; synthesizers are made on more than one thread.
    static std::once_flag firstSynth;
    fluid_synth_t* synth = nullptr;
    bool made = false;
    std::call_once(firstSynth, [&] {
        synth = new_fluid_synth(settings);
        made = true;
    });
    if (!made) synth = new_fluid_synth(settings);
    if (!synth) delete_fluid_settings(settings);
    return synth;
}

void SetSynthLevel(fluid_synth_t* synth, float level) {
    double defaultGain = 0.2;
    fluid_settings_getnum_default(fluid_synth_get_settings(synth), "synth.gain", &defaultGain);
    fluid_synth_set_gain(synth, float(defaultGain * level));
}

uint64_t EffectsPeriodFrames(fluid_synth_t* synth) {
    // FluidSynth's reverb modulates its delay lines at 1 Hz, its chorus at
    // the chorus speed.
    constexpr double kReverbModulationHz = 1.0;
    double rate = 0, chorusHz = 0;
    fluid_settings_getnum(fluid_synth_get_settings(synth), "synth.sample-rate", &rate);
    fluid_synth_get_chorus_group_speed(synth, 0, &chorusHz);
    // The chorus speed is kept as a float: 0.3 Hz reads back as 0.30000001.
    auto wholeFrames = [](double frames) {
        const double whole = std::round(frames);
        return whole >= 1 && std::abs(frames - whole) < 0.01 ? uint64_t(whole) : uint64_t(0);
    };
    const uint64_t reverb = wholeFrames(rate / kReverbModulationHz);
    const uint64_t chorus = chorusHz > 0 ? wholeFrames(rate / chorusHz) : 0;
    return reverb && chorus ? std::lcm(reverb, chorus) : 0;
}

void PrepareFluidSynth() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
        // The engine plays through its own device. FluidSynth's drivers would
        // look at the system's audio devices whenever settings are made, SDL's
        // among them, while the engine may be starting or stopping SDL audio
        // on another thread.
        const char* noDrivers[] = {nullptr};
        fluid_audio_driver_register(noDrivers);
    });
}

}  // namespace engine

namespace engine {

void RenderInt16(fluid_synth_t* synth, int16_t* out, uint32_t frames) {
    constexpr uint32_t kChunk = 1024;
    float buffer[kChunk * 2];
    while (frames > 0) {
        const uint32_t n = std::min(frames, kChunk);
        fluid_synth_write_float(synth, int(n), buffer, 0, 2, buffer, 1, 2);
        for (uint32_t i = 0; i < n * 2; ++i)
            out[i] = int16_t(std::lrint(std::clamp(buffer[i] * 32767.0f, -32768.0f, 32767.0f)));
        out += n * 2;
        frames -= n;
    }
}

}  // namespace engine
