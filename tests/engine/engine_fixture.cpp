/*
 * Gives each engine test a started engine at kRate on Device(), by default 0, with the SDL audio
 * driver set to dummy unless one is already set, and a scratch folder. SetUp writes `fontSpec_`
 * there as an SF2 and makes it the default font of every MIDI stream, so subclasses can change
 * `fontSpec_` or Device() before it runs. TearDown frees the engine, then the font. The render
 * helpers pull 16-bit stereo from a decoding stream until the wanted amount or the stream's end.
 */
#include "tests/engine/engine_fixture.h"

#include <cstdlib>
#include <filesystem>

namespace enginetest {

void EngineTest::SetUp() {
    // Overwrite flag 0 keeps a driver already set in the environment; set before BASS_Init.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ASSERT_FALSE(Dir().empty());
    ASSERT_TRUE(BASS_Init(Device(), kRate, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
    const std::string fontPath = WriteFont(fontSpec_, "test.sf2");
    font_ = BASS_MIDI_FontInit(fontPath.c_str(), 0);
    ASSERT_NE(font_, 0u) << BASS_ErrorGetCode();
    // Preset -1 and bank 0 for the font; stream 0 makes it the default for streams created later.
    const BASS_MIDI_FONT fontSet{font_, -1, 0};
    ASSERT_TRUE(BASS_MIDI_StreamSetFonts(0, &fontSet, 1));
}

void EngineTest::TearDown() {
    BASS_Free();
    BASS_MIDI_FontFree(font_);
}

std::string EngineTest::WriteSong(testsupport::MidiFile& song, const std::string& name) {
    const std::string path = Path(name);
    song.Write(path);
    return path;
}

std::string EngineTest::WriteFont(const testsupport::Sf2Builder& font, const std::string& name) {
    const std::string path = Path(name);
    // EXPECT rather than ASSERT, so the path is still returned and a failed write shows up again
    // at FontInit.
    EXPECT_TRUE(font.WriteSf2(path));
    return path;
}

uint32_t EngineTest::OpenDecoding(const std::string& path) {
    // Whole file from offset 0, decoding only, with no playback.
    const uint32_t stream = BASS_MIDI_StreamCreateFile(false, path.c_str(), 0, 0, BASS_STREAM_DECODE, 0);
    EXPECT_NE(stream, 0u) << "engine error " << BASS_ErrorGetCode();
    return stream;
}

// 1e9 seconds works as "no limit", so only the stream's end stops it.
std::vector<int16_t> EngineTest::RenderAll(uint32_t stream) { return RenderSeconds(stream, 1e9); }

std::vector<int16_t> EngineTest::RenderSeconds(uint32_t stream, double seconds) {
    std::vector<int16_t> out;
    // Samples, two per frame: 1.5 s → 66150 frames → 132300 samples.
    const size_t wanted = size_t(seconds * kRate) * 2;
    int16_t block[5000];
    while (out.size() < wanted) {
        // At most 10000 bytes, the block's size, and no more than is still wanted.
        const uint32_t bytes = uint32_t(std::min(sizeof block, (wanted - out.size()) * 2));
        const uint32_t n = BASS_ChannelGetData(stream, block, bytes);
        // 0 or 0xFFFFFFFF (-1) means the end or an error; both end the read.
        if (n == 0 || n == 0xFFFFFFFF) break;
        // An odd trailing byte is dropped.
        out.insert(out.end(), block, block + n / 2);
    }
    return out;
}

std::vector<float> Left(const std::vector<int16_t>& stereo, size_t fromFrame, size_t frames) {
    std::vector<float> out;
    // Stops at the end of the audio; a start past it gives an empty vector.
    for (size_t i = fromFrame; i < stereo.size() / 2 && out.size() < frames; ++i) out.push_back(stereo[2 * i] / 32768.0f);
    return out;
}

// Whole frames only; an odd sample is dropped.
double Seconds(const std::vector<int16_t>& stereo) { return double(stereo.size() / 2) / kRate; }

}  // namespace enginetest
