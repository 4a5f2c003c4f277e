// The presets a song selects: each program change with the bank selected on
// its channel before it, the first time that choice occurs.
#pragma once

#include <vector>

#include "midi/midi_file_reader.h"
#include "synth/preset_pinning.h"

namespace engine {

std::vector<PresetChoice> PresetChoicesOf(const MidiSong& song);

}  // namespace engine
