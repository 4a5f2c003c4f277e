// MIDI streams: lengths and positions in song time, decoding in blocks,
// measuring without rendering, tags, and refusal of bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <thread>

#include "core/engine_state.h"
#include "midi/midi_stream.h"
#include "tests/engine/engine_fixture.h"

using namespace enginetest;
using testsupport::MidiFile;

namespace {

// One song whose length is checked: name becomes the test's name after sanitizing, song builds a
// fresh MidiFile each time it is called, and seconds is the expected length in song time.
struct LengthCase {
    const char* name;
    std::function<MidiFile()> song;
    double seconds;
};

// Builds one track with a single note on channel 0, key 69, velocity 100, held for half the span,
// then End of Track at endTick, so endTick alone sets the length. With division 480 and no tempo
// event the standard 120 bpm applies: 1920 ticks are 4 quarters of 0.5 s, which is 2 s.
MidiFile OneNote(uint16_t format, uint16_t division, uint32_t endTick) {
    MidiFile f(format, division);
    f.AddTrack().Note(0, 69, 100, endTick / 2).At(endTick).EndOfTrack();
    return f;
}

// Worked lengths: at 1 s per quarter, 960 ticks at division 480 are 2 s. Tempo 0.5 s for 960
// ticks, then 0.25 s for 960 more, gives 1.5 s. At division 96, 192 ticks at 0.5 s then 192 at 1 s
// give 3 s, so a tempo in a later format 1 track still governs. Format 2 adds its two 1 s tracks.
// The SMPTE division means 25 frames of 40 ticks, 1000 ticks a second. End of Track at 4800 ticks,
// not the note's end, gives 5 s.
const LengthCase kLengths[] = {
    {"default tempo", [] { return OneNote(1, 480, 1920); }, 2.0},
    {"slow tempo at start",
     [] {
         MidiFile f(1, 480);
         f.AddTrack().Tempo(1000000).Note(0, 60, 100, 480).At(960).EndOfTrack();
         return f;
     },
     2.0},
    {"tempo change midway",
     [] {
         MidiFile f(1, 480);
         f.AddTrack().Tempo(500000).At(960).Tempo(250000).At(1920).EndOfTrack();
         // This note ends at tick 1900, before the first track's End of Track at 1920, so it does
         // not lengthen the song.
         f.AddTrack().Note(0, 60, 100, 1900);
         return f;
     },
     1.5},
    {"tempo in a later track of format 1",
     [] {
         MidiFile f(1, 96);
         f.AddTrack().Note(0, 60, 100, 96).At(384).EndOfTrack();
         f.AddTrack().At(192).Tempo(1000000);
         return f;
     },
     3.0},
    {"format 2 tracks play one after another",
     [] {
         MidiFile f(2, 480);
         f.AddTrack().Note(0, 60, 100, 960).At(960).EndOfTrack();
         f.AddTrack().Note(0, 62, 100, 960).At(960).EndOfTrack();
         return f;
     },
     2.0},
    {"SMPTE 25 fps x 40 ticks",
     [] { return OneNote(0, uint16_t((uint16_t(-25) << 8) | 40), 3000); }, 3.0},
    {"end of track after the last note",
     [] {
         MidiFile f(0, 480);
         f.AddTrack().Note(0, 60, 100, 240).At(4800).EndOfTrack();
         return f;
     },
     5.0},
};

// Runs LengthPositionAndDecodedAudioAgree once for each entry of kLengths on the engine fixture.
class StreamLength : public EngineTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(StreamLength, LengthPositionAndDecodedAudioAgree) {
    MidiFile song = GetParam().song();
    const uint32_t stream = OpenDecoding(WriteSong(song));
    const uint64_t length = BASS_ChannelGetLength(stream);
    // A tolerance of 4 bytes allows one frame of rounding; the next check demands a whole number
    // of 4-byte frames.
    EXPECT_NEAR(double(length), GetParam().seconds * kBytesPerSecond, 4.0);
    EXPECT_EQ(length % 4, 0u);
    // Converting the byte length back must land within 0.1 ms of the expected seconds.
    EXPECT_NEAR(BASS_ChannelBytes2Seconds(stream, length), GetParam().seconds, 1e-4);
    EXPECT_EQ(BASS_ChannelGetPosition(stream), 0u);

