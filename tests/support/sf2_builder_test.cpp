// The test font builder: files with a correct SoundFont layout that FluidSynth
// loads and plays at the pitches the builder promises.
#include <gtest/gtest.h>

#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "tests/support/audio_analysis.h"
#include "tests/support/fluid_render.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/sf2_builder.h"
#include "tests/support/sf2_reader.h"

namespace {

using testsupport::Sf2Builder;

// Frames per second assumed for rendered audio when turning seconds into positions and measuring
// frequencies.
constexpr double kRate = 44100.0;

class Sf2BuilderTest : public ::testing::Test {
protected:
    // Dir() is empty when the scratch folder could not be made; asserting here stops the test
    // before it writes into a bad path.
    void SetUp() override { ASSERT_FALSE(folder_.Dir().empty()); }

    std::string Path(const std::string& name) const { return folder_.Path(name); }

    // The font written in the format named by `sf3`.
    std::string Write(const Sf2Builder& font, bool sf3, const std::string& stem = "font") const {
        const std::string path = Path(stem + (sf3 ? ".sf3" : ".sf2"));
        // A failed write is recorded but the path is still returned, so the test goes on and fails
        // where the file is used.
        EXPECT_TRUE(sf3 ? font.WriteSf3(path) : font.WriteSf2(path));
        return path;
    }

private:
    // Each test gets its own folder, removed with its files when the fixture is destroyed.
    testsupport::ScratchFolder folder_{"tonvale-sf2builder"};
};

// The steady part of a rendered note (after the attack).
std::span<const float> Steady(const std::vector<float>& audio, double from = 0.05, double to = 0.45) {
    // Seconds become frames at kRate: the defaults 0.05 to 0.45 s select frames 2205 to 19845. The
    // end is clamped to the audio's length, and the span is empty when it does not pass the start.
    const auto begin = static_cast<size_t>(from * kRate);
    const auto end = std::min(audio.size(), static_cast<size_t>(to * kRate));
    return std::span<const float>(audio).subspan(begin, end > begin ? end - begin : 0);
}

// Decodes an Ogg Vorbis stream by way of a file, independently of the engine.
std::vector<int16_t> DecodeOgg(const std::string& path, const std::vector<uint8_t>& stream, int& channels) {
    // libsndfile opens the stream from `path`; when it cannot, the result is empty and `channels`
    // keeps its value.
    testsupport::WriteFileBytes(path, stream);
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return {};
    channels = info.channels;
    std::vector<int16_t> pcm(static_cast<size_t>(info.frames) * info.channels);
    // Shrinks to the frames actually decoded, so a short read shows up as a size mismatch in the
    // caller.
    pcm.resize(static_cast<size_t>(sf_readf_short(f, pcm.data(), info.frames)) * info.channels);
    sf_close(f);
    return pcm;
}

TEST_F(Sf2BuilderTest, Sf2LayoutHoldsEverySampleWithItsZeroTail) {
    const Sf2Builder font = Sf2Builder::Standard();
    const std::vector<uint8_t> bytes = font.BuildSf2();
    const auto view = testsupport::ReadSoundFont(bytes);
    ASSERT_TRUE(view);
    // The RIFF size excludes the 8-byte RIFF header.
    EXPECT_EQ(view->riffSize, bytes.size() - 8);
    EXPECT_EQ(view->versionMajor, 2);
    EXPECT_EQ(view->versionMinor, 1);
    EXPECT_TRUE(view->info.count("isng"));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(view->info.at("INAM").data())), "Test Sines");
    for (const char* id : {"phdr", "pbag", "pmod", "pgen", "inst", "ibag", "imod", "igen", "shdr"})
        EXPECT_TRUE(view->pdta.count(id)) << id;

    ASSERT_EQ(view->presetNames, (std::vector<std::string>{"Sine", "Drums", "EOP"}));
    ASSERT_EQ(view->instrumentNames.back(), "EOI");
    // One more sample header than samples: the terminal EOS record.
    ASSERT_EQ(view->samples.size(), font.SampleCount() + 1);
    EXPECT_EQ(view->samples.back().name, "EOS");

    for (size_t i = 0; i < font.SampleCount(); ++i) {
        SCOPED_TRACE(i);
        const testsupport::BuiltSample& built = font.Sample(static_cast<int>(i));
        const testsupport::SampleHeader& h = view->samples[i];
        ASSERT_EQ(h.end - h.start, built.pcm.size());
        // The 46 zero points after each sample must lie inside smpl.
        ASSERT_LE(h.end + 46, view->WordCount());
        EXPECT_EQ(h.loopStart, h.start + built.loopStart);
        EXPECT_EQ(h.loopEnd, h.start + built.loopEnd);
        EXPECT_EQ(h.originalPitch, built.wave.rootKey);
        EXPECT_EQ(h.sampleRate, built.wave.sampleRate);
        EXPECT_EQ(h.type, 1);  // mono
        // Compares every 97th point with the generated PCM.
        for (size_t k = 0; k < built.pcm.size(); k += 97) ASSERT_EQ(view->Word(h.start + k), built.pcm[k]);
        for (uint32_t k = 0; k < 46; ++k) ASSERT_EQ(view->Word(h.end + k), 0) << "zero word " << k;
        if (i + 1 < font.SampleCount()) {
            // Samples sit back to back, each right after the previous one's zero tail.
            EXPECT_EQ(view->samples[i + 1].start, h.end + 46);
        }
    }
}

