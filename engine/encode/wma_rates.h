// The WMA bitrates offered for each sample rate and channel count.
#pragma once

#include <cstdint>

namespace engine {

// Bitrates in bits per second, highest first, ended by 0; nullptr when the
// format is not offered. The list lives as long as the program.
const uint32_t* WmaBitrates(uint32_t rate, uint32_t channels);

bool IsWmaFormatOffered(uint32_t rate, uint32_t channels, uint32_t bitrate);

}  // namespace engine
