// Converts interleaved 16-bit frames between mono and stereo. Stereo becomes
// mono as (left + right) / 2, which cannot clip (a sound on one side only
// comes out at half its level); mono becomes stereo with the same signal on
// both sides. Equal counts are copied.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

void ConvertChannels(const int16_t* in, uint32_t inChannels, int16_t* out, uint32_t outChannels, size_t frames);
// The same, as floats scaled to -1..1.
void ConvertChannels(const int16_t* in, uint32_t inChannels, float* out, uint32_t outChannels, size_t frames);

}  // namespace engine
