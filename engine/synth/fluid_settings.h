// The FluidSynth settings every synthesizer of the engine is made with.
#pragma once

#include <cstdint>

#include <fluidsynth.h>

namespace engine {

struct FluidSynthDeleter {
    void operator()(fluid_synth_t* synth) const;
};

// A synthesizer at `rate` Hz that owns its settings. It renders on the
// calling thread only: FluidSynth 2.3's extra render threads (synth.cpu-cores)
// sometimes start voices in the wrong block, which is audible.
fluid_synth_t* NewSynth(double rate);

// Sets the synthesizer's gain to FluidSynth's default times `level`.
void SetSynthLevel(fluid_synth_t* synth, float level);

// After how many frames the modulation of the synthesizer's reverb and
// chorus repeats; 0 when that is not a whole number of frames.
uint64_t EffectsPeriodFrames(fluid_synth_t* synth);

// Before FluidSynth's first use: it reports problems of user files (fonts,
// samples) on stderr, the engine through its own error codes instead; and
// none of FluidSynth's audio drivers is used.
void PrepareFluidSynth();

}  // namespace engine

namespace engine {

// Renders `frames` stereo frames as interleaved 16-bit samples, rounded
// without dither: silence stays digital silence.
void RenderInt16(fluid_synth_t* synth, int16_t* out, uint32_t frames);

// FluidSynth renders in blocks of this many frames and hands them out
// piecewise; events and gain changes take effect at the start of its next block.
constexpr uint32_t kSynthBlockFrames = 64;

}  // namespace engine