TEST_F(Sf2BuilderTest, GeneratedWaveLoopsSeamlesslyOverWholePeriods) {
    // 440 Hz fits exactly into 2205 frames, while 261.63 Hz has no short exact fit, so the fitted
    // frequency need only be within 0.1 %.
    for (double frequency : {440.0, 261.63, 1000.0, 97.0}) {
        SCOPED_TRACE(frequency);
        testsupport::SineSample wave;
        wave.frequency = frequency;
        Sf2Builder font;
        const testsupport::BuiltSample& s = font.Sample(font.AddSample(wave));
        EXPECT_NEAR(s.frequency, frequency, frequency * 1e-3);
        ASSERT_LT(s.loopStart, s.loopEnd);
        ASSERT_LE(s.loopEnd, s.pcm.size());
        // Loop length times the fitted frequency over the rate must come to a whole number of
        // periods.
        const double periods = (s.loopEnd - s.loopStart) * s.frequency / wave.sampleRate;
        EXPECT_NEAR(periods, std::round(periods), 1e-6);
        const double scale = wave.amplitude * 32767.0;
        auto ideal = [&](double i) { return scale * std::sin(2.0 * std::numbers::pi * s.frequency * i / wave.sampleRate); };
        // Every 101st point matches an unbroken sine at the fitted frequency to within one
        // rounding step.
        for (size_t i = 0; i < s.pcm.size(); i += 101) ASSERT_NEAR(s.pcm[i], ideal(static_cast<double>(i)), 1.0);
        // After jumping back to the loop start the wave goes on as if it had not jumped.
        for (uint32_t k = 0; k < 16; ++k) EXPECT_NEAR(s.pcm[s.loopStart + k], ideal(s.loopEnd + k), 1.0);
    }
}

TEST_F(Sf2BuilderTest, Sf3SamplesAreOggStreamsAddressedInBytes) {
    const Sf2Builder font = Sf2Builder::Standard();
    const auto view = testsupport::ReadSoundFont(font.BuildSf3());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->versionMajor, 3);
    EXPECT_EQ(view->versionMinor, 1);
    ASSERT_EQ(view->samples.size(), font.SampleCount() + 1);
    uint32_t expectedStart = 0;
    for (size_t i = 0; i < font.SampleCount(); ++i) {
        SCOPED_TRACE(i);
        const testsupport::BuiltSample& built = font.Sample(static_cast<int>(i));
        const testsupport::SampleHeader& h = view->samples[i];
        // 0x11 is the mono type with the Vorbis bit 0x10 set.
        EXPECT_EQ(h.type, 0x11);  // mono, Vorbis
        EXPECT_EQ(h.start, expectedStart);
        ASSERT_LT(h.start, h.end);
        ASSERT_LE(h.end, view->smpl.size());
        // Each sample's byte range must begin with the Ogg page capture pattern.
        EXPECT_EQ(std::memcmp(&view->smpl[h.start], "OggS", 4), 0);
        EXPECT_EQ(h.loopStart, built.loopStart);
        EXPECT_EQ(h.loopEnd, built.loopEnd);
        // Ranges must be contiguous, each starting where the previous one ended.
        expectedStart = h.end;

        int channels = 0;
        const std::vector<int16_t> decoded =
            DecodeOgg(Path("sample.ogg"), {view->smpl.begin() + h.start, view->smpl.begin() + h.end}, channels);
        EXPECT_EQ(channels, 1);
        ASSERT_EQ(decoded.size(), built.pcm.size());
        double error = 0.0;
        for (size_t k = 0; k < decoded.size(); ++k) error += std::pow(decoded[k] - built.pcm[k], 2);
        // A sine's RMS is amplitude / sqrt(2); at the default 0.5 that is about 11585, so the
        // decoding error may reach about 579 RMS.
        const double signal = built.wave.amplitude * 32767.0 / std::sqrt(2.0);
        EXPECT_LT(std::sqrt(error / decoded.size()), 0.05 * signal);
    }
    // The last end reaches the end of smpl, so no bytes lie between or after the streams.
    EXPECT_EQ(expectedStart, view->smpl.size());
}

