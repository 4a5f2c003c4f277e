/*
 * Builds a list of tempo segments, each holding its start tick, the seconds elapsed at that tick
 * and its seconds per tick, then converts either way by binary-searching for the segment in force
 * and extending linearly from its start. The list starts with the default tempo at tick 0, which a
 * change at tick 0 overwrites.
 */
#include "midi/tempo_map.h"

#include <algorithm>

namespace engine {

TempoMap::TempoMap(uint32_t ticksPerQuarter, const std::vector<TempoChange>& tempos) {
    // A zero ticks-per-quarter counts as 1, so the division in perTick never divides by zero.
    const double ppq = ticksPerQuarter ? ticksPerQuarter : 1;
    auto perTick = [ppq](uint32_t tempo) { return tempo * 1e-6 / ppq; };
    segments_.push_back({0.0, 0.0, perTick(MIDI_DEFAULT_TEMPO), MIDI_DEFAULT_TEMPO});
    for (const TempoChange& t : tempos) {
        Segment& last = segments_.back();
        if (t.tick == last.tick) {  // a later change at the same tick wins
            last.secondsPerTick = perTick(t.microsecondsPerQuarter);
            last.tempo = t.microsecondsPerQuarter;
            continue;
        }
        // Seconds accumulate from the previous segment: at 480 ticks per quarter and 500000 µs per
        // quarter, a change at tick 960 starts at 960 × 0.5/480 = 1.0 s.
        const double seconds = last.seconds + (t.tick - last.tick) * last.secondsPerTick;
        segments_.push_back({double(t.tick), seconds, perTick(t.microsecondsPerQuarter), t.microsecondsPerQuarter});
    }
}

const TempoMap::Segment& TempoMap::SegmentAtTick(double tick) const {
    auto it = std::upper_bound(segments_.begin(), segments_.end(), tick,
                               [](double t, const Segment& s) { return t < s.tick; });
    // A tick before the first segment is extrapolated from the first segment.
    return it == segments_.begin() ? segments_.front() : *(it - 1);
}

double TempoMap::SecondsAt(double tick) const {
    if (segments_.empty()) return 0.0;
    const Segment& s = SegmentAtTick(tick);
    return s.seconds + (tick - s.tick) * s.secondsPerTick;
}

double TempoMap::TickAt(double seconds) const {
    if (segments_.empty()) return 0.0;
    auto it = std::upper_bound(segments_.begin(), segments_.end(), seconds,
                               [](double sec, const Segment& s) { return sec < s.seconds; });
    const Segment& s = it == segments_.begin() ? segments_.front() : *(it - 1);
    return s.tick + (seconds - s.seconds) / s.secondsPerTick;
}

uint32_t TempoMap::TempoBefore(double tick) const {
    if (segments_.empty()) return MIDI_DEFAULT_TEMPO;
    // lower_bound stops at the first segment starting at or after `tick`, so the one before it is
    // in force: with changes at 0 and 960, TempoBefore(960) gives the tempo set at tick 0.
    auto it = std::lower_bound(segments_.begin(), segments_.end(), tick,
                               [](const Segment& s, double t) { return s.tick < t; });
    return it == segments_.begin() ? segments_.front().tempo : (it - 1)->tempo;
}

}  // namespace engine
