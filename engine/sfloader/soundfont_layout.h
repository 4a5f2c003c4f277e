// Where the parts of a SoundFont 2/3 file lie, checked against the bytes
// present and the way FluidSynth reads them: a RIFF chunk spanning the file,
// the INFO, sdta and pdta lists in this order with nothing between them, the
// version, the sample chunk, the preset, instrument and sample tables
// (soundfont_hydra.h) and the sample ranges. Chunk sizes are taken as
// written (no RIFF padding), as FluidSynth reads them; only after the three
// lists is a zero pad byte after an odd chunk skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine {

// A byte range of the file.
struct ByteRange {
    size_t offset = 0;
    size_t size = 0;
    size_t End() const { return offset + size; }
};

constexpr size_t kSampleHeaderSize = 46;
constexpr uint16_t kSampleTypeVorbis = 0x10;  // SF3: the sample is an Ogg Vorbis stream
constexpr uint16_t kSampleTypeRom = 0x8000;   // data lives in a ROM, not in the file

// One sample header (shdr record). For Vorbis samples start/end are byte
// offsets into smpl (end exclusive) and the loop points count decoded frames
// from the sample's start; otherwise all four are sample-word indices.
struct SampleHeader {
    size_t recordOffset = 0;  // of the 46-byte record in the file
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
    uint16_t type = 0;

    bool IsVorbis() const { return (type & kSampleTypeVorbis) != 0; }
    bool IsRom() const { return (type & kSampleTypeRom) != 0; }
};

struct SoundFontLayout {
    uint16_t versionMajor = 0;
    uint16_t versionMinor = 0;
    ByteRange info;                 // the whole INFO list chunk, header included
    ByteRange pdta;                 // the whole pdta list chunk, header included
    std::vector<ByteRange> others;  // other top-level chunks, headers included
    size_t ifilData = 0;            // offset of the 4 version bytes
    ByteRange smpl;                 // sample data (empty when the font has none)
    std::vector<SampleHeader> samples;  // without the terminal record

    bool HasVorbisSamples() const;
};

// Returns BASS_OK, or BASS_ERROR_FILEFORM when the bytes are not a
// SoundFont or a chunk, record table or sample range does not fit.
int ParseSoundFontLayout(std::span<const uint8_t> file, SoundFontLayout& layout);

}  // namespace engine