// One note to render: bank, MIDI channel and key, plus the pitch the sound must have.
struct NoteCase {
    const char* what;
    int bank;
    int channel;
    int key;
    double frequency;
};

TEST_F(Sf2BuilderTest, FluidSynthPlaysEachNoteAtItsPitch) {
    // Keys 81 and 57 are an octave above and below root 69, so the 440 Hz sample must sound at 880
    // and 220 Hz. Drums go on channel 9, the General MIDI percussion channel counted from zero.
    const NoteCase cases[] = {
        {"root key", 0, 0, 69, 440.0},
        {"octave up", 0, 0, 81, 880.0},
        {"octave down", 0, 0, 57, 220.0},
        {"kick", 128, 9, 35, Sf2Builder::DrumFrequency(35)},
        {"bass drum", 128, 9, 36, Sf2Builder::DrumFrequency(36)},
        {"snare", 128, 9, 38, Sf2Builder::DrumFrequency(38)},
        {"hi-hat", 128, 9, 42, Sf2Builder::DrumFrequency(42)},
    };
    const Sf2Builder font = Sf2Builder::Standard();
    for (bool sf3 : {false, true}) {
        const std::string path = Write(font, sf3);
        // FluidSynth must see both presets of the standard font in each format.
        ASSERT_EQ(testsupport::CountFluidPresets(path), 2) << path;
        for (const NoteCase& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (sf3 ? " (sf3)" : " (sf2)"));
            testsupport::NoteRequest note;
            note.bank = c.bank;
            note.channel = c.channel;
            note.key = c.key;
            note.holdSeconds = 0.3;
            const std::vector<float> audio = testsupport::RenderNote(path, note);
            ASSERT_FALSE(audio.empty());
            const auto steady = Steady(audio, 0.01, 0.12);  // drums last 0.15 s
            EXPECT_GT(testsupport::Rms(steady), 0.005);
            // Two independent pitch measures must each agree with the expected frequency to within
            // 0.5 %.
            EXPECT_NEAR(testsupport::DominantFrequency(steady, kRate), c.frequency, c.frequency * 0.005);
            EXPECT_NEAR(testsupport::ZeroCrossingFrequency(steady, kRate), c.frequency, c.frequency * 0.005);
        }
    }
}

TEST_F(Sf2BuilderTest, LoopedNoteSustainsAndUnloopedDrumStops) {
    const Sf2Builder font = Sf2Builder::Standard();  // 0.5 s melodic sample, 0.15 s drums
    for (bool sf3 : {false, true}) {
        SCOPED_TRACE(sf3 ? "sf3" : "sf2");
        const std::string path = Write(font, sf3);
        testsupport::NoteRequest held;
        held.holdSeconds = 2.0;
        held.tailSeconds = 0.3;
        const std::vector<float> melodic = testsupport::RenderNote(path, held);
        // Windows of 4410 frames, a tenth of a second; 2.0 s held plus 0.3 s tail makes 23.
        const std::vector<double> envelope = testsupport::RmsEnvelope(melodic, static_cast<size_t>(kRate / 10));
        ASSERT_EQ(envelope.size(), 23u);
        // Windows 1 to 19 cover 0.1 to 2.0 s, far past the 0.5 s sample, so an even level there
        // shows the loop sustains the note; window 0 holds the attack and is left out.
        for (size_t w = 1; w < 20; ++w) EXPECT_NEAR(envelope[w], envelope[1], envelope[1] * 0.05) << "window " << w;
        // The release is 20 ms: silent a tenth of a second after the note-off.
        EXPECT_LT(envelope[21], envelope[1] * 0.01);

        testsupport::NoteRequest drum = held;
        drum.bank = 128;
        drum.channel = 9;
        drum.key = 38;
        const std::vector<float> hit = testsupport::RenderNote(path, drum);
        const std::vector<double> drumEnvelope = testsupport::RmsEnvelope(hit, static_cast<size_t>(kRate / 10));
        EXPECT_GT(drumEnvelope[0], 0.005);
        // Window 3 covers 0.3 to 0.4 s, after the unlooped 0.15 s drum has ended even though the
        // key is still held.
        EXPECT_LT(drumEnvelope[3], drumEnvelope[0] * 0.01) << "still sounding after its 0.15 s sample";
    }
}

