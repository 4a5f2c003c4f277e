// Headers of 16-bit PCM WAV data: for a file whose size is known once it is
// complete, and for a stream of unknown length sent to an encoder.
#pragma once

#include <cstdint>
#include <vector>

#include "encode/file_tags.h"

namespace engine {

// The largest value a RIFF size field holds.
constexpr uint64_t kRiffSizeLimit = 0xFFFFFFFF;

// Size of FileWavHeader's result, whatever the data size: the file's audio
// starts right after it.
constexpr uint32_t kFileWavHeaderBytes = 80;

// The header of a complete file with `dataBytes` of audio. While the RIFF
// size fits in `sizeLimit` it is a plain RIFF header with a 28-byte JUNK
// chunk; beyond that the same bytes become an RF64 header (EBU Tech 3306),
// its ds64 chunk taking the JUNK chunk's place and carrying the 64-bit sizes.
// `sizeLimit` is kRiffSizeLimit except in tests. `trailingBytes`: the
// chunks after the data (and its pad byte).
std::vector<uint8_t> FileWavHeader(uint32_t rate, uint32_t channels, uint64_t dataBytes,
                                   uint64_t sizeLimit = kRiffSizeLimit, uint64_t trailingBytes = 0);

// A LIST chunk of type INFO with the tags (INAM title, ICOP copyright,
// ISFT software; each NUL-terminated and padded to an even size); empty
// when every tag is.
std::vector<uint8_t> InfoListChunk(const FileTags& tags);

// A 44-byte header for a stream whose length is not known yet: both sizes
// are 0xFFFFFFFF, which lame and oggenc take as "read to the end of input".
std::vector<uint8_t> StreamWavHeader(uint32_t rate, uint32_t channels);

}  // namespace engine
