/*
 * Tests the MIDI file reader by feeding it byte images and comparing the MidiSong it returns. Most
 * images come from the support MidiFile builder, and the malformed ones the builder cannot write
 * are assembled by hand from chunk helpers. Each song is flattened through Events, Payload and
 * Tempos into plain values, so expectations can be written as literal tables of tick, status, data
 * bytes and track. The shared case lists CutTracks, BadInputs and GoodInputs are reused by several
 * tests, so ReadMidi and the timing-only ReadMidiTiming are checked on the same bytes and must
 * agree on result, end tick, tempos and division. Every failing read is also expected to leave the
 * song reset to its defaults.
 */
#include "midi/midi_file_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/bytes.h"
#include "tests/support/midi_builder.h"

namespace {

using engine::MidiEvent;
using engine::MidiReadResult;
using engine::MidiSong;
using engine::ReadMidi;
using engine::ReadMidiTiming;
using testsupport::MidiFile;
using testsupport::MidiTrack;
using Bytes = std::vector<uint8_t>;

// ---- raw file pieces, for what the builder deliberately cannot write ----

Bytes Cat(std::initializer_list<Bytes> parts) {
    // Joins the parts in the given order into one buffer, so a piece's place in the list is its
    // place in the file; every hand-built chunk and file below goes through here.
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Str(const std::string& s) { return Bytes(s.begin(), s.end()); }
// Standard MIDI chunk lengths and header fields are big-endian, while RIFF sizes (LE32) are
// little-endian; mixing them up would make the reader see a wrong or huge length.
Bytes BE16(uint16_t v) { return testsupport::BigEndianBytes(v, 2); }
Bytes BE32(uint32_t v) { return testsupport::BigEndianBytes(v, 4); }
Bytes LE32(uint32_t v) { return testsupport::LittleEndianBytes(v, 4); }

// Builds a 14-byte header chunk: the id, the length 6 and three 16-bit fields. This is why
// kFirstEvent later counts 14 bytes for the header.
Bytes Header(uint16_t format, uint16_t tracks, uint16_t division) {
    return Cat({Str("MThd"), BE32(6), BE16(format), BE16(tracks), BE16(division)});
}
// Writes the given length field whatever the body's real size is, so a chunk can claim more bytes
// than follow it; Chunk is the case where the two agree.
Bytes ChunkClaiming(const std::string& id, uint32_t length, const Bytes& body) {
    return Cat({Str(id), BE32(length), body});
}
Bytes Chunk(const std::string& id, const Bytes& body) { return ChunkClaiming(id, uint32_t(body.size()), body); }
Bytes Track(const Bytes& events) { return Chunk("MTrk", events); }

// A note-on at delta 0 on channel 0; kEnd and kEndAfter10 are End of Track metas at delta 0 and
// 10, so a track of kNote then kEndAfter10 ends at tick 10.
const Bytes kNote = {0x00, 0x90, 60, 100};
const Bytes kEnd = {0x00, 0xFF, 0x2F, 0x00};
const Bytes kEndAfter10 = {0x0A, 0xFF, 0x2F, 0x00};

// One format 0 track.
Bytes Smf(const Bytes& trackEvents) { return Cat({Header(0, 1, 96), Track(trackEvents)}); }

// A delta of 0x0FFFFFFF, the largest a four-byte quantity holds.
const Bytes kLongestDelta = {0xFF, 0xFF, 0xFF, 0x7F};

// Concatenates times copies of b; with times 0 it yields an empty buffer.
Bytes Repeat(const Bytes& b, int times) {
    Bytes out;
    for (int i = 0; i < times; ++i) out.insert(out.end(), b.begin(), b.end());
    return out;
}

// RIFF chunks are padded to an even size: a 5-byte body gets one zero byte after it, and that byte
// is not counted in the length field. Passing pad=false leaves an odd body unpadded.
Bytes RiffChunk(const std::string& id, const Bytes& body, bool pad = true) {
    Bytes out = Cat({Str(id), LE32(uint32_t(body.size())), body});
    if (pad && (body.size() & 1)) out.push_back(0);
    return out;
}
// The RIFF size counts the "RMID" form type plus every chunk, so the outer size is consistent
// here; cases that need a wrong size write the bytes by hand instead.
Bytes Rmid(std::initializer_list<Bytes> chunks) {
    Bytes body = Cat({Str("RMID")});
    for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
    return Cat({Str("RIFF"), LE32(uint32_t(body.size())), body});
}

// ---- reading and comparing ----

struct Ev {
    // One event reduced to plain fields, so whole songs compare with operator== and print
    // readably. Meta events appear as status 0xFF with the meta type in data1, and sysex as 0xF0
    // or 0xF7 with data bytes 0.
    uint32_t tick;
    int status, data1, data2, track;
    bool operator==(const Ev&) const = default;
};
// GoogleTest finds this by argument lookup, so failing comparisons print events in this hex form
// instead of as raw bytes.
void PrintTo(const Ev& e, std::ostream* os) {
    *os << "{tick " << e.tick << std::hex << ", 0x" << e.status << " 0x" << e.data1 << " 0x" << e.data2 << std::dec
        << ", track " << e.track << "}";
}

// Keeps only tick, status, data bytes and track; payload offsets and lengths are checked
// separately through Payload.
std::vector<Ev> Events(const MidiSong& song) {
    std::vector<Ev> out;
    for (const MidiEvent& e : song.events) out.push_back({e.tick, e.status, e.data1, e.data2, e.track});
    return out;
}

// Meta and sysex bytes share one song.payload buffer, and each event addresses its own bytes by
// offset and length, which must lie inside that buffer.
std::string Payload(const MidiSong& song, const MidiEvent& e) {
    return std::string(song.payload.begin() + e.offset, song.payload.begin() + e.offset + e.length);
}

// Reduces the tempo map to (tick, microseconds per quarter) pairs, in the order the song stores
// them.
std::vector<std::pair<uint32_t, uint32_t>> Tempos(const MidiSong& song) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const auto& t : song.tempos) out.emplace_back(t.tick, t.microsecondsPerQuarter);
    return out;
}

// Results are compared by name so that failures print a readable word; a value outside the listed
// enumerators falls through to "?".
const char* Name(MidiReadResult r) {
    switch (r) {
        case MidiReadResult::Ok: return "Ok";
        case MidiReadResult::NotMidi: return "NotMidi";
        case MidiReadResult::Damaged: return "Damaged";
        case MidiReadResult::Empty: return "Empty";
        case MidiReadResult::TooLarge: return "TooLarge";
    }
    return "?";
}

// Passes the vector's data and size; an empty vector gives size 0, which BadInputs expects to read
// as NotMidi.
MidiReadResult Read(const Bytes& bytes, MidiSong& song) { return ReadMidi(bytes.data(), bytes.size(), song); }

// Uses EXPECT rather than ASSERT, so the song is still returned and the caller's own checks run
// and report as well.
MidiSong ReadOk(const Bytes& bytes) {
    MidiSong song;
    MidiReadResult r = Read(bytes, song);
    EXPECT_EQ(r, MidiReadResult::Ok) << Name(r);
    return song;
}

// Builds the file first, then reads it as plain bytes.
MidiSong ReadOk(MidiFile& file) { return ReadOk(file.Build()); }

// ---- formats, timing and the merge order ----

