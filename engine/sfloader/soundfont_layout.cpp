#include "sfloader/soundfont_layout.h"

#include <algorithm>
#include <cstring>

#include "engine/audio_engine.h"
#include "util/byte_order.h"

namespace engine {

namespace {

struct Chunk {
    char id[4];
    ByteRange whole;  // header and body
    ByteRange body;

    bool Is(const char* fourcc) const { return std::memcmp(id, fourcc, 4) == 0; }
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

// The chunks inside a LIST chunk's body (after its form type).
bool ReadListChunks(std::span<const uint8_t> file, const Chunk& list, std::vector<Chunk>& chunks) {
    return ReadChunks(file, list.body.offset + 4, list.body.End(), chunks);
}

const Chunk* Find(const std::vector<Chunk>& chunks, const char* fourcc) {
    for (const Chunk& c : chunks)
        if (c.Is(fourcc)) return &c;
    return nullptr;
}

bool ParseInfo(std::span<const uint8_t> file, const Chunk& list, SoundFontLayout& layout) {
    std::vector<Chunk> chunks;
    if (!ReadListChunks(file, list, chunks)) return false;
    const Chunk* ifil = Find(chunks, "ifil");
    if (!ifil || ifil->body.size != 4) return false;
    layout.ifilData = ifil->body.offset;
    layout.versionMajor = ReadLe16(&file[ifil->body.offset]);
    layout.versionMinor = ReadLe16(&file[ifil->body.offset + 2]);
    // FluidSynth reads versions 2.x and 3.x (3 = compressed samples) only.
    return layout.versionMajor == 2 || layout.versionMajor == 3;
}

bool ParseSamples(std::span<const uint8_t> file, const Chunk& list, SoundFontLayout& layout) {
    std::vector<Chunk> chunks;
    if (!ReadListChunks(file, list, chunks)) return false;
    if (const Chunk* smpl = Find(chunks, "smpl")) layout.smpl = smpl->body;
    return true;
}

bool ParseHydra(std::span<const uint8_t> file, const Chunk& list, SoundFontLayout& layout) {
    std::vector<Chunk> chunks;
    if (!ReadListChunks(file, list, chunks)) return false;
    static constexpr struct {
        const char* id;
        size_t recordSize;
    } kTables[] = {{"phdr", 38}, {"pbag", 4}, {"pmod", 10}, {"pgen", 4}, {"inst", 22},
                   {"ibag", 4},  {"imod", 10}, {"igen", 4}, {"shdr", kSampleHeaderSize}};
    for (const auto& table : kTables) {
        const Chunk* c = Find(chunks, table.id);
        if (!c || c->body.size % table.recordSize != 0) return false;
    }
    const Chunk* shdr = Find(chunks, "shdr");
    const size_t records = shdr->body.size / kSampleHeaderSize;
    if (records == 0) return false;  // not even the terminal record

    layout.samples.clear();
    layout.samples.reserve(records - 1);  // bounded by the chunk present in memory
    const size_t smplWords = layout.smpl.size / 2;
    for (size_t i = 0; i + 1 < records; ++i) {
        const size_t at = shdr->body.offset + i * kSampleHeaderSize;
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
    const uint32_t riffSize = ReadLe32(file.data() + 4);
    if (riffSize < 4 || riffSize > file.size() - 8) return BASS_ERROR_FILEFORM;

    std::vector<Chunk> top;
    if (!ReadChunks(file, 12, 8 + static_cast<size_t>(riffSize), top)) return BASS_ERROR_FILEFORM;
    const Chunk* info = nullptr;
    const Chunk* sdta = nullptr;
    const Chunk* pdta = nullptr;
    for (const Chunk& c : top) {
        const Chunk** slot = nullptr;
        if (c.Is("LIST") && c.body.size >= 4) {
            const uint8_t* form = &file[c.body.offset];
            if (std::memcmp(form, "INFO", 4) == 0) slot = &info;
            if (std::memcmp(form, "sdta", 4) == 0) slot = &sdta;
            if (std::memcmp(form, "pdta", 4) == 0) slot = &pdta;
        }
        if (!slot) {
            layout.others.push_back(c.whole);
            continue;
        }
        if (*slot) return BASS_ERROR_FILEFORM;  // a second copy of a list
        *slot = &c;
    }
    if (!info || !sdta || !pdta) return BASS_ERROR_FILEFORM;
    layout.info = info->whole;
    layout.pdta = pdta->whole;
    if (!ParseInfo(file, *info, layout) || !ParseSamples(file, *sdta, layout) || !ParseHydra(file, *pdta, layout))
        return BASS_ERROR_FILEFORM;
    return BASS_OK;
}

}  // namespace engine
