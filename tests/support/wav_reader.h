// Reads WAV files back with libsndfile, a reader independent of ours.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct WavContent {
    int rate = 0;
    int channels = 0;
    std::vector<int16_t> samples;  // interleaved
    double Seconds() const { return rate && channels ? double(samples.size()) / channels / rate : 0; }
};

// Nothing when the file cannot be opened or read to its end.
std::optional<WavContent> ReadWav(const std::string& path);

}  // namespace testsupport
