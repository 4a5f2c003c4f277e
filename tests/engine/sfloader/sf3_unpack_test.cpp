// Unpacking SF3 fonts (Ogg Vorbis samples) into plain SF2: the result sounds
// like the original, damaged input is refused, and the target only ever holds
// a complete file.
#include "sfloader/sf3_unpack.h"
#include "synth/fluid_settings.h"
#include "tests/support/file_size_limit.h"

#include <gtest/gtest.h>

#include <sndfile.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "engine/audio_engine.h"
#include "tests/support/audio_analysis.h"
#include "tests/support/bytes.h"
#include "tests/support/fluid_render.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/sf2_builder.h"
#include "tests/support/sf2_reader.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Sf2Builder;

// Sample rate used to turn hold times into indices of rendered notes and to measure their
// frequency.
constexpr double kRate = 44100.0;

// SoundFont header fields are little-endian; these read or write a 32-bit or 16-bit value in
// place.
uint32_t Le32(const uint8_t* p) { return uint32_t(testsupport::LittleEndianAt(p, 4)); }
void SetLe32(uint8_t* p, uint32_t v) { testsupport::PutLittleEndian(p, v, 4); }
void SetLe16(uint8_t* p, uint16_t v) { testsupport::PutLittleEndian(p, v, 2); }

// Offset of a chunk header in a fixture font. smpl comes before any sample
// data and shdr is the file's last chunk, so the first and the last
// occurrence of their ids cannot be bytes of an Ogg stream.
size_t FirstChunk(const std::vector<uint8_t>& f, const char* id) {
    const auto it = std::search(f.begin(), f.end(), id, id + 4);
    return it == f.end() ? SIZE_MAX : static_cast<size_t>(it - f.begin());
}
size_t LastChunk(const std::vector<uint8_t>& f, const char* id) {
    const auto it = std::find_end(f.begin(), f.end(), id, id + 4);
    return it == f.end() ? SIZE_MAX : static_cast<size_t>(it - f.begin());
}
// Each shdr record is 46 bytes and starts after the chunk's 8-byte id and size. Offset 20 holds
// the sample's start, 24 its end, 42 its link and 44 its type.
uint8_t* ShdrRecord(std::vector<uint8_t>& f, size_t index) { return &f[LastChunk(f, "shdr") + 8 + 46 * index]; }
// First byte of smpl's body. In an SF3 the shdr start and end are byte offsets from here.
size_t SmplData(const std::vector<uint8_t>& f) { return FirstChunk(f, "smpl") + 8; }
// smpl's declared body size in bytes, read from its header.
uint32_t SmplSize(const std::vector<uint8_t>& f) { return Le32(&f[FirstChunk(f, "smpl") + 4]); }

// Overwrites the part [from, to) (fractions of its length) of a sample's Ogg stream.
void GarbleStream(std::vector<uint8_t>& f, size_t sample, double from, double to) {
    // In an SF3, start and end bound the sample's Ogg stream in bytes, so their difference is the
    // stream's length.
    const uint32_t start = Le32(ShdrRecord(f, sample) + 20);
    const uint32_t length = Le32(ShdrRecord(f, sample) + 24) - start;
    const size_t at = SmplData(f) + start;
    // Fractions are truncated to whole bytes. For example, start 1000, end 3000, from 0.5 and to
    // 1.0 fill bytes 2000 to 2999 of smpl's body with 0x55.
    std::fill(f.begin() + at + static_cast<size_t>(from * length), f.begin() + at + static_cast<size_t>(to * length), 0x55);
}

