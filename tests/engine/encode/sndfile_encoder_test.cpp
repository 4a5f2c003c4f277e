// FLAC and Opus files the engine writes through libsndfile: FLAC holds
// exactly the audio read, Opus lasts the song at the bitrate asked for, both
// carry the tags given, and a file that cannot be made leaves nothing.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "encode/sndfile_encoder.h"
#include "tests/engine/pump_fixture.h"
#include "tests/support/ffprobe.h"

using namespace enginetest;

namespace {

// Adds nothing to PumpTest, so every test here gets the same engine, folder and song helpers as
// the other engine tests.
class SndFileEncoderTest : public PumpTest {};

// What Decode reads back from an encoded file: the format, the interleaved 16-bit samples and
// three text tags, each tag empty where libsndfile reports none.
struct Decoded {
    int rate = 0;
    int channels = 0;
    std::vector<int16_t> samples;
    std::string title, copyright, software;
};

// Returns nullopt only when libsndfile cannot open the file, so a test can assert on the result
// before reading any field.
std::optional<Decoded> Decode(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return std::nullopt;
    Decoded d;
    d.rate = info.samplerate;
    d.channels = info.channels;
    // The buffer is first sized from the frame count in the file's header, e.g. 1000 stereo frames
    // gives 2000 samples.
    d.samples.resize(size_t(info.frames) * size_t(info.channels));
    // It is then cut to the frames actually read: if only 990 of those 1000 frames decode, 1980
    // samples remain rather than 2000 with 20 zeros at the end.
    d.samples.resize(size_t(sf_readf_short(file, d.samples.data(), info.frames)) * size_t(info.channels));
    const auto text = [&](int id) {
        const char* s = sf_get_string(file, id);
        // A missing tag gives a null pointer, which becomes an empty string so the tag checks can
        // compare strings directly.
        return std::string(s ? s : "");
    };
    d.title = text(SF_STR_TITLE);
    d.copyright = text(SF_STR_COPYRIGHT);
    d.software = text(SF_STR_SOFTWARE);
    // The tags have already been copied into std::string here, so closing the file cannot affect
    // them.
    sf_close(file);
    return d;
}

// One output format for the FLAC round trip.
struct FlacCase {
    uint32_t rate;
    uint32_t channels;
};

class FlacFormatTest : public SndFileEncoderTest, public ::testing::WithParamInterface<FlacCase> {};

// FLAC is lossless, so the decoded file must match the audio vector the pump filled, sample for
// sample.
TEST_P(FlacFormatTest, DecodesToExactlyTheAudioRead) {
    const FlacCase c = GetParam();
    testsupport::MidiFile song = ThreeTempoSong();
    const Conversion conversion = Open(WriteSong(song), c.rate, c.channels);
    const std::string out = Path("song.flac");
    ASSERT_NE(BASS_Encode_StartFile(conversion.main, out.c_str(), BASS_ENCODE_FLAC, 0, nullptr), 0u)
        << BASS_Encode_GetErrorText();
    std::vector<int16_t> audio;
    Pump(conversion.main, UINT64_MAX, &audio);
    ASSERT_TRUE(BASS_Encode_Stop(conversion.main)) << BASS_Encode_GetErrorText();
    Free(conversion);

    const auto flac = Decode(out);
    ASSERT_TRUE(flac);
    EXPECT_EQ(flac->rate, int(c.rate));
    EXPECT_EQ(flac->channels, int(c.channels));
    // Without this check, an empty read and an empty file would compare equal and the test would
    // pass.
    ASSERT_GT(audio.size(), 0u);
    EXPECT_TRUE(flac->samples == audio) << "decoded " << flac->samples.size() << " samples, read " << audio.size();
    EXPECT_EQ(testsupport::ProbeAudioFile(out)->codecName, "flac");
}

// Stereo at three rates, plus one mono case at a low rate.
INSTANTIATE_TEST_SUITE_P(SndFileEncoder, FlacFormatTest,
                         ::testing::Values(FlacCase{44100, 2}, FlacCase{48000, 2}, FlacCase{22050, 1},
                                           FlacCase{8000, 2}));

TEST_F(SndFileEncoderTest, OpusLastsTheSongWithinOnePacketAtTheBitrateAsked) {
    struct {
        uint32_t channels;
        uint32_t bitrate;
    } const cases[] = {{2, 128000}, {1, 64000}, {2, 256000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channel(s) at " << c.bitrate);
        testsupport::MidiFile song = SteadySong(6);
        // The conversion is opened at 48000 Hz, the only rate Opus accepts here; the refusal test
        // covers other rates.
        const Conversion conversion = Open(WriteSong(song), 48000, c.channels);
        const std::string out = Path("song.opus");
        ASSERT_NE(BASS_Encode_StartFile(conversion.main, out.c_str(), BASS_ENCODE_OPUS, c.bitrate, nullptr), 0u)
            << BASS_Encode_GetErrorText();
        const uint64_t bytes = Pump(conversion.main);
        ASSERT_TRUE(BASS_Encode_Stop(conversion.main)) << BASS_Encode_GetErrorText();
        Free(conversion);

        const auto probe = testsupport::ProbeAudioFile(out);
        ASSERT_TRUE(probe);
        EXPECT_EQ(probe->codecName, "opus");
        EXPECT_EQ(probe->channels, int(c.channels));
        EXPECT_EQ(probe->errors, "");
        // The pumped byte count is 16-bit PCM, so seconds = bytes / (48000 × 2 × channels), e.g.
        // 1,152,000 stereo bytes gives 6.0 s.
        const double seconds = double(bytes) / (48000.0 * 2 * c.channels);
        // The probed length may differ from the audio read by at most one 20 ms Opus packet.
        EXPECT_NEAR(probe->durationSeconds, seconds, 0.020) << "one 20 ms packet";
        // Variable bitrate: within a third of the target over a few seconds of sine.
        const double fileBits = double(std::filesystem::file_size(out)) * 8;
        // For a 128000 target, any rate from about 85333 to 170667 bits/s passes.
        EXPECT_NEAR(fileBits / seconds, double(c.bitrate), double(c.bitrate) / 3);
    }
}

// The level must invert libsndfile's mapping exactly, e.g. 128000 over 2 channels is 64000 per
// channel, so level = 1 − 58000/250000 = 0.768, and (0.232 × 250000 + 6000) × 2 = 128000.
TEST(OpusCompressionLevel, GivesLibsndfilesMappingExactlyTheBitrate) {
    // libsndfile: (int)((1 - level) * 250000 + 6000) per channel.
    struct {
        uint32_t bitrate, channels;
    } const cases[] = {{128000, 2}, {64000, 1}, {96000, 2}, {256000, 2}, {32000, 1}, {48000, 2}, {256000, 1}};
    for (const auto& c : cases) {
        const double level = engine::OpusCompressionLevel(c.bitrate, c.channels);
        // A bitrate per channel from 6000 to 256000 keeps the level inside [0, 1]; 256000 mono
        // gives 0.024.
        EXPECT_GE(level, 0.0);
        EXPECT_LE(level, 1.0);
        // The int cast truncates, so a level that comes out a hair too high would give 63999
        // instead of 64000 and fail.
        EXPECT_EQ(int((1.0 - level) * 250000.0 + 6000.0) * int(c.channels), int(c.bitrate))
            << c.bitrate << " over " << c.channels;
    }
}

// A 44100 Hz conversion cannot start an Opus encoder: the call fails with a format error and
// leaves no file behind.
TEST_F(SndFileEncoderTest, OpusRefusesEveryRateButItsOwn) {
    testsupport::MidiFile song = ThreeTempoSong();
    const Conversion conversion = Open(WriteSong(song), 44100, 2);
    EXPECT_EQ(BASS_Encode_StartFile(conversion.main, Path("song.opus").c_str(), BASS_ENCODE_OPUS, 128000, nullptr),
              0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FORMAT);
    Free(conversion);
    // Only the song and the soundfont remain, so no partial or temporary file survives the
    // refusal.
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"song.mid", "test.sf2"}));
}

