// The rendered audio kept between measuring it and writing it: 16-bit
// samples in an unnamed temporary file, so that a long song costs disk, not
// memory, and nothing is left behind whatever happens to the process.
#pragma once

#include <cstdint>
#include <cstdio>

class AudioSpool {
public:
    AudioSpool();
    ~AudioSpool();
    AudioSpool(const AudioSpool&) = delete;
    AudioSpool& operator=(const AudioSpool&) = delete;

    // False when the file could not be made, or a write failed.
    bool Ok() const { return file_ && ok_; }
    bool Append(const int16_t* samples, size_t count);
    // Empties it, for audio rendered again.
    bool Clear();
    // From the start: the samples read next.
    bool Rewind();
    // Up to `count` samples; fewer only at the end (or on a read error, which Ok then tells).
    size_t Read(int16_t* samples, size_t count);
    uint64_t Samples() const { return samples_; }
    // A sample at the edge of the 16-bit range was appended: the audio may have clipped.
    bool Clipped() const { return clipped_; }

private:
    std::FILE* file_;
    uint64_t samples_ = 0;
    bool ok_ = true;
    bool clipped_ = false;
};
