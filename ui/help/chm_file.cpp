/*
 * Opens a compiled help file through the run-time loaded chmlib functions and serves reads of its
 * objects. The constructor does nothing when the library lacks a function or the file won't open;
 * the handle then stays null, and every query answers empty or false. When the file opens, the
 * constructor reads the /#SYSTEM settings once and keeps them. Topic names stored in the file pass
 * through ResolveTopic, which turns them into object names that Contains confirms. TopicOfContext
 * maps a context number through /#IVB and /#STRINGS to such a name.
 */
#include "ui/help/chm_file.h"

#include <QtEndian>

namespace {

// Settings records of the /#SYSTEM object: a 16-bit code, a 16-bit length,
// then the data (texts end in a zero byte).
enum SystemCode : quint16 { ContentsCode = 0, IndexCode = 1, DefaultTopicCode = 2, TitleCode = 3 };

// Reads the text up to the first zero byte as UTF-8, or the whole data when there is no zero byte.
QString ZeroTerminated(const QByteArray& data) {
    const qsizetype end = data.indexOf('\0');
    return QString::fromUtf8(end < 0 ? data : data.left(end));
}

// An empty name stays empty, so a missing setting never becomes "/"; "files.htm" becomes
// "/files.htm".
QString AsObjectName(const QString& name) {
    if (name.isEmpty()) return name;
    return name.startsWith(QLatin1Char('/')) ? name : QLatin1Char('/') + name;
}

}  // namespace

ChmFile::ChmFile(const ChmLibrary& library, const QString& path) : library_(library), path_(path) {
    if (!library_.Complete()) return;
    handle_ = library_.open(path.toLocal8Bit().constData());
    if (handle_) ReadSystemSettings();
}

ChmFile::~ChmFile() {
    if (handle_) library_.close(handle_);
}

std::optional<QByteArray> ChmFile::Read(const QString& objectName) const {
    if (!handle_) return std::nullopt;
    chmUnitInfo unit{};
    const QByteArray name = objectName.toUtf8();
    if (library_.resolve(handle_, name.constData(), &unit) != CHM_RESOLVE_SUCCESS) return std::nullopt;
    // The buffer is sized to the length that resolve reports, and retrieve may deliver fewer
    // bytes, so the data is cut to the count it returns.
    QByteArray data(static_cast<qsizetype>(unit.length), Qt::Uninitialized);
    const LONGINT64 got = library_.retrieve(handle_, &unit, reinterpret_cast<unsigned char*>(data.data()), 0,
                                            static_cast<LONGINT64>(unit.length));
    // A negative count is a failed read, which reads as a missing object.
    if (got < 0) return std::nullopt;
    data.truncate(static_cast<qsizetype>(got));
    return data;
}

bool ChmFile::Contains(const QString& objectName) const {
    if (!handle_) return false;
    chmUnitInfo unit{};
    return library_.resolve(handle_, objectName.toUtf8().constData(), &unit) == CHM_RESOLVE_SUCCESS;
}

void ChmFile::ReadSystemSettings() {
    const QByteArray system = Read(QStringLiteral("/#SYSTEM")).value_or(QByteArray());
    qsizetype at = 4;  // after the format version
    while (at + 4 <= system.size()) {
        const auto code = qFromLittleEndian<quint16>(system.constData() + at);
        const auto length = qFromLittleEndian<quint16>(system.constData() + at + 2);
        at += 4;
        // A record whose length runs past the end stops the walk and drops the records after it;
        // with at 10, length 20 and size 25, 30 > 25 breaks.
        if (at + length > system.size()) break;
        const QString text = ZeroTerminated(system.mid(at, length));
        switch (code) {
            case ContentsCode: contentsFile_ = AsObjectName(text); break;
            case IndexCode: indexFile_ = AsObjectName(text); break;
            case DefaultTopicCode: defaultTopic_ = ResolveTopic(text); break;
            case TitleCode: title_ = text; break;
            default: break;
        }
        at += length;
    }
}

QString ChmFile::TopicOfContext(uint32_t contextID) const {
    // /#IVB: a 32-bit byte count, then pairs of (context number, offset of the
    // topic name in /#STRINGS).
    const QByteArray map = Read(QStringLiteral("/#IVB")).value_or(QByteArray());
    const QByteArray strings = Read(QStringLiteral("/#STRINGS")).value_or(QByteArray());
    if (map.size() < 4) return {};
    // The byte count is clamped to the object's size; a count of 100 in a 40-byte map gives end
    // 40, so pairs start at 4, 12, 20 and 28.
    const qsizetype end = std::min<qsizetype>(map.size(), 4 + qFromLittleEndian<quint32>(map.constData()));
    for (qsizetype at = 4; at + 8 <= end; at += 8) {
        if (qFromLittleEndian<quint32>(map.constData() + at) != contextID) continue;
        const quint32 offset = qFromLittleEndian<quint32>(map.constData() + at + 4);
        // An offset outside /#STRINGS gives no topic rather than reading past it.
        if (offset >= static_cast<quint32>(strings.size())) return {};
        return ResolveTopic(ZeroTerminated(strings.mid(offset)));
    }
    return {};
}

QString ChmFile::ResolveTopic(const QString& name) const {
    QString path = name;
    QString fragment;
    if (const qsizetype hash = path.indexOf(QLatin1Char('#')); hash >= 0) {
        fragment = path.mid(hash);
        path.truncate(hash);
    }
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // For "C:\proj\html\a.htm#x" this tries "/C:/proj/html/a.htm", then "/proj/html/a.htm",
    // "/html/a.htm" and "/a.htm", and returns the first that exists with "#x" added.
    QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    while (!parts.isEmpty()) {
        const QString candidate = QLatin1Char('/') + parts.join(QLatin1Char('/'));
        if (Contains(candidate)) return candidate + fragment;
        parts.removeFirst();
    }
    return {};
}
