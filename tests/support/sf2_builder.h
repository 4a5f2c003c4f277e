// Writes small SoundFont files for tests: sine-wave samples that loop over
// whole periods (so notes sustain at an exactly known pitch), presets that map
// key ranges to them, as a plain SF2 or as an SF3 with Ogg Vorbis samples.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct SineSample {
    std::string name = "Sine";
    double frequency = 440.0;  // fitted to whole periods per loop; see BuiltSample::frequency
    double amplitude = 0.5;    // fraction of full scale
    uint32_t sampleRate = 44100;
    uint8_t rootKey = 69;      // the key that plays the sample at its own frequency
    double seconds = 0.5;      // minimum length; rounded up to whole loop blocks
    bool looped = true;        // loops while the key is held; otherwise plays once
};

// A sample as generated. Loop points are frames from the sample's start
// (loopEnd is the first frame after the loop), and the wave is continuous
// across the loop.
struct BuiltSample {
    SineSample wave;
    double frequency = 0.0;
    std::vector<int16_t> pcm;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
};

struct KeyZone {
    int sample = 0;  // index returned by AddSample
    uint8_t keyLow = 0;
    uint8_t keyHigh = 127;
};

class Sf2Builder {
public:
    // Keys of the standard drum kit, each with its own sample and frequency.
    static constexpr std::array<uint8_t, 4> kDrumKeys{35, 36, 38, 42};
    static double DrumFrequency(uint8_t key);

    // The standard test font: `melodic` on bank 0 program 0 over every key,
    // and a drum kit on bank 128 program 0 whose keys play short unlooped
    // sines at DrumFrequency(key) (amplitude and rate taken from `melodic`).
    static Sf2Builder Standard(const SineSample& melodic = {});

    int AddSample(const SineSample& sample);
    // One preset with one instrument holding the zones. Bank 128 is a drum kit.
    Sf2Builder& AddPreset(const std::string& name, uint16_t bank, uint16_t program,
                          std::vector<KeyZone> zones);
    // Volume-envelope release of every zone; short by default so renders end quickly.
    Sf2Builder& SetReleaseSeconds(double seconds);
    Sf2Builder& SetFontName(const std::string& name);
    // Vorbis quality of the SF3 samples (0 to 1).
    Sf2Builder& SetVorbisQuality(double quality);

    const BuiltSample& Sample(int index) const { return samples_.at(static_cast<size_t>(index)); }
    size_t SampleCount() const { return samples_.size(); }
    size_t PresetCount() const { return presets_.size(); }

    std::vector<uint8_t> BuildSf2() const;
    // FluidSynth's SF3 layout: ifil 3.1, each sample an Ogg Vorbis stream in
    // smpl addressed by byte offsets (end exclusive), loop points in decoded
    // frames relative to the sample, sample type with the 0x10 bit set.
    // Empty if libsndfile cannot encode.
    std::vector<uint8_t> BuildSf3() const;

    bool WriteSf2(const std::string& path) const;
    bool WriteSf3(const std::string& path) const;

private:
    struct Preset {
        std::string name;
        uint16_t bank;
        uint16_t program;
        std::vector<KeyZone> zones;
    };
    struct SampleData {  // what shdr and smpl hold for one sample
        std::vector<uint8_t> bytes;
        uint32_t start, end, loopStart, loopEnd;
        uint16_t type;
    };
    std::vector<uint8_t> Build(const std::vector<SampleData>& data, uint16_t major, uint16_t minor) const;

    std::vector<BuiltSample> samples_;
    std::vector<Preset> presets_;
    double releaseSeconds_ = 0.02;
    double vorbisQuality_ = 0.6;
    std::string fontName_ = "Test Sines";
};

// Writes bytes to a file; false if it could not be written completely.
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadFileBytes(const std::string& path);

}  // namespace testsupport
