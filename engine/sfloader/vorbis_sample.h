// Decoding one compressed SF3 sample: an Ogg Vorbis stream held in memory,
// read through libsndfile exactly as FluidSynth reads it (16-bit, mono).
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

namespace engine {

// Decodes `stream` into `pcm`. Every decoded frame is taken from
// `framesLeft`, shared by all decodes of one font, so a small damaged or
// hostile stream cannot make the output grow without bound.
// Returns BASS_OK; BASS_ERROR_FILEFORM if the stream is not mono audio,
// is damaged, ends before the length it declares or exhausts framesLeft;
// BASS_ERROR_MEM if memory runs out.
int DecodeVorbisSample(std::span<const uint8_t> stream, std::atomic<int64_t>& framesLeft,
                       std::vector<int16_t>& pcm);

}  // namespace engine
