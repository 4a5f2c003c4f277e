// Feeds arbitrary bytes to both MIDI readers and checks what every accepted
// song must satisfy; any violation aborts so that libFuzzer keeps the input.
#include <cstdio>
#include <cstdlib>

#include "midi/midi_file_reader.h"

namespace {

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// A song counts as empty only when every field checked here is at its zero value, so a failed read
// must leave nothing partly filled.
bool IsEmpty(const engine::MidiSong& s) {
    return s.events.empty() && s.payload.empty() && s.tempos.empty() && s.endTick == 0 && s.ticksPerQuarter == 0 &&
           !s.hasFirstTrackText;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Each reader gets its own song, so the two outputs can be compared field by field.
    engine::MidiSong song, timing;
    const engine::MidiReadResult result = engine::ReadMidi(data, size, song);
    const engine::MidiReadResult timingResult = engine::ReadMidiTiming(data, size, timing);

    Require(result == timingResult, "both readers give the same result");
    // This holds on success too: the timing reader fills only division, end and tempos.
    Require(timing.events.empty() && timing.payload.empty(), "the timing reader keeps no events");
    if (result != engine::MidiReadResult::Ok) {
        Require(IsEmpty(song) && IsEmpty(timing), "a failed read leaves the song empty");
        return 0;
    }

    Require(song.ticksPerQuarter > 0, "ticks per quarter are positive");
    Require(timing.ticksPerQuarter == song.ticksPerQuarter && timing.smpte == song.smpte, "same division");
    Require(timing.endTick == song.endTick, "same end");
    Require(!song.events.empty(), "an accepted song has events");
    Require(timing.tempos.size() == song.tempos.size(), "same tempo count");
    // Tempos are compared index by index, so both their order and their values must agree between
    // the readers.
    for (size_t i = 0; i < song.tempos.size(); ++i) {
        const engine::TempoChange& t = song.tempos[i];
        Require(t.tick == timing.tempos[i].tick && t.microsecondsPerQuarter == timing.tempos[i].microsecondsPerQuarter,
                "same tempos");
        Require(t.microsecondsPerQuarter != 0, "no zero tempo");
        Require(t.tick <= song.endTick, "tempos within the song");
        // Ticks must not decrease, but two changes may share a tick.
        Require(i == 0 || song.tempos[i - 1].tick <= t.tick, "tempos in time order");
    }
    Require(!song.smpte || song.tempos.empty(), "SMPTE songs have no tempo map");

    for (size_t i = 0; i < song.events.size(); ++i) {
        const engine::MidiEvent& e = song.events[i];
        Require(e.tick <= song.endTick, "events within the song");
        if (i > 0) {
            const engine::MidiEvent& prev = song.events[i - 1];
            Require(prev.tick <= e.tick, "events in time order");
            // At equal ticks, track numbers must not decrease. Track 2 at tick 480 followed by
            // track 1 at tick 480 fails, but track 2 at 480 followed by track 0 at 481 passes.
            Require(prev.tick < e.tick || prev.track <= e.track, "lower track first at equal ticks");
        }
        // The sum is taken in 64 bits, so a large offset plus length cannot wrap around and pass
        // the check.
        Require(uint64_t(e.offset) + e.length <= song.payload.size(), "payload within the payload buffer");
        Require(e.status >= 0x80 && e.status != 0xF8, "a status byte");
        // Channel messages (status below 0xF0) carry no payload, and both data bytes lie below
        // 0x80.
        if (e.status < 0xF0) Require(e.length == 0 && e.data1 < 0x80 && e.data2 < 0x80, "channel data bytes");
        // A meta event whose data1 is 0x2F must never reach the event list.
        if (e.status == 0xFF) Require(e.data1 != 0x2F, "End of Track is not an event");
    }
    return 0;
}
