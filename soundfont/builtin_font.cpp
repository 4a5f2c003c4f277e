/*
 * Locates and produces the unpacked built-in soundfont: lookup prefers the file beside the
 * program, then the user's data folder; unpacking writes into the program folder when it is
 * writable, else the user's, through the engine's font init and unpack calls, and logs the
 * engine's error code when either fails.
 */
#include "soundfont/builtin_font.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "app/error_log.h"
#include "app/writable_folder.h"
#include "engine/audio_engine.h"

namespace {

const QString UnpackedName = QStringLiteral("gm.snd");

QString UserFontFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/tonvale/") +
           UnpackedName;
}

}  // namespace

QString BuiltInFontFile(const QString& programFolder) {
    const QString besideProgram = programFolder + UnpackedName;
    // The program folder's gm.snd is taken whenever it exists, whether or not that folder can be
    // written.
    if (QFileInfo::exists(besideProgram)) return besideProgram;
    const QString userFile = UserFontFile();
    return QFileInfo::exists(userFile) ? userFile : besideProgram;
}

bool UnpackBuiltInFont(const QString& programFolder) {
    const QString target = FolderWritable(programFolder) ? programFolder + UnpackedName : UserFontFile();
    // mkpath creates the user folder chain on first use; if it fails, false is returned with
    // nothing logged.
    if (!QDir().mkpath(QFileInfo(target).absolutePath())) return false;
    const QByteArray source = (programFolder + QStringLiteral("gm.dat")).toLocal8Bit();
    const QByteArray targetName = target.toLocal8Bit();
    const uint32_t packed = BASS_MIDI_FontInit(source.constData(), 0);
    const bool unpacked = packed && BASS_MIDI_FontUnpack(packed, targetName.constData(), 0);
    if (!unpacked)
        LogFailure(QStringLiteral("%1 cannot be unpacked into %2 (error code %3)")
                       .arg(QString::fromLocal8Bit(source), target)
                       .arg(BASS_ErrorGetCode()));
    BASS_MIDI_FontFree(packed);
    return unpacked;
}