    const auto audio = RenderAll(stream);
    // RenderAll yields 16-bit samples, so twice its size is the byte count, allowed to differ from
    // the length by two frames.
    EXPECT_NEAR(double(audio.size() * 2), double(length), 8.0);
    // After everything is decoded the position sits exactly at the length and the channel reports
    // stopped.
    EXPECT_EQ(BASS_ChannelGetPosition(stream), length);
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_STOPPED);
    int16_t block[16];
    // A read past the end returns 0 bytes, not the failure value.
    EXPECT_EQ(BASS_ChannelGetData(stream, block, sizeof block), 0u);
    BASS_StreamFree(stream);
}

// gtest parameter names may hold only letters, digits and underscores, so every other character
// becomes '_', e.g. "default tempo" becomes "default_tempo"; the uint8_t cast keeps negative char
// values away from isalnum.
INSTANTIATE_TEST_SUITE_P(Songs, StreamLength, ::testing::ValuesIn(kLengths),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (!isalnum(uint8_t(c))) c = '_';
                             return n;
                         });

class MidiStreamTest : public EngineTest {};

TEST_F(MidiStreamTest, DecodesInFullBlocksUntilTheEnd) {
    MidiFile song = OneNote(1, 480, 1920);
    const uint32_t stream = OpenDecoding(WriteSong(song));
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_PLAYING);
    // static keeps the 10000-byte buffer off the stack; 10000 is a multiple of 4, so full reads
    // stay frame-aligned.
    static char block[10000];
    uint64_t total = 0;
    uint32_t n;
    while ((n = BASS_ChannelGetData(stream, block, sizeof block)) == sizeof block) total += n;
    EXPECT_LT(n, sizeof block);  // only the last block is short
    total += n;
    // The sum of all reads, the short final one included, must equal the measured length exactly.
    EXPECT_EQ(total, BASS_ChannelGetLength(stream));
    EXPECT_EQ(BASS_ChannelGetData(stream, block, sizeof block), 0u);
    // Reaching the end and reading past it set no error.
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);
}

TEST_F(MidiStreamTest, PositionAdvancesInSongTimeWhileDecoding) {
    MidiFile song = OneNote(1, 480, 1920);
    const uint32_t stream = OpenDecoding(WriteSong(song));
    // Half a second of audio at the file's 120 bpm advances the song by half a second.
    RenderSeconds(stream, 0.5);
    EXPECT_NEAR(double(BASS_ChannelGetPosition(stream)), 0.5 * kBytesPerSecond, 4.0);
    // At half speed the song advances half as far per second of audio.
    ASSERT_TRUE(BASS_MIDI_StreamEvent(stream, 0, MIDI_EVENT_TEMPO, 1000000));
    RenderSeconds(stream, 0.5);
    // After the tempo event, the next 0.5 s of audio covers 0.25 s of song, so the position is 0.5
    // + 0.25 = 0.75 s; the 8-byte tolerance covers rounding in both halves.
    EXPECT_NEAR(double(BASS_ChannelGetPosition(stream)), 0.75 * kBytesPerSecond, 8.0);
    // The length stays 2 s because it is measured at the file's own tempo, not the tempo sent
    // live.
    EXPECT_EQ(BASS_ChannelGetLength(stream), 2u * kBytesPerSecond);
}

