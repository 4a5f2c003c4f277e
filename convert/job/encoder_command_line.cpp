#include "convert/job/encoder_command_line.h"

QStringList LameArguments(int32_t bitrate, const QString& outputPath, const SongTags& tags) {
    QStringList arguments{QStringLiteral("lame"), QStringLiteral("-b"), QString::number(bitrate / 1000)};
    // ID3v2 frames: lame writes them as UTF-16 when a text needs it. The WAV
    // stream's header has no length, which lame would write as the song's
    // (TLEN) unless told to ignore it.
    if (!tags.title.isEmpty() || !tags.copyright.isEmpty() || !tags.software.isEmpty())
        arguments << QStringLiteral("--ignorelength");
    if (!tags.title.isEmpty()) arguments << QStringLiteral("--tt") << tags.title;
    if (!tags.copyright.isEmpty()) arguments << QStringLiteral("--tv") << QStringLiteral("TCOP=") + tags.copyright;
    if (!tags.software.isEmpty()) arguments << QStringLiteral("--tv") << QStringLiteral("TSSE=") + tags.software;
    return arguments << QStringLiteral("-") << outputPath;
}

QStringList OggencArguments(int32_t quality, const QString& outputPath, const SongTags& tags) {
    QStringList arguments{QStringLiteral("oggenc"), QStringLiteral("-q"), QString::number(quality)};
    QStringList comments;
    if (!tags.title.isEmpty()) comments << QStringLiteral("-t") << tags.title;
    if (!tags.copyright.isEmpty()) comments << QStringLiteral("-c") << QStringLiteral("COPYRIGHT=") + tags.copyright;
    if (!tags.software.isEmpty()) comments << QStringLiteral("-c") << QStringLiteral("ENCODER=") + tags.software;
    // Without --utf8 oggenc would take the texts in the locale's character set.
    if (!comments.isEmpty()) arguments << QStringLiteral("--utf8") << comments;
    return arguments << QStringLiteral("-") << QStringLiteral("-o") << outputPath;
}

QStringList EncoderArguments(const OutputFormat& format, const QString& outputPath, const SongTags& tags) {
    if (format.kind == AudioFormat::Mp3) return LameArguments(format.bitrate, outputPath, tags);
    if (format.kind == AudioFormat::Ogg) return OggencArguments(format.oggQuality, outputPath, tags);
    return {};
}

QString EncoderCommandLine(const OutputFormat& format, const QString& outputPath) {
    QStringList arguments = EncoderArguments(format, outputPath);
    if (arguments.isEmpty()) return {};
    arguments.last() = QLatin1Char('"') + arguments.last() + QLatin1Char('"');
    return arguments.join(QLatin1Char(' '));
}
