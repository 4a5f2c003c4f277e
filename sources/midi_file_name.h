// Whether a name is a MIDI file's by its extension.
#pragma once

#include <QString>

// True for the extensions mid, midi, rmi and kar, ASCII letters in any case;
// false for a name without a dot.
bool IsMidiFileName(const QString& path);