TEST_F(MidiStreamTest, MeasuringNeitherMakesASynthesizerNorRenders) {
    MidiFile song = OneNote(1, 480, 1920);
    const uint32_t stream = OpenDecoding(WriteSong(song));
    // Length and conversion are asked for before any decoding has happened.
    EXPECT_EQ(BASS_ChannelGetLength(stream), 2u * kBytesPerSecond);
    EXPECT_FLOAT_EQ(BASS_ChannelBytes2Seconds(stream, BASS_ChannelGetLength(stream)), 2.0f);
    // Looks up the engine's MidiStream behind the handle to see that measuring left it without a
    // synthesizer.
    auto internal = engine::FindChannel<engine::MidiStream>(stream);
    ASSERT_TRUE(internal);
    EXPECT_FALSE(internal->HasSynth());
    // Position still 0 shows nothing was rendered while measuring.
    EXPECT_EQ(BASS_ChannelGetPosition(stream), 0u);
    EXPECT_TRUE(BASS_StreamFree(stream));
}

TEST_F(MidiStreamTest, ConvertsBetweenBytesAndSeconds) {
    MidiFile song = OneNote(1, 480, 1920);
    const uint32_t stream = OpenDecoding(WriteSong(song));
    // 1.5 s converts to exactly 1.5 times the byte rate, as a whole byte count.
    EXPECT_EQ(BASS_ChannelSeconds2Bytes(stream, 1.5f), uint64_t(1.5 * kBytesPerSecond));
    EXPECT_FLOAT_EQ(BASS_ChannelBytes2Seconds(stream, kBytesPerSecond / 4), 0.25f);
    // Frame-aligned counts from zero up to 493824 bytes survive a round trip through seconds
    // unchanged.
    for (uint64_t bytes : {0ull, 4ull, 176400ull, 123456ull * 4})
        EXPECT_EQ(BASS_ChannelSeconds2Bytes(stream, BASS_ChannelBytes2Seconds(stream, bytes)), bytes);
    // Negative seconds have no position, so the call fails and sets the error code checked next.
    EXPECT_EQ(BASS_ChannelSeconds2Bytes(stream, -1.0f), UINT64_MAX);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
}

TEST_F(MidiStreamTest, ReadsFromMemoryAndFromAnOffset) {
    MidiFile song = OneNote(1, 480, 1920);
    const auto bytes = song.Build();
    // true selects memory: the pointer is the built bytes, with offset 0 and length bytes.size().
    const uint32_t fromMemory = BASS_MIDI_StreamCreateFile(true, bytes.data(), 0, bytes.size(), BASS_STREAM_DECODE, 0);
    ASSERT_NE(fromMemory, 0u);
    EXPECT_EQ(BASS_ChannelGetLength(fromMemory), 2u * kBytesPerSecond);

    std::vector<uint8_t> padded = bytes;
    // 100 bytes of 0xAA ahead of the song, which the offset of 100 below skips.
    padded.insert(padded.begin(), 100, 0xAA);
    testsupport::WriteBytes(Path("padded.mid"), padded);
    const uint32_t atOffset =
        BASS_MIDI_StreamCreateFile(false, Path("padded.mid").c_str(), 100, 0, BASS_STREAM_DECODE, 0);
    ASSERT_NE(atOffset, 0u);
    EXPECT_EQ(BASS_ChannelGetLength(atOffset), 2u * kBytesPerSecond);
}

TEST_F(MidiStreamTest, TrackZeroTextIsTheTitle) {
    MidiFile song(1, 480);
    // The title must come out as track 0's name, not its later text event nor track 1's name.
    song.AddTrack().TrackName("My Song").Text("second text").Tempo(500000).At(480).EndOfTrack();
    song.AddTrack().TrackName("Piano").Note(0, 60, 100, 240);
    const uint32_t stream = OpenDecoding(WriteSong(song));
    const char* title = BASS_ChannelGetTags(stream, BASS_TAG_MIDI_TRACK);
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title, "My Song");

    MidiFile untitled = OneNote(1, 480, 480);
    const uint32_t other = OpenDecoding(WriteSong(untitled, "untitled.mid"));
    // A song with no text events has no title, and an unknown tag type also yields null.
    EXPECT_EQ(BASS_ChannelGetTags(other, BASS_TAG_MIDI_TRACK), nullptr);
    EXPECT_EQ(BASS_ChannelGetTags(stream, 0x12345), nullptr);
}

