#include "convert/job/song_tags.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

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
