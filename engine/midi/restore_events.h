// The events that bring a synthesizer to the state a song is in at a point,
// notes aside: its channel messages and sysex up to there, less those a
// later message of the same kind on the same channel overrides anyway. A
// long song with controller sweeps is restored in a few thousand messages
// instead of replaying hundreds of thousands on the output thread.
#pragma once

#include <cstddef>
#include <vector>

#include "midi/midi_file_reader.h"

namespace engine {

// Indices into `events` (below `end`), in song order.
std::vector<size_t> EventsToRestore(const std::vector<MidiEvent>& events, size_t end);

}  // namespace engine