// Copyright notices and track names, wherever they are: in track order,
// then file order, each with its track and tick.
TEST_F(MidiStreamTest, MarksListCopyrightsAndTrackNamesInTrackOrder) {
    MidiFile song(1, 480);
    song.AddTrack().Text("not a mark").At(10).Meta(0x02, std::string("(c) 1999\0junk", 13)).At(20).TrackName("Song");
    song.AddTrack().TrackName("Piano").At(30).Meta(0x02, "second notice").Note(0, 60, 100, 240);
    // A track holding only its name at tick 5 still gives a track mark with that tick.
    song.AddTrack().At(5).TrackName("Drums");
    const uint32_t stream = OpenDecoding(WriteSong(song));

    // index counts marks of one type from 0; track and tick tell where the event was found.
    struct Expected {
        uint32_t type, index, track, tick;
        const char* text;
    };
    const Expected marks[] = {
        {BASS_MIDI_MARK_COPY, 0, 0, 10, "(c) 1999"},   {BASS_MIDI_MARK_COPY, 1, 1, 30, "second notice"},
        {BASS_MIDI_MARK_TRACK, 0, 0, 20, "Song"},      {BASS_MIDI_MARK_TRACK, 1, 1, 0, "Piano"},
        {BASS_MIDI_MARK_TRACK, 2, 2, 5, "Drums"},
    };
    for (const Expected& e : marks) {
        // Labels failures as type/index so the failing entry can be identified.
        SCOPED_TRACE(std::to_string(e.type) + "/" + std::to_string(e.index));
        BASS_MIDI_MARK mark{};
        ASSERT_TRUE(BASS_MIDI_StreamGetMark(stream, e.type, e.index, &mark));
        EXPECT_EQ(mark.track, e.track);
        EXPECT_EQ(mark.pos, e.tick);
        EXPECT_STREQ(mark.text, e.text);
    }
    BASS_MIDI_MARK mark{};
    EXPECT_FALSE(BASS_MIDI_StreamGetMark(stream, BASS_MIDI_MARK_COPY, 2, &mark));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
    // 3 is no mark type here, which is a type error rather than a range error.
    EXPECT_FALSE(BASS_MIDI_StreamGetMark(stream, 3, 0, &mark));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLTYPE);
    // A handle 1000 above the live stream must be rejected as unknown.
    EXPECT_FALSE(BASS_MIDI_StreamGetMark(stream + 1000, BASS_MIDI_MARK_TRACK, 0, &mark));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);

    MidiFile plain = OneNote(1, 480, 480);
    const uint32_t unnamed = OpenDecoding(WriteSong(plain, "unnamed.mid"));
    // A song with no track names has no track mark at index 0.
    EXPECT_FALSE(BASS_MIDI_StreamGetMark(unnamed, BASS_MIDI_MARK_TRACK, 0, &mark));
}