class Sf3UnpackTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::PrepareFluidSynth();
        // Every test writes into the scratch folder, so an empty path stops the test here.
        ASSERT_FALSE(dir_.empty());
        sf2_ = Path("font.sf2");
        sf3_ = Path("font.sf3");
        ASSERT_TRUE(font_.WriteSf2(sf2_));
        ASSERT_TRUE(font_.WriteSf3(sf3_));
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // Names in a folder: proof that no temporary file was left behind.
    static std::set<std::string> Listing(const fs::path& dir) {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
        return names;
    }

    // The standard font plus a looped sample that does not start smpl, so
    // loop points that ignore where their sample lies are heard.
    static Sf2Builder MakeFont() {
        Sf2Builder font = Sf2Builder::Standard();
        testsupport::SineSample high;
        high.name = "High";
        high.frequency = 660.0;
        font.AddPreset("High", 0, 1, {{font.AddSample(high), 0, 127}});
        return font;
    }

    // Declaration order matters: folder_ must be built before dir_, which is initialised from it.
    const Sf2Builder font_ = MakeFont();
    testsupport::ScratchFolder folder_{"tonvale-sf3unpack"};
    const fs::path dir_ = folder_.Dir();
    std::string sf2_;
    std::string sf3_;
};

// Decodes an Ogg Vorbis stream by way of a file, independently of the engine.
std::vector<int16_t> DecodeOgg(const std::string& path, const uint8_t* stream, size_t size) {
    testsupport::WriteFileBytes(path, std::vector<uint8_t>(stream, stream + size));
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return {};
    std::vector<int16_t> pcm(static_cast<size_t>(info.frames));
    pcm.resize(static_cast<size_t>(sf_readf_short(f, pcm.data(), info.frames)));
    sf_close(f);
    fs::remove(path);
    return pcm;
}

// Compares only the common prefix and gives 0 when either span is empty. For example, {1, 0}
// against {0, 0, 5} gives sqrt(1/2), about 0.707.
double RmsDifference(std::span<const float> a, std::span<const float> b) {
    double sum = 0.0;
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) sum += std::pow(static_cast<double>(a[i]) - b[i], 2);
    return n ? std::sqrt(sum / n) : 0.0;
}

TEST_F(Sf3UnpackTest, UnpackedFontSoundsLikeItsSources) {
    const std::string target = Path("unpacked.sf2");
    // An existing target must be replaced, not merely created.
    testsupport::WriteFileBytes(target, {'o', 'l', 'd'});  // replaced on success
    ASSERT_EQ(engine::UnpackSoundFont(sf3_, target), BASS_OK);
    // Exactly these three names: the unpacking left no temporary file in the folder.
    EXPECT_EQ(Listing(dir_), (std::set<std::string>{"font.sf2", "font.sf3", "unpacked.sf2"}));

    const struct {
        const char* what;
        int bank;
        int program;
        int channel;
        int key;
        double hold;  // melodic samples last 0.5 s: longer notes play their loops
    } notes[] = {
        {"looping A4", 0, 0, 0, 69, 1.5},  {"looping A5", 0, 0, 0, 81, 1.5}, {"looping E5", 0, 1, 0, 69, 1.5},
        {"kick", 128, 0, 9, 35, 0.3},      {"snare", 128, 0, 9, 38, 0.3},    {"hi-hat", 128, 0, 9, 42, 0.3},
    };
    for (const auto& n : notes) {
        SCOPED_TRACE(n.what);
        testsupport::NoteRequest note;
        note.bank = n.bank;
        note.program = n.program;
        note.channel = n.channel;
        note.key = n.key;
        note.holdSeconds = n.hold;
        // The same note is rendered from the original, the packed and the unpacked font, so the
        // three renders can be compared sample by sample.
        const std::vector<float> original = testsupport::RenderNote(sf2_, note);
        const std::vector<float> packed = testsupport::RenderNote(sf3_, note);
        const std::vector<float> unpacked = testsupport::RenderNote(target, note);
        ASSERT_FALSE(unpacked.empty()) << "FluidSynth does not load the unpacked font";
        ASSERT_EQ(unpacked.size(), packed.size());

        // Same decoder as FluidSynth's own SF3 loading: the same audio throughout.
        EXPECT_LT(RmsDifference(unpacked, packed), 1e-6);
        // Against the uncompressed original only Vorbis's loss remains.
        const double rms = testsupport::Rms(original);
        // Guards against a silent render, which would make every comparison below pass trivially.
        ASSERT_GT(rms, 0.005);
        // Overall level within 3 % of the original's.
        EXPECT_NEAR(testsupport::Rms(unpacked), rms, rms * 0.03);
        EXPECT_LT(RmsDifference(unpacked, original), rms * 0.1);
        // For a 1.5 s hold, last is 1.4 × 44100 = 61740, so the tail is [57330, 61740). For a 0.3
        // s hold it is [4410, 8820).
        const size_t last = static_cast<size_t>((n.hold - 0.1) * kRate);  // the end of the hold, well into the loop
        const auto tail = std::span<const float>(unpacked).subspan(last - 4410, 4410);
        const auto originalTail = std::span<const float>(original).subspan(last - 4410, 4410);
        // Pitch near the end must match within 0.5 Hz. Loop points shifted off their sample would
        // change the repeating wave and show up here.
        EXPECT_NEAR(testsupport::DominantFrequency(tail, kRate), testsupport::DominantFrequency(originalTail, kRate), 0.5);
    }
}

