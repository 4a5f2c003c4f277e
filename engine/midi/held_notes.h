// The notes still sounding at a point of a song: keys pressed and not yet
// released, and keys released while their channel's sustain pedal is down.
// A synthesizer started at that point strikes them again to sound as one
// that played from the start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "midi/midi_file_reader.h"

namespace engine {

struct HeldNote {
    uint8_t channel;
    uint8_t key;       // as written in the song, before any transposition
    uint8_t velocity;  // of its note-on
    bool pedalOnly;    // released already, kept sounding by the sustain pedal
    size_t struckAt;   // index of its note-on in the song's events
};

// The notes sounding after the first `eventCount` events of `song`, in the
// order they were struck.
std::vector<HeldNote> NotesHeldAfter(const MidiSong& song, size_t eventCount);

}  // namespace engine