TEST_F(MidiStreamTest, BadFilesGiveNoHandleAndAReason) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int error;
    };
    MidiFile good = OneNote(1, 480, 480);
    const auto whole = good.Build();
    // A file cut short plays up to the cut; cut in its header, or before its
    // first event is complete, it has nothing to play.
    const std::vector<uint8_t> cutInHeader(whole.begin(), whole.begin() + 10);
    // 14 bytes of header chunk, 8 bytes of track chunk header, then only 2 bytes of the first
    // event, so no event is complete.
    const std::vector<uint8_t> cutInFirstEvent(whole.begin(), whole.begin() + 14 + 8 + 2);
    // Text, an empty file and both cut files all fail as a bad format, not as an open failure.
    const Case cases[] = {
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, BASS_ERROR_FILEFORM},
        {"empty", {}, BASS_ERROR_FILEFORM},
        {"cut in its header", cutInHeader, BASS_ERROR_FILEFORM},
        {"cut in its first event", cutInFirstEvent, BASS_ERROR_FILEFORM},
    };
    for (const Case& c : cases) {
        // The case name doubles as the file name.
        testsupport::WriteBytes(Path(c.name), c.bytes);
        EXPECT_EQ(BASS_MIDI_StreamCreateFile(false, Path(c.name).c_str(), 0, 0, BASS_STREAM_DECODE, 0), 0u) << c.name;
        EXPECT_EQ(BASS_ErrorGetCode(), c.error) << c.name;
    }
    // A file that does not exist and a directory both fail to open, not as bad format.
    EXPECT_EQ(BASS_MIDI_StreamCreateFile(false, Path("missing.mid").c_str(), 0, 0, BASS_STREAM_DECODE, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
    EXPECT_EQ(BASS_MIDI_StreamCreateFile(false, Dir().c_str(), 0, 0, BASS_STREAM_DECODE, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
}

// Written without End of Track: A4 for one second (division 480, 120 bpm),
// then a second of silence up to the last event.
// A track without its End of Track, or one whose file was cut short inside
// an event (the chunk then claims more bytes than there are), plays up to
// its last complete event.
TEST_F(MidiStreamTest, TrackWithoutEndOfTrackOrCutShortPlaysToItsLastCompleteEvent) {
    // Shared header chunk; the two track chunks below differ only in their declared length and the
    // bytes after the events.
    const std::vector<uint8_t> header = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0};
    const std::vector<uint8_t> events = {0x00, 0x90, 69, 100, 0x87, 0x40, 0x80, 69, 0, 0x87, 0x40, 0xB0, 7, 100};
    std::vector<uint8_t> unended = header;
    // Declared length 14 equals the event bytes exactly, so the chunk ends cleanly but without End
    // of Track.
    unended.insert(unended.end(), {'M', 'T', 'r', 'k', 0, 0, 0, 14});
    unended.insert(unended.end(), events.begin(), events.end());
    std::vector<uint8_t> cut = header;
    // Declares 100 bytes though only 18 follow, so the reader runs out of data inside the chunk.
    cut.insert(cut.end(), {'M', 'T', 'r', 'k', 0, 0, 0, 100});
    cut.insert(cut.end(), events.begin(), events.end());
    cut.insert(cut.end(), {0x87, 0x40, 0xB0, 10});  // a controller missing its value, a second later
    // Both files must last 2 s: the last complete event sets the end, and the unfinished
    // controller adds no extra second.
    for (const auto& [name, file] : {std::pair{"unended.mid", unended}, std::pair{"cut.mid", cut}}) {
        SCOPED_TRACE(name);
        testsupport::WriteBytes(Path(name), file);
        const uint32_t stream = OpenDecoding(Path(name));
        ASSERT_NE(stream, 0u);
        EXPECT_EQ(BASS_ChannelGetLength(stream), 2u * kBytesPerSecond);
        const auto audio = RenderAll(stream);
        // Rendered length may be off by two frames.
        EXPECT_NEAR(Seconds(audio), 2.0, 2.0 / kRate);
        float peak = 0;
        // Scans the first half second of the left channel, where the note plays.
        for (float v : Left(audio, 0, kRate / 2)) peak = std::max(peak, std::abs(v));
        EXPECT_GT(peak, 0.01f);  // the note sounds
        ASSERT_TRUE(BASS_StreamFree(stream));
    }
}

TEST_F(MidiStreamTest, CallsOnFreedOrUnknownHandlesFailQuietly) {
    MidiFile song = OneNote(1, 480, 480);
    const uint32_t stream = OpenDecoding(WriteSong(song));
    ASSERT_TRUE(BASS_StreamFree(stream));
    char block[64];
    // Zero, the just-freed stream and font_ must each be refused by every call below, and freeing
    // them reports a handle error.
    for (uint32_t handle : {0u, stream, font_}) {
        // 0xFFFFFFFF is GetData's failure value, distinct from the 0 a live stream returns at its
        // end.
        EXPECT_EQ(BASS_ChannelGetData(handle, block, sizeof block), 0xFFFFFFFFu);
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
        EXPECT_EQ(BASS_ChannelIsActive(handle), BASS_ACTIVE_STOPPED);
        EXPECT_EQ(BASS_ChannelGetLength(handle), UINT64_MAX);
        EXPECT_FALSE(BASS_ChannelSetPosition(handle, 0));
        EXPECT_FALSE(BASS_MIDI_StreamEvent(handle, 0, MIDI_EVENT_TEMPO, 500000));
        EXPECT_EQ(BASS_MIDI_StreamGetEvent(handle, 0, MIDI_EVENT_TEMPO), 0xFFFFFFFFu);
        EXPECT_FALSE(BASS_StreamFree(handle));
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    }
}

TEST_F(MidiStreamTest, PositionsOutsideTheSongAreRefused) {
    MidiFile song = OneNote(1, 480, 1920);
    const uint32_t stream = OpenDecoding(WriteSong(song));
    const uint64_t length = BASS_ChannelGetLength(stream);
    // One frame past the end is refused; the end itself is a valid position.
    EXPECT_FALSE(BASS_ChannelSetPosition(stream, length + 4));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_POSITION);
    EXPECT_TRUE(BASS_ChannelSetPosition(stream, length));
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_PLAYING);  // ends on the next read
    char block[400];
    // The read at the end returns nothing, and only then does the channel stop.
    EXPECT_EQ(BASS_ChannelGetData(stream, block, sizeof block), 0u);
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_STOPPED);
}

