// Reads the parts of a SoundFont file that tests check: version, INFO texts,
// the sample chunk, and the preset, instrument and sample headers. Written
// independently of the engine's reader so each can check the other.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct SampleHeader {
    std::string name;
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
    uint32_t sampleRate = 0;
    uint8_t originalPitch = 0;
    int8_t pitchCorrection = 0;
    uint16_t link = 0;
    uint16_t type = 0;
};

struct SoundFontView {
    uint32_t riffSize = 0;
    uint16_t versionMajor = 0;
    uint16_t versionMinor = 0;
    std::map<std::string, std::vector<uint8_t>> info;  // INFO sub-chunks by id
    std::vector<uint8_t> smpl;
    std::map<std::string, std::vector<uint8_t>> pdta;  // pdta sub-chunks by id
    std::vector<std::string> presetNames;              // including the terminal record
    std::vector<std::string> instrumentNames;          // including the terminal record
    std::vector<SampleHeader> samples;                 // including the terminal record

    // Sample word `index` of smpl (16-bit little endian).
    int16_t Word(size_t index) const;
    size_t WordCount() const { return smpl.size() / 2; }
};

// nullopt unless the bytes are a RIFF sfbk with INFO, sdta and pdta lists
// whose chunks all fit.
std::optional<SoundFontView> ReadSoundFont(const std::vector<uint8_t>& bytes);

}  // namespace testsupport
