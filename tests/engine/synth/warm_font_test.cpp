// A font kept ready for played streams: the synthesizer made ahead sounds
// exactly as a new one, a switched font is not played with the old one's,
// and the samples a played song used stay loaded while the font is open
// (and no longer once it is freed).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "core/engine_state.h"
#include "midi/midi_stream.h"
#include "synth/warm_font.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/audio_analysis.h"

using namespace enginetest;
using testsupport::MidiFile;

namespace {

constexpr double kHighFrequency = 660.0;

class WarmFontTest : public EngineTest {
protected:
    void SetUp() override {
        testsupport::SineSample high;
        high.name = "High";
        high.frequency = kHighFrequency;
        highSample_ = fontSpec_.AddSample(high);
        fontSpec_.AddPreset("High", 1, 5, {{highSample_, 0, 127}});
        EngineTest::SetUp();
        fontPath_ = Path("test.sf2");
    }

    // Bank 1 program 5 on channel 0, quieter program 0 on channel 1, and the drums.
    std::vector<uint8_t> Song() {
        MidiFile song(1, 480);
        auto& t = song.AddTrack();
        t.Control(0, 0, 1).Program(0, 5);
        for (uint32_t tick = 0; tick < 960; tick += 240) {
            t.At(tick).Note(0, 69, 100, 200).Note(1, 69, 50, 120).Note(9, 36, 100, 100);
        }
        t.At(960).EndOfTrack();
        return testsupport::ReadFileBytes(WriteSong(song));
    }

    std::shared_ptr<engine::SoundFont> Font(uint32_t handle) { return engine::FindFont(handle); }

    // Made as BASS_MIDI_StreamCreateFile makes one, read as the output thread reads it.
    std::vector<int16_t> Played(uint32_t font, std::function<void(engine::MidiStream&)> beforePlay = {}) {
        std::unique_ptr<engine::MidiStream> stream;
        EXPECT_EQ(engine::MidiStream::Create(1, Song(), kRate, false, Font(font), stream), BASS_OK);
        if (!stream) return {};
        std::lock_guard lock(stream->mutex);
        if (beforePlay) beforePlay(*stream);
        stream->PrepareToPlay();
        std::vector<int16_t> out(size_t(kRate) * 4);
        out.resize(size_t(stream->Read(out.data(), kRate * 2)) * 2);
        return out;
    }

    std::vector<int16_t> Decoded() {
        const std::vector<uint8_t> song = Song();
        const uint32_t stream = BASS_MIDI_StreamCreateFile(true, song.data(), 0, song.size(), BASS_STREAM_DECODE, 0);
        EXPECT_NE(stream, 0u);
        std::vector<int16_t> out = RenderAll(stream);
        BASS_StreamFree(stream);
        return out;
    }