TEST_F(Sf3UnpackTest, SamplesAndLoopsLandOnTheDecodedAudio) {
    // The packed bytes are kept so their stream offsets can be decoded again below.
    const std::vector<uint8_t> sf3 = testsupport::ReadFileBytes(sf3_);
    const std::string target = Path("unpacked.sf2");
    ASSERT_EQ(engine::UnpackSoundFont(sf3_, target), BASS_OK);
    const std::vector<uint8_t> bytes = testsupport::ReadFileBytes(target);
    const auto out = testsupport::ReadSoundFont(bytes);
    const auto in = testsupport::ReadSoundFont(sf3);
    ASSERT_TRUE(out && in);

    // The RIFF size covers everything after the 8-byte RIFF id and size field.
    EXPECT_EQ(out->riffSize, bytes.size() - 8);
    EXPECT_EQ(out->versionMajor, 2);
    EXPECT_EQ(out->versionMinor, 1);
    // ifil is the one INFO chunk allowed to differ, since it now says 2.1. Every other INFO chunk
    // must be byte-identical.
    for (const auto& [id, data] : in->info) {
        if (id == "ifil") continue;
        EXPECT_EQ(out->info.at(id), data) << id;
    }
    // Every pdta table except the sample headers must be unchanged: presets, instruments, zones,
    // generators and modulators are copied verbatim.
    for (const auto& [id, data] : in->pdta) {
        if (id == "shdr") continue;
        EXPECT_EQ(out->pdta.at(id), data) << id;
    }
    ASSERT_EQ(out->samples.size(), in->samples.size());

    for (size_t i = 0; i < font_.SampleCount(); ++i) {
        SCOPED_TRACE(i);
        const testsupport::BuiltSample& built = font_.Sample(static_cast<int>(i));
        const testsupport::SampleHeader& packed = in->samples[i];
        const testsupport::SampleHeader& h = out->samples[i];
        EXPECT_EQ(h.name, packed.name);
        EXPECT_EQ(h.sampleRate, packed.sampleRate);
        EXPECT_EQ(h.originalPitch, packed.originalPitch);
        // Type 1: the compression flag is gone and the sample stays mono.
        EXPECT_EQ(h.type, 1);  // mono, no longer compressed

        // Exactly the audio the stream decodes to, then the 46 zero words.
        const std::vector<int16_t> decoded =
            DecodeOgg(Path("check.ogg"), &in->smpl[packed.start], packed.end - packed.start);
        ASSERT_EQ(decoded.size(), built.pcm.size());
        // In the SF2 output, start and end count 16-bit words, so the sample's length must equal
        // the decoded frame count.
        ASSERT_EQ(h.end - h.start, decoded.size());
        // Each sample must be followed by 46 zero words inside smpl, so end + 46 cannot pass the
        // last word.
        ASSERT_LE(h.end + 46, out->WordCount());
        for (size_t k = 0; k < decoded.size(); ++k) ASSERT_EQ(out->Word(h.start + k), decoded[k]) << "word " << k;
        for (uint32_t k = 0; k < 46; ++k) ASSERT_EQ(out->Word(h.end + k), 0) << "zero word " << k;

        // The loop spans the same stretch of the wave as in the original.
        EXPECT_EQ(h.loopStart - h.start, built.loopStart);
        EXPECT_EQ(h.loopEnd - h.start, built.loopEnd);
        double error = 0.0;
        const uint32_t span = 256;
        for (uint32_t k = 0; k < span; ++k) {
            error += std::pow(out->Word(h.loopStart + k) - built.pcm[built.loopStart + k], 2);
            error += std::pow(out->Word(h.loopEnd - span + k) - built.pcm[built.loopEnd - span + k], 2);
        }
        // Checks 256 words after the loop start and 256 before the loop end against the built
        // wave. RMS error must stay below 5 % of full-scale amplitude; an amplitude of 0.5 gives a
        // bound of about 819.
        EXPECT_LT(std::sqrt(error / (2 * span)), 0.05 * built.wave.amplitude * 32767.0);
    }
}

