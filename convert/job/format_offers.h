// What the format page offers for each output format, and its defaults: the
// one table that both the page and the command line hold a format to.
#pragma once

#include <QList>
#include <QString>
#include <cstdint>

#include "convert/job/output_format.h"

namespace format_offers {

// Highest first, as the page lists them; the same for every format.
inline constexpr int32_t kSampleRates[] = {48000, 44100, 32000, 22050, 16000, 11025, 8000};
inline constexpr int32_t kDefaultSampleRate = 44100;
inline constexpr int32_t kDefaultChannels = 2;

// MP3 bitrates in kbit/s: one list from 32000 Hz up, another below.
inline constexpr int32_t kMp3HighRatesFrom = 32000;
inline constexpr int32_t kMp3HighRateBitrates[] = {320, 256, 192, 160, 128, 112, 96, 80, 64, 48, 32};
inline constexpr int32_t kMp3LowRateBitrates[] = {160, 128, 112, 96, 80, 64, 48, 32, 24, 16, 8};
// In kbit/s, for MP3 and WMA; every list of either holds it.
inline constexpr int32_t kDefaultBitrate = 128;

// Opus bitrates in kbit/s; Opus is written at 48000 Hz only.
inline constexpr int32_t kOpusBitrates[] = {256, 192, 160, 128, 96, 64, 48, 32};

inline constexpr int32_t kLowestOggQuality = -1;
inline constexpr int32_t kHighestOggQuality = 10;
inline constexpr int32_t kDefaultOggQuality = 3;

}  // namespace format_offers

// The format with the page's defaults.
OutputFormat DefaultOutputFormat(AudioFormat kind);

// The bitrates (kbit/s, highest first) the page offers for this format at
// its rate and channel count; empty for formats without a bitrate, and for
// a WMA rate and channel count the encoder does not take. WMA's lists come
// from the engine.
QList<int32_t> OfferedBitrates(AudioFormat kind, int32_t sampleRate, int32_t channels);

// Why the page could not have made this format, in words naming what is
// offered instead; empty when it could.
QString FormatRefusal(const OutputFormat& format);
