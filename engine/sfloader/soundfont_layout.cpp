#include "sfloader/soundfont_layout.h"

#include <algorithm>
#include <cstring>

#include "engine/audio_engine.h"
#include "sfloader/soundfont_hydra.h"
#include "util/byte_order.h"

namespace engine {

namespace {

struct Chunk {
    char id[4];
    ByteRange whole;  // header and body
    ByteRange body;
};

// The chunks lying in [begin, end); false if one claims more bytes than
// there are. Fewer than 8 bytes left over are padding.
bool ReadChunks(std::span<const uint8_t> file, size_t begin, size_t end, std::vector<Chunk>& chunks) {
    size_t at = begin;
    while (end - at >= 8) {
        const uint32_t size = ReadLe32(&file[at + 4]);
        if (size > end - at - 8) return false;
        Chunk c;
        std::memcpy(c.id, &file[at], 4);
        c.whole = {at, 8 + static_cast<size_t>(size)};
        c.body = {at + 8, size};
        chunks.push_back(c);
        at += c.whole.size;
        // Chunk ids never start with a zero byte, so a zero after an odd chunk is RIFF's pad.
        if ((size & 1) && at < end && file[at] == 0) ++at;
    }
    return true;
}

// The list chunk at `at` with the form type `form`; false if there is none
// or it claims more bytes than there are.
bool ReadList(std::span<const uint8_t> file, size_t at, size_t end, const char* form, Chunk& list) {
    if (end - at < 12 || std::memcmp(&file[at], "LIST", 4) != 0 || std::memcmp(&file[at + 8], form, 4) != 0)
        return false;
    const uint32_t size = ReadLe32(&file[at + 4]);
    if (size < 4 || size > end - at - 8) return false;
    std::memcpy(list.id, "LIST", 4);
    list.whole = {at, 8 + static_cast<size_t>(size)};
    list.body = {at + 12, size - 4};  // after the form type
    return true;
}

// Ids FluidSynth knows; any other in the INFO list makes it refuse the font.
bool IsKnownId(const uint8_t* id) {
    static constexpr const char* kIds[] = {"RIFF", "LIST", "sfbk", "INFO", "sdta", "pdta", "ifil", "isng",
                                           "INAM", "irom", "iver", "ICRD", "IENG", "IPRD", "ICOP", "ICMT",
                                           "ISFT", "snam", "smpl", "phdr", "pbag", "pmod", "pgen", "inst",
                                           "ibag", "imod", "igen", "shdr", "sm24"};
    for (const char* known : kIds)
        if (std::memcmp(id, known, 4) == 0) return true;
    return false;
}

// The INFO list as FluidSynth reads it: sub-chunks filling it exactly, of
// known ids, the two version chunks of 4 bytes, texts of an even size up to
// 256 bytes (64 KiB for the comment), and the file's version (which
// FluidSynth does not insist on) 2.x or 3.x.
bool ParseInfo(std::span<const uint8_t> file, const Chunk& list, SoundFontLayout& layout) {
    bool hasVersion = false;
    size_t at = list.body.offset;
    while (at < list.body.End()) {
        if (list.body.End() - at < 8) return false;
        const uint8_t* id = &file[at];
        const uint32_t size = ReadLe32(&file[at + 4]);
        if (size > list.body.End() - at - 8 || !IsKnownId(id)) return false;
        const bool isVersion = std::memcmp(id, "ifil", 4) == 0;
        if (isVersion || std::memcmp(id, "iver", 4) == 0) {
            if (size != 4) return false;
        } else if ((size & 1) || size > (std::memcmp(id, "ICMT", 4) == 0 ? 65536u : 256u)) {
            return false;
        }
        if (isVersion) {
            hasVersion = true;
            layout.ifilData = at + 8;
            layout.versionMajor = ReadLe16(&file[at + 8]);
            layout.versionMinor = ReadLe16(&file[at + 10]);
        }
        at += 8 + static_cast<size_t>(size);
    }
    // FluidSynth reads versions 2.x and 3.x (3 = compressed samples) only.
    return hasVersion && (layout.versionMajor == 2 || layout.versionMajor == 3);
}

// The sdta list: empty, or starting with the smpl chunk (FluidSynth skips
// whatever follows it, 24-bit data included).
bool ParseSamples(std::span<const uint8_t> file, const Chunk& list, SoundFontLayout& layout) {
    if (list.body.size == 0) return true;
    if (list.body.size < 8 || std::memcmp(&file[list.body.offset], "smpl", 4) != 0) return false;
    const uint32_t size = ReadLe32(&file[list.body.offset + 4]);
    if (size > list.body.size - 8) return false;
    layout.smpl = {list.body.offset + 8, size};
    return true;
}

bool ParseHydra(std::span<const uint8_t> file, const Chunk& list, SoundFontLayout& layout) {
    HydraTables tables;
    if (!ReadHydra(file, list.body, tables)) return false;
    const size_t records = tables.shdr.size / kSampleHeaderSize;

    layout.samples.clear();
    layout.samples.reserve(records - 1);  // bounded by the chunk present in memory
    const size_t smplWords = layout.smpl.size / 2;
    for (size_t i = 0; i + 1 < records; ++i) {
        const size_t at = tables.shdr.offset + i * kSampleHeaderSize;
        SampleHeader h;
        h.recordOffset = at;
        h.start = ReadLe32(&file[at + 20]);
        h.end = ReadLe32(&file[at + 24]);
        h.loopStart = ReadLe32(&file[at + 28]);
        h.loopEnd = ReadLe32(&file[at + 32]);
        h.type = ReadLe16(&file[at + 44]);
        if (!h.IsRom()) {
            const size_t limit = h.IsVorbis() ? layout.smpl.size : smplWords;
            if (h.start > h.end || h.end > limit) return false;
        }
        layout.samples.push_back(h);
    }
    return true;
}

}  // namespace

bool SoundFontLayout::HasVorbisSamples() const {
    return std::any_of(samples.begin(), samples.end(),
                       [](const SampleHeader& h) { return h.IsVorbis() && !h.IsRom(); });
}

int ParseSoundFontLayout(std::span<const uint8_t> file, SoundFontLayout& layout) {
    layout = SoundFontLayout{};
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 ||
        std::memcmp(file.data() + 8, "sfbk", 4) != 0)
        return BASS_ERROR_FILEFORM;
    // FluidSynth refuses a file longer or shorter than its RIFF chunk.
    if (ReadLe32(file.data() + 4) != file.size() - 8) return BASS_ERROR_FILEFORM;

    // The three lists in their order, one straight after the other, as
    // FluidSynth reads them; chunks after them are kept but not looked into.
    Chunk info, sdta, pdta;
    const size_t end = file.size();
    if (!ReadList(file, 12, end, "INFO", info) || !ReadList(file, info.whole.End(), end, "sdta", sdta) ||
        !ReadList(file, sdta.whole.End(), end, "pdta", pdta))
        return BASS_ERROR_FILEFORM;
    std::vector<Chunk> others;
    if (!ReadChunks(file, pdta.whole.End(), end, others)) return BASS_ERROR_FILEFORM;
    for (const Chunk& c : others) layout.others.push_back(c.whole);
    layout.info = info.whole;
    layout.pdta = pdta.whole;
    if (!ParseInfo(file, info, layout) || !ParseSamples(file, sdta, layout) || !ParseHydra(file, pdta, layout))
        return BASS_ERROR_FILEFORM;
    return BASS_OK;
}

}  // namespace engine
