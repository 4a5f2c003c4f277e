// The WAV file encoder: exact data at every output format, header sizes
// (RIFF, and RF64 past the RIFF limit), the encoder's handle and lifetime,
// and outputs that cannot be written.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <tuple>

#include "encode/wav_file_encoder.h"
#include "tests/engine/pump_fixture.h"
#include "tests/support/bytes.h"
#include "tests/support/ffprobe.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/wav_reader.h"

using namespace enginetest;
using testsupport::MidiFile;
using testsupport::ReadWav;
using testsupport::WavContent;

namespace {

// Adds nothing to PumpTest; it groups the WAV encoder tests.
class WavEncoderTest : public PumpTest {};

// Reads an unsigned little-endian field of `size` bytes at offset `at`, and throws rather than
// read past the end of a short file.
uint64_t Little(const std::string& bytes, size_t at, size_t size) {
    if (at + size > bytes.size()) throw std::out_of_range("field beyond the file's end");
    return testsupport::LittleEndianAt(reinterpret_cast<const uint8_t*>(bytes.data()) + at, size);
}

// The fields of the 80-byte header the encoder writes.
struct HeaderFields {
    std::string riffId, spareId;  // "RIFF" + "JUNK", or "RF64" + "ds64"
    // Both 32-bit size fields hold 0xFFFFFFFF in an RF64 file, where the real sizes are kept in
    // the ds64 fields.
    uint64_t riffSize = 0, dataSize = 0;
    // These are 64-bit values and mean something only when spareId is "ds64"; in a RIFF file the
    // same bytes are the body of the JUNK chunk.
    uint64_t ds64Riff = 0, ds64Data = 0, ds64Frames = 0;
    uint32_t rate = 0, channels = 0;
    std::string dataId;
};

// Reads at fixed offsets of the 80-byte layout: the RIFF or RF64 header at 0, the JUNK or ds64
// chunk at 12, the fmt chunk at 48 and the data chunk header at 72, with audio from byte 80.
HeaderFields ParseHeader(const std::string& bytes) {
    HeaderFields h;
    h.riffId = bytes.substr(0, 4);
    h.riffSize = Little(bytes, 4, 4);
    h.spareId = bytes.substr(12, 4);
    h.ds64Riff = Little(bytes, 20, 8);
    h.ds64Data = Little(bytes, 28, 8);
    h.ds64Frames = Little(bytes, 36, 8);
    // Inside the fmt chunk at 48 (8-byte chunk header, 2-byte format tag), the channel count sits
    // at 58 and the sample rate at 60.
    h.channels = uint32_t(Little(bytes, 58, 2));
    h.rate = uint32_t(Little(bytes, 60, 4));
    h.dataId = bytes.substr(72, 4);
    h.dataSize = Little(bytes, 76, 4);
    return h;
}

class WavEncoderFormatTest : public WavEncoderTest,
                             public ::testing::WithParamInterface<std::tuple<uint32_t, uint32_t>> {};

TEST_P(WavEncoderFormatTest, FileHoldsExactlyTheAudioRead) {
    const auto [rate, channels] = GetParam();
    MidiFile song = ThreeTempoSong();
    const Conversion c = Open(WriteSong(song), rate, channels);
    const std::string out = Path("out.wav");
    const uint32_t encoder = BASS_Encode_Start(c.main, out.c_str(), BASS_ENCODE_PCM, nullptr, nullptr);
    ASSERT_NE(encoder, 0u) << BASS_ErrorGetCode() << " " << BASS_Encode_GetErrorText();
    std::vector<int16_t> audio;
    // Pump returns the number of bytes read and fills `audio` with them; the data chunk size must
    // equal that count.
    const uint64_t bytes = Pump(c.main, UINT64_MAX, &audio);
    ASSERT_TRUE(BASS_Encode_Stop(c.main)) << BASS_ErrorGetCode() << " " << BASS_Encode_GetErrorText();
    // A successful stop leaves the error code at BASS_OK.
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);