TEST_F(SndFileEncoderTest, TagsAreWrittenAsVorbisComments) {
    const std::string title = "Für Elise \"live\"";
    const BASS_ENCODE_TAGS tags{title.c_str(), "(c) 1810 Ludwig", "Tonvale"};
    for (const uint32_t flags : {BASS_ENCODE_FLAC, BASS_ENCODE_OPUS}) {
        testsupport::MidiFile song = ThreeTempoSong();
        const Conversion conversion = Open(WriteSong(song), 48000, 2);
        const std::string out = Path(flags == BASS_ENCODE_FLAC ? "tagged.flac" : "tagged.opus");
        // Both formats get the same call; the 96000 bitrate matters only to Opus.
        ASSERT_NE(BASS_Encode_StartFile(conversion.main, out.c_str(), flags, 96000, &tags), 0u);
        Pump(conversion.main);
        ASSERT_TRUE(BASS_Encode_Stop(conversion.main));
        Free(conversion);
        const auto decoded = Decode(out);
        ASSERT_TRUE(decoded) << out;
        EXPECT_EQ(decoded->title, title) << out;
        EXPECT_EQ(decoded->copyright, "(c) 1810 Ludwig") << out;
        // libsndfile adds its own name.
        EXPECT_EQ(decoded->software.rfind("Tonvale", 0), 0u) << decoded->software;
    }
}

TEST_F(SndFileEncoderTest, NothingAppearsUntilCompleteAndAnAbandonedFileLeavesTheOldOne) {
    const std::string out = Path("song.flac");
    WriteFileBytes(out, "old");
    testsupport::MidiFile song = ThreeTempoSong();
    const Conversion conversion = Open(WriteSong(song), 44100, 2);
    ASSERT_NE(BASS_Encode_StartFile(conversion.main, out.c_str(), BASS_ENCODE_FLAC, 0, nullptr), 0u);
    // Pumps only part of the song, so the encoder is still running.
    Pump(conversion.main, 50000);
    EXPECT_EQ(ReadFileBytes(out), "old");
    // (none)
    Free(conversion);  // freed before BASS_Encode_Stop: dropped
    EXPECT_EQ(ReadFileBytes(out), "old");
    // The old bytes are kept and no extra entry appears, so the abandoned output left nothing in
    // the folder.
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"song.flac", "song.mid", "test.sf2"}));
}

TEST_F(SndFileEncoderTest, AFolderAsDestinationOrAnUnknownFormatIsRefused) {
    testsupport::MidiFile song = ThreeTempoSong();
    const Conversion conversion = Open(WriteSong(song), 44100, 2);
    // A folder as the destination fails at start with BASS_ERROR_CREATE.
    EXPECT_EQ(BASS_Encode_StartFile(conversion.main, Dir().c_str(), BASS_ENCODE_FLAC, 0, nullptr), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_CREATE);
    // A format flag the encoder does not recognise fails as an illegal parameter, not as a create
    // error.
    EXPECT_EQ(BASS_Encode_StartFile(conversion.main, Path("x.aiff").c_str(), 0x4000, 0, nullptr), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
    Free(conversion);
}

}  // namespace