TEST_F(Sf3UnpackTest, SampleTypeLosesOnlyTheCompressionBit) {
    // Samples 1 and 2 become a linked stereo pair: left and right, each naming the other.
    std::vector<uint8_t> sf3 = testsupport::ReadFileBytes(sf3_);
    // Link 2 with type 0x14 makes sample 1 the left half, and link 1 with type 0x12 makes sample 2
    // the right half. Both types keep the 0x10 compressed bit.
    SetLe16(ShdrRecord(sf3, 1) + 42, 2);
    SetLe16(ShdrRecord(sf3, 1) + 44, 0x14);
    SetLe16(ShdrRecord(sf3, 2) + 42, 1);
    SetLe16(ShdrRecord(sf3, 2) + 44, 0x12);
    const std::string stereo = Path("stereo.sf3");
    testsupport::WriteFileBytes(stereo, sf3);

    const std::string target = Path("unpacked.sf2");
    ASSERT_EQ(engine::UnpackSoundFont(stereo, target), BASS_OK);
    const auto out = testsupport::ReadSoundFont(testsupport::ReadFileBytes(target));
    ASSERT_TRUE(out);
    const struct {
        size_t sample;
        uint16_t type;
        uint16_t link;
    } expected[] = {{0, 0x01, 0}, {1, 0x04, 2}, {2, 0x02, 1}, {3, 0x01, 0}, {5, 0x01, 0}};
    for (const auto& e : expected) {
        EXPECT_EQ(out->samples[e.sample].type, e.type) << e.sample;
        EXPECT_EQ(out->samples[e.sample].link, e.link) << e.sample;
    }
    // FluidSynth still loads the linked pair and all three presets.
    EXPECT_EQ(testsupport::CountFluidPresets(target), 3);
}

TEST_F(Sf3UnpackTest, UncompressedFontIsCopiedExactly) {
    const std::string target = Path("copy.sf2");
    // An SF2 source has nothing to decode, so the target must be a byte-for-byte copy with no
    // temporary file beside it.
    ASSERT_EQ(engine::UnpackSoundFont(sf2_, target), BASS_OK);
    EXPECT_EQ(testsupport::ReadFileBytes(target), testsupport::ReadFileBytes(sf2_));
    EXPECT_EQ(Listing(dir_), (std::set<std::string>{"font.sf2", "font.sf3", "copy.sf2"}));
}