    const auto wav = ReadWav(out);
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->rate, int(rate));
    EXPECT_EQ(wav->channels, int(channels));
    EXPECT_TRUE(wav->samples == audio) << "the file's audio differs from what was read";

    const std::string file = ReadFileBytes(out);
    const HeaderFields h = ParseHeader(file);
    EXPECT_EQ(h.riffId, "RIFF");
    // The RIFF size counts everything after its own 8-byte header.
    EXPECT_EQ(h.riffSize, file.size() - 8);
    EXPECT_EQ(h.dataSize, bytes);
    // With no tags, the file is the header plus the audio, with no chunk after the data.
    EXPECT_EQ(file.size(), engine::kFileWavHeaderBytes + bytes);

    ExpectWholeSongFile(out, "pcm_s16le", rate, channels);
    Free(c);
}

// Each case is a (rate, channels) pair; the name function turns (44100, 2) into "44100Stereo" and
// (22050, 1) into "22050Mono".
INSTANTIATE_TEST_SUITE_P(WavEncoderFormats, WavEncoderFormatTest,
                         ::testing::Values(std::make_tuple(44100u, 2u), std::make_tuple(44100u, 1u),
                                           std::make_tuple(48000u, 2u), std::make_tuple(22050u, 1u),
                                           std::make_tuple(8000u, 2u)),
                         [](const auto& info) {
                             return std::to_string(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) == 1 ? "Mono" : "Stereo");
                         });

// Writes `dataBytes` of a counting pattern through the encoder with a RIFF size limit.
std::string WriteWithLimit(const std::string& path, uint64_t dataBytes, uint64_t sizeLimit,
                           const engine::FileTags& tags = {}) {
    std::unique_ptr<engine::WavFileEncoder> encoder;
    std::string errorText;
    // Start returns 0 on success; the small sizeLimit lets the RIFF-to-RF64 switch be tested with
    // files of a few kilobytes.
    EXPECT_EQ(engine::WavFileEncoder::Start(path, 8000, 2, tags, encoder, errorText, sizeLimit), 0) << errorText;
    // On a failed start this returns an empty string, so the callers' size assertions fail instead
    // of crashing.
    if (!encoder) return {};
    std::vector<int16_t> samples(dataBytes / 2);
    // Sample i holds int16_t(i), the same value the readers' checks recompute.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(i);
    // Written in pieces of at most 100 samples, so the last piece can be short: 924 bytes is 462
    // samples, written as four pieces of 100 and one of 62.
    for (size_t at = 0; at < samples.size(); at += 100) {
        const size_t n = std::min<size_t>(100, samples.size() - at);
        EXPECT_EQ(encoder->Write(samples.data() + at, uint32_t(n * 2)), 0);
    }
    EXPECT_EQ(encoder->Finish(), 0) << encoder->ErrorText();
    return ReadFileBytes(path);
}

