// What ffprobe says about an audio file: the first audio stream's codec,
// rate, channels, duration and bit rate; and what ffmpeg measures of its
// loudness. Used to check encoder outputs.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace testsupport {

struct FfprobeAudio {
    std::string codecName;  // "pcm_s16le", "mp3", "vorbis", "wmav2", ...
    std::string formatName; // the container: "wav", "mp3", "ogg", "asf", ...
    int sampleRate = 0;
    int channels = 0;
    double durationSeconds = 0;  // the stream's, or the container's when the stream has none
    int64_t bitRate = 0;         // bits per second; 0 when ffprobe gives none
    std::string errors;          // what ffprobe complained about, empty for a sound file
};

// Runs ffprobe on the file; nothing when ffprobe finds no audio stream.
std::optional<FfprobeAudio> ProbeAudioFile(const std::string& path);

// The file's tags as ffprobe reads them (the container's and the first
// audio stream's, the container's taking precedence), keys in lower case:
// "title", "copyright", "encoder" ...
std::map<std::string, std::string> ProbeTags(const std::string& path);

// What ffmpeg's ebur128 filter measures over the whole file.
struct FfmpegLoudness {
    double integratedLufs = 0;
    double truePeakDb = 0;  // dBTP, the loudest channel
};
// Nothing when ffmpeg cannot read the file or prints no summary.
std::optional<FfmpegLoudness> MeasureLoudness(const std::string& path);

}  // namespace testsupport