    // Zeroes the high sample's data in the font file, keeping its size and
    // modification time, as if it had never been read from.
    void SilenceHighSampleOnDisk() {
        const auto modified = std::filesystem::last_write_time(fontPath_);
        std::vector<uint8_t> bytes = testsupport::ReadFileBytes(fontPath_);
        const std::vector<int16_t>& pcm = fontSpec_.Sample(highSample_).pcm;
        const auto* first = reinterpret_cast<const uint8_t*>(pcm.data());
        const auto at = std::search(bytes.begin(), bytes.end(), first, first + pcm.size() * 2);
        ASSERT_NE(at, bytes.end());
        std::fstream file(fontPath_, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(at - bytes.begin());
        const std::vector<char> zeros(pcm.size() * 2, 0);
        file.write(zeros.data(), std::streamsize(zeros.size()));
        file.close();
        std::filesystem::last_write_time(fontPath_, modified);
    }

    static double HighLevel(const std::vector<int16_t>& audio) {
        const std::vector<float> left = Left(audio, kRate / 20, kRate / 10);
        return testsupport::DominantFrequency(left, kRate) > kHighFrequency * 0.98 ? testsupport::Rms(left) : 0.0;
    }

    int highSample_ = 0;
    std::string fontPath_;
};

TEST_F(WarmFontTest, SparesAreMadeAheadForTheirRateOnly) {
    engine::WarmFont warm(fontPath_);
    EXPECT_FALSE(warm.TakeSpare(kRate).synth) << "none was asked for";
    warm.MakeSpare(kRate);
    for (int i = 0; i < 2; ++i) {
        warm.Settle();
        engine::LoadedSynth spare = warm.TakeSpare(kRate);
        ASSERT_TRUE(spare.synth) << "take " << i;
        EXPECT_NE(fluid_synth_get_sfont_by_id(spare.synth.get(), spare.fontId), nullptr);
        double rate = 0;
        fluid_settings_getnum(fluid_synth_get_settings(spare.synth.get()), "synth.sample-rate", &rate);
        EXPECT_EQ(rate, double(kRate));
    }
    EXPECT_FALSE(warm.TakeSpare(48000).synth);

    engine::WarmFont missing(Path("missing.sf2"));
    missing.MakeSpare(kRate);
    missing.Settle();
    EXPECT_FALSE(missing.TakeSpare(kRate).synth);
}

TEST_F(WarmFontTest, APlayedStreamSoundsExactlyAsTheConversion) {
    const std::vector<int16_t> reference = Decoded();
    ASSERT_GT(HighLevel(reference), 0.01);
    // The first takes the synthesizer made ahead, the second the one made after it.
    for (int play = 0; play < 2; ++play) {
        const std::vector<int16_t> played = Played(font_);
        ASSERT_EQ(played.size(), reference.size()) << "play " << play;
        EXPECT_TRUE(played == reference) << "play " << play;
    }
}

TEST_F(WarmFontTest, AFontSwitchedBeforePlayingIsTheOneHeard) {
    testsupport::SineSample low;
    low.frequency = 220;
    testsupport::Sf2Builder other = testsupport::Sf2Builder::Standard(low);
    other.AddPreset("High", 0, 5, {{other.AddSample(low), 0, 127}});
    const uint32_t otherFont = BASS_MIDI_FontInit(WriteFont(other, "other.sf2").c_str(), 0);
    ASSERT_NE(otherFont, 0u);
    const BASS_MIDI_FONT otherSet{otherFont, -1, 0};

    const std::vector<int16_t> played =
        Played(font_, [&](engine::MidiStream& stream) { EXPECT_EQ(stream.SetFont(Font(otherFont)), BASS_OK); });
    ASSERT_TRUE(BASS_MIDI_StreamSetFonts(0, &otherSet, 1));
    EXPECT_TRUE(played == Decoded());
    EXPECT_NEAR(testsupport::DominantFrequency(Left(played, kRate / 20, kRate / 10), kRate), 220.0, 5.0);
}

TEST_F(WarmFontTest, ASongsSamplesStayLoadedWhileTheFontIsOpenAndNoLonger) {
    const std::vector<int16_t> first = Played(font_);
    const double level = HighLevel(first);
    ASSERT_GT(level, 0.01);
    Font(font_)->Warm().Settle();

    // The stream that read the samples is gone; the file no longer has them.
    SilenceHighSampleOnDisk();
    EXPECT_TRUE(Played(font_) == first) << "the samples were read again";

    // Freed, the font lets its samples go: a new one reads the file again.
    BASS_MIDI_FontFree(font_);
    font_ = BASS_MIDI_FontInit(fontPath_.c_str(), 0);
    ASSERT_NE(font_, 0u);
    const BASS_MIDI_FONT fontSet{font_, -1, 0};
    ASSERT_TRUE(BASS_MIDI_StreamSetFonts(0, &fontSet, 1));
    EXPECT_EQ(HighLevel(Decoded()), 0.0);
}

}  // namespace
