/*
 * Builds the format page's default formats, lists the bitrates it offers, and checks a whole
 * format against the format_offers table, returning a reason for the user when the page could not
 * have made it. FormatRefusal checks in a fixed order: the Opus rate, the sample rate list, the
 * channel count, the Ogg quality, and lastly the bitrate through OfferedBitrates. WMA's bitrates
 * alone come from the engine at the asked rate and channel count.
 */
#include "convert/job/format_offers.h"

#include <QStringList>
#include <algorithm>
#include <iterator>

#include "engine/audio_engine.h"

namespace {

template <typename List>
QString Listed(const List& values) {
    QStringList texts;
    for (const auto value : values) texts << QString::number(value);
    return texts.join(QStringLiteral(", "));
}

template <typename List>
bool Holds(const List& values, int32_t value) {
    return std::find(std::begin(values), std::end(values), value) != std::end(values);
}

}  // namespace

OutputFormat DefaultOutputFormat(AudioFormat kind) {
    using namespace format_offers;
    // Opus gets its own rate because FormatRefusal refuses Opus at any other; the bitrate is kept
    // in bit/s, so 128 becomes 128000.
    const int32_t rate = kind == AudioFormat::Opus ? kOpusSampleRate : kDefaultSampleRate;
    return {kind, rate, kDefaultChannels, kDefaultBitrate * 1000, kDefaultOggQuality};
}

QList<int32_t> OfferedBitrates(AudioFormat kind, int32_t sampleRate, int32_t channels) {
    using namespace format_offers;
    QList<int32_t> offered;
    if (kind == AudioFormat::Mp3) {
        // At 32000 Hz the high-rate list is offered, at 22050 Hz the low-rate one.
        if (sampleRate >= kMp3HighRatesFrom)
            for (const int32_t kbps : kMp3HighRateBitrates) offered << kbps;
        else
            for (const int32_t kbps : kMp3LowRateBitrates) offered << kbps;
    } else if (kind == AudioFormat::Opus) {
        for (const int32_t kbps : kOpusBitrates) offered << kbps;
    } else if (kind == AudioFormat::Wma) {
        const uint32_t* rates = BASS_WMA_EncodeGetRates(uint32_t(sampleRate), uint32_t(channels), 0);
        // The engine's rates are in bit/s and end at a zero entry; a null list leaves nothing
        // offered, which FormatRefusal reports as WMA not being offered.
        for (; rates && *rates; ++rates) offered << int32_t(*rates / 1000);
    }
    return offered;
}

QString FormatRefusal(const OutputFormat& format) {
    using namespace format_offers;
    if (format.kind == AudioFormat::Opus && format.sampleRate != kOpusSampleRate)
        return QStringLiteral("Opus is written at %1 Hz only").arg(kOpusSampleRate);
    if (!Holds(kSampleRates, format.sampleRate))
        return QStringLiteral("sample rate %1 Hz is not offered; allowed: %2")
            .arg(format.sampleRate)
            .arg(Listed(kSampleRates));
    if (format.channels != 1 && format.channels != 2)
        return QStringLiteral("%1 channels are not offered; allowed: 1, 2").arg(format.channels);
    if (format.kind == AudioFormat::Ogg &&
        (format.oggQuality < kLowestOggQuality || format.oggQuality > kHighestOggQuality))
        return QStringLiteral("Ogg quality %1 is not offered; allowed: %2 to %3")
            .arg(format.oggQuality)
            .arg(kLowestOggQuality)
            .arg(kHighestOggQuality);
    // Formats other than these three carry no bitrate, so nothing further is checked for them.
    if (format.kind != AudioFormat::Mp3 && format.kind != AudioFormat::Wma && format.kind != AudioFormat::Opus)
        return {};
    const QList<int32_t> bitrates = OfferedBitrates(format.kind, format.sampleRate, format.channels);
    // Only WMA can be empty here, since the MP3 and Opus lists are fixed and non-empty.
    if (bitrates.isEmpty())
        return QStringLiteral("WMA is not offered at %1 Hz with %2 channel(s)")
            .arg(format.sampleRate)
            .arg(format.channels);
    // The bitrate must be a whole kbit/s: 128500 is refused although 128 is listed, and the
    // message shows it as 128.5.
    if (format.bitrate % 1000 != 0 || !bitrates.contains(format.bitrate / 1000))
        return QStringLiteral("%1 bitrate %2 kbit/s is not offered at %3 Hz with %4 channel(s); allowed: %5")
            .arg(FormatName(format.kind).toUpper())
            .arg(double(format.bitrate) / 1000.0)
            .arg(format.sampleRate)
            .arg(format.channels)
            .arg(Listed(bitrates));
    return {};
}
