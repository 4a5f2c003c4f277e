/*
 * Writes 16-bit samples to a temporary file and reads them back from the start. Append counts the
 * samples and flags clipping, Clear empties the file for another rendering, and Rewind flushes
 * before reading. Once a write, flush or read fails, ok_ stays false until a Clear succeeds, and
 * Append, Rewind and Read refuse.
 */
#include "convert/job/audio_spool.h"

#include <unistd.h>

#include <algorithm>

// tmpfile() makes the file with no name where the system allows it.
AudioSpool::AudioSpool() : file_(std::tmpfile()) {}

AudioSpool::~AudioSpool() {
    if (file_) std::fclose(file_);
}

bool AudioSpool::Append(const int16_t* samples, size_t count) {
    if (!Ok()) return false;
    const auto [low, high] = std::minmax_element(samples, samples + count);
    // -32767 counts too, so the edge is the same on both sides.
    if (count && (*low <= -32767 || *high >= 32767)) clipped_ = true;
    if (std::fwrite(samples, sizeof *samples, count, file_) != count) ok_ = false;
    samples_ += count;
    return ok_;
}

bool AudioSpool::Clear() {
    if (!file_) return false;
    std::rewind(file_);
    ok_ = ftruncate(fileno(file_), 0) == 0;
    samples_ = 0;
    clipped_ = false;
    return ok_;
}

bool AudioSpool::Rewind() {
    if (!Ok() || std::fflush(file_) != 0) return ok_ = false;
    std::rewind(file_);
    return true;
}

size_t AudioSpool::Read(int16_t* samples, size_t count) {
    if (!Ok()) return 0;
    const size_t read = std::fread(samples, sizeof *samples, count, file_);
    if (read < count && std::ferror(file_)) ok_ = false;
    return read;
}
