#include "midi/midi_file_reader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/audio_engine.h"
#include "midi/midi_bytes.h"
#include "util/byte_order.h"

namespace engine {

namespace {

constexpr uint64_t kMaxTick = UINT32_MAX;

bool HasId(const uint8_t* p, const char (&id)[5]) { return std::memcmp(p, id, 4) == 0; }

enum class VarLen { Read, CutOff, TooLong };

// A variable-length quantity of at most four bytes: seven bits a byte, the
// top bit set on every byte but the last.
VarLen ReadVarLen(const uint8_t*& p, const uint8_t* end, uint32_t& value) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        if (p == end) return VarLen::CutOff;
        const uint8_t b = *p++;
        v = v << 7 | (b & 0x7F);
        if (!(b & 0x80)) {
            value = v;
            return VarLen::Read;
        }
    }
    return VarLen::TooLong;
}

struct Span {
    const uint8_t* begin;
    const uint8_t* end;
    bool cutByFileEnd;  // the chunk claims more bytes than the file has
};

// SMPTE divisions count ticks per frame; the song is then timed as if every
// quarter note lasted 500000 microseconds, i.e. half a second of ticks.
bool SmpteTicksPerQuarter(uint16_t division, uint32_t& ticksPerQuarter) {
    const int framesPerSecond = 256 - (division >> 8);
    const uint32_t ticksPerFrame = division & 0xFF;
    if (ticksPerFrame == 0) return false;
    uint32_t ticksPerSecondTimes100;
    switch (framesPerSecond) {
        case 24:
        case 25:
        case 30: ticksPerSecondTimes100 = uint32_t(framesPerSecond) * 100 * ticksPerFrame; break;
        case 29: ticksPerSecondTimes100 = 2997 * ticksPerFrame; break;  // 29.97 drop-frame
        default: return false;
    }
    ticksPerQuarter = std::max<uint32_t>(1, (ticksPerSecondTimes100 + 100) / 200);
    return true;
}

// One reader serves both entry points so that they accept and reject exactly
// the same inputs; kEvents decides whether events and payloads are kept.
template <bool kEvents>
class SongReader {
public:
    explicit SongReader(MidiSong& song) : song_(song) {}

    MidiReadResult Read(const uint8_t* data, size_t size) {
        if (size < 4) return MidiReadResult::NotMidi;
        const bool riff = HasId(data, "RIFF");
        if (riff && (size < 12 || !HasId(data + 8, "RMID"))) return MidiReadResult::NotMidi;
        if (!riff && !HasId(data, "MThd")) return MidiReadResult::NotMidi;
        if (size > MIDI_FILE_MAX_BYTES) return MidiReadResult::TooLarge;
        return riff ? ReadRmid(data, size) : ReadSmf(data, size);
    }

private:
    // The RIFF size field is often wrong in the wild and is not needed: the
    // chunks are walked up to the end of the input until "data" turns up.
    // A data chunk running past the end is a song cut off: read what is there.
    MidiReadResult ReadRmid(const uint8_t* data, size_t size) {
        size_t pos = 12;
        while (size - pos >= 8) {
            const uint8_t* chunk = data + pos;
            const uint32_t length = ReadLe32(chunk + 4);
            pos += 8;
            if (HasId(chunk, "data")) {
                const size_t present = std::min<size_t>(length, size - pos);
                if (present < 4 || !HasId(data + pos, "MThd")) return MidiReadResult::Damaged;
                return ReadSmf(data + pos, present);
            }
            if (length > size - pos) return MidiReadResult::Damaged;
            pos += std::min<size_t>(size_t(length) + (length & 1), size - pos);
        }
        return MidiReadResult::Damaged;
    }