TEST(MidiFileFormats, Format0KeepsEveryChannelMessageWithItsDataBytes) {
    // Channel messages keep one or two data bytes according to their status. Pitch bend 8192
    // (0x2000) splits into a low 7 bits of 0 and a high 7 bits of 0x40, giving data1 0 and data2
    // 0x40 in the expectations below.
    MidiFile file(0, 96);
    file.AddTrack()
        .Program(0, 5)
        .Control(0, 7, 100)
        .At(10)
        .NoteOn(0, 60, 100)
        .Raw({0xA0, 60, 30})  // key pressure
        .Raw({0xD3, 0x33})    // channel pressure: one data byte
        .At(20)
        .NoteOn(0, 60, 0)
        .PitchBend(1, 8192)
        .At(30)
        .Control(9, 64, 127)
        .At(50)
        .EndOfTrack();
    MidiSong song = ReadOk(file);
    EXPECT_EQ(song.format, 0);
    EXPECT_EQ(song.ticksPerQuarter, 96u);
    EXPECT_FALSE(song.smpte);
    EXPECT_EQ(song.endTick, 50u);  // the End of Track, not the last event
    // The End of Track appears nowhere in this list: it only sets endTick.
    std::vector<Ev> expected = {
        {0, 0xC0, 5, 0, 0},    {0, 0xB0, 7, 100, 0},  {10, 0x90, 60, 100, 0}, {10, 0xA0, 60, 30, 0},
        {10, 0xD3, 0x33, 0, 0}, {20, 0x90, 60, 0, 0},  // velocity 0 stays a note-on
        {20, 0xE1, 0, 0x40, 0}, {30, 0xB9, 64, 127, 0},
    };
    EXPECT_EQ(Events(song), expected);
}

TEST(MidiFileFormats, Format1MergesByTickThenTrackThenFileOrder) {
    // Events at one tick come first from the lower track, then in the order written within a
    // track. At tick 100, track 0's text precedes notes 61 and 62 of track 1, which precede note
    // 71 of track 2.
    MidiFile file(1, 480);
    file.AddTrack().Tempo(500000).At(100).Text("a");
    file.AddTrack().NoteOn(0, 60, 1).At(100).NoteOn(0, 61, 1).NoteOn(0, 62, 1).At(200).NoteOn(0, 63, 1);
    file.AddTrack().NoteOn(1, 69, 1).At(50).NoteOn(1, 70, 1).At(100).NoteOn(1, 71, 1).At(300).EndOfTrack();
    MidiSong song = ReadOk(file);
    std::vector<Ev> expected = {
        {0, 0xFF, 0x51, 0, 0},   {0, 0x90, 60, 1, 1},   {0, 0x91, 69, 1, 2},   {50, 0x91, 70, 1, 2},
        {100, 0xFF, 0x01, 0, 0}, {100, 0x90, 61, 1, 1}, {100, 0x90, 62, 1, 1}, {100, 0x91, 71, 1, 2},
        {200, 0x90, 63, 1, 1},
    };
    EXPECT_EQ(Events(song), expected);
    EXPECT_EQ(song.endTick, 300u);  // the latest End of Track of all tracks
}

TEST(MidiFileFormats, Format1MergeMatchesAStableSortOfManyTracks) {
    // Many ties across and within tracks: a heap that loses stability shows.
    std::mt19937 random(7);
    // The constant seed gives the same deltas, each 0 to 2, on every run. Deltas of 0 make equal
    // ticks inside a track, and equal ticks recur across all seven tracks.
    MidiFile file(1, 96);
    // Filled track by track in writing order, so a stable sort on tick alone yields exactly tick,
    // then track, then file order.
    std::vector<Ev> expected;
    for (int t = 0; t < 7; ++t) {
        MidiTrack& track = file.AddTrack();
        uint32_t tick = 0;
        for (int i = 0; i < 150; ++i) {
            tick += random() % 3;
            track.At(tick).Control(0, uint8_t(t), uint8_t(i % 128));
            expected.push_back({tick, 0xB0, t, i % 128, t});
        }
    }
    std::stable_sort(expected.begin(), expected.end(), [](const Ev& a, const Ev& b) { return a.tick < b.tick; });
    EXPECT_EQ(Events(ReadOk(file)), expected);
}

TEST(MidiFileFormats, TrackNumbersSaturateAndManyTracksStillMerge) {
    MidiFile file(1, 96);
    // Track t holds one note at tick 300 - t, so later tracks sort first. Index i holds tick i + 1
    // from track 299 - i; for example, index 45 is track 254 at tick 46, and track 299 at index 0
    // reports 255.
    for (int t = 0; t < 300; ++t) file.AddTrack().At(uint32_t(300 - t)).NoteOn(0, uint8_t(t % 128), 1);
    MidiSong song = ReadOk(file);
    ASSERT_EQ(song.events.size(), 300u);
    EXPECT_EQ(song.events.front().tick, 1u);
    EXPECT_EQ(song.events.front().track, 255);  // track 299
    EXPECT_EQ(song.events.back().tick, 300u);
    EXPECT_EQ(song.events.back().track, 0);
    EXPECT_EQ(song.events[300 - 1 - 254].track, 254);
    EXPECT_EQ(song.endTick, 300u);
}

TEST(MidiFileFormats, Format2PlaysTracksOneAfterAnother) {
    // In format 2 each track starts where the previous one ended. Track 0 ends at 100, so track
    // 1's note is at 100, its tempo at 100 + 40 = 140 and its end at 160. Track 2's note at 10
    // then lands at 170, and the tempo map uses the shifted tick 140 as well.
    MidiFile file(2, 480);
    file.AddTrack().NoteOn(0, 60, 1).At(100).EndOfTrack();
    file.AddTrack().NoteOn(0, 61, 1).At(40).Tempo(400000).At(60).EndOfTrack();
    file.AddTrack().At(10).NoteOn(0, 62, 1);
    MidiSong song = ReadOk(file);
    EXPECT_EQ(song.format, 2);
    std::vector<Ev> expected = {
        {0, 0x90, 60, 1, 0}, {100, 0x90, 61, 1, 1}, {140, 0xFF, 0x51, 0, 1}, {170, 0x90, 62, 1, 2}};
    EXPECT_EQ(Events(song), expected);
    EXPECT_EQ(Tempos(song), (std::vector<std::pair<uint32_t, uint32_t>>{{140, 400000}}));
    EXPECT_EQ(song.endTick, 170u);
}

