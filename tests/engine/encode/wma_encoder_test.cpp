// The WMA encoder: the bitrates offered for each format, files that ffprobe
// and ffmpeg read back with the written audio in place and whole, blocks of
// any size, destinations that cannot be written, and handle misuse.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/audio_engine.h"
#include "tests/support/ffprobe.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// The rates tried for every table check; each one is paired with mono and stereo, and 48000 Hz
// mono and 11025 Hz stereo are expected to have no bitrate list.
constexpr uint32_t kRates[] = {48000, 44100, 32000, 22050, 16000, 11025, 8000};

// Samples per wmav2 frame, which FFmpeg picks from the rate.
size_t FrameLength(uint32_t rate) { return rate <= 16000 ? 512 : rate <= 22050 ? 1024 : 2048; }

// The bitrates offered, without the closing 0; empty when none.
std::vector<uint32_t> Offered(uint32_t rate, uint32_t channels) {
    std::vector<uint32_t> list;
    // The engine answers with a 0-terminated array, or null when the format has no list.
    const uint32_t* rates = BASS_WMA_EncodeGetRates(rate, channels, 0);
    // Stops at a null list, at the closing 0, or after 64 entries, so a list without its
    // terminator cannot run the loop past its end.
    for (size_t i = 0; rates && rates[i] && i < 64; ++i) list.push_back(rates[i]);
    return list;
}

// One format and bitrate in bit/s, used as the parameter of the table and placement suites.
struct TableEntry {
    uint32_t rate;
    uint32_t channels;
    uint32_t bitrate;
};

// Found by googletest through argument lookup, so failures show the entry as readable text rather
// than raw bytes.
void PrintTo(const TableEntry& entry, std::ostream* os) {
    *os << entry.rate << " Hz, " << entry.channels << " channels, " << entry.bitrate << " bit/s";
}

// A name fit both for a test and a file, e.g. {44100, 2, 128000} gives "44100Hz_2ch_128k";
// bitrates are whole thousands, so the division loses nothing for offered entries.
std::string EntryName(const TableEntry& entry) {
    return std::to_string(entry.rate) + "Hz_" + std::to_string(entry.channels) + "ch_" +
           std::to_string(entry.bitrate / 1000) + "k";
}

std::string TestName(const testing::TestParamInfo<TableEntry>& info) { return EntryName(info.param); }

// 16-bit interleaved PCM: `silentFrames` of silence, then a sine (each
// channel a little higher than the last) up to `frames`.
std::vector<int16_t> Tone(uint32_t rate, uint32_t channels, size_t frames, double amplitude = 0.5,
                          size_t silentFrames = 0) {
    // Zero-filled, so the first `silentFrames` frames stay silent; frames = 0 gives an empty
    // vector.
    std::vector<int16_t> pcm(frames * channels, 0);
    // The phase counts from the onset, so the sine starts at 0 there; stereo gets 500 Hz left and
    // 600 Hz right, and amplitude 0.5 peaks at about ±16384.
    for (size_t i = silentFrames; i < frames; ++i)
        for (uint32_t c = 0; c < channels; ++c)
            pcm[i * channels + c] = int16_t(std::lround(
                32767 * amplitude * std::sin(2 * M_PI * (500.0 + 100 * c) * double(i - silentFrames) / rate)));
    return pcm;
}

// Every sample at full scale with a random sign: the most the encoder can be
// asked to fit into a frame.
std::vector<int16_t> FullScaleNoise(uint32_t channels, size_t frames) {
    // A fixed seed makes the noise, and so any failure, the same on every run.
    std::mt19937 random(7);
    std::vector<int16_t> pcm(frames * channels);
    // -32767 rather than -32768, so both signs have the same magnitude.
    for (auto& sample : pcm) sample = (random() & 1) ? 32767 : -32767;
    return pcm;
}