TEST_F(WavEncoderTest, SizesPastTheRiffLimitMakeAnRf64File) {
    // With a limit of 1000, data up to 1000 - 72 bytes still fits a RIFF header.
    constexpr uint64_t kLimit = 1000;
    struct Case {
        uint64_t dataBytes;
        bool rf64;
    };
    // riffSize is 72 + dataBytes: 928 gives exactly 1000 and stays RIFF, 932 gives 1004 and
    // becomes RF64, and 0 is an empty data chunk.
    for (const Case c : {Case{0, false}, Case{924, false}, Case{928, false}, Case{932, true}, Case{40000, true}}) {
        SCOPED_TRACE(c.dataBytes);
        const std::string path = Path("limit.wav");
        const std::string file = WriteWithLimit(path, c.dataBytes, kLimit);
        ASSERT_EQ(file.size(), engine::kFileWavHeaderBytes + c.dataBytes);
        const HeaderFields h = ParseHeader(file);
        EXPECT_EQ(h.channels, 2u);
        EXPECT_EQ(h.rate, 8000u);
        EXPECT_EQ(h.dataId, "data");
        if (c.rf64) {
            EXPECT_EQ(h.riffId, "RF64");
            EXPECT_EQ(h.spareId, "ds64");
            // Both 32-bit sizes carry the 0xFFFFFFFF marker; readers take the real values from
            // ds64.
            EXPECT_EQ(h.riffSize, 0xFFFFFFFFu);
            EXPECT_EQ(h.dataSize, 0xFFFFFFFFu);
            EXPECT_EQ(h.ds64Riff, file.size() - 8);
            EXPECT_EQ(h.ds64Data, c.dataBytes);
            // Stereo 16-bit frames are 4 bytes, e.g. 40000 bytes is 10000 frames.
            EXPECT_EQ(h.ds64Frames, c.dataBytes / 4);
        } else {
            EXPECT_EQ(h.riffId, "RIFF");
            EXPECT_EQ(h.spareId, "JUNK");
            EXPECT_EQ(h.riffSize, file.size() - 8);
            EXPECT_EQ(h.dataSize, c.dataBytes);
        }
        // Other readers agree on the audio.
        const auto wav = ReadWav(path);
        ASSERT_TRUE(wav);
        ASSERT_EQ(wav->samples.size(), c.dataBytes / 2);
        for (size_t i = 0; i < wav->samples.size(); ++i) ASSERT_EQ(wav->samples[i], int16_t(i));
        // The duration probe runs only when there is audio to measure.
        if (c.dataBytes > 0) {
            const auto probed = testsupport::ProbeAudioFile(path);
            ASSERT_TRUE(probed);
            // Duration = bytes / (4 × 8000), e.g. 40000 bytes is 1.25 s.
            EXPECT_NEAR(probed->durationSeconds, double(c.dataBytes) / (4 * 8000), 1e-3);
        }
    }
}

// The tags follow the audio as a LIST INFO chunk that
// the RIFF or RF64 size counts; readers find them and the same audio.
TEST_F(WavEncoderTest, TagsFollowTheAudioAsAnInfoList) {
    constexpr uint64_t kLimit = 1000;
    const engine::FileTags tags{"Odd \"titles\"", "", "Tonvale 1.0"};
    // INFO + INAM (13 bytes with its NUL, padded to 14) + ISFT (12 bytes).
    constexpr uint64_t kInfoBytes = 8 + 4 + (8 + 14) + (8 + 12);
    // With 400 bytes the RIFF size is 72 + 400 + 54 = 526, within the limit; with 4000 bytes it
    // passes the limit and the file becomes RF64.
    for (const uint64_t dataBytes : {uint64_t(400), uint64_t(4000)}) {
        SCOPED_TRACE(dataBytes);
        const std::string path = Path("tagged.wav");
        const std::string file = WriteWithLimit(path, dataBytes, kLimit, tags);
        const uint64_t audioEnd = engine::kFileWavHeaderBytes + dataBytes;
        ASSERT_EQ(file.size(), audioEnd + kInfoBytes);
        EXPECT_EQ(file.substr(audioEnd, 4), "LIST");
        // The LIST size excludes its own 8-byte header: 54 − 8 = 46.
        EXPECT_EQ(Little(file, audioEnd + 4, 4), kInfoBytes - 8);
        EXPECT_EQ(file.substr(audioEnd + 8, 8), "INFOINAM");
        const HeaderFields h = ParseHeader(file);
        // Whichever header is used, the whole-file size includes the tag chunk, not only the
        // audio.
        EXPECT_EQ(h.riffId == "RF64" ? h.ds64Riff : h.riffSize, file.size() - 8);
        EXPECT_EQ(h.riffId == "RF64", dataBytes > kLimit);

        const auto wav = ReadWav(path);
        ASSERT_TRUE(wav);
        ASSERT_EQ(wav->samples.size(), dataBytes / 2);
        for (size_t i = 0; i < wav->samples.size(); ++i) ASSERT_EQ(wav->samples[i], int16_t(i));
        // The probe reports INAM as "title" and ISFT as "encoder".
        auto probed = testsupport::ProbeTags(path);
        EXPECT_EQ(probed["title"], tags.title);
        EXPECT_EQ(probed["encoder"], tags.software);
        EXPECT_EQ(probed.count("copyright"), 0u);
    }
}

