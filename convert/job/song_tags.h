// What an output file's tags say about the song: the title and copyright
// read from the MIDI file's own texts.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// MIDI text is bytes of no declared encoding: read as UTF-8 when it is valid
// UTF-8, otherwise as Latin-1; control characters (line breaks among them)
// are removed and the ends trimmed.
QString MidiText(const QByteArray& bytes);

// A label sequencers give tracks rather than a name of the song: "Track 1",
// "control track", "untitled", "Tempo", ...
bool IsGenericTrackName(const QString& name);

// The title: the song's own name (the first track's name in a format 1
// file, the only track's in format 0) unless it is empty or generic, else
// the file's name without its extension.
QString SongTitle(const QByteArray& firstTrackName, const QString& sourcePath);

// What every output file says of the song: its title and copyright, and the
// software that made the file.
struct SongTags {
    QString title;
    QString copyright;
    QString software;
};

// The tags of the song in `stream`, a MIDI stream of the engine: the title
// from the name of its track 0 (or `sourcePath`), the copyright from its
// first copyright notice; each at most 1000 characters.
SongTags ReadSongTags(uint32_t stream, const QString& sourcePath);
