#include "convert/job/encoder_command_line.h"

QString LameCommandLine(int32_t bitrate, const QString& outputPath) {
    return QStringLiteral("lame -b ") + QString::number(bitrate / 1000) + QStringLiteral(" - \"") + outputPath +
           QLatin1Char('"');
}

QString OggencCommandLine(int32_t quality, const QString& outputPath) {
    return QStringLiteral("oggenc -q ") + QString::number(quality) + QStringLiteral(" - -o \"") + outputPath +
           QLatin1Char('"');
}

QString EncoderCommandLine(const OutputFormat& format, const QString& outputPath) {
    if (format.kind == AudioFormat::Mp3) return LameCommandLine(format.bitrate, outputPath);
    if (format.kind == AudioFormat::Ogg) return OggencCommandLine(format.oggQuality, outputPath);
    return {};
}