TEST_F(WavEncoderTest, MoreThan4GiBOfAudioMakesAReadableRf64File) {
    // About 5 s of writing; skipped where the disk has no room.
    constexpr uint64_t kDataBytes = (uint64_t(1) << 32) + (16 << 20);
    // Requires room for the data plus 4 GiB spare, so the test does not fill the disk.
    if (std::filesystem::space(Dir()).available < kDataBytes + (uint64_t(4) << 30))
        GTEST_SKIP() << "not enough disk space for a 4 GiB file";
    const std::string path = Path("huge.wav");
    std::unique_ptr<engine::WavFileEncoder> encoder;
    std::string errorText;
    // No sizeLimit argument is given, so the switch to RF64 happens at the encoder's own limit.
    ASSERT_EQ(engine::WavFileEncoder::Start(path, 44100, 2, {}, encoder, errorText), 0) << errorText;
    const std::vector<char> zeros(1 << 20);
    // 1 MiB per write, (2^32 + 2^24) / 2^20 = 4112 writes.
    for (uint64_t written = 0; written < kDataBytes; written += zeros.size())
        ASSERT_EQ(encoder->Write(zeros.data(), uint32_t(zeros.size())), 0) << encoder->ErrorText();
    ASSERT_EQ(encoder->Finish(), 0) << encoder->ErrorText();
    // Releases the encoder before the file is read back.
    encoder.reset();

    // Reads only the header, so checking it does not load 4 GiB.
    std::string header(engine::kFileWavHeaderBytes, '\0');
    {
        std::ifstream in(path, std::ios::binary);
        in.read(header.data(), std::streamsize(header.size()));
    }
    const HeaderFields h = ParseHeader(header);
    EXPECT_EQ(std::filesystem::file_size(path), engine::kFileWavHeaderBytes + kDataBytes);
    EXPECT_EQ(h.riffId, "RF64");
    // ds64Riff counts the 72 header bytes after the RIFF id and size, plus the data.
    EXPECT_EQ(h.ds64Riff, engine::kFileWavHeaderBytes - 8 + kDataBytes);
    EXPECT_EQ(h.ds64Data, kDataBytes);
    EXPECT_EQ(h.ds64Frames, kDataBytes / 4);
    const auto probed = testsupport::ProbeAudioFile(path);
    // The file is removed before the assertion that follows, so a failed probe still frees the
    // disk space.
    std::filesystem::remove(path);
    ASSERT_TRUE(probed);
    EXPECT_NEAR(probed->durationSeconds, double(kDataBytes) / (4 * 44100), 1e-3);
}