// Tracks that stop at an event's end without End of Track are read to
// their chunk's end, which is then where they end.
TEST(MidiFileFormats, TrackWithoutEndOfTrackEndsWithItsChunk) {
    // A delta of 0x28 puts this note at tick 40 of its track.
    const Bytes noteAt40 = {0x28, 0x90, 62, 100};
    // In format 1 the song ends at the latest track end, so the End of Track at 100 beats the
    // unended track's 40. In format 2 the first track stops at 40 and the second adds its own 10,
    // ending at 50.
    struct Case {
        const char* name;
        Bytes file;
        std::vector<Ev> events;
        uint32_t endTick;
    } cases[] = {
        {"format 0", Smf(Cat({kNote, noteAt40})), {{0, 0x90, 60, 100, 0}, {40, 0x90, 62, 100, 0}}, 40},
        {"format 1, the ended track longer",
         Cat({Header(1, 2, 96), Track(Cat({kNote, {0x64, 0xFF, 0x2F, 0x00}})), Track(noteAt40)}),
         {{0, 0x90, 60, 100, 0}, {40, 0x90, 62, 100, 1}}, 100},
        {"format 1, the unended track longer", Cat({Header(1, 2, 96), Track(kEndAfter10), Track(Cat({kNote, noteAt40}))}),
         {{0, 0x90, 60, 100, 1}, {40, 0x90, 62, 100, 1}}, 40},
        {"format 2, the next track starts where it stops",
         Cat({Header(2, 2, 96), Track(Cat({kNote, noteAt40})), Track(Cat({kNote, kEndAfter10}))}),
         {{0, 0x90, 60, 100, 0}, {40, 0x90, 62, 100, 0}, {40, 0x90, 60, 100, 1}}, 50},
        {"an empty track chunk among others", Cat({Header(1, 2, 96), Track({}), Track(Cat({kNote, kEndAfter10}))}),
         {{0, 0x90, 60, 100, 1}}, 10},
        {"running status up to the chunk's end", Smf({0x00, 0x90, 60, 100, 0x28, 62, 100}),
         {{0, 0x90, 60, 100, 0}, {40, 0x90, 62, 100, 0}}, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MidiSong song = ReadOk(c.file);
        EXPECT_EQ(Events(song), c.events);
        EXPECT_EQ(song.endTick, c.endTick);
        MidiSong timing;
        // The timing reader must find the same end from the same bytes.
        ASSERT_EQ(ReadMidiTiming(c.file.data(), c.file.size(), timing), MidiReadResult::Ok);
        EXPECT_EQ(timing.endTick, c.endTick);
    }
}

// ---- tracks cut off inside an event ----

using TempoList = std::vector<std::pair<uint32_t, uint32_t>>;

// Complete events a cut leaves in place: a tempo and a note at tick 0, a
// second tempo and the note's end (note-on, velocity 0) at tick 96.
const Bytes kPlayed = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0x90, 60, 100,
                       0x60, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90, 0x00, 0x90, 60, 0};
// Each tempo shows as an event of type 0x51 and also enters the map in kPlayedTempos; the note's
// end at 96 stays a note-on of velocity 0.
const std::vector<Ev> kPlayedEvents = {
    {0, 0xFF, 0x51, 0, 0}, {0, 0x90, 60, 100, 0}, {96, 0xFF, 0x51, 0, 0}, {96, 0x90, 60, 0, 0}};
const TempoList kPlayedTempos = {{0, 500000}, {96, 250000}};

// One cut-off case: the file bytes and what both readers should report, namely the events, the end
// tick and the tempo map.
struct CutCase {
    std::string name;
    Bytes file;
    std::vector<Ev> events;
    uint32_t endTick;
    TempoList tempos;
};

std::vector<CutCase> CutTracks() {
    // Each piece is a last event cut off 48 ticks after kPlayed.
    const struct {
        const char* name;
        Bytes piece;
    } pieces[] = {
        {"dangling delta", {0x30}},
        {"delta cut inside", {0x81}},
        {"note missing its last byte", {0x30, 0x90, 62}},
        {"note missing both data bytes", {0x30, 0x91}},
        {"running status event cut short", {0x30, 62}},
        {"program change missing its data", {0x30, 0xC0}},
        {"meta missing its type", {0x30, 0xFF}},
        {"meta length cut inside", {0x30, 0xFF, 0x01, 0x81}},
        {"tempo missing its last byte", {0x30, 0xFF, 0x51, 0x03, 0x07, 0xA1}},
        {"End of Track missing its length", {0x30, 0xFF, 0x2F}},
        {"text whose length runs past the track, over an End of Track",
         {0x30, 0xFF, 0x01, 0x20, 'a', 'b', 0x00, 0xFF, 0x2F, 0x00}},
        {"sysex whose length runs past the track", {0x30, 0xF0, 0x7F, 0x01, 0xF7}},
        {"escape whose length runs past the track", {0x30, 0xF7, 0x10, 0x01}},
    };
    // Every piece follows kPlayed, so each case expects kPlayed's events, an end at 96 and both
    // tempos; the cut event's delta of 48 never moves the end to 144. In the text case, the
    // claimed 0x20 bytes swallow the End of Track behind it, so that End of Track does not count
    // either.
    std::vector<CutCase> out;
    for (const auto& p : pieces) out.push_back({p.name, Smf(Cat({kPlayed, p.piece})), kPlayedEvents, 96, kPlayedTempos});

    // cutNote ends in a note-on that is missing its velocity; otherTrack is a complete track
    // holding one note at tick 16 on channel 1 and ending there.
    const Bytes cutNote = Cat({kPlayed, {0x30, 0x90, 62}});
    const Bytes otherTrack = {0x10, 0x91, 64, 100, 0x00, 0xFF, 0x2F, 0x00};
    // The chunk claims 100 bytes more than the file holds, so the track is read up to the file's
    // end and then treated as cut.
    out.push_back({"track chunk claiming more than the file holds",
                   Cat({Header(0, 1, 96), ChunkClaiming("MTrk", uint32_t(cutNote.size() + 100), cutNote)}),
                   kPlayedEvents, 96, kPlayedTempos});
    // A length of 0xFFFFFFF0 far exceeds the file, so reading stops at the file's end. The
    // complete End of Track 10 ticks after kPlayed still sets the end to 96 + 10 = 106.
    out.push_back({"track chunk length near 4 GiB, the track ended",
                   Cat({Header(0, 1, 96), ChunkClaiming("MTrk", 0xFFFFFFF0, Cat({kPlayed, kEndAfter10}))}),
                   kPlayedEvents, 106, kPlayedTempos});
    // The last track claims 1000 bytes, so the file's end cuts it. The complete first track still
    // merges in at tick 16, and its end at 16 loses to the cut track's 96.
    out.push_back({"the last track of format 1 cut by the file's end",
                   Cat({Header(1, 2, 96), Track(otherTrack), ChunkClaiming("MTrk", 1000, cutNote)}),
                   {{0, 0xFF, 0x51, 0, 1}, {0, 0x90, 60, 100, 1}, {16, 0x91, 64, 100, 0}, {96, 0xFF, 0x51, 0, 1},
                    {96, 0x90, 60, 0, 1}},
                   96, kPlayedTempos});
    // The text claims 8 bytes, but its track chunk ends first; the following chunk is still read
    // as track 1 and not taken as text bytes.
    out.push_back({"a text running past its track leaves the next chunk alone",
                   Cat({Header(1, 2, 96), Track(Cat({kPlayed, {0x30, 0xFF, 0x01, 0x08}})), Track(otherTrack)}),
                   {{0, 0xFF, 0x51, 0, 0}, {0, 0x90, 60, 100, 0}, {16, 0x91, 64, 100, 1}, {96, 0xFF, 0x51, 0, 0},
                    {96, 0x90, 60, 0, 0}},
                   96, kPlayedTempos});
    // Track 0 stops at its last complete event, 96, so track 1's note at 16 lands at 112, which is
    // also the song's end.
    out.push_back({"format 2: the next track starts at the last complete event",
                   Cat({Header(2, 2, 96), Track(Cat({kPlayed, {0x30, 0x91}})), Track(otherTrack)}),
                   {{0, 0xFF, 0x51, 0, 0}, {0, 0x90, 60, 100, 0}, {96, 0xFF, 0x51, 0, 0}, {96, 0x90, 60, 0, 0},
                    {112, 0x91, 64, 100, 1}},
                   112, kPlayedTempos});
    // Both the RIFF size of 100 and the data chunk's 1000 claim more than the file holds, and the
    // song inside is read as a cut track.
    out.push_back({"RMID whose data chunk runs past the file",
                   Cat({Str("RIFF"), LE32(100), Str("RMID"), Str("data"), LE32(1000), Smf(cutNote)}), kPlayedEvents, 96,
                   kPlayedTempos});

    // Sixteen notes each the longest delta apart reach 0xFFFFFFF0; a cut
    // event beyond 32 bits is not kept, so it cannot make the song too long.
    std::vector<Ev> longEvents;
    // Note i sits at i * 0x0FFFFFFF. The file ends with one more longest delta and a note-on
    // missing its velocity, and no tempo is written, so the expected map is empty.
    for (uint32_t i = 1; i <= 16; ++i) longEvents.push_back({i * 0x0FFFFFFF, 0x90, 60, 0, 0});
    out.push_back({"a cut event beyond 32 bits of ticks",
                   Smf(Cat({Repeat(Cat({kLongestDelta, {0x90, 60, 0}}), 16), kLongestDelta, {0x90, 60}})), longEvents,
                   16u * 0x0FFFFFFF, {}});
    return out;
}