TEST_F(MidiStreamTest, DecodingStreamCannotBePlayedNorAPlayedOneRead) {
    MidiFile song = OneNote(1, 480, 480);
    const uint32_t stream = OpenDecoding(WriteSong(song));
    // A decoding channel cannot be sent to output.
    EXPECT_FALSE(BASS_ChannelPlay(stream, false));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DECODE);
    // Flags 0 open a playing stream on the song.mid that WriteSong wrote above; its data is not
    // available for reading, so GetData fails.
    const uint32_t played = BASS_MIDI_StreamCreateFile(false, Path("song.mid").c_str(), 0, 0, 0, 0);
    ASSERT_NE(played, 0u);
    char block[64];
    EXPECT_EQ(BASS_ChannelGetData(played, block, sizeof block), 0xFFFFFFFFu);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOTAVAIL);
}

}  // namespace

namespace {

TEST_F(MidiStreamTest, RendersTheSameSongIdenticallyEveryTime) {
    MidiFile song(1, 240);
    auto& t = song.AddTrack();
    for (uint32_t i = 0; i < 64; ++i) {
        // 64 chords, one every 60 ticks, each of 6 notes on channels 0 to 2 held 100 ticks, so
        // chords overlap; keys run 50 to 79, e.g. i=1, k=2 gives 50 + 17 = 67.
        t.At(i * 60);
        for (uint8_t k = 0; k < 6; ++k) t.Note(uint8_t(k % 3), uint8_t(50 + (i * 7 + k * 5) % 30), 90, 100);
    }
    // End of Track 240 ticks after the last chord, at 4080, lets the last 100-tick notes finish.
    t.At(64 * 60 + 240).EndOfTrack();
    const std::string path = WriteSong(song);
    const auto first = RenderAll(OpenDecoding(path));
    // Three fresh streams on the same file must give sample-for-sample the same audio as the
    // first.
    for (int run = 0; run < 3; ++run) EXPECT_EQ(RenderAll(OpenDecoding(path)), first) << "run " << run;
}

}  // namespace