TEST_F(Sf3UnpackTest, DamagedFontsFailWithFileformAndLeaveNoTarget) {
    using Damage = std::function<void(std::vector<uint8_t>&)>;
    const struct {
        const char* what;
        bool fromSf3;
        Damage damage;
    } cases[] = {
        {"not RIFF", true, [](auto& f) { f.assign({'j', 'u', 's', 't', ' ', 't', 'e', 'x', 't', ' ', 'h', 'e', 'r', 'e'}); }},
        {"RIFF of another form", true, [](auto& f) { std::memcpy(&f[8], "WAVE", 4); }},
        {"file cut short inside sdta", true, [](auto& f) { f.resize(SmplData(f) + 100); }},
        {"sdta longer than the RIFF body", true,
         [](auto& f) {
             // The RIFF size is made to match the cut file, so only sdta's declared length runs
             // past the end.
             f.resize(SmplData(f) + 100);
             SetLe32(&f[4], static_cast<uint32_t>(f.size() - 8));
         }},
        {"missing version chunk", true, [](auto& f) { std::memcpy(&f[FirstChunk(f, "ifil")], "iFIL", 4); }},
        {"missing sample headers", true, [](auto& f) { std::memcpy(&f[LastChunk(f, "shdr")], "shdX", 4); }},
        {"sample headers not whole records", true,
         [](auto& f) {
             // Two bytes fewer makes shdr's size no longer a multiple of 46.
             uint8_t* size = &f[LastChunk(f, "shdr") + 4];
             SetLe32(size, Le32(size) - 2);
         }},
        {"sample end beyond smpl", true, [](auto& f) { SetLe32(ShdrRecord(f, 2) + 24, SmplSize(f) + 10); }},
        {"sample start after its end", true,
         [](auto& f) { SetLe32(ShdrRecord(f, 1) + 20, Le32(ShdrRecord(f, 1) + 24) + 1); }},
        {"SF2 sample end beyond smpl", false, [](auto& f) { SetLe32(ShdrRecord(f, 0) + 24, SmplSize(f) / 2 + 1); }},
        {"Ogg stream with a garbage header", true,
         [](auto& f) {
             // Overwrites the first 64 bytes of sample 1's stream, where its Ogg headers lie.
             const size_t stream = SmplData(f) + Le32(ShdrRecord(f, 1) + 20);
             std::fill_n(f.begin() + stream, 64, 0x55);
         }},
        {"Ogg stream with garbage audio pages", true, [](auto& f) { GarbleStream(f, 0, 0.5, 1.0); }},
        {"Ogg stream with a garbage final page", true, [](auto& f) { GarbleStream(f, 0, 0.9, 0.95); }},
    };
    // Each case starts again from the intact bytes of its source font.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // SF2 cases are also written as damaged.sf3, so the file's name is not what decides the
        // format.
        std::vector<uint8_t> bytes = testsupport::ReadFileBytes(c.fromSf3 ? sf3_ : sf2_);
        c.damage(bytes);
        const std::string source = Path("damaged.sf3");
        testsupport::WriteFileBytes(source, bytes);
        const std::string target = Path("unpacked.sf2");
        // Damage anywhere, from the RIFF header to one Ogg page, must give BASS_ERROR_FILEFORM.
        EXPECT_EQ(engine::UnpackSoundFont(source, target), BASS_ERROR_FILEFORM);
        // No target and no temporary file: only the damaged source joins the fixture's fonts.
        EXPECT_EQ(Listing(dir_), (std::set<std::string>{"font.sf2", "font.sf3", "damaged.sf3"}));
    }
}

TEST_F(Sf3UnpackTest, UnreadableSourceFailsWithFileopen) {
    // A missing file and a folder both count as sources that cannot be opened.
    for (const std::string& source : {Path("missing.sf3"), dir_.string()}) {
        SCOPED_TRACE(source);
        EXPECT_EQ(engine::UnpackSoundFont(source, Path("unpacked.sf2")), BASS_ERROR_FILEOPEN);
        EXPECT_FALSE(fs::exists(Path("unpacked.sf2")));
    }
}

TEST_F(Sf3UnpackTest, UnwritableTargetFailsWithCreateAndLeavesNothing) {
    // A folder that does not exist.
    EXPECT_EQ(engine::UnpackSoundFont(sf3_, Path("no/such/folder/unpacked.sf2")), BASS_ERROR_CREATE);
    // The unpacking creates no missing parent folders.
    EXPECT_FALSE(fs::exists(Path("no")));

    // A folder in the target's place stays as it was.
    fs::create_directory(Path("taken"));
    // A directory at the target path counts as a target that cannot be created and must be left
    // empty and in place.
    EXPECT_EQ(engine::UnpackSoundFont(sf3_, Path("taken")), BASS_ERROR_CREATE);
    EXPECT_TRUE(fs::is_directory(Path("taken")));
    EXPECT_TRUE(fs::is_empty(Path("taken")));
    EXPECT_EQ(Listing(dir_), (std::set<std::string>{"font.sf2", "font.sf3", "taken"}));
}