TEST(MidiFileCutOff, TrackCutInsideItsLastEventEndsAtTheLastCompleteEvent) {
    // Both readers must agree on the end and the tempos for every cut, because the timing reader
    // stores no events yet must stop at the same place.
    for (const CutCase& c : CutTracks()) {
        SCOPED_TRACE(c.name);
        const MidiSong song = ReadOk(c.file);
        EXPECT_EQ(Events(song), c.events);
        EXPECT_EQ(song.endTick, c.endTick);
        EXPECT_EQ(Tempos(song), c.tempos);
        MidiSong timing;
        ASSERT_EQ(ReadMidiTiming(c.file.data(), c.file.size(), timing), MidiReadResult::Ok);
        EXPECT_EQ(timing.endTick, c.endTick);
        EXPECT_EQ(Tempos(timing), c.tempos);
    }
}

// A song cut at every byte: once the header and the track's chunk header
// are there, it reads as the events complete before the cut, in order,
// and ends at the last of them; before that, or with no complete event, it
// is refused.
TEST(MidiFileCutOff, ASongCutAtEveryByteKeepsTheEventsCompleteBeforeTheCut) {
    // Running status changes which byte positions fall inside an event, so the sweep runs once
    // with every status byte written and once with repeats omitted.
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "running status" : "full status");
        MidiFile file(0, 96);
        file.AddTrack()
            .UseRunningStatus(running)
            .TrackName("Cut")
            .Tempo(500000)
            .Note(0, 60, 100, 48)
            .Note(0, 64, 90, 200)
            .At(60)
            .Sysex({0x7E, 0x7F, 0x09, 0x01, 0xF7})
            .Program(1, 5)
            .PitchBend(1, 9000)
            .At(300)
            .Tempo(400000)
            .Note(1, 67, 80, 2000)
            .At(3000)
            .EndOfTrack();
        const Bytes whole = file.Build();
        const MidiSong full = ReadOk(whole);
        // 14 header bytes plus 8 chunk header bytes; no cut shorter than this can contain an
        // event.
        constexpr size_t kFirstEvent = 14 + 8;  // after the header and the track's chunk header
        for (size_t size = 0; size < whole.size(); ++size) {
            SCOPED_TRACE(size);
            // Sizes run from 0 up to one byte short of the whole file, and the whole file itself
            // is read as full.
            const Bytes cut(whole.begin(), whole.begin() + ptrdiff_t(size));
            MidiSong song;
            const MidiReadResult result = Read(cut, song);
            if (size < kFirstEvent || song.events.empty()) {
                // Fewer than 4 bytes cannot hold the whole "MThd" id, which reads as NotMidi.
                // Longer cuts that keep no event are Damaged, as in BadInputs.
                EXPECT_STREQ(Name(result), size < 4 ? "NotMidi" : "Damaged");
                continue;
            }
            ASSERT_STREQ(Name(result), "Ok");
            const std::vector<Ev> all = Events(full);
            ASSERT_LE(song.events.size(), all.size());
            ASSERT_LE(song.payload.size(), full.payload.size());
            // The kept events must be a prefix of the full song's events, and their payload a
            // prefix of its payload, because a cut only removes a tail.
            EXPECT_EQ(Events(song), std::vector<Ev>(all.begin(), all.begin() + ptrdiff_t(song.events.size())));
            // With the End of Track cut away, the song ends at its last kept event.
            EXPECT_EQ(song.endTick, song.events.back().tick);
            EXPECT_EQ(song.payload, Bytes(full.payload.begin(), full.payload.begin() + ptrdiff_t(song.payload.size())));
            const TempoList tempos = Tempos(song), allTempos = Tempos(full);
            ASSERT_LE(tempos.size(), allTempos.size());
            EXPECT_EQ(tempos, TempoList(allTempos.begin(), allTempos.begin() + ptrdiff_t(tempos.size())));
            // All tempos in this song are valid, so each kept tempo event adds exactly one map
            // entry.
            const auto isTempo = [](const MidiEvent& e) { return e.status == 0xFF && e.data1 == 0x51; };
            EXPECT_EQ(size_t(std::count_if(song.events.begin(), song.events.end(), isTempo)), tempos.size());
        }
        // Every event was kept by some cut: none of them was lost to one.
        MidiSong almost;
        // Dropping only the last byte cuts into the final End of Track. All events stay, but the
        // end falls back to the last event's tick.
        ASSERT_EQ(Read(Bytes(whole.begin(), whole.end() - 1), almost), MidiReadResult::Ok);
        EXPECT_EQ(Events(almost), Events(full));
        EXPECT_EQ(almost.endTick, full.events.back().tick);
    }
}

// Every variant reads as one note-on at tick 0 and ends at tick 10.
TEST(MidiFileFormats, SkipsWhatDoesNotBelongToTheSong) {
    // Each case must read as this one track alone: extra header bytes, unknown chunks, bytes after
    // End of Track, chunks beyond the announced count and trailing bytes are all passed over.
    const Bytes track = Track(Cat({kNote, kEndAfter10}));
    struct Case {
        const char* name;
        Bytes file;
    } cases[] = {
        {"plain", Cat({Header(0, 1, 96), track})},
        {"longer header", Cat({Str("MThd"), BE32(10), BE16(0), BE16(1), BE16(96), {1, 2, 3, 4}, track})},
        {"unknown chunk before the track", Cat({Header(0, 1, 96), Chunk("XFIH", {1, 2, 3}), track})},
        {"empty unknown chunk", Cat({Header(0, 1, 96), Chunk("junk", {}), track})},
        {"bytes after End of Track", Cat({Header(0, 1, 96), Track(Cat({kNote, kEndAfter10, {0xF8, 0x90, 0x05}}))})},
        {"end of track with a length", Cat({Header(0, 1, 96), Track(Cat({kNote, {0x0A, 0xFF, 0x2F, 0x01, 0x00}}))})},
        {"track chunk beyond the announced count", Cat({Header(0, 1, 96), track, Track({0xF1, 0xF2})})},
        {"trailing bytes", Cat({Header(0, 1, 96), track, {0, 0, 0}})},
        {"RMID with a wrong RIFF size",
         Cat({Str("RIFF"), LE32(0), Str("RMID"), RiffChunk("data", Cat({Header(0, 1, 96), track}))})},
    };
    // The bytes after End of Track include 0xF8, a real-time byte that BadInputs counts as damage,
    // and the extra chunk holds 0xF1 0xF2; reading Ok shows neither is looked at. The RMID case
    // still reads despite a RIFF size of 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MidiSong song = ReadOk(c.file);
        EXPECT_EQ(Events(song), (std::vector<Ev>{{0, 0x90, 60, 100, 0}}));
        EXPECT_EQ(song.endTick, 10u);
    }
}