    MidiReadResult ReadSmf(const uint8_t* data, size_t size) {
        if (size < 8) return MidiReadResult::Damaged;
        const uint32_t headerLength = ReadBe32(data + 4);
        if (headerLength < 6 || headerLength > size - 8) return MidiReadResult::Damaged;
        const uint16_t format = ReadBe16(data + 8);
        const uint16_t trackCount = ReadBe16(data + 10);
        const uint16_t division = ReadBe16(data + 12);
        if (format > 2) return MidiReadResult::Damaged;
        song_.format = format;
        if (division & 0x8000) {
            if (!SmpteTicksPerQuarter(division, song_.ticksPerQuarter)) return MidiReadResult::Damaged;
            song_.smpte = true;
        } else {
            if (division == 0) return MidiReadResult::Damaged;
            song_.ticksPerQuarter = division;
        }
        if (trackCount == 0) return MidiReadResult::Empty;

        std::vector<Span> tracks;
        if (MidiReadResult r = FindTracks(data + 8 + headerLength, data + size, trackCount, tracks);
            r != MidiReadResult::Ok)
            return r;
        return ReadTracks(tracks, format == 2);
    }

    // Track chunks in file order; chunks of other types are skipped, and any
    // beyond the announced number of tracks are never looked at. A chunk
    // running past the end of the file is cut there (a file cut short): its
    // track keeps its complete events, and tracks announced after it are
    // missing.
    static MidiReadResult FindTracks(const uint8_t* p, const uint8_t* end, uint16_t count,
                                     std::vector<Span>& tracks) {
        // Each track chunk takes at least its eight header bytes.
        tracks.reserve(std::min<size_t>(count, size_t(end - p) / 8));
        while (tracks.size() < count) {
            if (end - p < 8) return MidiReadResult::Damaged;
            const bool isTrack = HasId(p, "MTrk");
            const uint32_t claimed = ReadBe32(p + 4);
            const size_t length = std::min<size_t>(claimed, size_t(end - p - 8));
            p += 8;
            if (isTrack) tracks.push_back({p, p + length, length < claimed});
            p += length;
        }
        return MidiReadResult::Ok;
    }

    MidiReadResult ReadTracks(const std::vector<Span>& tracks, bool sequential) {
        size_t trackBytes = 0;
        for (const Span& t : tracks) trackBytes += size_t(t.end - t.begin);
        // An event takes two bytes at least; typical ones take three or four.
        if constexpr (kEvents) events_.reserve(trackBytes / 3 + 1);

        std::vector<uint32_t> trackStarts;  // first event of each track in events_
        if constexpr (kEvents) trackStarts.reserve(tracks.size() + 1);
        uint64_t songEnd = 0;
        for (size_t i = 0; i < tracks.size(); ++i) {
            if constexpr (kEvents) trackStarts.push_back(uint32_t(events_.size()));
            cutOff_ = cutOff_ || tracks[i].cutByFileEnd;
            uint64_t trackEnd = 0;
            const uint64_t start = sequential ? songEnd : 0;
            if (MidiReadResult r = ReadTrack(tracks[i], i, start, trackEnd); r != MidiReadResult::Ok) return r;
            songEnd = std::max(songEnd, trackEnd);
        }
        // A song with nothing left to play after a cut is damaged rather than empty.
        if (eventCount_ == 0) return cutOff_ ? MidiReadResult::Damaged : MidiReadResult::Empty;

        song_.endTick = uint32_t(songEnd);
        if (!std::is_sorted(song_.tempos.begin(), song_.tempos.end(), TickBefore))
            std::stable_sort(song_.tempos.begin(), song_.tempos.end(), TickBefore);
        if constexpr (kEvents) {
            trackStarts.push_back(uint32_t(events_.size()));
            // Sequential tracks are in time order already.
            if (sequential || tracks.size() == 1)
                song_.events = std::move(events_);
            else
                MergeTracks(trackStarts);
        }
        return MidiReadResult::Ok;
    }

    static bool TickBefore(const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; }

