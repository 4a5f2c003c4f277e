#include "convert/job/song_tags.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include "engine/audio_engine.h"

QString MidiText(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) text = QString::fromLatin1(bytes);
    text.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    return text.trimmed();
}

bool IsGenericTrackName(const QString& name) {
    static const QRegularExpression generic(
        QStringLiteral("^(track|control|control track|tempo|tempo track|conductor|conductor track|untitled|"
                       "untitled track|new track|no name|noname|midi|midi track|sequence|seq|instrument|"
                       "system|setup|meta|info)\\s*[-#:]?\\s*\\d*$"),
        QRegularExpression::CaseInsensitiveOption);
    return generic.match(name.trimmed()).hasMatch();
}

QString SongTitle(const QByteArray& firstTrackName, const QString& sourcePath) {
    const QString name = MidiText(firstTrackName);
    if (!name.isEmpty() && !IsGenericTrackName(name)) return name;
    return QFileInfo(sourcePath).completeBaseName();
}

namespace {
// A MIDI text can be as long as its file; a tag is a line a player shows,
// and an encoder's argument cannot exceed 128 KiB.
constexpr qsizetype kLongestTag = 1000;
}  // namespace

SongTags ReadSongTags(uint32_t stream, const QString& sourcePath) {
    // Marks come in track order: the first track name is track 0's if it has one.
    QByteArray trackName;
    BASS_MIDI_MARK mark{};
    if (BASS_MIDI_StreamGetMark(stream, BASS_MIDI_MARK_TRACK, 0, &mark) && mark.track == 0) trackName = mark.text;
    SongTags tags;
    tags.title = SongTitle(trackName, sourcePath).left(kLongestTag);
    if (BASS_MIDI_StreamGetMark(stream, BASS_MIDI_MARK_COPY, 0, &mark))
        tags.copyright = MidiText(mark.text).left(kLongestTag);
    tags.software = QStringLiteral("Tonvale Midi to Audio Converter " TONVALE_VERSION);
    return tags;
}
