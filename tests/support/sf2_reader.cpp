/*
 * Parses a SoundFont file from bytes into a SoundFontView for tests to inspect: INFO and pdta
 * sub-chunks by id, the raw smpl bytes, the version, and the preset, instrument and sample-header
 * records. ReadSoundFont walks the top-level LIST chunks, Chunks splits each list body, and fixed
 * record sizes cut the pdta tables into entries. Any size that overruns its container makes the
 * read return nullopt.
 */
#include "tests/support/sf2_reader.h"

#include <cstring>

#include "tests/support/bytes.h"

namespace testsupport {

namespace {

uint32_t U32(const uint8_t* p) { return uint32_t(LittleEndianAt(p, 4)); }
uint16_t U16(const uint8_t* p) { return uint16_t(LittleEndianAt(p, 2)); }

std::string Name(const uint8_t* p, size_t size) {
    size_t n = 0;
    while (n < size && p[n]) ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

// Sub-chunks of a list body; false if one overruns it. Fewer than 8 bytes
// left at the end are padding.
bool Chunks(const uint8_t* p, size_t size, std::map<std::string, std::vector<uint8_t>>& out) {
    size_t at = 0;
    while (size - at >= 8) {
        const uint32_t length = U32(p + at + 4);
        // A repeated id replaces the earlier body in the map.
        if (length > size - at - 8) return false;
        out[std::string(reinterpret_cast<const char*>(p + at), 4)].assign(p + at + 8, p + at + 8 + length);
        at += 8 + length;
    }
    return true;
}

}  // namespace

int16_t SoundFontView::Word(size_t index) const {
    // index counts 16-bit points, so it is doubled into a byte offset and read little-endian.
    return static_cast<int16_t>(U16(smpl.data() + 2 * index));
}

std::optional<SoundFontView> ReadSoundFont(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) || std::memcmp(bytes.data() + 8, "sfbk", 4))
        return std::nullopt;
    SoundFontView view;
    view.riffSize = U32(bytes.data() + 4);
    if (view.riffSize > bytes.size() - 8) return std::nullopt;

    std::map<std::string, std::vector<uint8_t>> lists;
    size_t at = 12;
    const size_t end = 8 + view.riffSize;
    // Only LIST chunks are kept, keyed by form type; others are skipped. A length under 4 cannot
    // hold a form type and fails the read.
    while (end - at >= 12) {
        const uint32_t length = U32(bytes.data() + at + 4);
        if (length < 4 || length > end - at - 8) return std::nullopt;
        if (!std::memcmp(bytes.data() + at, "LIST", 4))
            lists[std::string(reinterpret_cast<const char*>(bytes.data() + at + 8), 4)]
                .assign(bytes.data() + at + 12, bytes.data() + at + 8 + length);
        at += 8 + length;
    }
    if (!lists.count("INFO") || !lists.count("sdta") || !lists.count("pdta")) return std::nullopt;

    std::map<std::string, std::vector<uint8_t>> sdta;
    if (!Chunks(lists["INFO"].data(), lists["INFO"].size(), view.info) ||
        !Chunks(lists["sdta"].data(), lists["sdta"].size(), sdta) ||
        !Chunks(lists["pdta"].data(), lists["pdta"].size(), view.pdta))
        return std::nullopt;
    view.smpl = sdta["smpl"];
    // Versions are set only when ifil has 4 bytes; operator[] adds an empty entry when ifil is
    // absent.
    if (view.info["ifil"].size() == 4) {
        view.versionMajor = U16(view.info["ifil"].data());
        view.versionMinor = U16(view.info["ifil"].data() + 2);
    }
    const auto& phdr = view.pdta["phdr"];
    // phdr, inst and shdr records are 38, 22 and 46 bytes; a trailing partial record is ignored
    // and terminal records are kept.
    for (size_t i = 0; i + 38 <= phdr.size(); i += 38) view.presetNames.push_back(Name(&phdr[i], 20));
    const auto& inst = view.pdta["inst"];
    for (size_t i = 0; i + 22 <= inst.size(); i += 22) view.instrumentNames.push_back(Name(&inst[i], 20));
    const auto& shdr = view.pdta["shdr"];
    for (size_t i = 0; i + 46 <= shdr.size(); i += 46) {
        const uint8_t* p = &shdr[i];
        SampleHeader h;
        h.name = Name(p, 20);
        h.start = U32(p + 20);
        h.end = U32(p + 24);
        h.loopStart = U32(p + 28);
        h.loopEnd = U32(p + 32);
        h.sampleRate = U32(p + 36);
        h.originalPitch = p[40];
        h.pitchCorrection = static_cast<int8_t>(p[41]);
        h.link = U16(p + 42);
        h.type = U16(p + 44);
        view.samples.push_back(h);
    }
    return view;
}

}  // namespace testsupport
