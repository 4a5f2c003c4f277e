// Streams whose audio the caller supplies (BASS_StreamCreate), and a MIDI
// stream's level (BASS_ATTRIB_VOL): what a conversion with even loudness
// is made of.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "tests/engine/pump_fixture.h"

using namespace enginetest;

namespace {

// Checks decode streams whose audio comes from a caller's callback, and the volume attribute on
// MIDI streams. Supply holds the samples and is passed as the user pointer to BASS_StreamCreate.
// The engine calls Supply::Proc for each read, and the tests drain the stream with the fixture's
// Pump and compare what came out with what went in. Other tests send such a stream through a PCM
// encoder, list the creations the engine refuses, and compare the peak levels of a MIDI render at
// full and at quarter volume.
class CallerFedStream : public PumpTest {};

// Hands out `samples` in pieces of at most `piece` bytes, then ends.
struct Supply {
    // The audio to hand out, as interleaved 16-bit samples.
    std::vector<int16_t> samples;
    // Index of the first sample not yet handed out; each call advances it by bytes/2.
    size_t next = 0;
    // Largest byte count one call returns; UINT32_MAX leaves only the engine's request and what
    // remains as limits.
    uint32_t piece = UINT32_MAX;
    // Counts the engine's calls to Proc, so a test can show the engine stops asking after the end.
    uint32_t calls = 0;

    static uint32_t Proc(uint32_t /*handle*/, void* buffer, uint32_t length, void* user) {
        auto& self = *static_cast<Supply*>(user);
        ++self.calls;
        const size_t left = (self.samples.size() - self.next) * 2;
        // Takes the smallest of what is left, what the engine asked for and the piece size; with
        // 60002 samples and a piece of 8, each call passes 4 samples until the last.
        const uint32_t bytes = uint32_t(std::min<size_t>({left, length, self.piece}));
        std::memcpy(buffer, self.samples.data() + self.next, bytes);
        self.next += bytes / 2;
        // The end flag rides on the final count, so the last data and the end arrive together; an
        // empty Supply answers 0 with the flag on its first call.
        return self.next == self.samples.size() ? bytes | BASS_STREAMPROC_END : bytes;
    }
};

TEST_F(CallerFedStream, ReadsWhatTheCallbackSuppliesAndEndsWhereItSays) {
    // Unlimited, 4000-byte and 8-byte pieces make the engine build its reads from one, several or
    // very many callbacks.
    for (const uint32_t piece : {UINT32_MAX, 4000u, 8u}) {
        SCOPED_TRACE(piece);
        Supply supply;
        // 30001 stereo frames are 120004 bytes, which is 30 pieces of 4000 plus 4, so the last
        // piece is short.
        supply.samples.resize(30001 * 2);
        std::iota(supply.samples.begin(), supply.samples.end(), int16_t(-20000));
        supply.piece = piece;
        const uint32_t stream = BASS_StreamCreate(44100, 2, BASS_STREAM_DECODE, Supply::Proc, &supply);
        ASSERT_NE(stream, 0u);
        std::vector<int16_t> read;
        Pump(stream, UINT64_MAX, &read);
        EXPECT_TRUE(read == supply.samples) << read.size();
        EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_STOPPED);
        // Position counts bytes, so 60002 samples give 120004.
        EXPECT_EQ(BASS_ChannelGetPosition(stream), supply.samples.size() * 2);
        const uint32_t calls = supply.calls;
        std::vector<int16_t> more(100);
        // A read after the end yields nothing.
        EXPECT_EQ(BASS_ChannelGetData(stream, more.data(), 200), 0u);
        EXPECT_EQ(supply.calls, calls) << "not asked again after its end";
        EXPECT_TRUE(BASS_StreamFree(stream));
    }
}

TEST_F(CallerFedStream, FeedsAnEncoderLikeAnyChannel) {
    Supply supply;
    // One second of mono audio at 22050 Hz.
    supply.samples.assign(22050, 1234);
    const uint32_t stream = BASS_StreamCreate(22050, 1, BASS_STREAM_DECODE, Supply::Proc, &supply);
    ASSERT_NE(stream, 0u);
    const std::string out = Path("fed.wav");
    ASSERT_NE(BASS_Encode_Start(stream, out.c_str(), BASS_ENCODE_PCM, nullptr, nullptr), 0u);
    Pump(stream);
    ASSERT_TRUE(BASS_Encode_Stop(stream));
    BASS_StreamFree(stream);
    // An 80-byte header plus 22050 samples of 2 bytes each.
    EXPECT_EQ(ReadFileBytes(out).size(), 80u + 22050 * 2);
}

TEST_F(CallerFedStream, RefusesWhatItCannotBe) {
    // Only decoding streams can be caller-fed, a missing callback is a bad parameter, and three
    // channels is a format it does not take.
    EXPECT_EQ(BASS_StreamCreate(44100, 2, 0, Supply::Proc, nullptr), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOTAVAIL) << "it cannot be played";
    EXPECT_EQ(BASS_StreamCreate(44100, 2, BASS_STREAM_DECODE, nullptr, nullptr), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
    EXPECT_EQ(BASS_StreamCreate(44100, 3, BASS_STREAM_DECODE, Supply::Proc, nullptr), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FORMAT);
}

TEST_F(CallerFedStream, AMidiStreamsLevelScalesItsAudio) {
    testsupport::MidiFile song = ThreeTempoSong();
    const std::string path = WriteSong(song);
    const std::vector<int16_t> full = RenderAll(OpenDecoding(path));
    const uint32_t quiet = OpenDecoding(path);
    ASSERT_TRUE(BASS_ChannelSetAttribute(quiet, BASS_ATTRIB_VOL, 0.25f));
    const std::vector<int16_t> scaled = RenderAll(quiet);
    // The level changes loudness only, not length.
    ASSERT_EQ(scaled.size(), full.size());
    int fullPeak = 0, scaledPeak = 0;
    for (size_t i = 0; i < full.size(); ++i) {
        fullPeak = std::max(fullPeak, std::abs(int(full[i])));
        scaledPeak = std::max(scaledPeak, std::abs(int(scaled[i])));
    }
    // A near-silent render would make the ratio meaningless.
    ASSERT_GT(fullPeak, 1000);
    EXPECT_NEAR(double(scaledPeak) / fullPeak, 0.25, 0.01);

    // A negative level and an unknown attribute are refused with different codes, and a caller-fed
    // stream has no level to set.
    EXPECT_FALSE(BASS_ChannelSetAttribute(quiet, BASS_ATTRIB_VOL, -1.0f));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
    EXPECT_FALSE(BASS_ChannelSetAttribute(quiet, 99, 1.0f));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLTYPE);
    Supply supply;
    const uint32_t fed = BASS_StreamCreate(44100, 2, BASS_STREAM_DECODE, Supply::Proc, &supply);
    EXPECT_FALSE(BASS_ChannelSetAttribute(fed, BASS_ATTRIB_VOL, 0.5f));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOTAVAIL);
}

}  // namespace