// The file decoded by ffmpeg as 16-bit interleaved PCM in its own format;
// nothing when ffmpeg reports an error.
std::optional<std::vector<int16_t>> Decode(const std::string& path) {
    // -xerror makes ffmpeg exit nonzero on a decoding error, and -f s16le - writes raw samples to
    // stdout; the path is wrapped in single quotes, so it must not contain one.
    const std::string command = "ffmpeg -nostdin -v error -xerror -i '" + path + "' -f s16le - 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::vector<int16_t> pcm;
    int16_t block[4096];
    // fread counts whole 16-bit samples, so n is in samples, not bytes.
    size_t n;
    while ((n = fread(block, sizeof block[0], std::size(block), pipe)) > 0) pcm.insert(pcm.end(), block, block + n);
    // A nonzero exit status discards the whole result, even when samples were read.
    if (pclose(pipe) != 0) return std::nullopt;
    return pcm;
}

// Ratio in dB of the reference's energy to that of the difference, over
// sample frames [from, to).
double SnrDb(const std::vector<int16_t>& reference, const std::vector<int16_t>& decoded, uint32_t channels,
             size_t from, size_t to) {
    double signal = 0, noise = 0;
    // Indices are in samples: frames [from, to) times the channel count. at() throws when
    // `decoded` is shorter, which fails the test.
    for (size_t i = from * channels; i < to * channels; ++i) {
        const double r = reference.at(i), d = decoded.at(i);
        signal += r * r;
        noise += (d - r) * (d - r);
    }
    // The floor of 1.0 keeps identical signals finite; 25 dB means the error holds about 1/316 of
    // the tone's energy. Over pure silence the result is minus infinity, so callers use it only
    // over tone spans.
    return 10 * std::log10(signal / std::max(noise, 1.0));
}

// RMS over sample indices [fromSample, toSample), scaled to full scale: the 0.5 sine gives about
// 0.35, and the 0.01 limit used below is about -40 dBFS.
double Rms(const std::vector<int16_t>& pcm, size_t fromSample, size_t toSample) {
    double sum = 0;
    for (size_t i = fromSample; i < toSample; ++i) sum += double(pcm[i]) * pcm[i];
    // An empty or reversed range gives 0.
    return toSample > fromSample ? std::sqrt(sum / double(toSample - fromSample)) / 32768 : 0;
}

// One scratch folder per test, since googletest builds a new fixture for each test and each
// parameter, so folder checks see only that test's files.
class WmaEncoderTest : public ::testing::Test {
protected:
    // Stops the test before any file is written when the scratch folder has no directory.
    void SetUp() override { ASSERT_FALSE(folder_.Dir().empty()); }

    std::string Path(const std::string& name) const { return folder_.Path(name); }
    // The folder's entries, sorted (to see that nothing was left behind).
    std::vector<std::string> FolderEntries() const { return folder_.Entries(); }

    // Writes the PCM in one block, or in blocks of the sizes given in turn;
    // true when opening, every write and closing succeed.
    static bool Encode(const std::string& path, uint32_t rate, uint32_t channels, uint32_t bitrate,
                       const std::vector<int16_t>& pcm, const std::vector<uint32_t>& blocks = {}) {
        const uint32_t encoder = BASS_WMA_EncodeOpenFile(rate, channels, 0, bitrate, path.c_str());
        if (!encoder) return false;
        // Blocks count bytes, not samples, so a split may fall inside a sample.
        auto bytes = reinterpret_cast<const uint8_t*>(pcm.data());
        const size_t total = pcm.size() * sizeof pcm[0];
        bool written = true;
        // Cycles through `blocks`, the last block cut to what is left; e.g. total 10 with {3}
        // writes 3, 3, 3, 1. A 0 size writes nothing and moves on, so `blocks` needs at least one
        // nonzero size or the loop never ends.
        for (size_t at = 0, turn = 0; at < total && written; ++turn) {
            const size_t size = std::min<size_t>(blocks.empty() ? total : blocks[turn % blocks.size()], total - at);
            written = BASS_WMA_EncodeWrite(encoder, bytes + at, uint32_t(size));
            at += size;
        }
        // Close comes first so the handle is released even after a failed write; true only when
        // both succeed.
        return BASS_WMA_EncodeClose(encoder) && written;
    }

    testsupport::ScratchFolder folder_{"tonvale-wma"};
};

