// Soundfonts: one handle per file, the default set and a stream's own,
// switching while a stream runs, volume, and unpacking SF3 through the engine.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "tests/engine/engine_fixture.h"
#include "tests/support/audio_analysis.h"

using namespace enginetest;
using testsupport::MidiFile;

namespace {

// Helpers over EngineTest: fonts whose key 69 plays a chosen frequency, a song that keeps striking
// that key, and pitch or RMS level measured on the left channel between two times given in
// seconds.
class SoundFontTest : public EngineTest {
protected:
    // A font whose key 69 plays `frequency`.
    uint32_t FontAt(double frequency, const std::string& name) {
        testsupport::SineSample s;
        s.frequency = frequency;
        const std::string path = WriteFont(testsupport::Sf2Builder::Standard(s), name);
        const uint32_t font = BASS_MIDI_FontInit(path.c_str(), 0);
        // A zero handle means the font failed to load, and the BASS error code is printed with the
        // failure.
        EXPECT_NE(font, 0u) << BASS_ErrorGetCode();
        return font;
    }
    // Key 69 struck every quarter second for `seconds`.
    std::string RepeatedNotes(double seconds) {
        MidiFile song(1, 480);
        auto& t = song.AddTrack();
        // 240 ticks is a quarter second, so a second is 960 ticks. For seconds = 1.0 the notes
        // start at ticks 0, 240, 480 and 720, and each lasts 220 ticks, so no two overlap. The end
        // event at tick 960 makes the song exactly one second long, which the length checks below
        // rely on.
        for (uint32_t tick = 0; tick < seconds * 960; tick += 240) t.At(tick).Note(0, 69, 100, 220);
        t.At(uint32_t(seconds * 960)).EndOfTrack();
        return WriteSong(song, "repeated.mid");
    }
    static double Pitch(const std::vector<int16_t>& audio, double from, double to) {
        return testsupport::DominantFrequency(Left(audio, size_t(from * kRate), size_t((to - from) * kRate)), kRate);
    }
    static double Level(const std::vector<int16_t>& audio, double from, double to) {
        return testsupport::Rms(Left(audio, size_t(from * kRate), size_t((to - from) * kRate)));
    }
};

// Loading the same path again, or a symlink to it, returns the handle already held. Freeing a
// handle works once; the second free fails with BASS_ERROR_HANDLE.
TEST_F(SoundFontTest, TheSameFileKeepsItsHandleWhileLoaded) {
    const std::string path = Path("test.sf2");
    EXPECT_EQ(BASS_MIDI_FontInit(path.c_str(), 0), font_);
    std::filesystem::create_symlink(path, Path("alias.sf2"));
    EXPECT_EQ(BASS_MIDI_FontInit(Path("alias.sf2").c_str(), 0), font_);

    const uint32_t other = FontAt(880, "other.sf2");
    EXPECT_NE(other, font_);
    ASSERT_TRUE(BASS_MIDI_FontFree(other));
    EXPECT_FALSE(BASS_MIDI_FontFree(other));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    // Loading the freed file again gives a new nonzero handle.
    const uint32_t again = BASS_MIDI_FontInit(Path("other.sf2").c_str(), 0);
    EXPECT_NE(again, 0u);
    EXPECT_NE(again, other);  // a freed handle is never handed out again
}

// Text that is not a soundfont and a real font cut to half its size both fail with
// BASS_ERROR_FILEFORM; a path with no file fails with BASS_ERROR_FILEOPEN instead.
TEST_F(SoundFontTest, FilesThatAreNotSoundfontsAreRejected) {
    testsupport::WriteBytes(Path("notes.txt"), {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'});
    EXPECT_EQ(BASS_MIDI_FontInit(Path("notes.txt").c_str(), 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);

    auto damaged = testsupport::ReadFileBytes(Path("test.sf2"));
    damaged.resize(damaged.size() / 2);
    testsupport::WriteBytes(Path("damaged.sf2"), damaged);
    EXPECT_EQ(BASS_MIDI_FontInit(Path("damaged.sf2").c_str(), 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);

    EXPECT_EQ(BASS_MIDI_FontInit(Path("missing.sf2").c_str(), 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
}

TEST_F(SoundFontTest, DefaultSetGoesToNewStreamsOnly) {
    BASS_MIDI_FONT fontSet{};
    // Stream handle 0 stands for the default set. At the start it holds font_ with preset -1 and
    // bank 0.
    ASSERT_EQ(BASS_MIDI_StreamGetFonts(0, &fontSet, 1), 1u);
    EXPECT_EQ(fontSet.font, font_);
    EXPECT_EQ(fontSet.preset, -1);
    EXPECT_EQ(fontSet.bank, 0);

    const std::string song = RepeatedNotes(1.0);
    const uint32_t before = OpenDecoding(song);
    const uint32_t high = FontAt(880, "high.sf2");
    const BASS_MIDI_FONT highFontSet{high, -1, 0};
    // The default set changes only after `before` was opened. Only `after` gets the 880 Hz font,
    // and `before` keeps font_. The 0.02 to 0.2 s window lies inside the first note, which runs
    // from 0 to about 0.23 s.
    ASSERT_TRUE(BASS_MIDI_StreamSetFonts(0, &highFontSet, 1));
    const uint32_t after = OpenDecoding(song);

    ASSERT_EQ(BASS_MIDI_StreamGetFonts(before, &fontSet, 1), 1u);
    EXPECT_EQ(fontSet.font, font_);
    ASSERT_EQ(BASS_MIDI_StreamGetFonts(after, &fontSet, 1), 1u);
    EXPECT_EQ(fontSet.font, high);
    EXPECT_NEAR(Pitch(RenderAll(before), 0.02, 0.2), fontSpec_.Sample(0).frequency, 5);
    EXPECT_NEAR(Pitch(RenderAll(after), 0.02, 0.2), 880, 9);
}

TEST_F(SoundFontTest, EngineWithoutFontsReportsNone) {
    // Passing a null list clears the default set. Counting with a null buffer and with a one-entry
    // buffer then both return 0.
    BASS_MIDI_StreamSetFonts(0, nullptr, 0);
    EXPECT_EQ(BASS_MIDI_StreamGetFonts(0, nullptr, 0), 0u);
    BASS_MIDI_FONT fontSet{};
    EXPECT_EQ(BASS_MIDI_StreamGetFonts(0, &fontSet, 1), 0u);
}

// Silence in place of the song would pass for a conversion that worked: a
// stream that cannot load a font fails to decode, directly or through a
// mixer, while it can still be measured.
TEST_F(SoundFontTest, DecodingWithoutALoadableFontFailsButMeasuringWorks) {
    const std::string song = RepeatedNotes(0.5);
    const struct {
        const char* name;
        std::function<uint32_t()> open;
    } cases[] = {
        {"no font at all",
         [&] {
             BASS_MIDI_StreamSetFonts(0, nullptr, 0);
             return OpenDecoding(song);
         }},
        {"the stream's fonts taken away",
         [&] {
             const uint32_t stream = OpenDecoding(song);
             BASS_MIDI_StreamSetFonts(stream, nullptr, 0);
             return stream;
         }},
    };
    const BASS_MIDI_FONT good{font_, -1, 0};
    for (const auto& c : cases) {
        for (const bool throughMixer : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (throughMixer ? ", through a mixer" : ""));
            // The first case clears the default set, so a working set is put back before each case
            // opens its stream. The song's length must still read 0.5 s.
            BASS_MIDI_StreamSetFonts(0, &good, 1);
            const uint32_t stream = c.open();
            ASSERT_NE(stream, 0u);
            EXPECT_NEAR(BASS_ChannelBytes2Seconds(stream, BASS_ChannelGetLength(stream)), 0.5, 1e-4);
            uint32_t read = stream;
            if (throughMixer) {
                // The mixer is mono at 22050 Hz with downmixing, so reads pass through resampling
                // and downmixing, and the font error must still come through unchanged.
                read = BASS_Mixer_StreamCreate(22050, 1, BASS_STREAM_DECODE);
                ASSERT_TRUE(BASS_Mixer_StreamAddChannel(read, stream, BASS_MIXER_DOWNMIX));
            }
            int16_t block[2000];
            // Both a zero-byte read and a full-buffer read fail with BASS_ERROR_NOFONT.
            for (const uint32_t bytes : {0u, uint32_t(sizeof block)}) {
                EXPECT_EQ(BASS_ChannelGetData(read, block, bytes), BASS_FAILED32) << bytes;
                EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOFONT) << bytes;
            }
            // The failed reads leave the position at 0.
            EXPECT_EQ(BASS_ChannelGetPosition(stream), 0u);
            if (!throughMixer) {
                // A font given later makes it sound from where it stands.
                ASSERT_TRUE(BASS_MIDI_StreamSetFonts(stream, &good, 1));
                const auto audio = RenderAll(stream);
                // Once a font is given, the whole half second comes out, within two frames, and it
                // is not silent.
                EXPECT_NEAR(Seconds(audio), 0.5, 2.0 / kRate);
                EXPECT_GT(Level(audio, 0, 0.5), 1e-3);
            }
            BASS_StreamFree(read);
            BASS_StreamFree(stream);
        }
    }
}

// FluidSynth reads a preset's samples when the preset is first chosen, maybe
// late in a song: a font file deleted or replaced after it was loaded must
// not leave those notes silent, nor make them sound from another file.
TEST_F(SoundFontTest, AFontDeletedOrReplacedAfterLoadingSoundsWithItsOwnSamples) {
    testsupport::Sf2Builder twoPresets = testsupport::Sf2Builder::Standard();
    testsupport::SineSample high;
    high.frequency = 880;
    // The second preset is bank 0, program 1. It plays 880 Hz, and the standard preset plays 440
    // Hz.
    twoPresets.AddPreset("High", 0, 1, {{twoPresets.AddSample(high)}});
    // Program 0 at first; program 1, not chosen before, from 0.5 s on.
    MidiFile midi(1, 480);
    auto& t = midi.AddTrack();
    // At 960 ticks a second, the first note runs from 0 to about 0.42 s. The second note runs from
    // about 0.58 s to 1.0 s, and the song ends at 1.25 s.
    t.At(0).Note(0, 69, 100, 400);
    t.At(480).Program(0, 1);
    t.At(560).Note(0, 69, 100, 400);
    t.At(1200).EndOfTrack();
    const std::string song = WriteSong(midi, "late.mid");

    const struct {
        const char* name;
        bool beforeTheStream;
        std::function<void(const std::string&)> change;
    } cases[] = {
        {"deleted before the stream is made", true, [](const std::string& path) { std::filesystem::remove(path); }},
        {"deleted while the song plays", false, [](const std::string& path) { std::filesystem::remove(path); }},
        {"overwritten in place while the song plays", false,
         [](const std::string& path) { testsupport::WriteBytes(path, std::vector<uint8_t>(64, 0x55)); }},
        {"replaced by another file while the song plays", false,
         [](const std::string& path) {
             testsupport::WriteBytes(path + ".new", std::vector<uint8_t>(4096, 0x55));
             std::filesystem::rename(path + ".new", path);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteFont(twoPresets, "changing.sf2");
        // The handle is taken while the file is still whole.
        const BASS_MIDI_FONT fontSet{BASS_MIDI_FontInit(path.c_str(), 0), -1, 0};
        ASSERT_NE(fontSet.font, 0u);
        if (c.beforeTheStream) c.change(path);
        // The stream is given this handle directly, not the default set.
        const uint32_t stream = BASS_MIDI_StreamCreateFile(false, song.c_str(), 0, 0, BASS_STREAM_DECODE, kRate);
        ASSERT_NE(stream, 0u);
        ASSERT_TRUE(BASS_MIDI_StreamSetFonts(stream, &fontSet, 1));
        const auto first = RenderSeconds(stream, 0.3);
        // The change comes after 0.3 s has been rendered. That is before the program change at 0.5
        // s, so the 880 Hz preset is first chosen only after the file has changed.
        if (!c.beforeTheStream) c.change(path);
        auto audio = first;
        const auto rest = RenderAll(stream);
        audio.insert(audio.end(), rest.begin(), rest.end());
        EXPECT_NEAR(Pitch(audio, 0.05, 0.3), 440, 5);
        EXPECT_NEAR(Pitch(audio, 0.65, 0.9), 880, 9);
        // The late note must be at least half as loud as the first one, so silence fails.
        EXPECT_GT(Level(audio, 0.65, 0.9), Level(audio, 0.05, 0.3) / 2);
        BASS_StreamFree(stream);
        // Each case writes the file anew and loads its own handle, so this one is freed.
        BASS_MIDI_FontFree(fontSet.font);
    }
}

TEST_F(SoundFontTest, RunningStreamSwitchesFontAtOnce) {
    const uint32_t stream = OpenDecoding(RepeatedNotes(1.0));
    // The font is switched at 0.5 s. The first window, 0.27 to 0.45 s, lies in the second note.
    // The second window, 0.02 to 0.2 s of the rest, is 0.52 to 0.7 s of the song, inside the third
    // note.
    const auto first = RenderSeconds(stream, 0.5);
    const uint32_t high = FontAt(880, "high.sf2");
    const BASS_MIDI_FONT fontSet{high, -1, 0};
    ASSERT_TRUE(BASS_MIDI_StreamSetFonts(stream, &fontSet, 1));
    // The old font may be freed at once; the stream keeps what it needs.
    BASS_MIDI_FontFree(font_);
    const auto second = RenderAll(stream);
    EXPECT_NEAR(Pitch(first, 0.27, 0.45), fontSpec_.Sample(0).frequency, 5);
    EXPECT_NEAR(Pitch(second, 0.02, 0.2), 880, 9);
    // The two parts add up to one second within two frames, so the switch neither drops nor
    // repeats audio.
    EXPECT_NEAR(Seconds(first) + Seconds(second), 1.0, 2.0 / kRate);
}

TEST_F(SoundFontTest, VolumeIsHeardFromTheNextBlock) {
    const std::string song = RepeatedNotes(1.0);
    // A full render with no change is the reference.
    const auto full = RenderAll(OpenDecoding(song));

    const uint32_t stream = OpenDecoding(song);
    const auto start = RenderSeconds(stream, 0.5);
    ASSERT_TRUE(BASS_MIDI_FontSetVolume(font_, 0.5f));
    EXPECT_FLOAT_EQ(BASS_MIDI_FontGetVolume(font_), 0.5f);
    const auto rest = RenderAll(stream);
    // The volume changes at 0.5 s. The part before must match the reference, and the part after
    // must be half its level at the same song time, 0.52 to 0.7 s.
    EXPECT_NEAR(Level(start, 0.02, 0.2), Level(full, 0.02, 0.2), 1e-4);
    EXPECT_NEAR(Level(rest, 0.02, 0.2) / Level(full, 0.52, 0.7), 0.5, 0.02);

    // With volume 0 a new stream is silent. A negative volume is refused with BASS_ERROR_ILLPARAM.
    ASSERT_TRUE(BASS_MIDI_FontSetVolume(font_, 0.0f));
    EXPECT_LT(Level(RenderAll(OpenDecoding(song)), 0, 1), 1e-6);
    EXPECT_FALSE(BASS_MIDI_FontSetVolume(font_, -1.0f));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
}

TEST_F(SoundFontTest, UnpacksAnSf3IntoAnSf2ThatSoundsTheSame) {
    const std::string packed = Path("packed.sf3");
    ASSERT_TRUE(fontSpec_.WriteSf3(packed));
    const uint32_t sf3 = BASS_MIDI_FontInit(packed.c_str(), 0);
    ASSERT_NE(sf3, 0u) << BASS_ErrorGetCode();
    ASSERT_TRUE(BASS_MIDI_FontUnpack(sf3, Path("unpacked.sf2").c_str(), 0)) << BASS_ErrorGetCode();
    const uint32_t sf2 = BASS_MIDI_FontInit(Path("unpacked.sf2").c_str(), 0);
    ASSERT_NE(sf2, 0u);

    const std::string song = RepeatedNotes(0.5);
    // `original` is rendered before the default set changes, so it uses font_.
    const auto original = RenderAll(OpenDecoding(song));
    const BASS_MIDI_FONT fontSet{sf2, -1, 0};
    BASS_MIDI_StreamSetFonts(0, &fontSet, 1);
    const auto unpacked = RenderAll(OpenDecoding(song));
    EXPECT_NEAR(Pitch(unpacked, 0.02, 0.2), Pitch(original, 0.02, 0.2), 1.0);
    EXPECT_NEAR(Level(unpacked, 0.02, 0.2), Level(original, 0.02, 0.2), Level(original, 0.02, 0.2) * 0.05);

    // Unpacking into a folder that does not exist fails and sets an error code.
    EXPECT_FALSE(BASS_MIDI_FontUnpack(sf3, (Dir() + "/no/such/folder/x.sf2").c_str(), 0));
    EXPECT_NE(BASS_ErrorGetCode(), BASS_OK);
}

}  // namespace
