/*
 * Maps AudioFormat values to the names the format lists show, and back, through one table; None
 * has no entry in it.
 */
#include "convert/job/output_format.h"

namespace {
struct NamedFormat {
    AudioFormat format;
    const char* name;
};
constexpr NamedFormat kNames[] = {
    {AudioFormat::Wav, "Wav"}, {AudioFormat::Mp3, "Mp3"}, {AudioFormat::Wma, "Wma"}, {AudioFormat::Ogg, "Ogg"},
    {AudioFormat::Flac, "Flac"}, {AudioFormat::Opus, "Opus"}};
}  // namespace

std::optional<AudioFormat> FormatFromName(const QString& name) {
    for (const NamedFormat& named : kNames)
        if (name == QLatin1String(named.name)) return named.format;
    return std::nullopt;
}

QString FormatName(AudioFormat format) {
    for (const NamedFormat& named : kNames)
        if (named.format == format) return QLatin1String(named.name);
    // None, or any value outside the table, gets an empty string.
    return {};
}