// A channel holds at most one encoder at a time, and it can be stopped through its own handle or
// through the channel's.
TEST_F(WavEncoderTest, OneEncoderPerChannelStoppedByEitherHandle) {
    MidiFile song = ThreeTempoSong();
    const uint32_t stream = OpenDecoding(WriteSong(song));
    const uint32_t encoder = BASS_Encode_Start(stream, Path("a.wav").c_str(), BASS_ENCODE_PCM, nullptr, nullptr);
    ASSERT_NE(encoder, 0u);
    // The encoder has a handle of its own, and both handles report it as running.
    EXPECT_NE(encoder, stream);
    EXPECT_EQ(BASS_Encode_IsActive(encoder), BASS_ACTIVE_PLAYING);
    EXPECT_EQ(BASS_Encode_IsActive(stream), BASS_ACTIVE_PLAYING);

    // A second start on the same channel fails with BASS_ERROR_ALREADY and creates no file.
    EXPECT_EQ(BASS_Encode_Start(stream, Path("b.wav").c_str(), BASS_ENCODE_PCM, nullptr, nullptr), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);
    EXPECT_FALSE(std::filesystem::exists(Path("b.wav")));

    Pump(stream, 3 * kBlockBytes);
    // Stopped through the encoder handle; afterwards the channel reports stopped and sets
    // BASS_ERROR_HANDLE.
    EXPECT_TRUE(BASS_Encode_Stop(encoder));
    EXPECT_EQ(BASS_Encode_IsActive(stream), BASS_ACTIVE_STOPPED);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    // After the stop, neither handle has an encoder to stop.
    for (uint32_t handle : {encoder, stream}) {
        EXPECT_FALSE(BASS_Encode_Stop(handle));
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    }
    const auto wav = ReadWav(Path("a.wav"));
    ASSERT_TRUE(wav);
    // Three blocks of 16-bit audio give 3 × kBlockBytes / 2 samples.
    EXPECT_EQ(wav->samples.size(), 3 * kBlockBytes / 2);

    // A new encoder after the old one stopped, with a handle of its own.
    const uint32_t next = BASS_Encode_Start(stream, Path("b.wav").c_str(), BASS_ENCODE_PCM, nullptr, nullptr);
    EXPECT_NE(next, 0u);
    EXPECT_NE(next, encoder);
    // An old handle must not reach the encoder that replaced it on the same channel.
    EXPECT_FALSE(BASS_Encode_Stop(encoder)) << "the old handle must not stop the new encoder";
    EXPECT_EQ(BASS_Encode_IsActive(next), BASS_ACTIVE_PLAYING);
    EXPECT_TRUE(BASS_Encode_Stop(next));
}

TEST_F(WavEncoderTest, StoppingHalfwayLeavesACompleteShorterFile) {
    MidiFile song = ThreeTempoSong();
    const Conversion c = Open(WriteSong(song), 22050, 1);
    ASSERT_NE(BASS_Encode_Start(c.main, Path("half.wav").c_str(), BASS_ENCODE_PCM, nullptr, nullptr), 0u);
    // The target is half the song in mono 16-bit bytes: seconds / 2 × 22050 × 2.
    const uint64_t bytes = Pump(c.main, uint64_t(kThreeTempoSongSeconds / 2 * 22050 * 2));
    ASSERT_TRUE(BASS_Encode_Stop(c.main));
    Pump(c.main);  // reading on after the stop writes nothing more
    const auto probed = testsupport::ProbeAudioFile(Path("half.wav"));
    ASSERT_TRUE(probed);
    EXPECT_NEAR(probed->durationSeconds, double(bytes) / (2 * 22050), 1e-3);
    // The probed length may differ from half the song by up to one block's duration.
    EXPECT_NEAR(probed->durationSeconds, kThreeTempoSongSeconds / 2, double(kBlockBytes) / (2 * 22050));
    // The stopped file is still complete: header plus exactly the bytes read.
    EXPECT_EQ(std::filesystem::file_size(Path("half.wav")), engine::kFileWavHeaderBytes + bytes);
}

// Stopping before any read still gives a valid WAV file with no samples.
TEST_F(WavEncoderTest, NothingReadGivesAnEmptyValidFile) {
    MidiFile song = ThreeTempoSong();
    const uint32_t stream = OpenDecoding(WriteSong(song));
    ASSERT_NE(BASS_Encode_Start(stream, Path("empty.wav").c_str(), BASS_ENCODE_PCM, nullptr, nullptr), 0u);
    ASSERT_TRUE(BASS_Encode_Stop(stream));
    const auto wav = ReadWav(Path("empty.wav"));
    ASSERT_TRUE(wav);
    // 44100 is the rate OpenDecoding's stream produces, as this check requires.
    EXPECT_EQ(wav->rate, 44100);
    EXPECT_TRUE(wav->samples.empty());
}

