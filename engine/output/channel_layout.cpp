/*
 * Both overloads share one templated loop and differ only in the per-sample functions they pass:
 * the 16-bit one averages in 32 bits and copies samples unchanged, the float one also scales by
 * 1/32768.
 */
#include "output/channel_layout.h"

namespace engine {

namespace {

// `average` turns a left and a right sample into one; `copy` takes one sample over.
template <typename Out, typename Average, typename Copy>
void Convert(const int16_t* in, uint32_t inChannels, Out* out, uint32_t outChannels, size_t frames,
             Average average, Copy copy) {
    if (inChannels == 2 && outChannels == 1) {
        for (size_t i = 0; i < frames; ++i) out[i] = average(in[2 * i], in[2 * i + 1]);
    } else if (inChannels == 1 && outChannels == 2) {
        for (size_t i = 0; i < frames; ++i) out[2 * i] = out[2 * i + 1] = copy(in[i]);
    } else {
        // Any other pair of counts is copied sample for sample, frames × outChannels of them.
        for (size_t i = 0; i < frames * outChannels; ++i) out[i] = copy(in[i]);
    }
}

}  // namespace

void ConvertChannels(const int16_t* in, uint32_t inChannels, int16_t* out, uint32_t outChannels, size_t frames) {
    // The sum is taken in int32, so 32767 + 32767 cannot overflow; the division truncates toward
    // zero, so -3 and 0 give -1.
    Convert(
        in, inChannels, out, outChannels, frames,
        [](int32_t left, int32_t right) { return int16_t((left + right) / 2); }, [](int16_t v) { return v; });
}

void ConvertChannels(const int16_t* in, uint32_t inChannels, float* out, uint32_t outChannels, size_t frames) {
    // Dividing by 32768 maps -32768 to exactly -1.0 and 32767 to just under 1.0.
    constexpr float kScale = 1.0f / 32768.0f;
    Convert(
        in, inChannels, out, outChannels, frames,
        [](int32_t left, int32_t right) { return float(left + right) * (0.5f * kScale); },
        [](int16_t v) { return float(v) * kScale; });
}

}  // namespace engine
