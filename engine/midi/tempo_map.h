// Converts between ticks and seconds at a song's own tempo.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/audio_engine.h"
#include "midi/midi_file_reader.h"

namespace engine {


class TempoMap {
public:
    TempoMap() = default;
    TempoMap(uint32_t ticksPerQuarter, const std::vector<TempoChange>& tempos);

    double SecondsAt(double tick) const;
    double TickAt(double seconds) const;
    // The tempo in force just before `tick` (a change at `tick` itself is not yet in force).
    uint32_t TempoBefore(double tick) const;

private:
    struct Segment {
        double tick;
        double seconds;
        double secondsPerTick;
        uint32_t tempo;
    };
    const Segment& SegmentAtTick(double tick) const;
    std::vector<Segment> segments_;
};

}  // namespace engine