TEST_F(WavEncoderTest, TheOldFileStaysUntilTheNewOneIsComplete) {
    const std::string out = Path("out.wav");
    WriteFileBytes(out, "the previous conversion");
    MidiFile song = ThreeTempoSong();
    const uint32_t stream = OpenDecoding(WriteSong(song));
    ASSERT_NE(BASS_Encode_Start(stream, out.c_str(), BASS_ENCODE_PCM, nullptr, nullptr), 0u);
    Pump(stream, 5 * kBlockBytes);
    // While encoding, the destination still holds the previous content.
    EXPECT_EQ(ReadFileBytes(out), "the previous conversion");
    ASSERT_TRUE(BASS_Encode_Stop(stream));
    const auto wav = ReadWav(out);
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->samples.size(), 5 * kBlockBytes / 2);
    // After the stop, the new file has replaced the old one and no other entry remains.
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"out.wav", "song.mid", "test.sf2"}));
}

TEST_F(WavEncoderTest, FreeingTheChannelOrTheEngineDropsTheUnfinishedFile) {
    MidiFile song = ThreeTempoSong();
    const std::string path = WriteSong(song);
    WriteFileBytes(Path("freed.wav"), "the user's earlier file");
    const Conversion c = Open(path, 16000, 2);
    const uint32_t encoder = BASS_Encode_Start(c.main, Path("freed.wav").c_str(), BASS_ENCODE_PCM, nullptr, nullptr);
    ASSERT_NE(encoder, 0u);
    Pump(c.main, 4 * kBlockBytes);
    // Freeing the channel drops its unfinished output, so the earlier file stays untouched.
    ASSERT_TRUE(BASS_StreamFree(c.main));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);
    EXPECT_EQ(ReadFileBytes(Path("freed.wav")), "the user's earlier file");
    // The encoder handle is gone along with its channel.
    EXPECT_FALSE(BASS_Encode_Stop(encoder));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    EXPECT_EQ(BASS_Encode_IsActive(encoder), BASS_ACTIVE_STOPPED);

    const uint32_t stream = OpenDecoding(path);
    ASSERT_NE(BASS_Encode_Start(stream, Path("engine.wav").c_str(), BASS_ENCODE_PCM, nullptr, nullptr), 0u);
    Pump(stream, 2 * kBlockBytes);
    // Freeing the whole engine drops engine.wav too; only the earlier file, the song and the
    // soundfont remain.
    ASSERT_TRUE(BASS_Free());
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"freed.wav", "song.mid", "test.sf2"}));
}

