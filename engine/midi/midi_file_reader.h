// Reading Standard MIDI Files (format 0, 1 and 2), RIFF RMID files and
// karaoke files into a song: every event with its absolute tick, the tempo
// changes, the song's end and the first text of track 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct MidiEvent {
    uint32_t tick;    // absolute tick from the start of the song
    uint8_t status;   // channel message 0x80-0xEF, 0xF0/0xF7 sysex, 0xFF meta
    uint8_t data1;    // channel message data; for a meta event its type
    uint8_t data2;    // channel message data (0 when the message has one byte)
    uint8_t track;    // index of the track it came from (saturated at 255)
    uint32_t offset;  // sysex/meta payload in MidiSong::payload
    uint32_t length;  // payload length in bytes
};

struct TempoChange {
    uint32_t tick;
    uint32_t microsecondsPerQuarter;
};

struct MidiSong {
    uint16_t format = 0;
    // Ticks per quarter note. Files timed in SMPTE frames are converted so
    // that a quarter note lasts 500000 microseconds.
    uint32_t ticksPerQuarter = 0;
    bool smpte = false;
    // Events of all tracks merged in time order; at equal ticks, lower track
    // first and then file order. Format 2 tracks follow one another.
    std::vector<MidiEvent> events;
    // Tempo meta events in time order (none for SMPTE timing).
    std::vector<TempoChange> tempos;
    std::vector<uint8_t> payload;
    // Tick of the latest End of Track, or of the last complete event of a
    // track without one (a track cut off inside an event ends there).
    uint32_t endTick = 0;
    std::string firstTrackText;     // first text or name event of track 0
    bool hasFirstTrackText = false;
    // Copyright notices and track names (meta types 0x02 and 0x03), in
    // track order and then file order; each text ends at its first NUL.
    struct Mark {
        uint8_t metaType;
        uint32_t track;
        uint32_t tick;
        std::string text;
    };
    std::vector<Mark> marks;
};

enum class MidiReadResult {
    Ok,
    NotMidi,       // neither MThd nor RIFF RMID
    Damaged,       // a bad header or RMID wrapping, fewer track chunks than announced,
                   // bad event bytes, or nothing complete to play after a track cut short
    Empty,         // no tracks, or no event at all besides End of Track
    TooLarge,      // beyond the reader's limits
};

// Parses a whole file held in memory. On failure `song` is left empty.
MidiReadResult ReadMidi(const uint8_t* data, size_t size, MidiSong& song);

// Only what measuring needs: ticksPerQuarter, tempos and endTick (events and
// payload stay empty). Much faster than ReadMidi for large files, and fails
// on exactly the same inputs.
MidiReadResult ReadMidiTiming(const uint8_t* data, size_t size, MidiSong& song);

}  // namespace engine
