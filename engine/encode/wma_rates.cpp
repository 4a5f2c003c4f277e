#include "encode/wma_rates.h"

namespace engine {

namespace {

// What FFmpeg's wmav2 encoder can be trusted with:
// - it refuses bitrates below 24 kbit/s;
// - its quantiser has a coarsest step, and a frame that does not fit the
//   bitrate even then is refused, which ends the encoding. Full-scale white
//   noise, the hardest 16-bit input, needs more than 48 (mono) / 56 (stereo)
//   kbit/s at 44100 and 48000 Hz, and more than 32 / 40 kbit/s at 32000 Hz;
//   each list starts at the first value that still takes that noise 1 dB
//   louder, so no song can stop a conversion halfway;
// - beyond the rate of the 16-bit PCM itself it only pads its frames, so no
//   list goes higher than that.
// Mono at 48000 Hz and stereo at 11025 Hz are not offered: the format
// settings never ask for them.
// Highest first: a refilled list selects its first entry, the best quality.
constexpr uint32_t k48000Stereo[] = {320000, 256000, 192000, 160000, 128000, 96000, 80000, 0};
constexpr uint32_t k44100Mono[] = {320000, 256000, 192000, 160000, 128000, 96000, 80000, 64000, 0};
constexpr uint32_t k44100Stereo[] = {320000, 256000, 192000, 160000, 128000, 96000, 80000, 0};
constexpr uint32_t k32000Mono[] = {320000, 256000, 192000, 160000, 128000, 96000, 80000, 64000, 48000, 0};
constexpr uint32_t k32000Stereo[] = {320000, 256000, 192000, 160000, 128000, 96000, 80000, 64000, 0};
constexpr uint32_t k22050[] = {320000, 256000, 192000, 160000, 128000, 96000,
                               80000,  64000,  48000,  40000,  32000,  24000, 0};
constexpr uint32_t k16000Mono[] = {256000, 192000, 160000, 128000, 96000, 80000, 64000, 48000, 40000, 32000, 24000, 0};
constexpr uint32_t k16000Stereo[] = {320000, 256000, 192000, 160000, 128000, 96000,
                                     80000,  64000,  48000,  40000,  32000,  24000, 0};
constexpr uint32_t k11025Mono[] = {160000, 128000, 96000, 80000, 64000, 48000, 40000, 32000, 24000, 0};
constexpr uint32_t k8000Mono[] = {128000, 96000, 80000, 64000, 48000, 40000, 32000, 24000, 0};
constexpr uint32_t k8000Stereo[] = {256000, 192000, 160000, 128000, 96000, 80000, 64000, 48000, 40000, 32000, 24000, 0};

struct Format {
    uint32_t rate;
    uint32_t channels;
    const uint32_t* bitrates;
};

constexpr Format kFormats[] = {
    {48000, 2, k48000Stereo}, {44100, 1, k44100Mono},   {44100, 2, k44100Stereo}, {32000, 1, k32000Mono},
    {32000, 2, k32000Stereo}, {22050, 1, k22050},       {22050, 2, k22050},       {16000, 1, k16000Mono},
    {16000, 2, k16000Stereo}, {11025, 1, k11025Mono},   {8000, 1, k8000Mono},     {8000, 2, k8000Stereo},
};

}  // namespace

const uint32_t* WmaBitrates(uint32_t rate, uint32_t channels) {
    for (const Format& format : kFormats)
        if (format.rate == rate && format.channels == channels) return format.bitrates;
    return nullptr;
}

bool IsWmaFormatOffered(uint32_t rate, uint32_t channels, uint32_t bitrate) {
    const uint32_t* list = WmaBitrates(rate, channels);
    if (!list || bitrate == 0) return false;
    for (; *list; ++list)
        if (*list == bitrate) return true;
    return false;
}

}  // namespace engine