TEST_F(WavEncoderTest, CallsOnMissingHandlesFail) {
    // Zero and a handle that was never issued both fail every call with BASS_ERROR_HANDLE.
    for (uint32_t handle : {0u, 12345u}) {
        EXPECT_EQ(BASS_Encode_Start(handle, Path("x.wav").c_str(), BASS_ENCODE_PCM, nullptr, nullptr), 0u);
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
        EXPECT_FALSE(BASS_Encode_Stop(handle));
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
        EXPECT_EQ(BASS_Encode_IsActive(handle), BASS_ACTIVE_STOPPED);
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    }
    MidiFile song = ThreeTempoSong();
    const uint32_t stream = OpenDecoding(WriteSong(song));
    // A live stream with no encoder attached has nothing to stop.
    EXPECT_FALSE(BASS_Encode_Stop(stream)) << "no encoder attached";
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    // A null path is an illegal parameter.
    EXPECT_EQ(BASS_Encode_Start(stream, nullptr, BASS_ENCODE_PCM, nullptr, nullptr), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
    // Once the stream is freed, its handle fails like any other missing handle, and no file is
    // created.
    BASS_StreamFree(stream);
    EXPECT_EQ(BASS_Encode_Start(stream, Path("x.wav").c_str(), BASS_ENCODE_PCM, nullptr, nullptr), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    EXPECT_FALSE(std::filesystem::exists(Path("x.wav")));
}

TEST_F(WavEncoderTest, UnwritableDestinationsFailAtStartAndLeaveNothing) {
    std::filesystem::create_directory(Path("folder"));
    WriteFileBytes(Path("plain"), "a file, not a folder");
    const std::string cases[] = {
        Path("missing/out.wav"),  // a folder that does not exist
        Path("plain/out.wav"),    // a file where a folder should be
        Path("folder"),           // the destination is a folder
        Path("folder/"),
        "",
    };
    MidiFile song = ThreeTempoSong();
    const uint32_t stream = OpenDecoding(WriteSong(song));
    const auto before = FolderEntries();
    for (const std::string& destination : cases) {
        EXPECT_EQ(BASS_Encode_Start(stream, destination.c_str(), BASS_ENCODE_PCM, nullptr, nullptr), 0u)
            << destination;
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_CREATE) << destination;
        // The error text names the destination followed by a colon.
        EXPECT_NE(std::string(BASS_Encode_GetErrorText()).find(destination + ":"), std::string::npos)
            << BASS_Encode_GetErrorText();
    }
    // No failed start left a file in the test folder or in the subfolder.
    EXPECT_EQ(FolderEntries(), before);
    EXPECT_TRUE(std::filesystem::is_empty(Path("folder")));
    // The channel still takes an encoder afterwards.
    EXPECT_NE(BASS_Encode_Start(stream, Path("out.wav").c_str(), BASS_ENCODE_PCM, nullptr, nullptr), 0u);
}

// The size limit applies only inside this block, which ends before the old file is checked.
TEST_F(WavEncoderTest, AFullDiskFailsTheOutputAndKeepsTheOldFile) {
    const std::string out = Path("out.wav");
    WriteFileBytes(out, "the previous conversion");
    MidiFile song = ThreeTempoSong();
    const uint32_t stream = OpenDecoding(WriteSong(song));
    {
        const testsupport::FileSizeLimit limit(100000);
        ASSERT_NE(BASS_Encode_Start(stream, out.c_str(), BASS_ENCODE_PCM, nullptr, nullptr), 0u);
        Pump(stream);  // 529200 bytes
        // The encoder stops by itself once a write fails, before any Stop call.
        EXPECT_EQ(BASS_Encode_IsActive(stream), BASS_ACTIVE_STOPPED);
        EXPECT_FALSE(BASS_Encode_Stop(stream));
        // The write failure is reported by the Stop call, with an error text that names the file.
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_WRITE);
        EXPECT_NE(std::string(BASS_Encode_GetErrorText()).find("out.wav"), std::string::npos)
            << BASS_Encode_GetErrorText();
    }
    // The failed output leaves the previous file in place and adds nothing beside it.
    EXPECT_EQ(ReadFileBytes(out), "the previous conversion");
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"out.wav", "song.mid", "test.sf2"}));
}

TEST_F(WavEncoderTest, ADiskThatFillsUpWhileTheHeaderIsCompletedFailsToo) {
    // The audio fits into the buffer; writing it out at the end does not.
    MidiFile song = ThreeTempoSong();
    const uint32_t stream = OpenDecoding(WriteSong(song));
    // A 1000-byte limit: the 1200 bytes read below plus the 80-byte header cannot be written out
    // at the stop.
    const testsupport::FileSizeLimit limit(1000);
    ASSERT_NE(BASS_Encode_Start(stream, Path("out.wav").c_str(), BASS_ENCODE_PCM, nullptr, nullptr), 0u);
    int16_t block[600];
    // 600 samples is 1200 bytes, read in one call.
    ASSERT_EQ(BASS_ChannelGetData(stream, block, sizeof block), sizeof block);
    EXPECT_FALSE(BASS_Encode_Stop(stream));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_WRITE);
    // The failed completion leaves no file at all, not even a partial one.
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"song.mid", "test.sf2"}));
}

}  // namespace