TEST(WmaRateTable, OffersWhatTheFormatSettingsCanAskFor) {
    for (uint32_t rate : kRates) {
        for (uint32_t channels : {1u, 2u}) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, " << channels << " channels");
            // Read once per format, so every check below works on the same list.
            const std::vector<uint32_t> list = Offered(rate, channels);
            // The format settings offer no mono at 48000 Hz and no stereo at 11025 Hz.
            if ((rate == 48000 && channels == 1) || (rate == 11025 && channels == 2)) {
                // No list means a null answer with the codec error, not an empty array.
                EXPECT_TRUE(list.empty());
                EXPECT_EQ(BASS_WMA_EncodeGetRates(rate, channels, 0), nullptr);
                EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_CODEC);
                continue;
            }
            ASSERT_GE(list.size(), 5u);
            // A successful query sets the error code to OK.
            EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);
            // is_sorted on the reversed list with <= fails on any equal neighbours, so duplicates
            // count as errors: {128000, 128000} fails.
            EXPECT_TRUE(std::is_sorted(list.rbegin(), list.rend(), std::less_equal<>()))
                << "not strictly highest first";
            for (uint32_t bitrate : list) {
                // The rates must be whole thousands, so the list has the values shown to the user.
                EXPECT_EQ(bitrate % 1000, 0u) << bitrate << " is shown rounded";
                EXPECT_GE(bitrate, 24000u) << "FFmpeg's wmav2 refuses less";
                // More than the PCM itself only pads the frames.
                EXPECT_LE(bitrate, std::min(320000u, rate * channels * 16));
            }
        }
    }
}

TEST(WmaRateTable, OtherFormatsHaveNoList) {
    // Too high a rate, three channels, zero channels, zero rate, and 12000 Hz, which is not in
    // kRates.
    for (auto [rate, channels] : {std::pair{96000u, 2u}, {44100u, 3u}, {44100u, 0u}, {0u, 2u}, {12000u, 1u}}) {
        EXPECT_EQ(BASS_WMA_EncodeGetRates(rate, channels, 0), nullptr) << rate << " Hz, " << channels;
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_CODEC);
    }
}

// Evaluated while googletest registers the parameterized tests, so it calls the engine outside any
// fixture; it is called again inside EveryBitrateTakesTheLoudestInput.
std::vector<TableEntry> AllTableEntries() {
    std::vector<TableEntry> entries;
    for (uint32_t rate : kRates)
        for (uint32_t channels : {1u, 2u})
            for (uint32_t bitrate : Offered(rate, channels)) entries.push_back({rate, channels, bitrate});
    return entries;
}

class WmaTableEntryTest : public WmaEncoderTest, public ::testing::WithParamInterface<TableEntry> {};

TEST_P(WmaTableEntryTest, EncodesAFileThatPlaysToItsEnd) {
    const auto [rate, channels, bitrate] = GetParam();
    // Half a second, e.g. 22050 frames at 44100 Hz.
    const size_t frames = rate / 2;
    const std::string out = Path("out.wma");
    ASSERT_TRUE(Encode(out, rate, channels, bitrate, Tone(rate, channels, frames)));

    const auto probe = testsupport::ProbeAudioFile(out);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->errors, "");
    EXPECT_EQ(probe->codecName, "wmav2");
    EXPECT_EQ(probe->formatName, "asf");
    EXPECT_EQ(probe->sampleRate, int(rate));
    EXPECT_EQ(probe->channels, int(channels));
    // The encoder may round its frames down to whole bytes.
    EXPECT_NEAR(double(probe->bitRate), bitrate, bitrate * 0.01);
    // The last frame is filled up with silence; times are whole milliseconds.
    const double written = double(frames) / rate, frame = double(FrameLength(rate)) / rate;
    EXPECT_GE(probe->durationSeconds, written - 0.0015);
    EXPECT_LE(probe->durationSeconds, written + frame + 0.0015);

    const auto decoded = Decode(out);
    ASSERT_TRUE(decoded) << "ffmpeg cannot decode it";
    // The tail padding may add samples, but none of the written ones may be missing.
    EXPECT_GE(decoded->size(), frames * channels);
}

// Every entry of the table.
INSTANTIATE_TEST_SUITE_P(Table, WmaTableEntryTest, ::testing::ValuesIn(AllTableEntries()), TestName);