    // A track cut off inside an event (its delta time, its data, or a meta or
    // sysex event whose length runs past the chunk) ends at its last complete
    // event: files cut short are common in old collections, and what precedes
    // the cut is sound. Bytes that cannot start or continue an event still
    // make the file damaged.
    MidiReadResult ReadTrack(Span track, size_t index, uint64_t tick, uint64_t& trackEnd) {
        const uint8_t* p = track.begin;
        const uint8_t* const end = track.end;
        const uint8_t trackTag = uint8_t(std::min<size_t>(index, 255));
        auto endAtLastCompleteEvent = [&] {
            trackEnd = tick;
            cutOff_ = true;
            return MidiReadResult::Ok;
        };
        // Running status survives meta and sysex events: some files written
        // in the wild rely on it, and no valid file is read differently.
        uint8_t runningStatus = 0;
        for (;;) {
            // A track that stops without its End of Track at an event's end
            // is common in files in the wild, and players read it to the
            // chunk's end.
            if (p == end) {
                trackEnd = tick;
                return MidiReadResult::Ok;
            }
            uint32_t delta;
            switch (ReadVarLen(p, end, delta)) {
                case VarLen::Read: break;
                case VarLen::CutOff: return endAtLastCompleteEvent();
                case VarLen::TooLong: return MidiReadResult::Damaged;
            }
            if (p == end) return endAtLastCompleteEvent();
            // Checked against 32 bits once the event is known to be complete.
            const uint64_t eventTick = tick + delta;

            uint8_t status = *p;
            if (status & kStatusBit)
                ++p;
            else if (runningStatus != 0)
                status = runningStatus;
            else
                return MidiReadResult::Damaged;

            if (status < kSysex) {
                const uint8_t kind = status & kMessageKindMask;
                const bool oneDataByte = kind == kProgramChange || kind == kChannelPressure;
                const size_t dataBytes = oneDataByte ? 1 : 2;
                const size_t present = std::min<size_t>(dataBytes, size_t(end - p));
                for (size_t i = 0; i < present; ++i)
                    if (p[i] & kStatusBit) return MidiReadResult::Damaged;
                if (present < dataBytes) return endAtLastCompleteEvent();
                if (eventTick > kMaxTick) return MidiReadResult::TooLarge;
                const uint8_t data1 = p[0];
                const uint8_t data2 = oneDataByte ? 0 : p[1];
                p += dataBytes;
                runningStatus = status;
                tick = eventTick;
                ++eventCount_;
                if constexpr (kEvents) events_.push_back({uint32_t(tick), status, data1, data2, trackTag, 0, 0});
                continue;
            }

            uint8_t metaType = 0;
            if (status == kMetaEvent) {
                if (p == end) return endAtLastCompleteEvent();
                metaType = *p++;
            } else if (status != kSysex && status != kSysexEnd) {
                return MidiReadResult::Damaged;  // system common or real-time bytes have no place in a file
            }
            uint32_t length;
            switch (ReadVarLen(p, end, length)) {
                case VarLen::Read: break;
                case VarLen::CutOff: return endAtLastCompleteEvent();
                case VarLen::TooLong: return MidiReadResult::Damaged;
            }
            if (length > size_t(end - p)) return endAtLastCompleteEvent();
            if (eventTick > kMaxTick) return MidiReadResult::TooLarge;
            const uint8_t* body = p;
            p += length;
            tick = eventTick;
            if (status == kMetaEvent) {
                if (metaType == kMetaEndOfTrack) {
                    trackEnd = tick;
                    return MidiReadResult::Ok;  // anything after it in the chunk is ignored
                }
                if (metaType == kMetaTempo && !song_.smpte) {
                    if (const uint32_t tempo = TempoOfMetaBody(body, length)) song_.tempos.push_back({uint32_t(tick), tempo});
                }
            }
            ++eventCount_;
            if constexpr (kEvents) {
                if (status == kMetaEvent) KeepText(index, uint32_t(tick), metaType, body, length);
                const uint32_t offset = uint32_t(song_.payload.size());
                song_.payload.insert(song_.payload.end(), body, body + length);
                events_.push_back({uint32_t(tick), status, metaType, 0, trackTag, offset, length});
            }
        }
    }

