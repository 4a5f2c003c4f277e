#include "sources/midi_length.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/audio_engine.h"

namespace {

constexpr int32_t kUnknownLength = -1;

// What the user's locale puts between hours and minutes: the text between
// the hour and minute fields of its short time format (quotes dropped).
QString LocaleTimeSeparator() {
    const QString format = QLocale().timeFormat(QLocale::ShortFormat);
    const qsizetype hour = format.indexOf(QRegularExpression(QStringLiteral("[hH]")));
    const qsizetype minute = format.indexOf(QLatin1Char('m'), hour + 1);
    if (hour < 0 || minute < 0) return QStringLiteral(":");
    qsizetype from = hour;
    while (from < minute && (format[from] == QLatin1Char('h') || format[from] == QLatin1Char('H'))) ++from;
    QString separator = format.mid(from, minute - from).remove(QLatin1Char('\''));
    return separator.isEmpty() ? QStringLiteral(":") : separator;
}

QString TwoDigits(int64_t value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

}  // namespace

int32_t MidiLengthMs(const QString& path) {
    const uint32_t stream =
        BASS_MIDI_StreamCreateFile(false, QFile::encodeName(path).constData(), 0, 0, BASS_STREAM_DECODE, 0);
    if (!stream) return kUnknownLength;
    // 64 bits all the way: a song over 3 h 22 min has more bytes than 31 bits hold.
    const uint64_t bytes = BASS_ChannelGetLength(stream);
    const double seconds = BASS_ChannelBytes2Seconds(stream, bytes);
    BASS_StreamFree(stream);
    if (bytes == std::numeric_limits<uint64_t>::max() || !(seconds >= 0)) return kUnknownLength;
    // The default rounding mode takes a half to the even neighbour.
    const int64_t ms = int64_t(std::nearbyint(seconds)) * 1000;
    return int32_t(std::min<int64_t>(ms, std::numeric_limits<int32_t>::max()));
}

QString FormatMs(int32_t ms) {
    if (ms < 0) return QStringLiteral("--:--");
    const QString separator = LocaleTimeSeparator();
    // Fields of a time of day; the milliseconds are dropped, never rounded up.
    const QString minutesSeconds = TwoDigits(ms / 60000 % 60) + separator + TwoDigits(ms / 1000 % 60);
    if (ms < 3600000) return minutesSeconds;
    return TwoDigits(ms / 3600000 % 24) + separator + minutesSeconds;
}