TEST_F(WmaEncoderTest, EveryBitrateTakesTheLoudestInput) {
    // The encoder refuses a frame that does not fit its bitrate even at its
    // coarsest; no 16-bit input may stop a conversion that way.
    for (const TableEntry& entry : AllTableEntries()) {
        SCOPED_TRACE(testing::PrintToString(entry));
        // A file per entry, so no output overwrites another.
        const std::string out = Path(EntryName(entry) + ".wma");
        EXPECT_TRUE(Encode(out, entry.rate, entry.channels, entry.bitrate,
                           FullScaleNoise(entry.channels, entry.rate / 2)));
        EXPECT_TRUE(fs::exists(out));
    }
}

TEST_F(WmaEncoderTest, RefusesFormatsOutsideTheTable) {
    // Bitrates not offered at 44100 Hz stereo (127000, 0, 48000, 384000 above the 320000 cap),
    // 160000 over the 128000 bit/s of 8000 Hz mono PCM, and formats with no list.
    const TableEntry refused[] = {
        {44100, 2, 127000}, {44100, 2, 0},      {44100, 2, 48000},  {44100, 2, 384000}, {8000, 1, 160000},
        {11025, 2, 32000},  {48000, 1, 128000}, {96000, 2, 128000}, {44100, 3, 128000}, {44100, 0, 128000},
    };
    for (const auto& [rate, channels, bitrate] : refused) {
        EXPECT_EQ(BASS_WMA_EncodeOpenFile(rate, channels, 0, bitrate, Path("out.wma").c_str()), 0u)
            << rate << " Hz, " << channels << " channels, " << bitrate;
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_CODEC);
    }
    // A refused open must leave no file behind.
    EXPECT_TRUE(FolderEntries().empty());
}

// The song must come out where it was written: decoders drop the first two
// frames, and the last frame needs one after it to be complete.
class WmaPlacementTest : public WmaEncoderTest, public ::testing::WithParamInterface<TableEntry> {};

TEST_P(WmaPlacementTest, DecodedAudioLinesUpWithTheWrittenAudio) {
    const auto [rate, channels, bitrate] = GetParam();
    // The 77 extra frames keep the length off a frame boundary; at 44100 Hz: 22127 frames, onset
    // at 8820, frames of 2048.
    const size_t frames = rate / 2 + 77, onset = rate / 5, frame = FrameLength(rate);
    const std::vector<int16_t> pcm = Tone(rate, channels, frames, 0.5, onset);
    ASSERT_TRUE(Encode(Path("out.wma"), rate, channels, bitrate, pcm));
    const auto decoded = Decode(Path("out.wma"));
    ASSERT_TRUE(decoded);
    ASSERT_GE(decoded->size(), frames * channels);
    // At most two frames of padding: under (22127 + 4096) × 2 samples at 44100 Hz stereo.
    EXPECT_LT(decoded->size(), (frames + 2 * frame) * channels);

    // Silence until the tone starts, where it was written.
    size_t firstLoud = 0;
    while (firstLoud < decoded->size() && std::abs((*decoded)[firstLoud]) < 8000) ++firstLoud;
    // The 8000 threshold is about half the 16384 peak, which the sine reaches within a few samples
    // of the onset; dividing by channels turns the sample index into a frame.
    EXPECT_NEAR(double(firstLoud / channels), double(onset), 32.0);
    // Checks only up to two frames before the onset, leaving out the frames that hold the tone's
    // start; the onset exceeds two frames for all four formats, so the bound never wraps.
    EXPECT_LT(Rms(*decoded, 0, (onset - 2 * frame) * channels), 0.01);
    // The tone itself, whole to its last sample, and nothing after it.
    EXPECT_GT(SnrDb(pcm, *decoded, channels, onset, frames), 25.0);
    EXPECT_GT(SnrDb(pcm, *decoded, channels, frames - frame, frames), 25.0);
    // From 64 frames after the end, near-silence only.
    EXPECT_LT(Rms(*decoded, (frames + 64) * channels, decoded->size()), 0.01);
}