    // The texts kept apart from the events: track 0's first text or name,
    // and every copyright notice and track name.
    void KeepText(size_t track, uint32_t tick, uint8_t metaType, const uint8_t* body, size_t length) {
        const bool isText = metaType == kMetaText || metaType == kMetaTrackName;
        const bool isMark = metaType == kMetaCopyright || metaType == kMetaTrackName;
        if (!isMark && !(isText && track == 0 && !song_.hasFirstTrackText)) return;
        const void* nul = std::memchr(body, 0, length);
        const size_t textLength = nul ? size_t(static_cast<const uint8_t*>(nul) - body) : length;
        std::string text(reinterpret_cast<const char*>(body), textLength);
        if (isText && track == 0 && !song_.hasFirstTrackText) {
            song_.firstTrackText = text;
            song_.hasFirstTrackText = true;
        }
        if (isMark) song_.marks.push_back({metaType, uint32_t(track), tick, std::move(text)});
    }

    // k-way merge of the per-track runs in events_ through a loser tree.
    // A run's key is its next event's tick above that event's position:
    // runs lie in track order, so positions break tick ties in favour of the
    // lower track and then of file order.
    void MergeTracks(const std::vector<uint32_t>& trackStarts) {
        std::vector<uint32_t> next, end;
        for (size_t i = 0; i + 1 < trackStarts.size(); ++i) {
            if (trackStarts[i] == trackStarts[i + 1]) continue;
            next.push_back(trackStarts[i]);
            end.push_back(trackStarts[i + 1]);
        }
        const size_t runs = next.size();
        constexpr uint64_t kDone = UINT64_MAX;
        std::vector<uint64_t> key(runs);
        auto keyOf = [&](size_t run) { return uint64_t(events_[next[run]].tick) << 32 | next[run]; };
        for (size_t r = 0; r < runs; ++r) key[r] = keyOf(r);

        // Leaves sit at nodes runs..2*runs-1 and each inner node keeps the
        // loser of the match played there; `top` is the overall winner.
        std::vector<uint32_t> loser(runs), winner(2 * runs);
        for (size_t r = 0; r < runs; ++r) winner[runs + r] = uint32_t(r);
        for (size_t node = runs - 1; node > 0; --node) {
            const uint32_t a = winner[2 * node], b = winner[2 * node + 1];
            const bool aWins = key[a] < key[b];
            winner[node] = aWins ? a : b;
            loser[node] = aWins ? b : a;
        }
        uint32_t top = runs > 1 ? winner[1] : 0;

        std::vector<MidiEvent>& out = song_.events;
        out.resize(events_.size());
        for (MidiEvent& slot : out) {
            slot = events_[next[top]];
            key[top] = ++next[top] == end[top] ? kDone : keyOf(top);
            for (size_t node = (top + runs) >> 1; node > 0; node >>= 1) {
                const uint32_t other = loser[node];
                const bool otherWins = key[other] < key[top];
                loser[node] = otherWins ? top : other;
                top = otherWins ? other : top;
            }
        }
    }

    MidiSong& song_;
    std::vector<MidiEvent> events_;  // track by track, before merging
    size_t eventCount_ = 0;
    bool cutOff_ = false;  // some track was cut short: inside an event, or by the file's end
};

template <bool kEvents>
MidiReadResult ReadInto(const uint8_t* data, size_t size, MidiSong& song) {
    song = MidiSong{};
    MidiReadResult result;
    try {
        result = SongReader<kEvents>(song).Read(data, size);
    } catch (const std::bad_alloc&) {
        result = MidiReadResult::TooLarge;
    }
    if (result != MidiReadResult::Ok) song = MidiSong{};
    return result;
}

}  // namespace

MidiReadResult ReadMidi(const uint8_t* data, size_t size, MidiSong& song) { return ReadInto<true>(data, size, song); }

MidiReadResult ReadMidiTiming(const uint8_t* data, size_t size, MidiSong& song) {
    return ReadInto<false>(data, size, song);
}

}  // namespace engine
