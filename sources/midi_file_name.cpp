/*
 * Takes the text after a path's last dot and compares it, ignoring ASCII case, with each of four
 * MIDI extensions in turn.
 */
#include "sources/midi_file_name.h"

#include "app/text/string_manager.h"

bool IsMidiFileName(const QString& path) {
    const QString extension = StringManager.AfterLast(QStringLiteral("."), path);
    for (const char* midi : {"mid", "midi", "rmi", "kar"})
        if (extension.compare(QLatin1String(midi), Qt::CaseInsensitive) == 0) return true;
    return false;
}
