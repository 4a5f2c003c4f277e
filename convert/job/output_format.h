// What a conversion writes: the file format and its settings, as the format
// page offers them.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

enum class AudioFormat {
    Wav,
    Mp3,
    Wma,
    Ogg,
    Flac,  // 16-bit, lossless
    Opus,  // in Ogg, always at 48000 Hz
    // The song is rendered and nothing is written: what a format name the
    // program does not know asks for, and a measure of rendering alone.
    None,
};

// "Wav", "Mp3", "Wma", "Ogg", "Flac", "Opus": the names the format lists
// show, compared exactly; nullopt for any other.
std::optional<AudioFormat> FormatFromName(const QString& name);
QString FormatName(AudioFormat format);

// The only rate Opus is written at.
constexpr int32_t kOpusSampleRate = 48000;

struct OutputFormat {
    AudioFormat kind = AudioFormat::Wav;
    int32_t sampleRate = 44100;
    int32_t channels = 2;
    int32_t bitrate = 128000;  // bits per second: MP3, WMA and Opus
    int32_t oggQuality = 3;    // -1 to 10
};