// Offered entries covering all three frame lengths: 2048 twice, 1024 and 512.
INSTANTIATE_TEST_SUITE_P(Formats, WmaPlacementTest,
                         ::testing::Values(TableEntry{44100, 2, 320000}, TableEntry{48000, 2, 192000},
                                           TableEntry{22050, 1, 128000}, TableEntry{8000, 2, 128000}),
                         TestName);

TEST_F(WmaEncoderTest, LengthsAroundAFrameComeOutWhole) {
    const uint32_t rate = 44100;
    const size_t frame = FrameLength(rate);
    // At 44100 Hz: 0, 1, 2047, 2048, 2049 and 6144 frames; with 0 no write is made and the file
    // holds only what opening and closing produce.
    for (size_t frames : {size_t(0), size_t(1), frame - 1, frame, frame + 1, 3 * frame}) {
        SCOPED_TRACE(testing::Message() << frames << " sample frames");
        const std::string out = Path("out" + std::to_string(frames) + ".wma");
        ASSERT_TRUE(Encode(out, rate, 2, 128000, Tone(rate, 2, frames)));
        const auto probe = testsupport::ProbeAudioFile(out);
        ASSERT_TRUE(probe);
        EXPECT_EQ(probe->codecName, "wmav2");
        EXPECT_GE(probe->durationSeconds, double(frames) / rate - 0.0015);
        EXPECT_LE(probe->durationSeconds, double(frames + frame) / rate + 0.0015);
        const auto decoded = Decode(out);
        ASSERT_TRUE(decoded);
        EXPECT_GE(decoded->size(), frames * 2);
    }
}

// Writes split anywhere, even inside a sample, make the same file.
struct Splitting {
    const char* name;
    uint32_t channels;
    // Sizes in bytes, reused in turn until the PCM is used up.
    std::vector<uint32_t> blocks;
};

void PrintTo(const Splitting& splitting, std::ostream* os) { *os << splitting.name; }

class WmaSplitWriteTest : public WmaEncoderTest, public ::testing::WithParamInterface<Splitting> {};

TEST_P(WmaSplitWriteTest, GiveTheSameAudioAsOneWrite) {
    const Splitting& splitting = GetParam();
    const uint32_t rate = 22050, channels = splitting.channels;
    // 7350 frames, a third of a second.
    const std::vector<int16_t> pcm = Tone(rate, channels, rate / 3);
    ASSERT_TRUE(Encode(Path("whole.wma"), rate, channels, 64000, pcm));
    ASSERT_TRUE(Encode(Path("split.wma"), rate, channels, 64000, pcm, splitting.blocks));
    const auto whole = Decode(Path("whole.wma")), split = Decode(Path("split.wma"));
    ASSERT_TRUE(whole && split);
    ASSERT_GE(whole->size(), pcm.size());
    // Exact equality: splitting the same bytes must not change even one decoded sample.
    EXPECT_TRUE(*whole == *split) << whole->size() << " samples from one write, " << split->size() << " split";
}

// 1 and 3 bytes split samples and stereo frames, 4095 sits one byte short of a round size, and 0
// entries make empty writes.
INSTANTIATE_TEST_SUITE_P(Blocks, WmaSplitWriteTest,
                         ::testing::Values(Splitting{"Bytes", 2, {1}}, Splitting{"ThreeBytes", 2, {3}},
                                           Splitting{"ThreeBytesMono", 1, {3}},
                                           Splitting{"Blocks4095", 2, {4095}},
                                           Splitting{"OddSizes", 2, {1, 2, 5, 7, 4094, 3, 9000, 11}},
                                           Splitting{"EmptyWritesBetween", 1, {0, 4001, 0, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WmaEncoderTest, DestinationsThatCannotBeWrittenAreRefused) {
    // A regular file, so "plain/out.wma" names a path under a non-folder.
    std::ofstream(Path("plain")) << "a file, not a folder";
    fs::create_directory(Path("folder"));
    // A missing parent, a file as parent, and an existing folder named as the file, with and
    // without a trailing slash.
    for (const std::string& out : {Path("missing/out.wma"), Path("plain/out.wma"), Path("folder"), Path("folder/")}) {
        EXPECT_EQ(BASS_WMA_EncodeOpenFile(44100, 2, 0, 128000, out.c_str()), 0u) << out;
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_CREATE) << out;
    }
    // The folder must hold only the two entries made here, with no partial output.
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"folder", "plain"}));
    EXPECT_TRUE(fs::is_empty(Path("folder")));
}

