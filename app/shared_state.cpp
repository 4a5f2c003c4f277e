/*
 * Defines the shared globals the header declares, each starting empty or zero; the path lists are
 * built with Paths() so that names differing only in letter case stay separate entries.
 */
#include "app/shared_state.h"

QString AppDir;
QString TempMidiFile;

SortedStringList KnownFiles = SortedStringList::Paths();
SortedStringList SettingsLines;
SortedStringList ConvertQueue = SortedStringList::Paths();
SortedStringList CreatedFiles = SortedStringList::Paths();

std::atomic<uint32_t> MainStream{0};

QString TargetFormat;
uint8_t OverwriteAll = 0;
std::atomic<uint8_t> CancelRequested{0};

uint32_t CurrentFont = 0;
BASS_MIDI_FONT DefaultFontSpec{0, 0, 0};
QString FontFile;

int32_t SortColumn = 0;
uint32_t ProbeStream = 0;

QString PreviewFile;
int32_t PreviewLengthMs = 0;
QString PreviewLengthText;

QString DevOpenFile;
