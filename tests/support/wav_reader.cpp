/*
 * Opens a file with libsndfile and reads all its frames as interleaved 16-bit samples, letting
 * libsndfile convert from whatever the file stores; it gives nothing when the open fails or fewer
 * samples come back than the header's frame count.
 */
#include "tests/support/wav_reader.h"

#include <sndfile.h>

namespace testsupport {

std::optional<WavContent> ReadWav(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return std::nullopt;
    WavContent wav{info.samplerate, info.channels, std::vector<int16_t>(size_t(info.frames) * info.channels)};
    const sf_count_t read = sf_read_short(file, wav.samples.data(), sf_count_t(wav.samples.size()));
    sf_close(file);
    if (read != sf_count_t(wav.samples.size())) return std::nullopt;
    return wav;
}

}  // namespace testsupport