TEST_F(Sf3UnpackTest, ReadOnlyFolderFailsWithCreateAndKeepsTheEarlierResult) {
    const fs::path locked = dir_ / "locked";
    fs::create_directory(locked);
    const std::string existing = (locked / "unpacked.sf2").string();
    const std::vector<uint8_t> before{'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    testsupport::WriteFileBytes(existing, before);
    // The existing file is written first, and only then is the folder made read-only.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    const std::string probe = (locked / "probe").string();
    // A user who can still write here, such as root, cannot exercise this path, so the test is
    // skipped.
    if (testsupport::WriteFileBytes(probe, {1})) {
        fs::remove(probe);
        GTEST_SKIP() << "this user writes into read-only folders (root)";
    }
    EXPECT_EQ(engine::UnpackSoundFont(sf3_, existing), BASS_ERROR_CREATE);
    // The earlier file keeps its bytes and nothing is added beside it.
    EXPECT_EQ(testsupport::ReadFileBytes(existing), before);
    EXPECT_EQ(Listing(locked), (std::set<std::string>{"unpacked.sf2"}));
}

TEST_F(Sf3UnpackTest, FailedWriteFailsWithCreateAndKeepsTheEarlierResult) {
    const std::string target = Path("unpacked.sf2");
    const std::vector<uint8_t> before{'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    testsupport::WriteFileBytes(target, before);

    // Files may grow to 4 KB only, far less than the unpacked font; past the
    // limit writes fail (with the signal ignored) rather than end the process.
    int result;
    {
        // The limit holds only for this scope, so the checks below read and list files without it.
        const testsupport::FileSizeLimit limit(4096);
        result = engine::UnpackSoundFont(sf3_, target);
    }

    EXPECT_EQ(result, BASS_ERROR_CREATE);
    // A write that fails partway leaves the earlier target intact: the target only ever holds a
    // complete file.
    EXPECT_EQ(testsupport::ReadFileBytes(target), before);
    EXPECT_EQ(Listing(dir_), (std::set<std::string>{"font.sf2", "font.sf3", "unpacked.sf2"}));
}

TEST(Sf3UnpackRealFont, FluidR3MonoKeepsEveryPresetAndItsSound) {
    const std::string source = "/usr/share/sounds/sf3/FluidR3Mono_GM.sf3";
    // Needs the font installed on the system; otherwise the test is skipped rather than failed.
    if (!fs::exists(source)) GTEST_SKIP() << source << " is not installed";
    engine::PrepareFluidSynth();
    const testsupport::ScratchFolder folder("tonvale-sf3unpack-real");
    const fs::path dir = folder.Dir();
    const std::string target = (dir / "FluidR3Mono_GM.sf2").string();

    ASSERT_EQ(engine::UnpackSoundFont(source, target), BASS_OK);
    const int presets = testsupport::CountFluidPresets(source);
    // More than 100 presets shows the packed font itself loaded, so the equal count below means
    // something.
    ASSERT_GT(presets, 100);
    EXPECT_EQ(testsupport::CountFluidPresets(target), presets);

    // A piano note sounds the same from both forms.
    testsupport::NoteRequest note;
    note.key = 57;
    note.holdSeconds = 0.5;
    note.dynamicSampleLoading = true;
    const std::vector<float> packed = testsupport::RenderNote(source, note);
    const std::vector<float> unpacked = testsupport::RenderNote(target, note);
    ASSERT_FALSE(unpacked.empty());
    EXPECT_GT(testsupport::Rms(packed), 0.005);
    // Same decoder on both forms, so the renders must match almost exactly.
    EXPECT_LT(RmsDifference(unpacked, packed), 1e-6);
}

}  // namespace