TEST_F(WmaEncoderTest, AReadOnlyFolderIsRefused) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    fs::create_directory(Path("locked"));
    // Read and enter only, no write.
    fs::permissions(Path("locked"), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(BASS_WMA_EncodeOpenFile(44100, 2, 0, 128000, Path("locked/out.wma").c_str()), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_CREATE);
    // Write permission comes back before the check, so the folder can still be removed afterwards.
    fs::permissions(Path("locked"), fs::perms::owner_all);
    EXPECT_TRUE(fs::is_empty(Path("locked")));
}

// The whole file as bytes; empty when it cannot be opened.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(WmaEncoderTest, AnExistingFileIsReplacedOnlyWhenTheNewOneIsComplete) {
    const std::string out = Path("out.wma");
    std::ofstream(out) << "the previous conversion";
    const uint32_t encoder = BASS_WMA_EncodeOpenFile(44100, 2, 0, 128000, out.c_str());
    ASSERT_NE(encoder, 0u);
    const std::vector<int16_t> pcm = Tone(44100, 2, 44100);
    // pcm.size() × 2 bytes; a full second written, yet the old contents must still be in place.
    ASSERT_TRUE(BASS_WMA_EncodeWrite(encoder, pcm.data(), uint32_t(pcm.size() * 2)));
    EXPECT_EQ(ReadFile(out), "the previous conversion");
    ASSERT_TRUE(BASS_WMA_EncodeClose(encoder));
    const auto probe = testsupport::ProbeAudioFile(out);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->codecName, "wmav2");
    // Only the finished file remains, with no second file beside it.
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"out.wma"});
}

// Attributes go in before the first samples, replacing FFmpeg's own name
// for the encoder; after them, or of another name, they are refused.
TEST_F(WmaEncoderTest, TagsSetBeforeTheFirstSamplesAreInTheFile) {
    const std::string out = Path("tagged.wma");
    const uint32_t encoder = BASS_WMA_EncodeOpenFile(44100, 2, 0, 128000, out.c_str());
    ASSERT_NE(encoder, 0u);
    // Non-ASCII UTF-8 and double quotes must reach the file unchanged.
    const std::string title = "Caf\xC3\xA9 \"live\"";
    EXPECT_TRUE(BASS_WMA_EncodeSetTag(encoder, "Title", title.c_str()));
    EXPECT_TRUE(BASS_WMA_EncodeSetTag(encoder, "Copyright", "(c) 1999 Someone"));
    // This name comes back from ffprobe as "encoder", replacing FFmpeg's own.
    EXPECT_TRUE(BASS_WMA_EncodeSetTag(encoder, "WM/EncodingSettings", "Tonvale 1.0"));
    // An unknown name is refused with ILLTYPE, and the handle stays usable.
    EXPECT_FALSE(BASS_WMA_EncodeSetTag(encoder, "WM/Genre", "Pop"));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLTYPE);
    const std::vector<int16_t> pcm = Tone(44100, 2, 44100);
    ASSERT_TRUE(BASS_WMA_EncodeWrite(encoder, pcm.data(), uint32_t(pcm.size() * 2)));
    // After the first samples, tags are refused with ALREADY.
    EXPECT_FALSE(BASS_WMA_EncodeSetTag(encoder, "Title", "too late"));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);
    ASSERT_TRUE(BASS_WMA_EncodeClose(encoder));
    EXPECT_FALSE(BASS_WMA_EncodeSetTag(encoder, "Title", "closed"));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);

    auto tags = testsupport::ProbeTags(out);
    EXPECT_EQ(tags["title"], title);
    EXPECT_EQ(tags["copyright"], "(c) 1999 Someone");
    EXPECT_EQ(tags["encoder"], "Tonvale 1.0");
    const auto probe = testsupport::ProbeAudioFile(out);
    ASSERT_TRUE(probe);
    // Tagging must not disturb the audio: about one second, as written.
    EXPECT_NEAR(probe->durationSeconds, 1.0, 0.1);
}