// ---- running status ----

TEST(MidiFileRunningStatus, ReadsTheSameEventsAsFullStatus) {
    // The same lambda writes both files, so the only difference between them is whether repeated
    // status bytes are left out.
    auto write = [](MidiTrack& t) {
        t.NoteOn(0, 60, 90).NoteOn(0, 64, 90).At(10).NoteOn(0, 60, 0).NoteOn(0, 64, 0);
        t.Program(2, 4).Program(2, 5).Control(2, 10, 1).PitchBend(2, 100).PitchBend(2, 16383);
    };
    MidiFile full(0, 96), running(0, 96);
    write(full.AddTrack());
    write(running.AddTrack().UseRunningStatus());
    const Bytes fullBytes = full.Build(), runningBytes = running.Build();
    ASSERT_LT(runningBytes.size(), fullBytes.size());  // the builder really omitted status bytes
    MidiSong a = ReadOk(fullBytes), b = ReadOk(runningBytes);
    EXPECT_EQ(Events(b), Events(a));
    // Four notes, two program changes, one control and two pitch bends.
    EXPECT_EQ(b.events.size(), 9u);
}

TEST(MidiFileRunningStatus, SurvivesMetaAndSysexEvents) {
    // Strictly a meta or sysex event cancels running status; files that
    // nevertheless rely on it are read as their authors meant.
    MidiFile file(0, 96);
    // After each meta or sysex, the bare data bytes reuse the last channel status. 61 100 becomes
    // 0x91 after the text, and the single byte 8 becomes a 0xC2 program change after the tempo.
    file.AddTrack()
        .Raw({0x91, 60, 100})
        .At(5)
        .Text("x")
        .Raw({61, 100})
        .Sysex({0x7E, 0xF7})
        .Raw({62, 100})
        .Raw({0xC2, 7})
        .Tempo(500000)
        .Raw({8});
    std::vector<Ev> expected = {{0, 0x91, 60, 100, 0}, {5, 0xFF, 0x01, 0, 0}, {5, 0x91, 61, 100, 0},
                                {5, 0xF0, 0, 0, 0},    {5, 0x91, 62, 100, 0}, {5, 0xC2, 7, 0, 0},
                                {5, 0xFF, 0x51, 0, 0}, {5, 0xC2, 8, 0, 0}};
    EXPECT_EQ(Events(ReadOk(file)), expected);
}

// ---- sysex and meta payloads ----

TEST(MidiFilePayloads, SysexEscapesAndMetaEventsKeepTheirBytes) {
    // Track 0 holds metas at ticks 0 and 3; track 1 holds a sysex at 0, an escape at 2 and a meta
    // at 3. At tick 3, both metas of track 0 come before track 1's.
    MidiFile file(1, 96);
    file.AddTrack().Text("hello").At(3).Meta(0x7F, std::string("\x00\x01\x02", 3)).Meta(0x06, "");
    file.AddTrack()
        .Sysex({0x7E, 0x7F, 0x09, 0x01, 0xF7})
        .At(2)
        .Raw({0xF7, 0x02, 0x43, 0x12})
        .At(3)
        .Meta(0x05, std::string("l\xE9", 2));
    MidiSong song = ReadOk(file);
    std::vector<Ev> expected = {{0, 0xFF, 0x01, 0, 0}, {0, 0xF0, 0, 0, 1}, {2, 0xF7, 0, 0, 1},
                                {3, 0xFF, 0x7F, 0, 0}, {3, 0xFF, 0x06, 0, 0}, {3, 0xFF, 0x05, 0, 1}};
    ASSERT_EQ(Events(song), expected);
    // A sysex payload keeps its closing 0xF7. An 0xF7 escape keeps the bytes after its length byte
    // 0x02, here 0x43 0x12. An empty meta has length 0.
    const std::vector<std::string> payloads = {"hello", "\x7E\x7F\x09\x01\xF7", "\x43\x12", std::string("\x00\x01\x02", 3),
                                               "", "l\xE9"};
    for (size_t i = 0; i < payloads.size(); ++i) EXPECT_EQ(Payload(song, song.events[i]), payloads[i]) << i;
    // Widened to 64 bits so that a huge offset plus length cannot wrap around and pass the check.
    for (const MidiEvent& e : song.events) EXPECT_LE(uint64_t(e.offset) + e.length, song.payload.size());
}

TEST(MidiFilePayloads, ChannelMessagesCarryNoPayload) {
    MidiFile file(0, 96);
    file.AddTrack().Text("abc").NoteOn(0, 60, 1).Program(0, 1);
    MidiSong song = ReadOk(file);
    ASSERT_EQ(song.events.size(), 3u);
    EXPECT_EQ(song.events[1].length, 0u);
    EXPECT_EQ(song.events[2].length, 0u);
    // Only the 3 bytes of "abc" enter the payload.
    EXPECT_EQ(song.payload.size(), 3u);
}

// ---- division ----

TEST(MidiFileDivision, SmpteFramesBecomeHalfSecondQuarters) {
    // The division's high byte is the negative frame rate and its low byte the ticks per frame. A
    // quarter is taken as half a second, so ticksPerQuarter is frames per second times ticks per
    // frame over 2, rounded: 30 x 255 = 7650, half of which is 3825.
    struct Case {
        uint16_t division;
        uint32_t ticksPerQuarter;
    } cases[] = {
        {0xE828, 480},  // 24 fps x 40 = 960 ticks per second
        {0xE728, 500},  // 25 fps x 40: one tick per millisecond
        {0xE350, 1199}, // 29.97 fps x 80 = 2397.6 ticks per second
        {0xE301, 15},   // 29.97 fps x 1 = 29.97: 14.985 rounds up
        {0xE201, 15},   // 30 fps x 1
        {0xE2FF, 3825}, // 30 fps x 255
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.division);
        MidiFile file(1, c.division);
        // Two tempo events, at 0 and at 100, plus one note make the three events counted below;
        // the note at 100 ends the song.
        file.AddTrack().Tempo(250000).At(100).NoteOn(0, 60, 1).Tempo(1000000);
        MidiSong song = ReadOk(file);
        EXPECT_TRUE(song.smpte);
        EXPECT_EQ(song.ticksPerQuarter, c.ticksPerQuarter);
        EXPECT_TRUE(song.tempos.empty());  // frames fix the timing
        EXPECT_EQ(song.events.size(), 3u);  // the tempo events themselves stay
        EXPECT_EQ(song.endTick, 100u);
    }
}

// ---- RIFF RMID ----

