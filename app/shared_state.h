// The state the main window's handlers share, in one place and under the
// names the handlers use. Plain globals, like the handlers that share them:
// the engine's sync callbacks reach them without a window pointer. The few
// that a sync callback touches on the engine's playback thread are atomics
// (single 32-bit values, read and written whole, no lock).
#pragma once

#include <QString>
#include <atomic>
#include <cstdint>

#include "app/text/sorted_string_list.h"
#include "engine/audio_engine.h"

// Program folder and working file.
extern QString AppDir;        // folder of the executable, ending in a separator
extern QString TempMidiFile;  // AppDir + "temp.mid": working copy of the file played or converted

// Sorted lists without duplicates, ordered letter case aside. Paths are
// case-sensitive here: the path lists take /x/A.mid and /x/a.mid as two.
extern SortedStringList KnownFiles;     // full paths of the source list's rows
extern SortedStringList SettingsLines;  // lines of the settings file, duplicates letter case aside
extern SortedStringList ConvertQueue;   // source paths of the batch
extern SortedStringList CreatedFiles;   // destinations the running batch has begun to write

// Streams and tempo.
extern std::atomic<uint32_t> MainStream;    // the preview stream

// Conversion parameters and batch.
extern QString TargetFormat;  // "Wav", "Mp3", "Wma", "Ogg", "Flac" or "Opus"
extern uint8_t OverwriteAll;
extern std::atomic<uint8_t> CancelRequested;  // read by the conversion's thread

// Soundfont.
extern uint32_t CurrentFont;
extern BASS_MIDI_FONT DefaultFontSpec;
extern QString FontFile;

// Source list.
extern int32_t SortColumn;
extern uint32_t ProbeStream;

// Preview player.
extern QString PreviewFile;
extern int32_t PreviewLengthMs;
extern QString PreviewLengthText;

// Developer page.
extern QString DevOpenFile;