TEST_F(Sf2BuilderTest, AddedPresetSoundsOnlyInItsKeyRange) {
    Sf2Builder font = Sf2Builder::Standard();
    testsupport::SineSample wave;
    wave.name = "High";
    wave.frequency = 1000.0;
    wave.rootKey = 72;
    // The new sample becomes index 5 after Standard's five, on bank 1 program 5, covering keys 60
    // to 72 with root 72.
    font.AddPreset("Narrow", 1, 5, {{font.AddSample(wave), 60, 72}});
    for (bool sf3 : {false, true}) {
        SCOPED_TRACE(sf3 ? "sf3" : "sf2");
        const std::string path = Write(font, sf3);
        EXPECT_EQ(testsupport::CountFluidPresets(path), 3);
        const struct {
            int key;
            double frequency;  // 0: silent
        } keys[] = {{72, 1000.0}, {60, 500.0}, {73, 0.0}, {59, 0.0}};
        for (const auto& k : keys) {
            SCOPED_TRACE(k.key);
            testsupport::NoteRequest note;
            note.bank = 1;
            note.program = 5;
            note.key = k.key;
            const std::vector<float> audio = testsupport::RenderNote(path, note);
            ASSERT_FALSE(audio.empty());
            if (k.frequency == 0.0) {
                EXPECT_LT(testsupport::Rms(audio), 1e-4);
            } else {
                EXPECT_NEAR(testsupport::DominantFrequency(Steady(audio), kRate), k.frequency, k.frequency * 0.005);
            }
        }
    }
}

TEST_F(Sf2BuilderTest, OptionsSetPitchLevelAndSampleRate) {
    struct Variant {
        const char* what;
        double frequency;
        double amplitude;
        uint32_t sampleRate;
        uint8_t rootKey;
    };
    const Variant variants[] = {
        {"half amplitude", 440.0, 0.25, 44100, 69},
        {"22050 Hz sample", 440.0, 0.5, 22050, 69},
        {"other pitch on other root", 523.25, 0.5, 44100, 72},
    };
    testsupport::SineSample baseSine;
    // The reference font uses the default sine at amplitude 0.5, so the level ratios below are
    // taken against it.
    const std::string basePath = Write(Sf2Builder::Standard(baseSine), false, "base");
    testsupport::NoteRequest baseNote;
    const double baseRms = testsupport::Rms(Steady(testsupport::RenderNote(basePath, baseNote)));
    ASSERT_GT(baseRms, 0.005);

    for (const Variant& v : variants) {
        SCOPED_TRACE(v.what);
        testsupport::SineSample wave;
        wave.frequency = v.frequency;
        wave.amplitude = v.amplitude;
        wave.sampleRate = v.sampleRate;
        wave.rootKey = v.rootKey;
        // Each variant replaces the melodic sample of the standard font and is played at its own
        // root key, where it must sound at its own frequency.
        const Sf2Builder font = Sf2Builder::Standard(wave);
        const std::string path = Write(font, false, "variant");
        testsupport::NoteRequest note;
        note.key = v.rootKey;
        const std::vector<float> audio = testsupport::RenderNote(path, note);
        EXPECT_NEAR(testsupport::DominantFrequency(Steady(audio), kRate), v.frequency, v.frequency * 0.005);
        // Level scales with amplitude: 0.25 against the base 0.5 must give an RMS ratio of 0.5
        // within 0.03. The 22050 Hz variant must still sound at 440 Hz, since its header carries
        // its rate.
        EXPECT_NEAR(testsupport::Rms(Steady(audio)) / baseRms, v.amplitude / 0.5, 0.03);
    }
}

}  // namespace