MidiFile SongForWrapping(const std::string& name) {
    // Track 0 holds a name and a tempo, and track 1 holds a note and a sysex, so text, payload and
    // tempo fields are all exercised through the wrapper.
    MidiFile file(1, 192);
    file.AddTrack().TrackName(name).Tempo(600000);
    file.AddTrack().Note(0, 60, 100, 96).At(200).Sysex({1, 2, 0xF7});
    return file;
}

// Compares every field that the wrapped and plain readings should share, including firstTrackText.
void ExpectSameSong(const MidiSong& a, const MidiSong& b) {
    EXPECT_EQ(Events(a), Events(b));
    EXPECT_EQ(a.payload, b.payload);
    EXPECT_EQ(Tempos(a), Tempos(b));
    EXPECT_EQ(a.endTick, b.endTick);
    EXPECT_EQ(a.ticksPerQuarter, b.ticksPerQuarter);
    EXPECT_EQ(a.firstTrackText, b.firstTrackText);
}

TEST(MidiFileRmid, OddSizedSongIsPaddedAndReadAsTheSong) {
    MidiFile file = SongForWrapping("Odd!");
    const Bytes smf = file.Build();
    // The name's length decides the file's parity, and the pad byte is exercised only when the
    // song is odd-sized.
    ASSERT_EQ(smf.size() % 2, 1u) << "pick a name that makes the song odd-sized";
    const Bytes rmi = testsupport::WrapRmid(smf);
    // 20 bytes come first: "RIFF", its size, "RMID", then "data" and its size. The song follows,
    // then one pad byte, matching the layout RiffChunk builds.
    EXPECT_EQ(rmi.size(), 20 + smf.size() + 1);
    MidiSong song = ReadOk(rmi);
    ExpectSameSong(song, ReadOk(smf));
    EXPECT_EQ(song.firstTrackText, "Odd!");
}

TEST(MidiFileRmid, SkipsListAndDisplayChunksAroundTheData) {
    MidiFile file = SongForWrapping("Song");
    const Bytes smf = file.Build();
    // "Title" is 5 bytes, so INAM gets a pad byte, and the DISP body of 5 is padded too; each skip
    // must honour padding to land on the next chunk.
    const Bytes info = Cat({Str("INFO"), RiffChunk("INAM", Str("Title"))});  // odd sizes, padded
    // A LIST chunk both before and after data checks that chunks on either side leave the song
    // unchanged.
    const Bytes rmi = Rmid({RiffChunk("LIST", info), RiffChunk("DISP", {1, 0, 0, 0, 'x'}), RiffChunk("data", smf),
                            RiffChunk("LIST", info)});
    ExpectSameSong(ReadOk(rmi), ReadOk(smf));
}

// ---- karaoke and texts ----

TEST(MidiFileKaraoke, LyricsOfTrackOneComeInTimeOrder) {
    MidiFile file(1, 120);
    // Track 0's first text becomes firstTrackText, while the lyric texts live in track 1.
    file.AddTrack().Text("@KMIDI KARAOKE FILE").Tempo(500000);
    file.AddTrack()
        .TrackName("Words")
        .Text("@LENGL")
        .Text("@TSong title")
        .At(120)
        .Text("\\Hel")
        .At(240)
        .Text("lo")
        .At(360)
        .Meta(0x05, "/world");
    file.AddTrack().Note(0, 60, 100, 120).At(240).Note(0, 62, 100, 120);
    MidiSong song = ReadOk(file);
    EXPECT_EQ(song.firstTrackText, "@KMIDI KARAOKE FILE");
    // Collects every meta of track 1 with its type and bytes. The track name (type 3) and the
    // lyric meta (type 5) appear in tick order among the texts (type 1).
    std::vector<std::tuple<uint32_t, int, std::string>> texts;
    for (const MidiEvent& e : song.events)
        if (e.status == 0xFF && e.track == 1) texts.emplace_back(e.tick, e.data1, Payload(song, e));
    std::vector<std::tuple<uint32_t, int, std::string>> expected = {
        {0, 3, "Words"}, {0, 1, "@LENGL"}, {0, 1, "@TSong title"}, {120, 1, "\\Hel"}, {240, 1, "lo"}, {360, 5, "/world"}};
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(song.endTick, 360u);
}

TEST(MidiFileFirstText, IsTheFirstTextOrNameOfTrackZero) {
    struct Case {
        const char* name;
        std::function<void(MidiFile&)> write;
        bool has;
        std::string text;
    } cases[] = {
        {"name before text", [](MidiFile& f) { f.AddTrack().TrackName("Name").Text("Text"); }, true, "Name"},
        {"text before name", [](MidiFile& f) { f.AddTrack().Text("Text").TrackName("Name"); }, true, "Text"},
        {"other metas do not count",
         [](MidiFile& f) { f.AddTrack().Meta(0x05, "lyric").Meta(0x02, "(c)").At(9).TrackName("Name"); }, true, "Name"},
        {"only track one has text",
         [](MidiFile& f) {
             // Track 0 has only a note, so the name in track 1 is not used and hasFirstTrackText
             // stays false.
             f.AddTrack().NoteOn(0, 1, 1);
             f.AddTrack().TrackName("Other");
         },
         false, ""},
        {"track zero wins over earlier text of track one",
         [](MidiFile& f) {
             f.AddTrack().At(50).Text("Zero");
             f.AddTrack().Text("One");
         },
         true, "Zero"},
        {"stops at a NUL", [](MidiFile& f) { f.AddTrack().TrackName(std::string("Piano\0junk", 10)); }, true, "Piano"},
        {"bytes as they stand", [](MidiFile& f) { f.AddTrack().Text("Caf\xE9 \xC3\xA9"); }, true, "Caf\xE9 \xC3\xA9"},
        {"an empty name comes first", [](MidiFile& f) { f.AddTrack().TrackName("").Text("Later"); }, true, ""},
    };
    // Each case writes fresh tracks into a new format 1 file. Only track 0's first text or name
    // counts, and an empty name still counts as found.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MidiFile file(1, 96);
        c.write(file);
        MidiSong song = ReadOk(file);
        EXPECT_EQ(song.hasFirstTrackText, c.has);
        EXPECT_EQ(song.firstTrackText, c.text);
    }
}

// ---- tempo ----

TEST(MidiFileTempo, CollectsValidTemposOfAllTracksInTimeOrder) {
    // Tempos from both tracks merge by tick. At tick 480, track 0's 400000 comes before track 1's
    // 300000. The zero tempo and the wrong-length ones stay out of the map.
    MidiFile file(1, 480);
    file.AddTrack().Tempo(500000).At(480).Tempo(400000);
    file.AddTrack()
        .At(240)
        .Tempo(600000)
        .At(480)
        .Tempo(300000)
        .At(600)
        .Tempo(0)                                  // ignored
        .At(700)
        .Meta(0x51, std::string("\x07\xA1", 2))    // too short: ignored
        .Meta(0x51, std::string("\x07\xA1\x20\x00", 4));  // too long: ignored
    MidiSong song = ReadOk(file);
    // The map holds four entries, but all seven tempo events stay in the event list: two from
    // track 0 and five from track 1, valid or not.
    std::vector<std::pair<uint32_t, uint32_t>> expected = {{0, 500000}, {240, 600000}, {480, 400000}, {480, 300000}};
    EXPECT_EQ(Tempos(song), expected);
    // The sequencer reads tempo events in order from the events themselves.
    EXPECT_EQ(std::count_if(song.events.begin(), song.events.end(),
                            [](const MidiEvent& e) { return e.status == 0xFF && e.data1 == 0x51; }),
              7);
}

