#include "convert/temp_midi.h"

#include <QFile>
#include <QSaveFile>

#include "convert/conversion_failure.h"
#include "engine/audio_engine.h"

void CopyToTempMidi(const QString& sourcePath, const QString& tempMidiFile) {
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly))
        throw ConversionFailure(QStringLiteral("The file cannot be read: ") + source.errorString());
    // Larger than any MIDI file the engine reads: not read into memory.
    if (uint64_t(source.size()) > MIDI_FILE_MAX_BYTES)
        throw ConversionFailure(QStringLiteral("The file is too large for a MIDI file."));
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError)
        throw ConversionFailure(QStringLiteral("The file cannot be read: ") + source.errorString());

    // Written under a temporary name and renamed, so a full disk never leaves
    // a truncated working copy behind.
    QSaveFile copy(tempMidiFile);
    if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size() || !copy.commit())
        throw ConversionFailure(QStringLiteral("The working copy %1 cannot be written: %2")
                                    .arg(tempMidiFile, copy.errorString()));
}