TEST_F(WmaEncoderTest, AFullDiskFailsTheFileAndKeepsTheOldOne) {
    const std::string kept = Path("kept.wma"), fresh = Path("fresh.wma");
    std::ofstream(kept) << "the previous conversion";
    // Three seconds, so about three times the 40000-byte limit set below.
    const std::vector<int16_t> pcm = Tone(44100, 2, 3 * 44100);  // 120 kB at 320 kbit/s
    for (const std::string& out : {kept, fresh}) {
        SCOPED_TRACE(out);
        // Constructed anew for each destination.
        const testsupport::FileSizeLimit limit(40000);
        const uint32_t encoder = BASS_WMA_EncodeOpenFile(44100, 2, 0, 320000, out.c_str());
        ASSERT_NE(encoder, 0u);
        size_t failedAt = pcm.size();
        // Blocks of 8820 samples (0.1 s of stereo, 17640 bytes); 264600 samples make exactly 30
        // writes.
        for (size_t at = 0; at < pcm.size(); at += 8820) {
            if (!BASS_WMA_EncodeWrite(encoder, pcm.data() + at, 8820 * 2)) {
                EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_WRITE);
                // Only the first failure is recorded.
                if (failedAt == pcm.size()) failedAt = at;
            } else {
                // Once a write fails, every later one must fail too.
                EXPECT_EQ(failedAt, pcm.size()) << "a write after a failed one succeeded";
            }
        }
        EXPECT_LT(failedAt, pcm.size()) << "no write failed";
        // Close reports the failure as well, so a cut file never counts as finished.
        EXPECT_FALSE(BASS_WMA_EncodeClose(encoder));
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_WRITE);
    }
    // The old file keeps its bytes, and the fresh one leaves nothing.
    EXPECT_EQ(ReadFile(kept), "the previous conversion");
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"kept.wma"});
}

TEST_F(WmaEncoderTest, HandlesAreCheckedAndNeverReused) {
    // Handle 0 is never valid, for writes as for closes.
    EXPECT_FALSE(BASS_WMA_EncodeClose(0));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    const int16_t samples[4] = {1, 2, 3, 4};
    EXPECT_FALSE(BASS_WMA_EncodeWrite(0, samples, sizeof samples));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    // A null path is a parameter error, not a creation error.
    EXPECT_EQ(BASS_WMA_EncodeOpenFile(44100, 2, 0, 128000, nullptr), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);

    const uint32_t first = BASS_WMA_EncodeOpenFile(44100, 2, 0, 128000, Path("first.wma").c_str());
    ASSERT_NE(first, 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);
    const uint32_t second = BASS_WMA_EncodeOpenFile(22050, 1, 0, 32000, Path("second.wma").c_str());
    ASSERT_NE(second, 0u);
    EXPECT_NE(first, second);
    // A null pointer is refused with a nonzero length but accepted with 0.
    EXPECT_FALSE(BASS_WMA_EncodeWrite(first, nullptr, 4));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
    EXPECT_TRUE(BASS_WMA_EncodeWrite(first, nullptr, 0));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);

    ASSERT_TRUE(BASS_WMA_EncodeClose(first));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);
    // A closed handle is refused, and closing it again fails too.
    EXPECT_FALSE(BASS_WMA_EncodeWrite(first, samples, sizeof samples));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    EXPECT_FALSE(BASS_WMA_EncodeClose(first));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);

    // The other encoder is untouched, and a new one gets a new handle.
    EXPECT_TRUE(BASS_WMA_EncodeWrite(second, samples, sizeof samples));
    const uint32_t third = BASS_WMA_EncodeOpenFile(22050, 1, 0, 32000, Path("third.wma").c_str());
    ASSERT_NE(third, 0u);
    // The closed handle's number is not handed out again.
    EXPECT_NE(third, first);
    EXPECT_TRUE(BASS_WMA_EncodeClose(second));
    EXPECT_TRUE(BASS_WMA_EncodeClose(third));
    // "first.wma" exists with no audio written, since its only write was empty.
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"first.wma", "second.wma", "third.wma"}));
}

}  // namespace