// ---- damaged input ----

struct InputCase {
    // A named input and the result both readers must give for it.
    std::string name;
    Bytes file;
    MidiReadResult expected;
};

// Two tracks of 9 and 8 times the longest delta: each fits in 32 bits, and
// only their sum, as format 2 plays them, does not.
Bytes LongTracks(uint16_t format) {
    // Track 0 ends after its closing delta at 9 x 0x0FFFFFFF = 0x8FFFFFF7, and track 1 ends at 8 x
    // 0x0FFFFFFF = 0x7FFFFFF8. Format 1 takes the larger end; format 2 adds them to 0x10FFFFFEF,
    // which exceeds 32 bits.
    const Bytes longNote = Cat({kLongestDelta, {0x90, 60, 0}});
    return Cat({Header(format, 2, 96), Track(Cat({kNote, Repeat(longNote, 8), kLongestDelta, {0xFF, 0x2F, 0x00}})),
                Track(Cat({kNote, Repeat(longNote, 8), kEnd}))});
}

std::vector<InputCase> BadInputs() {
    // A complete one-note track and a format 0 file of it: the good parts around which each case
    // places its fault.
    const Bytes goodTrack = Track(Cat({kNote, kEnd}));
    const Bytes goodSmf = Cat({Header(0, 1, 96), goodTrack});
    using R = MidiReadResult;
    // The list also sets precedence. A tick overflow reports TooLarge even with damage after it,
    // and a missing or damaged track reports Damaged even when the rest is empty. A header length
    // below 6 is damage, while a longer one is skipped.
    return {
        {"empty input", {}, R::NotMidi},
        {"part of a header id", Str("MTh"), R::NotMidi},
        {"text", Str("This is not a MIDI file at all."), R::NotMidi},
        {"RIFF WAVE", Cat({Str("RIFF"), LE32(4), Str("WAVE")}), R::NotMidi},
        {"RIFF cut before its form", Cat({Str("RIFF"), LE32(4)}), R::NotMidi},
        {"header cut short", Cat({Str("MThd"), BE32(6), BE16(0), BE16(1)}), R::Damaged},
        {"header id only", Str("MThd"), R::Damaged},
        {"header length 5", Cat({Str("MThd"), BE32(5), BE16(0), BE16(1), BE16(96), goodTrack}), R::Damaged},
        {"header length 0", Cat({Str("MThd"), BE32(0), goodTrack}), R::Damaged},
        {"header length beyond the file", Cat({Str("MThd"), BE32(64), BE16(0), BE16(1), BE16(96)}), R::Damaged},
        {"format 3", Cat({Header(3, 1, 96), goodTrack}), R::Damaged},
        {"division 0", Cat({Header(0, 1, 0), goodTrack}), R::Damaged},
        {"SMPTE at 23 frames", Cat({Header(0, 1, 0xE928), goodTrack}), R::Damaged},
        {"SMPTE with 0 ticks per frame", Cat({Header(0, 1, 0xE800), goodTrack}), R::Damaged},
        {"fewer tracks than announced", Cat({Header(1, 2, 96), goodTrack}), R::Damaged},
        {"fewer tracks than announced, the rest unknown chunks",
         Cat({Header(1, 2, 96), goodTrack, Chunk("XFIH", {1, 2})}), R::Damaged},
        {"track chunk of length 0", Cat({Header(0, 1, 96), Track({})}), R::Empty},
        {"unknown chunk beyond the file",
         Cat({Header(1, 2, 96), goodTrack, ChunkClaiming("XFIH", 1000, {1, 2, 3, 4}), goodTrack}), R::Damaged},
        {"chunk header cut short", Cat({Header(0, 1, 96), Str("MTrk"), {0, 0}}), R::Damaged},
        {"note cut short, nothing before it", Smf({0x00, 0x90, 60}), R::Damaged},
        {"a track chunk of nothing, cut by the file's end", Cat({Header(0, 1, 96), Str("MTrk"), BE32(10)}), R::Damaged},
        {"a track cut by the file's end, another announced", Cat({Header(1, 2, 96), ChunkClaiming("MTrk", 100, kNote)}),
         R::Damaged},
        {"a data byte with the high bit set in a cut event", Smf(Cat({kNote, {0x00, 0x90, 0x90}})), R::Damaged},
        {"delta of five bytes", Smf(Cat({{0x81, 0x80, 0x80, 0x80, 0x00, 0x90, 60, 1}, kEnd})), R::Damaged},
        {"meta length beyond its track, nothing before it", Smf(Cat({{0x00, 0xFF, 0x01, 0x20, 'a', 'b'}, kEnd})),
         R::Damaged},
        {"meta length of five bytes", Smf(Cat({{0x00, 0xFF, 0x01, 0x81, 0x80, 0x80, 0x80, 0x00}, kEnd})), R::Damaged},
        {"sysex length beyond its track, nothing before it", Smf(Cat({{0x00, 0xF0, 0x7F, 0x01, 0xF7}, kEnd})),
         R::Damaged},
        {"data byte with no running status", Smf(Cat({{0x00, 60, 100}, kEnd})), R::Damaged},
        {"data byte with the high bit set", Smf(Cat({{0x00, 0x90, 0x90, 100}, kEnd})), R::Damaged},
        {"second data byte with the high bit set", Smf(Cat({{0x00, 0x90, 60, 0xFF}, kEnd})), R::Damaged},
        {"system common byte", Smf(Cat({kNote, {0x00, 0xF2, 0x00, 0x00}, kEnd})), R::Damaged},
        {"real-time byte", Smf(Cat({kNote, {0x00, 0xF8, 0x00}, kEnd})), R::Damaged},
        {"tick sum beyond 32 bits", Smf(Cat({kNote, Repeat(Cat({kLongestDelta, {0x90, 60, 0}}), 17), kEnd})),
         R::TooLarge},
        {"format 2 tick sum beyond 32 bits", LongTracks(2), R::TooLarge},
        {"damage after a tick overflow", Smf(Cat({Repeat(Cat({kLongestDelta, {0x90, 60, 0}}), 17), {0x00, 0xF8}})),
         R::TooLarge},
        {"RMID without data chunk", Rmid({RiffChunk("LIST", Str("INFO"))}), R::Damaged},
        {"RMID data chunk holding no MIDI file", Rmid({RiffChunk("data", Str("RIFF....WAVE"))}), R::Damaged},
        {"RMID empty data chunk", Rmid({RiffChunk("data", {})}), R::Damaged},
        {"RMID chunk before the data beyond the file",
         Cat({Str("RIFF"), LE32(100), Str("RMID"), Str("LIST"), LE32(500), RiffChunk("data", goodSmf)}), R::Damaged},
        {"RMID holding a damaged song", Rmid({RiffChunk("data", Smf({0x00, 0x90, 60}))}), R::Damaged},
        {"no tracks", Header(1, 0, 96), R::Empty},
        {"no tracks but track chunks", Cat({Header(1, 0, 96), goodTrack}), R::Empty},
        {"only End of Track events", Cat({Header(1, 2, 96), Track(kEnd), Track(kEndAfter10)}), R::Empty},
        {"RMID of an empty song", Rmid({RiffChunk("data", Cat({Header(0, 1, 96), Track(kEnd)}))}), R::Empty},
        {"a missing track outweighs emptiness", Cat({Header(1, 2, 96), Track(kEnd)}), R::Damaged},
        {"damage outweighs emptiness", Cat({Header(1, 2, 96), Track(kEnd), Track({0x00, 0xF8})}), R::Damaged},
    };
}

// True only when every field is back at its default, so a failed read has left nothing from an
// earlier song.
bool IsEmpty(const MidiSong& s) {
    return s.events.empty() && s.payload.empty() && s.tempos.empty() && s.endTick == 0 && s.ticksPerQuarter == 0 &&
           !s.smpte && s.format == 0 && s.firstTrackText.empty() && !s.hasFirstTrackText;
}

TEST(MidiFileDamaged, EveryBadInputGivesItsResultAndAnEmptySong) {
    // A good song is read into both outputs first, so any field that a failed read does not reset
    // shows up in IsEmpty.
    MidiFile leftover(1, 96);
    leftover.AddTrack().TrackName("left over").Tempo(400000).NoteOn(0, 60, 1);
    const Bytes leftoverBytes = leftover.Build();
    for (const InputCase& c : BadInputs()) {
        SCOPED_TRACE(c.name);
        MidiSong song, timing;
        ASSERT_EQ(Read(leftoverBytes, song), MidiReadResult::Ok);
        ASSERT_EQ(ReadMidiTiming(leftoverBytes.data(), leftoverBytes.size(), timing), MidiReadResult::Ok);
        EXPECT_STREQ(Name(Read(c.file, song)), Name(c.expected));
        EXPECT_STREQ(Name(ReadMidiTiming(c.file.data(), c.file.size(), timing)), Name(c.expected));
        EXPECT_TRUE(IsEmpty(song));
        EXPECT_TRUE(IsEmpty(timing));
    }
}

TEST(MidiFileDamaged, InputAbove64MiBIsTooLarge) {
    Bytes file = Cat({Header(0, 1, 96), Track(Cat({kNote, kEnd}))});
    // Reserving one byte more lets the later push_back grow the buffer to 64 MiB + 1 without
    // reallocating it.
    file.reserve((size_t(64) << 20) + 1);
    file.resize(size_t(64) << 20);  // zeros after the last track are never looked at
    MidiSong song;
    // Exactly 64 MiB is still accepted; the one extra byte added below makes the same valid song
    // TooLarge on size alone.
    EXPECT_STREQ(Name(Read(file, song)), "Ok");
    EXPECT_STREQ(Name(ReadMidiTiming(file.data(), file.size(), song)), "Ok");
    file.push_back(0);
    EXPECT_STREQ(Name(Read(file, song)), "TooLarge");
    EXPECT_STREQ(Name(ReadMidiTiming(file.data(), file.size(), song)), "TooLarge");
    EXPECT_TRUE(IsEmpty(song));
}

TEST(MidiFileDamaged, TicksUpTo32BitsAreFine) {
    // In format 1 the end is the larger track end, 9 x 0x0FFFFFFF, which still fits in 32 bits.
    // The last event is track 1's note at 8 x 0x0FFFFFFF, placed after track 0's note at the same
    // tick.
    MidiSong song = ReadOk(LongTracks(1));
    EXPECT_EQ(song.endTick, 9u * 0x0FFFFFFF);
    EXPECT_EQ(song.events.back().tick, 8u * 0x0FFFFFFF);
}

// ---- the timing reader ----

std::vector<InputCase> GoodInputs() {
    // Each case is built from a MidiFile and expected to read Ok.
    std::vector<InputCase> out;
    auto add = [&](const std::string& name, MidiFile file) { out.push_back({name, file.Build(), MidiReadResult::Ok}); };
    {
        MidiFile f(1, 480);
        // The tempo 0 at 1000 is invalid and stays out of the map. FindsTheSongsTempoMapAndEnd
        // relies on this being the first case.
        f.AddTrack().Tempo(500000).At(960).Tempo(250000).At(1000).Tempo(0);
        f.AddTrack().Note(0, 60, 100, 480).At(480).Tempo(600000).At(2000).Note(1, 62, 90, 10);
        add("format 1 with tempos in two tracks", f);
    }
    {
        MidiFile f(2, 96);
        f.AddTrack().Tempo(400000).At(100).NoteOn(0, 60, 1);
        f.AddTrack().At(50).Tempo(300000).NoteOn(0, 60, 0);
        add("format 2", f);
    }
    {
        MidiFile f(0, 0xE728);
        f.AddTrack().Tempo(400000).Note(0, 60, 100, 1000);
        add("SMPTE", f);
    }
    {
        MidiFile f(0, 120);
        f.AddTrack().UseRunningStatus().Text("t").Note(0, 60, 1, 5).Note(0, 61, 1, 7).At(100).EndOfTrack();
        out.push_back({"RMID", testsupport::WrapRmid(f.Build()), MidiReadResult::Ok});
    }
    // A running-status note is followed by a tempo meta, after which the bare bytes 62 100 still
    // reuse 0x90. The timing reader has to follow this too to stay aligned.
    out.push_back({"tempo after running status", Smf(Cat({kNote, {0x05, 61, 100, 0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1,
                                                                  0x20, 0x01, 62, 100}, kEndAfter10})),
                   MidiReadResult::Ok});
    out.push_back({"format 1 of long tracks", LongTracks(1), MidiReadResult::Ok});
    return out;
}

TEST(MidiFileTiming, AgreesWithTheFullReader) {
    // Good, bad and cut inputs are checked together, with every cut case expecting Ok.
    std::vector<InputCase> inputs = GoodInputs();
    for (InputCase& c : BadInputs()) inputs.push_back(std::move(c));
    for (CutCase& c : CutTracks()) inputs.push_back({c.name, std::move(c.file), MidiReadResult::Ok});
    for (const InputCase& c : inputs) {
        SCOPED_TRACE(c.name);
        MidiSong full, timing;
        const MidiReadResult fullResult = Read(c.file, full);
        EXPECT_STREQ(Name(fullResult), Name(c.expected));
        EXPECT_STREQ(Name(ReadMidiTiming(c.file.data(), c.file.size(), timing)), Name(fullResult));
        EXPECT_EQ(timing.endTick, full.endTick);
        EXPECT_EQ(Tempos(timing), Tempos(full));
        EXPECT_EQ(timing.ticksPerQuarter, full.ticksPerQuarter);
        EXPECT_EQ(timing.smpte, full.smpte);
        // The timing reader fills only the timing fields and leaves events and payload empty.
        EXPECT_TRUE(timing.events.empty());
        EXPECT_TRUE(timing.payload.empty());
    }
}

TEST(MidiFileTiming, FindsTheSongsTempoMapAndEnd) {
    const InputCase c = GoodInputs().front();
    MidiSong song;
    ASSERT_EQ(ReadMidiTiming(c.file.data(), c.file.size(), song), MidiReadResult::Ok);
    EXPECT_EQ(song.ticksPerQuarter, 480u);
    // Track 0's tempos at 0 and 960 and track 1's at 480 merge by tick, while the tempo 0 at 1000
    // is dropped.
    EXPECT_EQ(Tempos(song), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 500000}, {480, 600000}, {960, 250000}}));
    // Track 1's last note starts at 2000 with a final argument of 10, and the song ends at 2010.
    EXPECT_EQ(song.endTick, 2010u);
}

}  // namespace
